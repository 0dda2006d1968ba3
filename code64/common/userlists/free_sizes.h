// The free sizes as the paper items use them: the context's cache rows, the items they
// are copied to and from, and the model's default sizes.
#pragma once
#include <cstdint>

#include "zunt/context/driver_context.h"

// Free sizes 1-10 of the model.
inline constexpr std::int32_t kFreeSizeSlots = 10;
// Pending-update bit that marks the cache rows 0-9 as filled.
inline constexpr std::uint32_t kFreeSizesLoadedBit = 1u << 26;

// One cache row read as its fields.
struct FreeSizeFields {
    std::uint32_t width;   // 1/1200 inch
    std::uint32_t length;  // 1/1200 inch
    std::uint16_t tray;
    std::uint16_t orientation;
};
// Row `index` (0-11); zeros for an index outside the cache.
FreeSizeFields UlistGetFreeSizeFields(DriverContext* ctx, std::uint16_t index);

// Items 915-919 (current) / 920-924 (source) := cache row `index`.
void UlistFreeSizeToCurrent(DriverContext* ctx, std::uint16_t index);
void UlistFreeSizeToSource(DriverContext* ctx, std::uint16_t index);
// Cache row `index` := items 915-919.
void UlistFreeSizeFromCurrent(DriverContext* ctx, std::uint16_t index);
// Cache rows 0-9 := the model INI's sizes (width 9921, length 14031, tray 4 and
// orientation 1 where it has none), named by the language resources.
void UlistLoadDefaultFreeSizes(DriverContext* ctx);
// Fills cache rows 0-9 once per context (until the mark is cleared). The stored sizes
// are not loaded yet: the rows take the model's defaults.
void UlistLoadAllFreeSizes(DriverContext* ctx);
