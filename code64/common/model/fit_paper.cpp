/*
 * Decides which paper size a job comes out on when its pages may be fitted to a standard size. The
 * fit size follows from the region and a module event; the output setting then picks that size,
 * the document's own or an explicit one.
 */
#include "model/fit_paper.h"

#include "context/feature_modules.h"
#include "items/item_access.h"
#include "items/item_ids.h"
#include "model/model_operations.h"

namespace {

constexpr std::int32_t kPaperLetter = 1, kPaperTabloid = 3, kPaperA3 = 8, kPaperA4 = 9;
constexpr std::uint32_t kEventSmallFitPaper = 54;

std::uint64_t Raw(DriverContext* ctx, std::uint16_t id) { return ItmGetRawValue(ctx, id); }

bool IsFitOutput(std::uint64_t out) { return out > kOutPaperSameAsInput && out <= kOutPaperFitLast; }
bool IsSameOrFitOutput(std::uint64_t out) { return out >= kOutPaperSameAsInput && out <= kOutPaperFitLast; }

}  // namespace

std::int32_t ItmGetFitPaperSize(DriverContext* ctx) {
    // Only an answer of exactly 1 selects the small size: an inch region then gives 1 instead of
    // 3, another region 9 instead of 8.
    const bool small = CtxFireModuleEvent(ctx, kEventSmallFitPaper, nullptr) == 1;
    if (ItmIsInchRegion(ctx)) return small ? kPaperLetter : kPaperTabloid;
    return small ? kPaperA4 : kPaperA3;
}

bool ItmNeedsFitToOutput(DriverContext* ctx) {
    if (!(Raw(ctx, ITM_zdmFrontFunc) & 8) || !Raw(ctx, ITM_zdmExtOutput2A4Fit)) return false;
    if (!IsSameOrFitOutput(Raw(ctx, ITM_zdmOutPaperSize))) return false;
    const std::uint64_t method = Raw(ctx, ITM_zdmPrnMethod);
    if (method == 5 || method == 7) return false;
    // A selected scale rules fitting out unless its type is 2.
    if (Raw(ctx, ITM_zdmFuncSelectScale) && Raw(ctx, ITM_zdmScaleType) != 2) return false;
    const std::int32_t fit = ItmGetFitPaperSize(ctx);
    const auto paper = static_cast<std::int32_t>(Raw(ctx, ITM_dmPaperSize));
    // With fit size 8, paper 8 needs no fitting, while paper 9 is left to ItmIsFitSourceSizeFor.
    return paper != fit && ItmIsFitSourceSizeFor(fit, paper);
}

std::uint16_t ItmGetOutputPaperSize(DriverContext* ctx) {
    const std::uint64_t out = Raw(ctx, ITM_zdmOutPaperSize);
    if (out == kOutPaperSameAsInput)
        return static_cast<std::uint16_t>(ItmNeedsFitToOutput(ctx) ? ItmGetFitPaperSize(ctx) : Raw(ctx, ITM_dmPaperSize));
    if (IsFitOutput(out)) return static_cast<std::uint16_t>(ItmGetFitPaperSize(ctx));
    // Outside the fit range the setting is itself the paper size, cut to 16 bits.
    return static_cast<std::uint16_t>(out);
}
