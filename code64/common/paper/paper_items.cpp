/*
 * Turns a paper code into the dot sizes, printable sizes and offsets of the source and destination
 * paper, and keeps the public length, width and field bits in step. Both setters enter a
 * RecordScope, map the code to an option value, fetch its geometry, and then part ways: free sizes
 * are computed from a row of the free-size list, listed papers are copied from the description.
 * ItmRefreshPaperItems must run the source before the destination, because a destination that
 * follows the input may copy the source items and the fit scale divides by them.
 */
#include "paper/paper_items.h"

#include "context/feature_modules.h"
#include "core/library_kind.h"
#include "items/item_access.h"
#include "items/item_ids.h"
#include "items/model_predicates.h"
#include "items/units.h"
#include "model/fit_paper.h"
#include "userlists/control_ranges.h"
#include "userlists/free_sizes.h"
#include "userlists/paper_queries.h"
#include "validation/paper_dots.h"
#include "validation/public_field_tests.h"
#include "validation/record_scope.h"

#include <algorithm>
#include <utility>

namespace {

// As a destination code it names no paper itself; DmSetDstPaperItems replaces it with the code in
// dmPaperSize.
constexpr std::uint32_t kSameAsInput = 1024;
constexpr std::uint32_t kDotsPerInch = 1200;  // free sizes are kept in 1/1200 inch

std::uint64_t Raw(DriverContext* ctx, std::uint16_t item) { return ItmGetRawValue(ctx, item); }
void Put(DriverContext* ctx, std::uint16_t item, std::uint64_t value) { ItmSetRawValue(ctx, item, value); }
// Widens without sign extension: -1 is stored as 0xFFFFFFFF with the upper half zero.
std::uint64_t Signed(std::int32_t value) { return static_cast<std::uint32_t>(value); }

void SetFields(DriverContext* ctx, std::uint32_t on, std::uint32_t off) {
    const auto fields = static_cast<std::uint32_t>(Raw(ctx, ITM_dmFields));
    // The off bits are applied last, so a bit given in both masks ends cleared. With fields 6, on
    // 1 and off 2 the result is 5.
    Put(ctx, ITM_dmFields, (fields | on) & ~off);
}

// The same-as-input code itself is excluded, the last fit code included.
bool IsFitOutput(std::uint64_t out) { return out > kOutPaperSameAsInput && out <= kOutPaperFitLast; }

bool IsLandscape(DriverContext* ctx) { return Raw(ctx, ITM_dmOrientation) == DMORIENT_LANDSCAPE; }

zunt::LibraryKind Kind() { return zunt::CoreLibraryKind(); }

// The geometry of a paper option value at the current resolution, scaled from another
// resolution's record where the description gives none for this one (a page must never
// keep another paper's numbers); the area and extent stay zero without any.
bool Geometry(DriverContext* ctx, std::uint16_t option, DescPaperArea* area, DescPaperExtent* extent) {
    return DescGetScaledPaperGeometry(ctx, area, extent, option) != 0;
}

// A free-size dimension held within the model's limits, compared in display units.
std::uint32_t ClampToLimits(DriverContext* ctx, std::uint16_t limitsItem, std::uint32_t value) {
    std::uint32_t minimum = 0;
    std::uint32_t maximum = 0;
    // A model without limits for this item leaves the size as it is.
    if (!ItmGetFreeSizeLimits(ctx, limitsItem, &minimum, &maximum)) return value;
    const std::uint32_t shown = ItmGetInDisplayUnits(ctx, 0, static_cast<std::int32_t>(value));
    // The limits are in display units while the size is not, so the limit is converted back before
    // it is returned.
    if (shown < minimum) return ItmSetFromDisplayUnits(ctx, 0, static_cast<std::int32_t>(minimum));
    if (shown > maximum) return ItmSetFromDisplayUnits(ctx, 0, static_cast<std::int32_t>(maximum));
    // A size within the limits is returned untouched rather than converted there and back, which
    // could lose units to rounding.
    return value;
}

// Loads the free sizes, fills the code's row (from the custom-size items for a custom
// size) and answers its index.
std::uint16_t FreeSizeRow(DriverContext* ctx, std::uint32_t paper) {
    UlistLoadAllFreeSizes(ctx);
    const std::uint16_t index = UlistPaperToFreeSizeIndex(paper, ctx);
    UlistFreeSizeFromCustom(ctx, paper, index);
    return index;
}

void SourceFreeSize(DriverContext* ctx, DevmodeRecord* record, std::uint32_t paper, const DescPaperArea& area,
                    std::int32_t turn) {
    const std::uint16_t index = FreeSizeRow(ctx, paper);
    UlistFreeSizeToSource(ctx, index);
    const auto r = static_cast<std::uint16_t>(Raw(ctx, ITM_zdmDstResolutionW));
    const FreeSizeFields size = UlistGetFreeSizeFields(ctx, index);
    // Clamping comes before the turn: the limits belong to the width and length of the size
    // itself, and after a swap each side would be held to the other's limits.
    std::uint32_t w = ClampToLimits(ctx, ITM_wdmFreeSizeWidth, size.width);
    std::uint32_t l = ClampToLimits(ctx, ITM_wdmFreeSizeLength, size.length);
    // The graphics library turns a landscape size even when the caller passes turn 0.
    const bool turned = (turn == 1 || Kind() == zunt::LibraryKind::Graphics) && IsLandscape(ctx);
    if (turned) std::swap(w, l);
    // One side beyond the limit is enough; the test uses the clamped sides.
    const bool over = w > kFreeSizeShortOverLimit || l > kFreeSizeShortOverLimit;
    Put(ctx, ITM_zdmFuncSelectFreeShortOver, over);
    const std::uint32_t length = ItmScaleDots(l, r, kDotsPerInch);
    const std::uint32_t width = ItmScaleDots(w, r, kDotsPerInch);
    Put(ctx, ITM_zdmSrcPaperLengthDot, length);
    Put(ctx, ITM_zdmSrcPaperWidthDot, width);
    // A free size takes its printable sides from its own dots and the top and left of the area,
    // not from the bottom and right as a listed paper does.
    Put(ctx, ITM_zdmSrcPaperPrnLengthDot, ItmPrintableDots(length, area.top));
    Put(ctx, ITM_zdmSrcPaperPrnWidthDot, ItmPrintableDots(width, area.left));
    Put(ctx, ITM_zdmSrcXOffset, Signed(area.left));
    Put(ctx, ITM_zdmSrcYOffset, Signed(area.top));
    // The service library keeps the size's own length and width in the public fields.
    if (turned && Kind() == zunt::LibraryKind::Service) std::swap(w, l);
    constexpr std::uint32_t extentBits = DM_PAPERLENGTH | DM_PAPERWIDTH;
    if (over) {
        // The public fields hold at most 3276.7 mm: a side beyond that is left out (0, its
        // field bit off) and the paper code names the size, but a side that fits keeps its
        // value, so an application still learns the width of a long roll sheet.
        const bool lengthFits = l <= kFreeSizeShortOverLimit, widthFits = w <= kFreeSizeShortOverLimit;
        Put(ctx, ITM_dmPaperLength, lengthFits ? ItmDotsToUnits(kUnitTenthMm, l, kDotsPerInch) : 0);
        Put(ctx, ITM_dmPaperWidth, widthFits ? ItmDotsToUnits(kUnitTenthMm, w, kDotsPerInch) : 0);
        // For a roll sheet with too long a length and a fitting width, kept is the width bit
        // alone, and the length bit is switched off in the same call.
        const std::uint32_t kept = (lengthFits ? DM_PAPERLENGTH : 0u) | (widthFits ? DM_PAPERWIDTH : 0u);
        SetFields(ctx, kept, extentBits & ~kept);
        // Leaves before the module event, so a handler cannot put a held-down length into the
        // fields just emptied.
        return;
    }
    // Starts with handled at 0; a module that writes the public size itself sets it, and the
    // tenth-millimetre values below are then skipped.
    SourceFreeSizeEvent event{record, 0};
    CtxFireModuleEvent(ctx, kEventSourceFreeSize, &event);
    if (event.handled == 0) {
        Put(ctx, ITM_dmPaperLength, ItmDotsToUnits(kUnitTenthMm, l, kDotsPerInch));
        Put(ctx, ITM_dmPaperWidth, ItmDotsToUnits(kUnitTenthMm, w, kDotsPerInch));
    }
    // Both bits go on whoever wrote the values, since the fields now describe the size.
    SetFields(ctx, extentBits, 0);
}

}  // namespace

