/*
 * Moves custom paper sizes between the rows cached in the context's work area, the setting items,
 * and the model INI that supplies defaults. A row is a block of bytes with fields at fixed
 * offsets, reached through Row, Get and Put; Row gives null for a missing work area or an index
 * out of range, and most callers then do nothing. Each row carries two texts, the plain name and
 * the name shown in lists, which may be decorated with details of the size. The remaining
 * functions match free-size paper codes to slots and convert between millimetre and inch values.
 */
#include "userlists/free_sizes.h"

#include "core/ansi_text.h"
#include "core/library_kind.h"
#include "items/item_access.h"
#include "items/item_ids.h"
#include "items/units.h"
#include "storage/ini_access.h"
#include "storage/printer_paths.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstring>
#include <limits>
#include <string>

namespace {

constexpr std::size_t kRowListNameAt = kFreeSizeRowListNameAt;
constexpr std::size_t kRowNameAt = kFreeSizeRowNameAt;
constexpr std::int32_t kRowTextBytes = static_cast<std::int32_t>(kFreeSizeRowTextBytes);
constexpr std::uint16_t kFirstNameString = 109;  // resource strings 109-118 name free sizes 1-10

// Defaults of a size the model INI does not give (A4 in 1/1200 inch, the bypass, portrait).
constexpr std::uint32_t kDefaultWidth = 9921;
constexpr std::uint32_t kDefaultLength = 14031;
constexpr std::uint16_t kDefaultTray = 4;
constexpr std::uint16_t kDefaultOrientation = 1;

std::uint8_t* Row(DriverContext* ctx, std::uint16_t index) {
    if (!ctx || !ctx->work || index >= std::size(ctx->work->freeSizes)) return nullptr;
    return ctx->work->freeSizes[index].bytes;
}

// The number of bytes written follows from T, so callers cast to the exact width of the field: 32
// bits for width and length, 16 for tray and orientation. A wider type would overwrite the bytes
// after it.
template <class T>
void Put(std::uint8_t* row, std::size_t at, T value) {
    std::memcpy(row + at, &value, sizeof value);
}

// Copied out with memcpy because the row is a plain byte array, which promises neither the
// alignment nor the type of the field.
template <class T>
T Get(const std::uint8_t* row, std::size_t at) {
    T value;
    std::memcpy(&value, row + at, sizeof value);
    return value;
}

// Items name, width, length, tray, orientation from `first` := the row.
void RowToItems(DriverContext* ctx, std::uint16_t index, std::uint16_t first) {
    const std::uint8_t* row = Row(ctx, index);
    if (!row) return;
    // One byte longer than the field and zeroed, so the text ends in a zero even if the row's
    // field is filled to its last byte.
    std::array<char, kRowTextBytes + 1> name{};
    std::memcpy(name.data(), row + kRowNameAt, kRowTextBytes);
    std::array<WCHAR, kRowTextBytes + 1> wide{};
    ResAnsiToWide(wide.data(), name.data(), static_cast<std::int32_t>(wide.size()));
    ItmSetString(ctx, ItmFindDescriptor(ctx, first), wide.data());
    const FreeSizeFields f = UlistGetFreeSizeFields(ctx, index);
    // The offsets rely on the five items having consecutive ids in the order name, width, length,
    // tray, orientation. RowFromItems relies on the same order.
    ItmSetValue(ctx, first + 1, f.width);
    ItmSetValue(ctx, first + 2, f.length);
    ItmSetRawValue(ctx, first + 3, f.tray);
    ItmSetRawValue(ctx, first + 4, f.orientation);
}

void PutText(std::uint8_t* row, std::size_t at, const WCHAR* text) {
    std::array<char, kRowTextBytes> narrow{};
    ResWideToAnsi(narrow.data(), text, kRowTextBytes - 1);  // at most 63 bytes and a zero
    std::memcpy(row + at, narrow.data(), kRowTextBytes);
}

// Number 3 gives "FreeSize3", followed by the language code when there is one, so each language
// can have its own section.
std::u16string SectionOf(DriverContext* ctx, std::int32_t number) {
    std::u16string section = u"FreeSize";
    for (char c : std::to_string(number)) section += static_cast<char16_t>(c);
    if (const WCHAR* code = UlistGetLanguageCode(ctx)) section += code;
    return section;
}

// Cache row := the five items from `first` (name, width, length, tray, orientation).
void RowFromItems(DriverContext* ctx, std::uint16_t index, std::uint16_t first) {
    std::uint8_t* row = Row(ctx, index);
    if (!row) return;
    const bool bareName = zunt::CoreLibraryKind() == zunt::LibraryKind::Graphics;
    // The decoration of the list name fills the cache when it is not yet filled; filled
    // first here, so that load cannot overwrite the row written now.
    if (!bareName) UlistLoadAllFreeSizes(ctx);
    Put(row, kFreeSizeRowWidthAt, static_cast<std::uint32_t>(ItmGetValue(ctx, first + 1)));
    Put(row, kFreeSizeRowLengthAt, static_cast<std::uint32_t>(ItmGetValue(ctx, first + 2)));
    Put(row, kFreeSizeRowTrayAt, static_cast<std::uint16_t>(ItmGetRawValue(ctx, first + 3)));
    Put(row, kFreeSizeRowOrientAt, static_cast<std::uint16_t>(ItmGetRawValue(ctx, first + 4)));
    std::array<WCHAR, kRowTextBytes + 1> text{};
    ItmGetString(ctx, ItmFindDescriptor(ctx, first), text.data(), text.size());
    PutText(row, kRowNameAt, text.data());
    if (bareName) {
        // The graphics library lists a free size under its bare name.
        PutText(row, kRowListNameAt, text.data());
        return;
    }
    // The row's name and size are in place before the decoration reads them.
    text.fill(0);
    // Slot 2 loads string 111. The final 1 asks for the decorated text, whereas
    // UlistLoadDefaultFreeSizes passes 0 for the plain one.
    ItmLoadString(ctx, static_cast<std::uint16_t>(kFirstNameString + index), text.data(),
                  static_cast<std::int32_t>(text.size()), 1);
    PutText(row, kRowListNameAt, text.data());
}

// Prefers the item's own member name as the INI key and uses the fixed name when that is missing
// or empty.
const WCHAR* KeyOf(DriverContext* ctx, std::uint16_t item, const WCHAR* fallback) {
    const WCHAR* key = ItmGetMemberName(ctx, item);
    return key && key[0] ? key : fallback;
}

}  // namespace

