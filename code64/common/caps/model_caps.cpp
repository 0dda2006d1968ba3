// Capabilities that come from the model's constants and the installed options: the
// orientation angle, the custom-paper extents, the duplex unit and colour.
#include "caps/device_caps.h"
#include "items/devmode_members.h"
#include "items/item_access.h"
#include "items/item_ids.h"
#include "items/units.h"

#include <algorithm>
#include <cstring>

namespace {

enum : int {
    kSlotOrientationAngle = 8,
    kSlotMinWidth = 59,
    kSlotMaxWidth = 60,
    kSlotMinLength = 61,
    kSlotMaxLength = 62,
};
// At 8 bytes a slot, slot 59 sits at byte 472. Widths come before lengths here, not minimum before
// maximum, so a mix-up in the numbering stops the build.
static_assert(kSlotMinWidth * 8 == 472 && kSlotMaxWidth * 8 == 480 && kSlotMinLength * 8 == 488 &&
              kSlotMaxLength * 8 == 496);

constexpr std::int32_t kWhichMinExtent = 4;  // DC_MINEXTENT
// Each half of the extent answer is a signed 16-bit value.
constexpr std::uint32_t kExtentHalfMax = 32767;

// Without a context or a model the shared constants answer, so the getters built on this accept
// null.
const ModelConstants& ModelOf(const DriverContext* ctx) {
    return ctx && ctx->model ? *ctx->model : CtxGetModelConstants();
}

std::int32_t Slot(const DriverContext* ctx, int slot) { return static_cast<std::int32_t>(ModelOf(ctx).slot[slot]); }

// Dots are 1/1200 inch, so 1200 dots make 254 tenths. A negative limit becomes 0, since the cast
// to unsigned would turn it into a huge length.
std::uint32_t TenthMm(std::int32_t dots) {
    return dots < 0 ? 0 : ItmDotsToUnits(kUnitTenthMm, static_cast<std::uint32_t>(dots), 1200);
}

// The free-size limits in 0.1 mm whatever unit the settings show: the smallest value
// whose length reaches the minimum and the largest whose length stays within the maximum.
struct Range {
    std::uint32_t low, high;
};
// Each limit is converted and then checked by converting it back, because rounding may carry it
// across the limit. If a minimum of 1000 dots converts to 211, that is only about 997 dots, so low
// becomes 212; if a maximum of 1000 converts to 212, about 1002 dots, high becomes 211.
Range MetricRange(std::int32_t minimum, std::int32_t maximum) {
    const auto back = [](std::uint32_t tenths) {
        return static_cast<std::int64_t>(ItmUnitsToDots(kUnitTenthMm, tenths, 1200));
    };
    std::uint32_t low = TenthMm(minimum);
    if (back(low) < minimum) ++low;
    std::uint32_t high = TenthMm(maximum);
    // The test for 0 keeps the decrement from wrapping round to 4294967295.
    if (high > 0 && back(high) > maximum) --high;
    return {low, high};
}

// The order settles conflicts: the upper limit wins over the lower one, and the 16-bit ceiling
// wins over both.
std::uint32_t Clamp(std::uint32_t value, Range range) {
    if (value < range.low) value = range.low;
    if (value > range.high) value = range.high;
    return std::min(value, kExtentHalfMax);
}

}  // namespace

std::int32_t CapGetOrientationAngle(const DriverContext* ctx) { return Slot(ctx, kSlotOrientationAngle); }

std::int32_t CapGetMinWidth(const DriverContext* ctx) { return Slot(ctx, kSlotMinWidth); }
std::int32_t CapGetMinLength(const DriverContext* ctx) { return Slot(ctx, kSlotMinLength); }
std::int32_t CapGetMaxWidth(const DriverContext* ctx) { return Slot(ctx, kSlotMaxWidth); }
std::int32_t CapGetMaxLength(const DriverContext* ctx) { return Slot(ctx, kSlotMaxLength); }

void CapGetCustomLimits(const DriverContext* ctx, std::int32_t* min, std::int32_t* max) {
    if (min) {
        min[0] = CapGetMinWidth(ctx);
        min[1] = CapGetMinLength(ctx);
    }
    if (max) {
        max[0] = CapGetMaxWidth(ctx);
        max[1] = CapGetMaxLength(ctx);
    }
}

std::int32_t CapGetExtentCore(const DriverContext* ctx, std::int16_t* out, std::int32_t which) {
    const bool minimum = which == kWhichMinExtent;
    const std::uint32_t width = TenthMm(minimum ? CapGetMinWidth(ctx) : CapGetMaxWidth(ctx));
    const std::uint32_t length = TenthMm(minimum ? CapGetMinLength(ctx) : CapGetMaxLength(ctx));
    // Limits in 0.1 mm always: the extents are in 0.1 mm whatever the display unit.
    const std::uint32_t w = Clamp(width, MetricRange(CapGetMinWidth(ctx), CapGetMaxWidth(ctx)));
    const std::uint32_t l = Clamp(length, MetricRange(CapGetMinLength(ctx), CapGetMaxLength(ctx)));
    if (out) {
        out[0] = static_cast<std::int16_t>(w);
        out[1] = static_cast<std::int16_t>(l);
    }
    // Both halves are at most 32767, so the width cannot spill into the length and the answer is
    // not negative: 2100 by 2970 gives 2970 * 65536 + 2100 = 194644020.
    return static_cast<std::int32_t>((l << 16) | w);
}

std::int32_t CapGetExtent(const DriverContext* ctx, std::int16_t* out, std::int32_t which) {
    return CapGetExtentCore(ctx, out, which);
}

// Bits above 7 read as 0 even when set: for 0x104, n = 2 gives 1 and n = 8 gives 0.
int CapTestBit(std::uint32_t value, int n) {
    if (n < 0 || n > 7) return 0;
    return ((value & 0xFFu) >> n) & 1u;
}

int CapHasDuplex(DriverContext* ctx) { return ItmGetRawValue(ctx, ITM_zdmSourceOptionTypeDuplex) != 0 ? 1 : 0; }

int CapIsColorDevice(std::uint32_t lockBits, const DevmodeRecord* record) {
    if (!record || !CapTestBit(DmGetMachineTypeBitsOf(record), 0)) return 0;
    std::int16_t color = 0;
    std::memcpy(&color, record->publicPart + offsetof(DEVMODEW, dmColor), sizeof color);
    // Monochrome without the lock, or the lock with colour selected, still answers 1.
    if ((lockBits & 1u) && color == DMCOLOR_MONOCHROME) return 0;
    return 1;
}