void DmSetSrcPaperItems(std::uint32_t paper, std::uint16_t item, DriverContext* ctx, DevmodeRecord* record,
                        std::int32_t turn) {
    RecordScope scope(ctx, record);
    if (!scope) return;
    const ItemDescriptor* map = ItmFindDescriptor(ctx, item);
    const auto option = static_cast<std::uint16_t>(ItmToOptionValue(ctx, map, paper));
    DescPaperArea area{};
    DescPaperExtent extent{};
    const bool known = Geometry(ctx, option, &area, &extent);
    // Cleared before the branch, so a listed paper does not inherit the mark of an earlier
    // oversized free size; SourceFreeSize sets it again when needed.
    Put(ctx, ITM_zdmFuncSelectFreeShortOver, 0);
    if (ItmIsUserPaperCode(paper, ctx)) {
        SourceFreeSize(ctx, ctx->devmode, paper, area, turn);
    } else {
        // A listed paper needs both geometry and a valid code. Otherwise the old sizes stay and
        // the paper size bit is not switched on, while a free size goes ahead even without
        // geometry.
        if (!known || !DmIsValidPaperSize(ctx, static_cast<std::int16_t>(paper))) return;
        Put(ctx, ITM_zdmSrcPaperLengthDot, Signed(extent.length));
        Put(ctx, ITM_zdmSrcPaperWidthDot, Signed(extent.width));
        Put(ctx, ITM_zdmSrcPaperPrnLengthDot, Signed(area.bottom - area.top));
        Put(ctx, ITM_zdmSrcPaperPrnWidthDot, Signed(area.right - area.left));
        Put(ctx, ITM_zdmSrcXOffset, Signed(area.left));
        Put(ctx, ITM_zdmSrcYOffset, Signed(area.top));
        DescPaperExtent publicExtent{};
        if (DescGetPaperExtent(ctx, &publicExtent, 0)) {
            Put(ctx, ITM_dmPaperLength, Signed(publicExtent.length));
            Put(ctx, ITM_dmPaperWidth, Signed(publicExtent.width));
        }
        // The numbers are stored but their bits are off: for a listed paper the code names the
        // size, not the length and width.
        SetFields(ctx, 0, DM_PAPERLENGTH | DM_PAPERWIDTH);
    }
    // Reached for free sizes as well, including oversized ones, whose early return only leaves
    // SourceFreeSize.
    SetFields(ctx, DM_PAPERSIZE, 0);
}

