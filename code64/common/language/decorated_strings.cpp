/*
 * Rewrites a resource string in the caller's buffer when its id is one whose text depends on
 * driver state. ResDecorateString finds the id in a table expanded at compile time from kRuns, and
 * the row's kind selects the helper. The helpers build the text in a local string, and Store
 * copies it back cut to the capacity. What the buffer holds on entry matters: some kinds append to
 * it, the limits use it as a format, and the unit name and user free sizes replace it.
 */
#include "language/decorated_strings.h"

#include "context/feature_modules.h"
#include "items/item_access.h"
#include "items/item_ids.h"
#include "items/units.h"
#include "language/message_format.h"
#include "language/number_text.h"
#include "language/resource_strings.h"
#include "userlists/free_size_ranges.h"
#include "userlists/free_sizes.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <string>
#include <string_view>

namespace {

enum Kind : std::uint32_t {
    kTrayName = 1,
    kFreeSize = 2,
    kUnitName = 3,
    kModules = 4,
    kFreeSizeLimits = 5,
    kCustomMedia = 6,
};

// Arguments of kind 2: 1-10 a user free size, 11 the paper free size, 12 the print one.
constexpr std::uint32_t kPaperFreeSize = 11;
constexpr std::uint32_t kPrintFreeSize = 12;
constexpr std::uint16_t kMillimetreString = 153;
constexpr std::uint16_t kInchString = 154;
constexpr std::int32_t kUnitNameChars = 16;
constexpr std::size_t kFreeSizeNameAt = 64;
constexpr std::size_t kFreeSizeNameBytes = 64;

// The rows, run by run as the table lists them.
struct Run {
    // Each id from first to last becomes one row, its argument growing by argumentStep per id.
    std::uint32_t first, last, argument, argumentStep, kind;
};
// Id 112 in the run 109-118 gets argument 1 + 3 * 1 = 4, the fourth user free size. The runs
// together must fill exactly kResDecorationRows rows.
constexpr Run kRuns[] = {
    {29, 37, ITM_wdmPrintPostTray1Name, 1, kTrayName},
    {813, 821, ITM_wdmPrintPostTray1Name, 1, kTrayName},
    {50017, 50025, ITM_wdmPrintPostTray1Name, 1, kTrayName},
    {109, 118, 1, 1, kFreeSize},
    {752, 752, kPaperFreeSize, 0, kFreeSize},
    {13379, 13379, kPaperFreeSize, 0, kFreeSize},
    {753, 753, kPrintFreeSize, 0, kFreeSize},
    {13383, 13383, kPrintFreeSize, 0, kFreeSize},
    {153, 154, 0, 0, kUnitName},
    {565, 580, 0, 0, kModules},
    {13273, 13276, 0, 0, kFreeSizeLimits},
    {13708, 13723, 1512, 1, kCustomMedia},
};

// The extra row stays zero and ends the lookup loop, so string id 0 can never have a decoration.
constexpr std::array<ResDecorationRow, kResDecorationRows + 1> MakeTable() {
    std::array<ResDecorationRow, kResDecorationRows + 1> rows{};
    std::size_t n = 0;
    for (const Run& run : kRuns)
        for (std::uint32_t id = run.first; id <= run.last; ++id)
            rows[n++] = {id, run.argument + (id - run.first) * run.argumentStep, run.kind};
    return rows;
}
constexpr auto kTable = MakeTable();
// Stops the build when the runs and kResDecorationRows disagree. The check names the last id, so a
// run appended at the end must change it as well.
static_assert(kTable[kResDecorationRows - 1].stringId == 13723 && kTable[kResDecorationRows].stringId == 0);

// The text in the caller's buffer, and its way back bounded by the capacity.
std::u16string Text(const WCHAR* buffer) { return std::u16string(buffer); }
void Store(const std::u16string& text, WCHAR* buffer, std::int32_t capacity) {
    // The capacity must be at least 1, otherwise the subtraction wraps to a huge length.
    // ResDecorateString rejects smaller values before any helper runs.
    const std::size_t n = std::min(text.size(), static_cast<std::size_t>(capacity) - 1);
    std::copy_n(text.begin(), n, buffer);
    buffer[n] = 0;
}

std::u16string UnitName(DriverContext* ctx) {
    std::array<WCHAR, kUnitNameChars> name{};
    ResLoadString(ctx, ItmIsMetricUnit(ctx) ? kMillimetreString : kInchString, name.data(), kUnitNameChars, 0);
    return Text(name.data());
}

// "(w x l" with one decimal in 0.1 mm or two in 1/100 inch, the unit name and ")".
std::u16string SizeText(DriverContext* ctx, std::uint32_t width, std::uint32_t length) {
    const std::uint32_t w = ItmGetInDisplayUnits(ctx, 0, static_cast<std::int32_t>(width));
    const std::uint32_t l = ItmGetInDisplayUnits(ctx, 0, static_cast<std::int32_t>(length));
    char text[64];
    // Integer division places the decimal point: a metric 2100 prints as 210.0 and an inch value
    // of 805 as 8.05, where %02u keeps the zero.
    if (ItmIsMetricUnit(ctx)) std::snprintf(text, sizeof text, "(%u.%01u x %u.%01u", w / 10, w % 10, l / 10, l % 10);
    else std::snprintf(text, sizeof text, "(%u.%02u x %u.%02u", w / 100, w % 100, l / 100, l % 100);
    std::u16string out(text, text + std::char_traits<char>::length(text));
    return out + UnitName(ctx) + u")";
}

std::uint32_t Clamp(DriverContext* ctx, std::uint32_t value, const FreeSizeFields& size, int dimension) {
    std::int32_t maximum = 0, minimum = 0;
    // Without a known range the value stays as it is.
    if (!UcfGetFreeSizeRange(ctx, size.tray, size.orientation, &maximum, &minimum, dimension)) return value;
    // The 64-bit copy lets an unsigned size be compared with signed limits; a negative limit is
    // then raised to 0 instead of wrapping.
    const auto v = static_cast<std::int64_t>(value);
    if (v > maximum) return static_cast<std::uint32_t>(std::max(maximum, 0));
    if (v < minimum) return static_cast<std::uint32_t>(std::max(minimum, 0));
    return value;
}

void DecorateFreeSize(DriverContext* ctx, std::uint32_t argument, WCHAR* buffer, std::int32_t capacity) {
    std::u16string text;
    if (argument >= 1 && argument <= 10) {
        UlistLoadAllFreeSizes(ctx);
        const auto index = static_cast<std::uint16_t>(argument - 1);
        FreeSizeFields size = UlistGetFreeSizeFields(ctx, index);
        // Only the local copy is clamped, so the text shows a size within range while the stored
        // row is not changed here.
        size.width = Clamp(ctx, size.width, size, 0);
        size.length = Clamp(ctx, size.length, size, 1);
        // The row's name: 64 bytes of ANSI text, not always terminated.
        std::array<char, kFreeSizeNameBytes + 1> name{};
        // Without the work area the name stays empty. The arrays are one element longer than the
        // name, so a full 64-byte name still ends in zero.
        if (ctx->work)
            std::copy_n(ctx->work->freeSizes[index].bytes + kFreeSizeNameAt, kFreeSizeNameBytes, name.begin());
        std::array<WCHAR, kFreeSizeNameBytes + 1> wide{};
        ResAnsiToWide(wide.data(), name.data(), static_cast<std::int32_t>(wide.size()));
        text = Text(wide.data()) + SizeText(ctx, size.width, size.length);
    } else {
        const bool paper = argument == kPaperFreeSize;
        const auto width = static_cast<std::uint32_t>(
            ItmGetRawValue(ctx, paper ? ITM_zdmPaperFreeSizeWidth : ITM_zdmPrintFreeSizeWidth));
        const auto length = static_cast<std::uint32_t>(
            ItmGetRawValue(ctx, paper ? ITM_zdmPaperFreeSizeLength : ITM_zdmPrintFreeSizeLength));
        // Here the loaded string is kept as a prefix, unlike the user sizes above, whose stored
        // name takes its place.
        text = Text(buffer) + SizeText(ctx, width, length);
    }
    if (ItmUsesDecimalComma(ctx)) {
        // ResUseDecimalComma stops at the last '(': only the size changes, not the name.
        std::u16string copy = text;
        copy.push_back(0);
        ResUseDecimalComma(copy.data());
        // Assigning through c_str drops the terminator pushed above, which would otherwise count
        // as part of the text.
        text.assign(copy.c_str());
    }
    Store(text, buffer, capacity);
}

// The free-size tray and orientation of the page, when the page has them.
bool PageFreeSize(DriverContext* ctx, std::uint32_t& tray, std::uint32_t& orientation) {
    std::uint16_t trayItem = 0, orientationItem = 0;
    if (ctx->currentPage == 1017) {
        trayItem = ITM_wdmFreeSizeTray;
        orientationItem = ITM_wdmFreeSizeOrient;
    } else if (ctx->currentPage == 1041) {
        const bool paper = ItmGetValue(ctx, ITM_wdmInputFreeSizeType) == 1;
        trayItem = paper ? ITM_zdmPaperFreeSizeTray : ITM_zdmPrintFreeSizeTray;
        orientationItem = paper ? ITM_zdmPaperFreeSizeOrient : ITM_zdmPrintFreeSizeOrient;
    } else {
        // The outputs are left untouched on other pages, and DecorateLimits then shows zeros.
        return false;
    }
    // The limit table holds stored tray and orientation codes.
    tray = static_cast<std::uint32_t>(ItmGetRawValue(ctx, trayItem));
    orientation = static_cast<std::uint32_t>(ItmGetRawValue(ctx, orientationItem));
    return true;
}

// Only a final zero digit is dropped, together with the separator before it: 210.5 mm keeps its
// tenth, and inch values keep both decimals.
std::u16string LimitText(DriverContext* ctx, std::int32_t value) {
    const bool metric = ItmIsMetricUnit(ctx);
    WCHAR text[kFixedPointChars];
    ResFormatFixedPoint(text, metric ? 10 : 100, static_cast<std::int32_t>(ItmGetInDisplayUnits(ctx, 0, value)), ctx);
    std::u16string out(text);
    // Whole millimetres are shown without their tenth: 210.0 becomes 210.
    if (metric && out.size() >= 2 && out.back() == u'0') out.resize(out.size() - 2);
    return out;
}

void DecorateLimits(DriverContext* ctx, std::uint16_t id, WCHAR* buffer, std::int32_t capacity) {
    // The format is copied first because the result is written into the same buffer.
    const std::u16string format = Text(buffer);
    std::u16string minimum, maximum;
    std::uint32_t tray = 0, orientation = 0;
    if (PageFreeSize(ctx, tray, orientation)) {
        std::int32_t high = 0, low = 0;
        // Ids 13273 and 13274 ask for the length range, 13275 and 13276 for the width. A failed
        // lookup resets both limits to 0.
        if (!UcfGetFreeSizeRange(ctx, tray, orientation, &high, &low, id <= 13274 ? 1 : 0)) high = low = 0;
        minimum = LimitText(ctx, low);
        maximum = LimitText(ctx, high);
    } else {
        minimum = maximum = ItmIsMetricUnit(ctx) ? u"0" : u"0.00";
    }
    // The order is fixed: the first insert is the minimum, the second the maximum. The views point
    // into the two local strings, which must live until the formatting is done.
    const std::u16string_view inserts[] = {minimum, maximum};
    Store(ResFormatWithStrings(format, inserts, static_cast<std::size_t>(capacity) - 1), buffer, capacity);
}

}  // namespace

