// The free sizes: ten user-defined paper sizes (paper codes 384-393) and the two custom
// sizes of the custom-paper items (256 and 448), as the context's twelve cache rows, the
// items they are copied to and from, the model's default sizes and the unit conversions
// of the custom-size page. Loading and storing the sizes in the settings INI lives with
// the settings files (settingsfiles/free_size_store.h); the two calls that lower layers
// need are declared here.
#pragma once
#include "zunt/context/driver_context.h"

#include <cstddef>
#include <cstdint>

// Free sizes 1-10 of the model.
inline constexpr std::int32_t kFreeSizeSlots = 10;
// Rows of the cache and of the paper table: the ten free sizes and the two custom sizes.
inline constexpr std::int32_t kFreeSizeCodeRows = kFreeSizeSlots + 2;
// Pending-update bit that marks the cache rows 0-9 as filled.
inline constexpr std::uint32_t kFreeSizesLoadedBit = 1u << 26;

// A cache row: list name and name (64 bytes of 8-bit text each, at most 63 and a zero),
// width and length in 1/1200 inch, tray and orientation stored values.
inline constexpr std::size_t kFreeSizeRowListNameAt = 0;
inline constexpr std::size_t kFreeSizeRowNameAt = 64;
inline constexpr std::size_t kFreeSizeRowTextBytes = 64;
inline constexpr std::size_t kFreeSizeRowWidthAt = 128;
inline constexpr std::size_t kFreeSizeRowLengthAt = 132;
inline constexpr std::size_t kFreeSizeRowTrayAt = 136;
inline constexpr std::size_t kFreeSizeRowOrientAt = 138;
static_assert(kFreeSizeRowOrientAt + 2 <= sizeof(FreeSizeEntry));

// Paper codes of the cache rows: {free-size index, paper code}.
struct FreeSizePaperRow {
    std::uint16_t index;
    std::uint16_t paper;
};
inline constexpr FreeSizePaperRow kFreeSizePaperTable[kFreeSizeCodeRows] = {
    {0, 384}, {1, 385}, {2, 386}, {3, 387}, {4, 388}, {5, 389}, {6, 390}, {7, 391}, {8, 392}, {9, 393},
    {10, 256},  // the custom size of items 340-343
    {11, 448},  // the print custom size of items 344-347
};
// Each size's own items in the device-mode record (1118 + 4i ...), ended by a zero row.
struct FreeSizeItemRow {
    std::uint16_t width;
    std::uint16_t length;
    std::uint16_t tray;
    std::uint16_t orientation;
};
extern const FreeSizeItemRow kFreeSizeItemTable[kFreeSizeSlots + 1];

std::int32_t UlistGetFreeSizeSlots(DriverContext* ctx);      // 10
std::int32_t UlistGetFreeSizeCodeCount(DriverContext* ctx);  // 12
// "FreeSize%d%s" with the size number and the context's language code; false (buffer
// empty) when it does not fit.
bool UlistFormatFreeSizeSection(WCHAR* buffer, std::size_t capacity, std::int32_t number, DriverContext* ctx);
// True for the free-size codes 384-393 (compared as 16-bit unsigned).
bool UlistIsFreeSizePaper(std::uint32_t paper);
// The paper code of the first of the first `rowCount` table rows (at most 12) with that
// index; 0 when the row count is below the index or no row matches.
std::uint16_t UlistFreeSizeIndexToPaper(std::uint16_t index, std::int32_t rowCount, DriverContext* ctx);
// The index of the first of the 12 rows with that paper code (384-393 give 0-9, 256
// gives 10, 448 gives 11); 0 for any other code.
std::uint16_t UlistPaperToFreeSizeIndex(std::uint32_t paper, DriverContext* ctx);

// One cache row read as its fields.
struct FreeSizeFields {
    std::uint32_t width;   // 1/1200 inch
    std::uint32_t length;  // 1/1200 inch
    std::uint16_t tray;
    std::uint16_t orientation;
};
// Row `index` (0-11); zeros for an index outside the cache.
FreeSizeFields UlistGetFreeSizeFields(DriverContext* ctx, std::uint16_t index);

// Every row transfer below ignores an index outside the cache.
// Items 915-919 (current) / 920-924 (source) := cache row `index`.
void UlistFreeSizeToCurrent(DriverContext* ctx, std::uint16_t index);
void UlistFreeSizeToSource(DriverContext* ctx, std::uint16_t index);
// Cache row `index` := items 915-919 / 920-924. The list name is the name followed by
// the size in display units (resource string 109 + index with decoration); in the
// graphics library it is the bare name.
void UlistFreeSizeFromCurrent(DriverContext* ctx, std::uint16_t index);
void UlistFreeSizeFromSource(DriverContext* ctx, std::uint16_t index);
// Cache row `index` := the custom-size items (340-343 for code 256, 344-347 for 448);
// other codes change nothing, and the row's names are left alone.
void UlistFreeSizeFromCustom(DriverContext* ctx, std::uint32_t paper, std::uint16_t index);
// Size `number`'s own items (1118 + 4 * number ...) := cache row `number` (0-9).
void UlistPutFreeSizeItems(DriverContext* ctx, std::int32_t number);
// Cache rows 0-9 := the model INI's sizes (width 9921, length 14031, tray 4 and
// orientation 1 where it has none), named by the language resources.
void UlistLoadDefaultFreeSizes(DriverContext* ctx);

// dmPaperSize is the custom size 256 and the display unit is inch / metric.
bool UlistIsCustomSizeInch(DriverContext* ctx);
bool UlistIsCustomSizeMetric(DriverContext* ctx);
// 1/100 inch -> 0.1 mm: the smallest value that converts back to at least `value`
// (100 -> 254, 1 -> 3). 0.1 mm -> 1/100 inch, truncated (254 -> 100). Both saturate at
// the largest 32-bit value instead of wrapping.
std::uint32_t UlistInchToMm(std::uint32_t value);
std::uint32_t UlistMmToInch(std::uint32_t value);

// Defined with the free-size store (settingsfiles/free_size_store.cpp):
// Items 915-919 := stored free size `number` (0-9) of the settings INI, cleared first
// (a missing section leaves an empty name and width and length 0); the size's own items
// follow. A number outside 0-9 does nothing.
void UlistLoadFreeSize(DriverContext* ctx, std::int32_t number);
// Fills cache rows 0-9 and the own items from the settings INI once per context (until
// the pending-update mark is cleared); items 915-919 keep their values.
void UlistLoadAllFreeSizes(DriverContext* ctx);
