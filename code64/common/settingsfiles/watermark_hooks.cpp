/*
 * Handles one notification code by writing the current watermark back into its stamp.
 */
#include "settingsfiles/watermark_hooks.h"

#include "items/item_access.h"
#include "items/item_ids.h"
#include "settingsfiles/stamps.h"

std::int32_t UcfWatermarkNotify(DriverContext* ctx, std::uint16_t code, void*) {
    if (code != kUcfNotifySaveCurrentStamp) return 0;
    if (!ctx || !ItmGetValue(ctx, ITM_zdmFuncSelectWaterMark)) return 1;
    const std::uint64_t stamp = ItmGetValue(ctx, ITM_zdmWmID);
    // With a count of 3, stamps 0 to 2 are saved; 3 or more is skipped, so this path never adds a
    // stamp.
    if (stamp < static_cast<std::uint64_t>(UlistGetStampCount(ctx))) UlistSaveStamp(ctx, static_cast<std::int32_t>(stamp));
    return 1;
}
