/*
 * Compares free-size items and output page dimensions in dots with fixed limits, reading the items
 * afresh on each call.
 */
#include "judges/size_limits.h"

#include "items/item_access.h"
#include "items/item_ids.h"

namespace {

constexpr int kModelCodeSlot = 36;           // ModelConstants: the model code
constexpr std::uint64_t kThisModelCode = 89;

std::uint32_t Length(DriverContext* ctx, std::uint16_t item) {
    return static_cast<std::uint32_t>(ItmGetValue(ctx, item));
}

std::uint8_t LoadShare(DriverContext* ctx) { return static_cast<std::uint8_t>(ItmGetRawValue(ctx, ITM_zdmLoadShare)); }

std::uint16_t Quality(DriverContext* ctx) { return static_cast<std::uint16_t>(ItmGetRawValue(ctx, ITM_dmPrintQuality)); }

}  // namespace

std::int32_t JudgeFreeSizeTooLong(DriverContext* ctx, std::uint16_t lengthItem, std::int32_t bypass) {
    // A null context or model answers 0, as another model code does.
    if (!ctx || !ctx->model || ctx->model->slot[kModelCodeSlot] != kThisModelCode) return 0;
    // The limit itself is allowed: from the bypass 94488 passes and 94489 is too long.
    return Length(ctx, lengthItem) > (bypass == 1 ? kFreeSizeBypassMaxLength : kFreeSizeMaxLength);
}

std::int32_t JudgeFreeSizeOverExtent(DriverContext* ctx, std::uint16_t item) {
    return Length(ctx, item) > kFreeSizeMaxExtent;
}

std::int32_t JudgeAutoResolutionDown(DriverContext* ctx) {
    if (LoadShare(ctx) != 18) return 0;
    const std::uint32_t length = Length(ctx, ITM_zdmDstPaperLengthDot);
    const std::uint32_t width = Length(ctx, ITM_zdmDstPaperWidthDot);
    const std::uint16_t q = Quality(ctx);
    // Any quality other than 600 or 300 gets 10922. One side over the limit is enough, so 16383 x
    // 100 dots at 300 answers 1.
    const std::uint32_t limit = q == 600 ? 32763 : q == 300 ? 16382 : 10922;
    return length > limit || width > limit;
}

std::int32_t JudgeAuto32ResolutionDown(DriverContext* ctx) {
    if (LoadShare(ctx) != 0) return 0;
    const std::uint32_t length = Length(ctx, ITM_zdmDstPaperLengthDot);
    const std::uint32_t width = Length(ctx, ITM_zdmDstPaperWidthDot);
    // An exclusive bound: at 600 both sides may reach 32763, and one side of 32764 gives 0.
    const std::uint32_t below = Quality(ctx) == 600 ? 32764 : 16382;
    return length < below && width < below;
}
