#include "userlists/free_sizes.h"

#include <array>
#include <cstddef>
#include <cstring>
#include <string>

#include "context/context_seams.h"
#include "items/item_access.h"
#include "items/item_ids.h"
#include "language/resource_strings.h"
#include "storage/ini_access.h"

namespace {

constexpr std::size_t kRowListNameAt = 0;
constexpr std::size_t kRowNameAt = 64;
constexpr std::int32_t kRowTextBytes = 64;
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

template <class T>
void Put(std::uint8_t* row, std::size_t at, T value) {
    std::memcpy(row + at, &value, sizeof value);
}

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
    std::array<char, kRowTextBytes + 1> name{};
    std::memcpy(name.data(), row + kRowNameAt, kRowTextBytes);
    std::array<WCHAR, kRowTextBytes + 1> wide{};
    ResAnsiToWide(wide.data(), name.data(), static_cast<std::int32_t>(wide.size()));
    ItmSetString(ctx, ItmFindDescriptor(ctx, first), wide.data());
    const FreeSizeFields f = UlistGetFreeSizeFields(ctx, index);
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

std::u16string SectionOf(DriverContext* ctx, std::int32_t number) {
    std::u16string section = u"FreeSize";
    for (char c : std::to_string(number)) section += static_cast<char16_t>(c);
    if (const WCHAR* code = UlistGetLanguageCode(ctx)) section += code;
    return section;
}

const WCHAR* KeyOf(DriverContext* ctx, std::uint16_t item, const WCHAR* fallback) {
    const WCHAR* key = ItmGetMemberName(ctx, item);
    return key && key[0] ? key : fallback;
}

}  // namespace

FreeSizeFields UlistGetFreeSizeFields(DriverContext* ctx, std::uint16_t index) {
    const std::uint8_t* row = Row(ctx, index);
    if (!row) return {};
    return {Get<std::uint32_t>(row, kFreeSizeRowWidthAt), Get<std::uint32_t>(row, kFreeSizeRowLengthAt),
            Get<std::uint16_t>(row, kFreeSizeRowTrayAt), Get<std::uint16_t>(row, kFreeSizeRowOrientAt)};
}

void UlistFreeSizeToCurrent(DriverContext* ctx, std::uint16_t index) { RowToItems(ctx, index, ITM_wdmFreeSizeName); }
void UlistFreeSizeToSource(DriverContext* ctx, std::uint16_t index) { RowToItems(ctx, index, ITM_wdmSrcFreeSizeName); }

void UlistFreeSizeFromCurrent(DriverContext* ctx, std::uint16_t index) {
    std::uint8_t* row = Row(ctx, index);
    if (!row) return;
    Put(row, kFreeSizeRowWidthAt, static_cast<std::uint32_t>(ItmGetValue(ctx, ITM_wdmFreeSizeWidth)));
    Put(row, kFreeSizeRowLengthAt, static_cast<std::uint32_t>(ItmGetValue(ctx, ITM_wdmFreeSizeLength)));
    Put(row, kFreeSizeRowTrayAt, static_cast<std::uint16_t>(ItmGetRawValue(ctx, ITM_wdmFreeSizeTray)));
    Put(row, kFreeSizeRowOrientAt, static_cast<std::uint16_t>(ItmGetRawValue(ctx, ITM_wdmFreeSizeOrient)));
    std::array<WCHAR, kRowTextBytes + 1> text{};
    ItmGetString(ctx, ItmFindDescriptor(ctx, ITM_wdmFreeSizeName), text.data(), text.size());
    PutText(row, kRowNameAt, text.data());
    text.fill(0);
    ResLoadString(ctx, static_cast<std::uint16_t>(kFirstNameString + index), text.data(),
                  static_cast<std::int32_t>(text.size()), 1);
    PutText(row, kRowListNameAt, text.data());
}

void UlistLoadDefaultFreeSizes(DriverContext* ctx) {
    if (!ctx || !ctx->work) return;
    const WCHAR* ini = ctx->work->modelIniPath;
    for (std::int32_t i = 0; i < kFreeSizeSlots; ++i) {
        std::uint8_t* row = Row(ctx, static_cast<std::uint16_t>(i));
        std::array<WCHAR, kRowTextBytes + 1> name{};
        ResLoadString(ctx, static_cast<std::uint16_t>(kFirstNameString + i), name.data(),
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

void UlistLoadAllFreeSizes(DriverContext* ctx) {
    if (!ctx || !ctx->work) return;
    if (CtxGetPendingUpdates(ctx) & kFreeSizesLoadedBit) return;
    UlistLoadDefaultFreeSizes(ctx);
    CtxAddPendingUpdates(ctx, kFreeSizesLoadedBit);
}
