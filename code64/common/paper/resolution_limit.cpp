/*
 * Decides whether a page, measured in dots, is small enough for a resolution above 600.
 * JudgeComputeResolutionLimit first rewrites the resolution and then the source and destination
 * paper items of the context, and only then runs the page tests. Those tests read nothing but the
 * stored items, so called on their own they judge whatever was stored last. The two getters differ
 * only in how a lock's earlier resolution is compared.
 */
#include "paper/resolution_limit.h"

#include "context/feature_modules.h"
#include "items/item_access.h"
#include "items/item_ids.h"
#include "items/model_predicates.h"
#include "judges/judge_seams.h"
#include "paper/paper_items.h"
#include "storage/system_info.h"
#include "validation/item_actions.h"
#include "zunt/model/model_tables.h"

#include <algorithm>

namespace {

constexpr std::uint16_t kHighestUnlimited = 600;
constexpr std::uint32_t kSameAsInput = 1024;
constexpr std::uint64_t kPosterKind = 9;
constexpr std::uint32_t kPosterFirst = 0x8001;
constexpr std::uint16_t kLockFeature = 2;

std::uint64_t Raw(DriverContext* ctx, std::uint16_t item) { return ItmGetRawValue(ctx, item); }
std::uint32_t Dots(DriverContext* ctx, std::uint16_t item) { return static_cast<std::uint32_t>(Raw(ctx, item)); }

bool Within(DriverContext* ctx, std::uint16_t width, std::uint16_t length, std::uint32_t limit) {
    return Dots(ctx, width) <= limit && Dots(ctx, length) <= limit;
}

}  // namespace

std::int32_t JudgeDstPaperFits(DriverContext* ctx) {
    return Within(ctx, ITM_zdmDstPaperWidthDot, ITM_zdmDstPaperLengthDot, kDotLimit16);
}

std::int32_t JudgeDstPaperFitsWide(DriverContext* ctx) {
    return Within(ctx, ITM_zdmDstPaperWidthDot, ITM_zdmDstPaperLengthDot, kDotLimit32);
}

std::int32_t JudgeSrcPaperFitsWide(DriverContext* ctx) {
    return Within(ctx, ITM_zdmSrcPaperWidthDot, ITM_zdmSrcPaperLengthDot, kDotLimit32);
}

// Zoom takes precedence over the poster enlargement, and with neither in force the plain source
// page is tested. A page of 20000 by 10000 dots at 200 percent becomes 40000 by 20000 and fails.
std::int32_t JudgeScaledPaperFits(DriverContext* ctx) {
    std::int64_t w = static_cast<std::int32_t>(Raw(ctx, ITM_zdmSrcPaperWidthDot));
    std::int64_t l = static_cast<std::int32_t>(Raw(ctx, ITM_zdmSrcPaperLengthDot));
    if (Raw(ctx, ITM_zdmFuncSelectScale) != 0) {
        const std::uint64_t type = Raw(ctx, ITM_zdmScaleType);
        if (type != 2) {
            // The zoom percentages are unsigned 16-bit members.
            const auto zh = static_cast<std::uint16_t>(Raw(ctx, ITM_zdmScaleH));
            // Type 1 applies the horizontal percentage to both sides; type 2 never gets here and
            // keeps the source size.
            const auto zv = type == 1 ? zh : static_cast<std::uint16_t>(Raw(ctx, ITM_zdmScaleV));
            w = w * zh / 100;
            l = l * zv / 100;
        }
    } else if (Raw(ctx, ITM_zdmFuncSelectNup) != 0 && Raw(ctx, ITM_zdmNUPPOSTKind) == kPosterKind) {
        const auto n = static_cast<std::uint16_t>(Raw(ctx, ITM_zdmNUPType));
        if (n >= kPosterFirst) {
            const std::int64_t k = n - 0x8000;
            // 0x8001 doubles only the shorter side, so 10000 by 14000 becomes 20000 by 14000;
            // 0x8002 doubles both, giving 20000 by 28000.
            if (k == 1) {
                (w < l ? w : l) *= 2;
            } else {
                w *= k;
                l *= k;
            }
        }
    }
    return w <= kDotLimit16 && l <= kDotLimit16;
}

