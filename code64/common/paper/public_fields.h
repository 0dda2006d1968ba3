// The public fields of the context's record from the items and their options, the
// resolution items, and the collate and balance-macro helpers.
#pragma once
#include "zunt/context/driver_context.h"

#include <cstdint>

// Each public field keeps its value when its item has a node in force and the value
// suits the option; otherwise it takes the model's constant. dmFields comes first.
void DmPublicFromItems(DriverContext* ctx);

// 1 when collation can be offered (zdmSortType permits it).
std::int32_t DmIsCollateSupported(DriverContext* ctx);
void DmSetBalanceMacroFor(std::int32_t value, DriverContext* ctx);

// Typed reads and writes of dmPrintQuality, dmYResolution, zdmDstResolutionW and H.
std::int16_t ItmGetPrintQuality(DriverContext* ctx);
std::int16_t ItmGetDstResolutionW(DriverContext* ctx);
std::int16_t ItmGetDstResolutionH(DriverContext* ctx);
void ItmSetPrintQuality(DriverContext* ctx, std::int16_t value);
void ItmSetYResolution(DriverContext* ctx, std::int16_t value);
void ItmSetDstResolutionW(DriverContext* ctx, std::int16_t value);
void ItmSetDstResolutionH(DriverContext* ctx, std::int16_t value);
// No resolution is forced on the resolution limit: 0.
std::uint16_t DmGetForcedResolution(DriverContext* ctx);