// Ten sizes of four items fill the ids 1118 to 1157 without a gap, so slot n starts at 1118 + 4n;
// slot 3 has 1130 to 1133. The assertion ties both ends of the literal table to the item ids.
static_assert(ITM_wdmFreeSize1Width == 1118 && ITM_wdmFreeSize10Orient == 1157);
const FreeSizeItemRow kFreeSizeItemTable[kFreeSizeSlots + 1] = {
    {1118, 1119, 1120, 1121}, {1122, 1123, 1124, 1125}, {1126, 1127, 1128, 1129}, {1130, 1131, 1132, 1133},
    {1134, 1135, 1136, 1137}, {1138, 1139, 1140, 1141}, {1142, 1143, 1144, 1145}, {1146, 1147, 1148, 1149},
    {1150, 1151, 1152, 1153}, {1154, 1155, 1156, 1157}, {0, 0, 0, 0},
};

// An index without a row gives all zeros, which the result does not mark as a failure.
FreeSizeFields UlistGetFreeSizeFields(DriverContext* ctx, std::uint16_t index) {
    const std::uint8_t* row = Row(ctx, index);
    if (!row) return {};
    return {Get<std::uint32_t>(row, kFreeSizeRowWidthAt), Get<std::uint32_t>(row, kFreeSizeRowLengthAt),
            Get<std::uint16_t>(row, kFreeSizeRowTrayAt), Get<std::uint16_t>(row, kFreeSizeRowOrientAt)};
}

