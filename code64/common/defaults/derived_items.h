// What follows from the items of a record: the derived items and the header of the
// common finishing block; the public version of a device mode.
#pragma once
#include "zunt/context/driver_context.h"

#include <cstdint>

// Recomputes what follows from the items and public fields of the context's record
// (`record` is it): the resolution and paper items, the environment flags 712-714, for
// kinds 1, 3 and 4 the model code text, wdmUIStart 0, module event 53, EMF spooling on.
void DmDeriveItems(DevmodeRecord* record, DriverContext* ctx, std::int32_t kind);
// DmDeriveItems, then dmDuplex and dmMediaType from their items.
void DmRefreshDerivedItems(DevmodeRecord* record, DriverContext* ctx, std::int32_t kind);
// The common block's header in the context's private part: the three version texts, the
// mark "ZCOMMON" and version 5 (the interface library; the others an empty mark and
// version 0), both 32-byte blocks zeroed.
void DmWriteCommonBlockHeader(DriverContext* ctx);
// The public version of a device mode by its size: 188 bytes 0x320, 212 0x400, 220
// 0x401, any other its own dmSpecVersion; 0 for none.
std::uint16_t DmGetSpecVersion(const DEVMODEW* devmode);
// "Arial", or the Japanese UI face with a Japanese resource library; `buffer` holds at
// least 32 units.
void UlistGetUiFontName(DriverContext* ctx, WCHAR* buffer);