void DmSetSrcPaperAsGiven(std::uint32_t paper, std::uint16_t item, DriverContext* ctx, DevmodeRecord* record) {
    DmSetSrcPaperItems(paper, item, ctx, record, 0);
}

void DmSetSrcPaperOriented(std::uint32_t paper, std::uint16_t item, DriverContext* ctx, DevmodeRecord* record) {
    DmSetSrcPaperItems(paper, item, ctx, record, 1);
}

void DmSetDstPaperItems(std::uint32_t paper, std::uint16_t item, DriverContext* ctx, DevmodeRecord* record,
                        std::int32_t turn) {
    RecordScope scope(ctx, record);
    if (!scope) return;
    DescPaperExtent output{};
    // Written before the paper code is looked at, so these two items are renewed even when the
    // code is rejected further down.
    if (DescGetOutputPaperExtent(ctx, &output)) {
        Put(ctx, ITM_zdmDstPaperLengthMM, Signed(output.length));
        Put(ctx, ITM_zdmDstPaperWidthMM, Signed(output.width));
    }
    if (paper == kSameAsInput) {
        // From here the source's code stands in for the marker. A listed paper outside the
        // graphics library goes on through the normal path below with it.
        paper = static_cast<std::uint16_t>(Raw(ctx, ITM_dmPaperSize));
        const bool user = ItmIsUserPaperCode(paper, ctx);
        if (user || Kind() == zunt::LibraryKind::Graphics) {
            // Copies six items by counting up from the two length items, so both groups of ids
            // must stay consecutive and in the same order. The source items must already be up to
            // date.
            for (std::uint16_t i = 0; i < 6; ++i)
                Put(ctx, static_cast<std::uint16_t>(ITM_zdmDstPaperLengthDot + i), Raw(ctx, ITM_zdmSrcPaperLengthDot + i));
            if (user && Kind() == zunt::LibraryKind::Graphics) UlistFreeSizeToCurrent(ctx, FreeSizeRow(ctx, paper));
            return;
        }
    }
    const ItemDescriptor* map = ItmFindDescriptor(ctx, item);
    // A code taken over from the input may be absent from the output item's map; the source
    // paper's map is used then.
    if (!ItmIsMappedStoredValue(ctx, map, paper)) map = ItmFindDescriptor(ctx, ITM_dmPaperSize);
    const auto option = static_cast<std::uint16_t>(ItmToOptionValue(ctx, map, paper));
    DescPaperArea area{};
    DescPaperExtent extent{};
    const bool known = Geometry(ctx, option, &area, &extent);
    if (ItmIsUserPaperCode(paper, ctx)) {
        const std::uint16_t index = FreeSizeRow(ctx, paper);
        UlistFreeSizeToCurrent(ctx, index);
        const FreeSizeFields size = UlistGetFreeSizeFields(ctx, index);
        std::uint32_t w = size.width;
        std::uint32_t l = size.length;
        // The graphics library follows the orientation kept with the free size and ignores turn;
        // the others need turn 1 and a landscape setting.
        const bool turned = Kind() == zunt::LibraryKind::Graphics ? size.orientation == DMORIENT_LANDSCAPE
                                                                   : turn == 1 && IsLandscape(ctx);
        if (turned) std::swap(w, l);
        const auto rw = static_cast<std::uint16_t>(Raw(ctx, ITM_zdmDstResolutionW));
        const auto rh = static_cast<std::uint16_t>(Raw(ctx, ITM_zdmDstResolutionH));
        // From 1/1200 inch to dots at the vertical resolution: 13200 at 600 dots per inch gives
        // 6600.
        const std::uint32_t length = ItmScaleDots(l, rh, kDotsPerInch);
        const std::uint32_t width = ItmScaleDots(w, rw, kDotsPerInch);
        Put(ctx, ITM_zdmDstPaperLengthDot, length);
        Put(ctx, ITM_zdmDstPaperWidthDot, width);
        Put(ctx, ITM_zdmDstPaperPrnLengthDot, ItmPrintableDots(length, area.top));
        Put(ctx, ITM_zdmDstPaperPrnWidthDot, ItmPrintableDots(width, area.left));
    } else {
        if (!known || !DmIsValidPaperSize(ctx, static_cast<std::int16_t>(paper))) return;
        Put(ctx, ITM_zdmDstPaperLengthDot, Signed(extent.length));
        Put(ctx, ITM_zdmDstPaperWidthDot, Signed(extent.width));
        Put(ctx, ITM_zdmDstPaperPrnLengthDot, Signed(area.bottom - area.top));
        Put(ctx, ITM_zdmDstPaperPrnWidthDot, Signed(area.right - area.left));
    }
    // Shared by free and listed papers; the copy for same as input has returned before this point,
    // having brought the source's offsets along.
    Put(ctx, ITM_zdmDstXOffset, Signed(area.left));
    Put(ctx, ITM_zdmDstYOffset, Signed(area.top));
}