const ResDecorationRow* ResGetDecorationTable() { return kTable.data(); }

void ResDecorateString(DriverContext* ctx, std::uint16_t id, WCHAR* buffer, std::int32_t capacity) {
    if (!ctx || !buffer || capacity < 1) return;
    const ResDecorationRow* row = kTable.data();
    while (row->stringId && row->stringId != id) ++row;
    // An id without a row leaves the buffer as it was loaded.
    if (!row->stringId) return;
    switch (row->kind) {
    case kTrayName: {
        std::array<WCHAR, 1025> name{};
        ItmGetString(ctx, ItmFindDescriptor(ctx, static_cast<std::uint16_t>(row->argument)), name.data(), name.size());
        Store(Text(buffer) + u":" + Text(name.data()), buffer, capacity);
        break;
    }
    case kFreeSize: DecorateFreeSize(ctx, row->argument, buffer, capacity); break;
    case kUnitName: Store(UnitName(ctx), buffer, capacity); break;
    case kModules: {
        // The modules get a buffer of their own size, so no module writes past the
        // caller's; what they leave comes back bounded.
        std::array<WCHAR, kResDecorationEventChars> scratch{};
        Store(Text(buffer), scratch.data(), static_cast<std::int32_t>(scratch.size()));
        // The record carries a pointer to the scratch buffer, so modules edit the text in place.
        ResDecorationEventRecord record{id, scratch.data()};
        CtxFireModuleEvent(ctx, kResDecorationEvent, &record);
        // A module may fill the buffer to its end, and Text needs a terminator to stop at.
        scratch.back() = 0;
        Store(Text(scratch.data()), buffer, capacity);
        break;
    }
    case kFreeSizeLimits: DecorateLimits(ctx, id, buffer, capacity); break;
    default: break;  // kind 6: the custom media names are not part of this build
    }
}