// The current and the source size are two separate blocks of five items; this pair of functions
// differs only in the block it fills.
void UlistFreeSizeToCurrent(DriverContext* ctx, std::uint16_t index) { RowToItems(ctx, index, ITM_wdmFreeSizeName); }
void UlistFreeSizeToSource(DriverContext* ctx, std::uint16_t index) { RowToItems(ctx, index, ITM_wdmSrcFreeSizeName); }

void UlistFreeSizeFromCurrent(DriverContext* ctx, std::uint16_t index) {
    RowFromItems(ctx, index, ITM_wdmFreeSizeName);
}
void UlistFreeSizeFromSource(DriverContext* ctx, std::uint16_t index) {
    RowFromItems(ctx, index, ITM_wdmSrcFreeSizeName);
}

// Takes the size from the custom-size items of paper 256 or 448. These blocks begin with the width
// and have no name item, so the offsets run from 0 to 3 instead of 1 to 4. Both names in the row
// stay as they were, and any other paper leaves the whole row alone.
void UlistFreeSizeFromCustom(DriverContext* ctx, std::uint32_t paper, std::uint16_t index) {
    std::uint8_t* row = Row(ctx, index);
    if (!row) return;
    std::uint16_t first;
    if (paper == 256) first = ITM_zdmPaperFreeSizeWidth;
    else if (paper == 448) first = ITM_zdmPrintFreeSizeWidth;
    else return;
    Put(row, kFreeSizeRowWidthAt, static_cast<std::uint32_t>(ItmGetValue(ctx, first)));
    Put(row, kFreeSizeRowLengthAt, static_cast<std::uint32_t>(ItmGetValue(ctx, first + 1)));
    Put(row, kFreeSizeRowTrayAt, static_cast<std::uint16_t>(ItmGetRawValue(ctx, first + 2)));
    Put(row, kFreeSizeRowOrientAt, static_cast<std::uint16_t>(ItmGetRawValue(ctx, first + 3)));
}

void UlistPutFreeSizeItems(DriverContext* ctx, std::int32_t number) {
    // Number 10 would select the zero row that ends the item table, so the upper bound is
    // exclusive.
    if (number < 0 || number >= kFreeSizeSlots || !Row(ctx, static_cast<std::uint16_t>(number))) return;
    const FreeSizeItemRow& items = kFreeSizeItemTable[number];
    const FreeSizeFields f = UlistGetFreeSizeFields(ctx, static_cast<std::uint16_t>(number));
    // All four fields are written raw here, while RowToItems sends width and length through
    // ItmSetValue.
    ItmSetRawValue(ctx, items.width, f.width);
    ItmSetRawValue(ctx, items.length, f.length);
    ItmSetRawValue(ctx, items.tray, f.tray);
    ItmSetRawValue(ctx, items.orientation, f.orientation);
}

void UlistLoadDefaultFreeSizes(DriverContext* ctx) {
    if (!ctx || !ctx->work) return;
    const WCHAR* ini = CtxGetModelIniPath(ctx);
    for (std::int32_t i = 0; i < kFreeSizeSlots; ++i) {
        // The pointer is used without a test, so kFreeSizeSlots must not exceed the number of rows
        // in the work area.
        std::uint8_t* row = Row(ctx, static_cast<std::uint16_t>(i));
        std::array<WCHAR, kRowTextBytes + 1> name{};
        // Plain text is loaded because the row's size is not read until further down, and a
        // decoration would need it. Both name fields therefore start out the same.
        ItmLoadString(ctx, static_cast<std::uint16_t>(kFirstNameString + i), name.data(),
                      static_cast<std::int32_t>(name.size()), 0);
        PutText(row, kRowNameAt, name.data());
        PutText(row, kRowListNameAt, name.data());
        const std::u16string section = SectionOf(ctx, i);
        const auto read = [&](std::uint16_t item, const WCHAR* fallback, std::uint32_t value) {
            return IniReadInt(section.c_str(), KeyOf(ctx, item, fallback), static_cast<INT>(value), ini);
        };
        Put(row, kFreeSizeRowWidthAt, static_cast<std::uint32_t>(read(ITM_wdmFreeSizeWidth, u"wdmFreeSizeWidth", kDefaultWidth)));
        Put(row, kFreeSizeRowLengthAt, static_cast<std::uint32_t>(read(ITM_wdmFreeSizeLength, u"wdmFreeSizeLength", kDefaultLength)));
        Put(row, kFreeSizeRowTrayAt, static_cast<std::uint16_t>(read(ITM_wdmFreeSizeTray, u"wdmFreeSizeTray", kDefaultTray)));
        Put(row, kFreeSizeRowOrientAt,
            static_cast<std::uint16_t>(read(ITM_wdmFreeSizeOrient, u"wdmFreeSizeOrient", kDefaultOrientation)));
    }
}