void DmSetDstPaperAsGiven(std::uint32_t paper, std::uint16_t item, DriverContext* ctx, DevmodeRecord* record) {
    DmSetDstPaperItems(paper, item, ctx, record, 0);
}

void DmSetDstPaperOriented(std::uint32_t paper, std::uint16_t item, DriverContext* ctx, DevmodeRecord* record) {
    DmSetDstPaperItems(paper, item, ctx, record, 1);
}

// Mode 0 answers the tray itself, while mode 1 stores it as the default source and answers 1.
// Other modes and papers that are not custom give 0, so the meaning of the answer depends on the
// mode.
std::uint16_t DmGetUserPaperTray(DriverContext* ctx, std::uint32_t paper, std::int32_t mode) {
    if (!ctx || !ItmIsCustomPaperCode(paper, ctx)) return 0;
    const std::uint16_t index = UlistPaperToFreeSizeIndex(paper, ctx);
    // The row is filled from the custom-size items first, so the tray read next belongs to the
    // current custom size.
    UlistFreeSizeFromCustom(ctx, paper, index);
    const std::uint16_t tray = UlistGetFreeSizeFields(ctx, index).tray;
    if (mode == 0) return tray;
    if (mode != 1) return 0;
    Put(ctx, ITM_dmDefaultSource, tray);
    return 1;
}