std::uint16_t JudgeComputeResolutionLimit(DriverContext* ctx, std::int32_t v, std::int32_t c) {
    if (!ctx || !ctx->devmode) return 0;
    const std::uint16_t resolutionItem = v == 0 ? ITM_dmPrintQuality : ITM_zdmDstResolutionW;
    const auto fields = static_cast<std::uint32_t>(Raw(ctx, ITM_dmFields));

    // The lock needs the locked code's row; without one the lock step is left out.
    const ResolutionRow* locked = nullptr;
    std::uint32_t prev = 0;
    if (UcfHasFeature(ctx, kLockFeature) && ItmIsResolutionLocked(ctx) == 1)
        locked = ItmFindResolution(static_cast<std::uint16_t>(Raw(ctx, ITM_zdmLockDstResolutionBoth)));
    if (locked) {
        // The earlier value is kept for the comparison at the end, because the next line
        // overwrites it. The write has to precede the recomputation below, which would otherwise
        // start from the unlocked resolution.
        prev = static_cast<std::uint32_t>(Raw(ctx, resolutionItem));
        ItmSetRawValue(ctx, resolutionItem, locked->x);
    }

    DevmodeRecord* record = ctx->devmode;
    if (v == 0) DmResolutionFromPrintQuality(record, ctx);
    else DmResolutionFromItem(record, ctx);
    // The explicit extent counts only on the dmPrintQuality path and only with both field bits
    // set; one alone falls back to the paper size code.
    if (v == 0 && (fields & DM_PAPERLENGTH) && (fields & DM_PAPERWIDTH)) DmSrcPaperFromExtent(record, ctx);
    else DmSetSrcPaperAsGiven(static_cast<std::uint16_t>(Raw(ctx, ITM_dmPaperSize)), ITM_dmPaperSize, ctx, record);
    DmSetDstPaperAsGiven(static_cast<std::uint16_t>(Raw(ctx, ITM_zdmOutPaperSize)), ITM_zdmOutPaperSize, ctx, record);

    // This reads dmPrintQuality for either resolution item. The signed cast lets the negative
    // DMRES quality codes pass as not above 600.
    bool fits = static_cast<std::int16_t>(Raw(ctx, ITM_dmPrintQuality)) <= kHighestUnlimited;
    if (!fits) {
        const auto share = static_cast<std::uint8_t>(Raw(ctx, ITM_zdmLoadShare));
        // A destination side of 31000 dots passes up to share 2, where the wide limit holds, and
        // fails above it. Only the higher shares also test the scaled page.
        if (share <= 2) {
            if (SysIsWin9x())
                fits = Within(ctx, ITM_zdmSrcPaperWidthDot, ITM_zdmSrcPaperLengthDot, kDotLimit16) &&
                       JudgeDstPaperFitsWide(ctx);
            else if (Raw(ctx, ITM_zdmOutPaperSize) == kSameAsInput)
                fits = JudgeSrcPaperFitsWide(ctx);
            else
                fits = JudgeDstPaperFitsWide(ctx);
        } else {
            fits = JudgeDstPaperFits(ctx) && JudgeScaledPaperFits(ctx);
        }
    }
    std::uint32_t result = fits ? 0 : kHighestUnlimited;
    if (locked) {
        // With result 600 and both the earlier and the locked resolution 300, variant 0 returns
        // 300 and variant 1 returns 0. A page that fits stays at 0, as no unsigned value is lower.
        if (c == 0 ? prev == result : prev <= result) result = 0;
        else if (locked->x < result) result = locked->x;
    }
    return static_cast<std::uint16_t>(result);
}

std::uint16_t JudgeGetResolutionLimit(DriverContext* ctx, std::int32_t viaResolutionItem) {
    return JudgeComputeResolutionLimit(ctx, viaResolutionItem, 0);
}

std::uint16_t JudgeGetResolutionLimitForCheck(DriverContext* ctx, std::int32_t viaResolutionItem) {
    return JudgeComputeResolutionLimit(ctx, viaResolutionItem, 1);
}
