/*
 * Works out whether the sheet lies landscape from the orientation, the 2-up layout and the booklet
 * type, in that order.
 */
#include "items/effective_orientation.h"

#include "items/item_access.h"
#include "items/item_ids.h"

namespace {

// Gives ItmGetRawValue, which also takes an optional third argument, the two-argument shape of
// ItmItemReader.
std::uint64_t RawValue(DriverContext* ctx, std::uint16_t id) { return ItmGetRawValue(ctx, id); }

}  // namespace

std::int32_t ItmIsEffectiveLandscape(DriverContext* ctx, ItmItemReader read) {
    if (!read) read = RawValue;
    auto read16 = [&](std::uint16_t id) { return static_cast<std::uint16_t>(read(ctx, id)); };
    const bool portrait = read16(ITM_dmOrientation) == 1;
    if (read16(ITM_zdmFuncSelectNup) == 1) {
        const std::uint16_t layout = read16(ITM_zdmNUPType);
        if (layout >= 1 && layout <= 18) return portrait;  // the 2-up layouts
    }
    if (read16(ITM_zdmFuncSelectDuplex) == 1 && read16(ITM_zdmDuplexType) >= 17)
        return portrait;  // the booklet layouts
    return !portrait;
}