void ItmRefreshPaperItems(DriverContext* ctx, std::uint16_t what) {
    if (!ctx) return;
    if (what == 1) {
        const std::uint64_t out = Raw(ctx, ITM_zdmOutPaperSize);
        DmSetSrcPaperOriented(static_cast<std::uint32_t>(Raw(ctx, ITM_dmPaperSize)), ITM_dmPaperSize, ctx, ctx->devmode);
        // A fit code is a request, not a paper, so it is resolved to a real paper first; same as
        // input is passed on for the destination setter to resolve.
        const std::uint32_t dst = IsFitOutput(out) ? static_cast<std::uint32_t>(ItmGetFitPaperSize(ctx))
                                                    : static_cast<std::uint32_t>(out);
        DmSetDstPaperOriented(dst, ITM_zdmOutPaperSize, ctx, ctx->devmode);
        const bool scaling = Raw(ctx, ITM_zdmFuncSelectScale) != 0;
        const bool typeTwo = Raw(ctx, ITM_zdmScaleType) == 2;
        // Scale type 2 counts only while scaling is selected, whereas a fit output works out the
        // scale in any case.
        if (IsFitOutput(out) || (scaling && typeTwo)) {
            const auto srcW = static_cast<std::int32_t>(Raw(ctx, ITM_zdmSrcPaperWidthDot));
            const auto srcL = static_cast<std::int32_t>(Raw(ctx, ITM_zdmSrcPaperLengthDot));
            // Without source dimensions there is no ratio: the scales keep their values
            // rather than taking -1.
            if (srcW == 0 || srcL == 0) return;
            const std::int32_t byWidth = ItmMulDiv(static_cast<std::int32_t>(Raw(ctx, ITM_zdmDstPaperWidthDot)), 100, srcW);
            const std::int32_t byLength =
                ItmMulDiv(static_cast<std::int32_t>(Raw(ctx, ITM_zdmDstPaperLengthDot)), 100, srcL);
            // The smaller ratio lets both sides fit. Source 6000 by 5000 dots and destination 3000
            // by 4000 give 50 and 80 percent, so both scales become 50.
            const std::int32_t scale = std::min(byWidth, byLength);
            ItmSetValue(ctx, ITM_zdmScaleH, static_cast<std::uint32_t>(scale));
            ItmSetValue(ctx, ITM_zdmScaleV, static_cast<std::uint32_t>(scale));
        } else if (out == kOutPaperSameAsInput && !scaling) {
            // Puts back full size when the output follows the input without scaling; in the
            // remaining cases the scales keep their values.
            ItmSetValue(ctx, ITM_zdmScaleH, 100);
            ItmSetValue(ctx, ITM_zdmScaleV, 100);
        }
        return;
    }
    std::uint16_t item;
    if (what == 3) item = ITM_dmPaperSize;
    else if (what == 4) item = ITM_zdmOutPaperSize;
    else return;
    const std::uint64_t paper = Raw(ctx, item);
    // The ten codes 384 to 393 stand for slots 0 to 9, so 386 loads slot 2; for other codes
    // nothing is loaded.
    if (paper >= 384 && paper <= 393) UlistLoadFreeSize(ctx, static_cast<std::int32_t>(paper - 384));
}
