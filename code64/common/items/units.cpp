/*
 * Converts lengths between counts of 1/1200 inch and the user's unit, tenths of a millimetre or
 * hundredths of an inch, in whole numbers. Going to counts, the result is searched downwards from
 * an upper bound; going to units, upwards from a lower one. The context functions pick the unit
 * from the stored setting, and the range functions convert there and back to find limits that hold
 * once a typed value is stored.
 */
#include "items/units.h"

#include "items/item_access.h"
#include "items/item_ids.h"

#include <algorithm>
#include <limits>

namespace {

constexpr std::uint64_t kDeviceDpi = 1200;
constexpr std::uint64_t kMaxCount = std::numeric_limits<std::uint32_t>::max();

// floor(a * c / b), the product split so it stays in range; 0 when b or c is 0.
std::uint64_t Rescale(std::uint64_t a, std::uint64_t b, std::uint64_t c) {
    if (b == 0 || c == 0) return 0;
    // For a = 300, b = 254, c = 1200 this is 1200 * 1 + 1200 * 46 / 254 = 1200 + 217 = 1417, the
    // floor of 1417.3.
    return c * (a / b) + c * (a % b) / b;
}

// A count at 1200 dpi in the unit (floor).
std::uint64_t CountToUnit(std::uint32_t unit, std::uint64_t count) {
    if (unit == kUnitTenthMm) return Rescale(count, kDeviceDpi, 254);
    if (unit == kUnitHundredthInch) return count / (kDeviceDpi / 100);
    return 0;
}

// A value in the unit as a count at 1200 dpi (floor).
std::uint64_t UnitToCount(std::uint32_t unit, std::uint64_t value) {
    if (unit == kUnitTenthMm) return Rescale(value, 254, kDeviceDpi);
    if (unit == kUnitHundredthInch) return value * (kDeviceDpi / 100);
    return 0;
}

std::uint32_t DisplayUnit(DriverContext* ctx) { return ItmIsMetricUnit(ctx) ? kUnitTenthMm : kUnitHundredthInch; }

}  // namespace

void ItmDisplayRange(DriverContext* ctx, std::int32_t minimum, std::int32_t maximum, std::uint32_t* low,
                  std::uint32_t* high) {
    if (high) {
        // The display value is rounded up, so its length may pass the maximum. In tenths of a
        // millimetre a maximum of 470 gives 100, which turns back into 472, so 99 is answered.
        // Item 0 keeps both calls from storing anything.
        const std::uint32_t e = ItmGetInDisplayUnits(ctx, 0, maximum);
        const bool over = e > 0 && static_cast<std::int64_t>(ItmSetFromDisplayUnits(ctx, 0, static_cast<std::int32_t>(e))) > maximum;
        *high = over ? e - 1 : e;
    }
    if (low) {
        const std::uint32_t d = ItmGetInDisplayUnits(ctx, 0, minimum);
        // Only even counts come back, which can fall short of the minimum: 477 gives 101, which
        // turns back into 476, so 102 is answered.
        const bool under = static_cast<std::int64_t>(ItmSetFromDisplayUnits(ctx, 0, static_cast<std::int32_t>(d))) < minimum;
        *low = under ? d + 1 : d;
    }
}

bool ItmIsMetricUnit(DriverContext* ctx) { return ItmGetRawValue(ctx, ITM_zdmDspUnit) == 0; }

bool ItmUsesDecimalComma(DriverContext* ctx) {
    const std::uint64_t language = ItmGetRawValue(ctx, ITM_zdmLanguageID);
    return language >= 2 && language <= 15;
}

// The loop steps down from the plain conversion until the count is even and converts back to no
// more than `value`. For 101 tenths of a millimetre it starts at 477, which is odd, and stops at
// 476.
std::uint32_t ItmUnitsToDots(std::uint32_t unit, std::uint32_t value, std::int32_t resolution) {
    if (resolution <= 0) return 0;
    // Lengths past the 32-bit range are held at the largest even count.
    std::uint64_t n = std::min(UnitToCount(unit, value), kMaxCount - 1);
    while (n > 0 && (CountToUnit(unit, n) > value || n % 2 != 0)) --n;
    // The resolution is applied last, so only the 1200-dpi count is sure to be even: 474 gives 237
    // at 600 dpi.
    return static_cast<std::uint32_t>(std::min(Rescale(n, kDeviceDpi, static_cast<std::uint64_t>(resolution)), kMaxCount));
}

std::uint32_t ItmDotsToUnits(std::uint32_t unit, std::uint32_t count, std::int32_t resolution) {
    // An unknown unit has to stop here: UnitToCount would answer 0 for it, and the loop below
    // would not end for a nonzero count.
    if (resolution <= 0 || (unit != kUnitTenthMm && unit != kUnitHundredthInch)) return 0;
    const std::uint64_t c = Rescale(count, static_cast<std::uint64_t>(resolution), kDeviceDpi);
    // The floor may be one step short. A count of 472 gives 99 tenths of a millimetre, which is
    // only 467 counts, so the loop moves on to 100.
    std::uint64_t i = CountToUnit(unit, c);
    while (UnitToCount(unit, i) < c) ++i;
    return static_cast<std::uint32_t>(std::min(i, kMaxCount));
}

std::uint32_t ItmGetInDisplayUnits(DriverContext* ctx, std::uint16_t item, std::int32_t value) {
    // With an item named, the `value` passed in is ignored.
    if (item != 0) value = static_cast<std::int32_t>(ItmGetValue(ctx, item));
    if (value < 0) return 0;
    return ItmDotsToUnits(DisplayUnit(ctx), static_cast<std::uint32_t>(value), kDeviceDpi);
}

std::uint32_t ItmSetFromDisplayUnits(DriverContext* ctx, std::uint16_t item, std::int32_t value) {
    if (value < 0) return 0;
    const std::uint32_t dots = ItmUnitsToDots(DisplayUnit(ctx), static_cast<std::uint32_t>(value), kDeviceDpi);
    if (item != 0) ItmSetValue(ctx, item, dots);
    return dots;
}

int ItmGetFreeSizeLimits(DriverContext* ctx, std::uint16_t item, std::uint32_t* minimum, std::uint32_t* maximum) {
    if (!ctx || !ctx->model) return 0;
    int low, high;  // ModelConstants slots of the pair
    if (item == ITM_wdmFreeSizeWidth) {
        low = 59;
        high = 60;
    } else if (item == ITM_wdmFreeSizeLength) {
        low = 61;
        high = 62;
    } else {
        return 0;
    }
    ItmDisplayRange(ctx, static_cast<std::int32_t>(ctx->model->slot[low]), static_cast<std::int32_t>(ctx->model->slot[high]),
                 minimum, maximum);
    return 1;
}

std::int32_t ItmMulDiv(std::int32_t a, std::int32_t b, std::int32_t c) {
    if (c == 0) return -1;
    // The product is taken in 64 bits; a quotient that does not fit answers -1, as a
    // division by zero does, instead of a wrapped number.
    const std::int64_t quotient = std::int64_t{a} * b / c;
    // The 64-bit product cannot overflow, since even -2^31 times itself is 2^62; divided by 1,
    // that quotient fails this test.
    if (quotient > std::numeric_limits<std::int32_t>::max() || quotient < std::numeric_limits<std::int32_t>::min())
        return -1;
    return static_cast<std::int32_t>(quotient);
}
