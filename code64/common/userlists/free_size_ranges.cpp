/*
 * Finds the smallest and largest custom paper size for a tray and orientation in a fixed table,
 * and adjusts both limits so that their display values convert back to sizes within them.
 * UcfGetFreeSizeControlRange works out tray, orientation and dimension from the current page and
 * the control, then leaves the lookup to UcfGetFreeSizeRange. Both write their outputs only on
 * success.
 */
#include "userlists/free_size_ranges.h"

#include "items/item_access.h"
#include "items/item_ids.h"
#include "items/units.h"
#include "storage/system_info.h"

#include <algorithm>
#include <cstdint>

namespace {

// The search takes the first matching row and stops otherwise only at tray 0, so the zero row must
// stay last. Tray 287 in orientation 1 has a length maximum of 154770 on platform 1 and 708660 on
// platform 2, while rows with platform 3 serve both.
constexpr FreeSizeRangeRow kDefaultLimits[kFreeSizeLimitRows + 1] = {
    // platform, tray, orientation, 0, length max/min, width max/min (metric), then inch
    {2, 287, 1, 0, 708660, 13200, 43200, 9920, 708660, 13200, 43200, 9920},
    {3, 287, 2, 0, 43200, 13200, 43200, 13200, 43200, 13200, 43200, 13200},
    {2, 288, 1, 0, 708660, 13200, 43200, 9920, 708660, 13200, 43200, 9920},
    {3, 288, 2, 0, 43200, 13200, 43200, 13200, 43200, 13200, 43200, 13200},
    {3, 4, 1, 0, 94488, 12140, 43200, 9920, 94488, 12140, 43200, 9921},
    {3, 4, 2, 0, 43200, 12140, 43200, 12140, 43200, 12140, 43200, 12140},
    {1, 287, 1, 0, 154770, 13200, 43200, 9920, 154770, 13200, 43200, 9920},
    {1, 288, 1, 0, 154770, 13200, 43200, 9920, 154770, 13200, 43200, 9920},
    {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},
};

constexpr std::uint16_t kFreeSizePage = 1017;
constexpr std::uint16_t kFreeSizeInputPage = 1041;

// Length and width fields and spins of the two pages.
bool IsLengthControl(std::uint16_t id) {
    return id == 2220 || id == 2221 || id == 2392 || id == 2393 || id == 2400 || id == 2401 ||
           (id >= 2682 && id <= 2687);
}
// Id 2688 lies between the length run and the width run and belongs to neither.
bool IsWidthControl(std::uint16_t id) {
    return id == 2224 || id == 2225 || id == 2394 || id == 2395 || id == 2398 || id == 2399 ||
           (id >= 2689 && id <= 2694);
}

}  // namespace

const FreeSizeRangeRow* UcfGetFreeSizeLimitTable(DriverContext*) { return kDefaultLimits; }

int UcfGetFreeSizeRange(DriverContext* ctx, std::uint32_t tray, std::uint32_t orientation, std::int32_t* maximum,
                        std::int32_t* minimum, int dimension) {
    if (!ctx) return 0;
    const std::uint16_t platform = SysIsWin9x() ? 1 : 2;
    const FreeSizeRangeRow* row = UcfGetFreeSizeLimitTable(ctx);
    for (; row->tray; ++row)
        if (row->tray == tray && row->orientation == orientation && (row->platform == 3 || row->platform == platform))
            break;
    if (!row->tray) return 0;
    const bool metric = ItmIsMetricUnit(ctx);
    // Any dimension other than kFreeSizeLength is treated as width.
    const bool length = dimension == kFreeSizeLength;
    std::int32_t high = length ? (metric ? row->metricLengthMax : row->inchLengthMax)
                               : (metric ? row->metricWidthMax : row->inchWidthMax);
    std::int32_t low = length ? (metric ? row->metricLengthMin : row->inchLengthMin)
                              : (metric ? row->metricWidthMin : row->inchWidthMin);
    // Both limits as display values that stay within them: the largest display value not
    // above the maximum, the smallest not below the minimum.
    const auto back = [&](std::int64_t display) {
        // The step below the shown maximum can reach -1 when that maximum shows as 0; the clamp
        // keeps negative values out of the conversion.
        return static_cast<std::int32_t>(
            ItmSetFromDisplayUnits(ctx, 0, static_cast<std::int32_t>(std::max<std::int64_t>(display, 0))));
    };
    const std::int64_t highShown = ItmGetInDisplayUnits(ctx, 0, high);
    // The table's own value is kept unless its rounded display value converts back to something
    // beyond the limit; only then does the next display value inwards replace it. The minimum is
    // handled the same way, upwards.
    if (back(highShown) > high) high = back(highShown - 1);
    const std::int64_t lowShown = ItmGetInDisplayUnits(ctx, 0, low);
    if (back(lowShown) < low) low = back(lowShown + 1);
    if (maximum) *maximum = high;
    if (minimum) *minimum = low;
    return 1;
}

int UcfGetFreeSizeControlRange(DriverContext* ctx, const ControlRecord* control, std::int32_t* maximum,
                               std::int32_t* minimum) {
    if (!ctx || !control) return 0;
    std::uint16_t trayItem = 0, orientationItem = 0;
    if (ctx->currentPage == kFreeSizePage) {
        trayItem = ITM_wdmFreeSizeTray;
        orientationItem = ITM_wdmFreeSizeOrient;
    } else if (ctx->currentPage == kFreeSizeInputPage) {
        // The input page has two sets of size items, and this item's value decides whose tray and
        // orientation apply.
        const bool paper = ItmGetValue(ctx, ITM_wdmInputFreeSizeType) == 1;
        trayItem = paper ? ITM_zdmPaperFreeSizeTray : ITM_zdmPrintFreeSizeTray;
        orientationItem = paper ? ITM_zdmPaperFreeSizeOrient : ITM_zdmPrintFreeSizeOrient;
    } else {
        return 0;
    }
    int dimension;
    if (IsLengthControl(control->controlId)) dimension = kFreeSizeLength;
    else if (IsWidthControl(control->controlId)) dimension = kFreeSizeWidth;
    else return 0;
    std::int32_t high = 0, low = 0;
    // Raw values are passed because the table's tray and orientation columns hold stored values,
    // not display ones.
    if (!UcfGetFreeSizeRange(ctx, static_cast<std::uint32_t>(ItmGetRawValue(ctx, trayItem)),
                             static_cast<std::uint32_t>(ItmGetRawValue(ctx, orientationItem)), &high, &low, dimension))
        return 0;
    if (maximum) *maximum = high;
    if (minimum) *minimum = low;
    return 1;
}
