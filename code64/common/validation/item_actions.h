// Runs of the option nodes' action lists, the module events of a validation, the user
// quality list that the settings select, and the writers that carry items into the
// public fields and the resolution and source-paper items.
#pragma once
#include "zunt/context/driver_context.h"

#include <cstdint>

// The actions of every item (table order) / of one item that has a node in force.
void ItmRunAllItemActions(DriverContext* ctx);
void ItmRunItemActions(DriverContext* ctx, std::uint16_t item);

// Module event 11 (the modules re-check their entries) and 13 (a merge is done).
void CtxFireRevalidateEvent(DriverContext* ctx);
void CtxFireMergeDoneEvent(DriverContext* ctx);


// dmDuplex from the duplex items; dmMediaType from zdmMediaType.
void DmSetDuplexFromItems(DevmodeRecord* record, DriverContext* ctx);
void DmSetMediaTypeFromItems(DevmodeRecord* record, DriverContext* ctx);
// The resolution items from dmPrintQuality / from zdmDstResolutionW. A DMRES code
// (-4 to -1) in dmPrintQuality is no dpi: it takes the resolution of that quality.
void DmResolutionFromPrintQuality(DevmodeRecord* record, DriverContext* ctx);
void DmResolutionFromItem(DevmodeRecord* record, DriverContext* ctx);
// The source paper items from the public paper length and width (0.1 mm) and the
// custom paper's printable area.
void DmSrcPaperFromExtent(DevmodeRecord* record, DriverContext* ctx);
