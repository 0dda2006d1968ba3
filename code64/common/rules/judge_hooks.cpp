/*
 * Answers the one core judge hook that has a condition by testing five stored values from left to
 * right until one fails; a null context and the other item numbers give 0.
 */
#include "rules/judge_hooks.h"

#include "items/item_access.h"
#include "items/item_ids.h"

namespace {
constexpr std::uint16_t kPrivateFlagsItem = 704;    // private flags word
constexpr std::uint16_t kPreviewAppFlagItem = 705;  // preview-application environment flag
}  // namespace

std::int32_t JudgeCoreHook(DriverContext* ctx, std::uint16_t item) {
    if (!ctx || item != kJudgeHookCoreFirst) return 0;
    return (ItmGetRawValue(ctx, ITM_zdmFrontFunc) & 0x100) != 0 && ItmGetRawValue(ctx, ITM_zdmAPIUseFlag) == 0 &&
           (ItmGetRawValue(ctx, kPrivateFlagsItem) & 1) == 0 && (ItmGetRawValue(ctx, ITM_zdmPreviewPrint) & 0xFF) != 0 &&
           (ItmGetRawValue(ctx, kPreviewAppFlagItem) & 0xFF) != 0;
}