std::int32_t UlistGetFreeSizeSlots(DriverContext*) { return kFreeSizeSlots; }
std::int32_t UlistGetFreeSizeCodeCount(DriverContext*) { return kFreeSizeCodeRows; }

bool UlistFormatFreeSizeSection(WCHAR* buffer, std::size_t capacity, std::int32_t number, DriverContext* ctx) {
    if (!buffer || capacity == 0) return false;
    buffer[0] = 0;
    const std::u16string section = SectionOf(ctx, number);
    // The terminating zero needs a place too: "FreeSize3" has 9 characters and takes a capacity of
    // 10. A buffer that is too small is left holding an empty string, never a shortened section
    // name.
    if (section.size() >= capacity) return false;
    std::copy(section.begin(), section.end(), buffer);
    buffer[section.size()] = 0;
    return true;
}

bool UlistIsFreeSizePaper(std::uint32_t paper) {
    // Only the low 16 bits are judged. The codes 384 to 393 are ten in number, one for each slot.
    const auto code = static_cast<std::uint16_t>(paper);
    return code >= 384 && code <= 393;
}

std::uint16_t UlistFreeSizeIndexToPaper(std::uint16_t index, std::int32_t rowCount, DriverContext*) {
    if (rowCount < index) return 0;
    // A caller's count larger than the table is cut to the table's length, so the loop cannot run
    // past its end.
    const std::int32_t rows = std::min(rowCount, kFreeSizeCodeRows);
    for (std::int32_t i = 0; i < rows; ++i)
        if (kFreeSizePaperTable[i].index == index) return kFreeSizePaperTable[i].paper;
    return 0;
}

std::uint16_t UlistPaperToFreeSizeIndex(std::uint32_t paper, DriverContext*) {
    for (const FreeSizePaperRow& row : kFreeSizePaperTable)
        if (row.paper == paper) return row.index;
    // An unlisted paper gives 0, which is also a valid row index, so the result alone does not
    // show that the paper is a free size.
    return 0;
}

// Paper code 256 is the custom size. For any other paper, or without a context, both this test and
// the metric one are false.
bool UlistIsCustomSizeInch(DriverContext* ctx) {
    return ctx && ItmGetRawValue(ctx, ITM_dmPaperSize) == 256 && !ItmIsMetricUnit(ctx);
}
bool UlistIsCustomSizeMetric(DriverContext* ctx) {
    return ctx && ItmGetRawValue(ctx, ITM_dmPaperSize) == 256 && ItmIsMetricUnit(ctx);
}

// Worked in 64 bits: in 32 bits a large value wraps, and the inch-to-mm search would then
// never reach it.
std::uint32_t UlistMmToInch(std::uint32_t value) {
    // The division truncates: 254 gives 100, 3 gives 1, and 2 gives 0.
    return static_cast<std::uint32_t>(std::uint64_t{value} * 100 / 254);
}

// Returns the smallest value that UlistMmToInch turns back into at least the given one, so that a
// round trip does not lose a unit. For 1 the first estimate is 2, which converts back to 0, and
// the loop moves on to 3, which gives 1.
std::uint32_t UlistInchToMm(std::uint32_t value) {
    std::uint64_t r = std::uint64_t{value} * 254 / 100;
    while (r * 100 / 254 < value) ++r;
    // Inputs near the top of the range exceed 32 bits after the multiplication by 2.54; they are
    // held at the largest value instead of wrapping to a small one.
    return static_cast<std::uint32_t>(std::min<std::uint64_t>(r, std::numeric_limits<std::uint32_t>::max()));
}
