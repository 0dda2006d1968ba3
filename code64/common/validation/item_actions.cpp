/*
 * Runs the rule actions attached to option nodes, fires two module events, and derives device-mode
 * fields from one another. Each record function first opens a RecordScope on the given record and
 * leaves without writing if that fails; its item reads and writes then go through the context. The
 * two resolution functions work in opposite directions, one starting from dmPrintQuality and the
 * other from the destination width resolution. The source-paper function relies on both agreeing,
 * because it combines lengths and margins computed from each.
 */
#include "validation/item_actions.h"

#include "context/context.h"
#include "context/feature_modules.h"
#include "core/library_kind.h"
#include "description/option_nodes.h"
#include "items/item_access.h"
#include "items/item_ids.h"
#include "items/model_predicates.h"
#include "items/units.h"
#include "model/model_operations.h"
#include "rules/action_lists.h"
#include "rules/active_option_node.h"
#include "storage/ini_access.h"
#include "storage/printer_paths.h"
#include "userlists/paper_queries.h"
#include "userlists/quality_keys.h"
#include "validation/paper_dots.h"
#include "validation/public_field_tests.h"
#include "validation/record_scope.h"
#include "zunt/model/model_tables.h"

#include <array>

namespace {

constexpr std::uint32_t kEventRevalidate = 11;
constexpr std::uint32_t kEventMergeDone = 13;
constexpr int kDefaultResolutionSlot = 18;  // ModelConstants: the default dmPrintQuality
constexpr std::uint16_t kDuplexIdList = 0;  // the duplex kinds that bind on the long edge
constexpr std::uint32_t kCustomPaperCode = 256;

std::uint64_t Raw(DriverContext* ctx, std::uint16_t item) { return ItmGetRawValue(ctx, item); }

// The dpi of a quality: a DMRES code takes the resolution of the option's default,
// else the model's default resolution.
std::uint16_t DpiOf(DriverContext* ctx, std::int16_t quality) {
    // A positive quality is already a dpi, so 600 gives 600. Zero and the negative DMRES codes,
    // such as -4 for high, go on to the defaults.
    if (quality > 0) return static_cast<std::uint16_t>(quality);
    if (const ItemDescriptor* item = ItmFindDescriptor(ctx, ITM_dmPrintQuality)) {
        const std::uint32_t option = DescGetOptionDefault(ITM_dmPrintQuality, ctx);
        const auto stored = static_cast<std::int16_t>(ItmToStoredValue(ctx, item, option));
        // Option 0 counts as no default, and a default that is itself a DMRES code is no dpi
        // either; both fall through to the model.
        if (option != 0 && stored > 0) return static_cast<std::uint16_t>(stored);
    }
    // 600 serves when the context has no model to ask.
    return ctx->model ? static_cast<std::uint16_t>(ctx->model->slot[kDefaultResolutionSlot]) : 600;
}

}  // namespace

void ItmRunAllItemActions(DriverContext* ctx) {
    if (!ctx || !ctx->items || !ctx->items->rows) return;
    for (std::int64_t i = 0; i < ctx->items->count; ++i) {
        // Rows with id 0 hold no item and are skipped; a row without an option node has no actions
        // to run.
        if (ctx->items->rows[i].id == 0) continue;
        if (const OptionNode* node = DescGetNodeOfItemIndex(ctx, i)) RuleRunNodeActions(node, ctx);
    }
}

void ItmRunItemActions(DriverContext* ctx, std::uint16_t item) {
    if (item == 0) return;
    // Looks up the active node for the item, whereas the full run above takes the node by row
    // index.
    if (const OptionNode* node = DescFindActiveOptionNode(item, ctx)) RuleRunNodeActions(node, ctx);
}

void CtxFireRevalidateEvent(DriverContext* ctx) { CtxFireModuleEvent(ctx, kEventRevalidate, nullptr); }
void CtxFireMergeDoneEvent(DriverContext* ctx) { CtxFireModuleEvent(ctx, kEventMergeDone, nullptr); }

void DmSetDuplexFromItems(DevmodeRecord* record, DriverContext* ctx) {
    RecordScope scope(ctx, record);
    if (!scope) return;
    std::uint16_t duplex = DMDUP_SIMPLEX;
    if (Raw(ctx, ITM_zdmFuncSelectDuplex) != 0) {
        const auto current = static_cast<std::uint16_t>(Raw(ctx, ITM_dmDuplex));
        // With this custom bit set, a record that is not already duplex keeps its dmDuplex value:
        // the function leaves before the write at the end.
        if (ItmGetCustomFuncBit(ctx, ITM_wdmCustomFunc0) && current != DMDUP_VERTICAL && current != DMDUP_HORIZONTAL)
            return;
        const auto type = static_cast<std::int32_t>(Raw(ctx, ITM_zdmDuplexType));
        const bool landscape = Raw(ctx, ITM_dmOrientation) == DMORIENT_LANDSCAPE;
        if (type == 0) duplex = DMDUP_SIMPLEX;
        else if (ItmIsInIdList(kDuplexIdList, type)) duplex = landscape ? DMDUP_VERTICAL : DMDUP_HORIZONTAL;
        else duplex = landscape ? DMDUP_HORIZONTAL : DMDUP_VERTICAL;
    }
    ItmSetRawValue(ctx, ITM_dmDuplex, duplex);
}

void DmSetMediaTypeFromItems(DevmodeRecord* record, DriverContext* ctx) {
    RecordScope scope(ctx, record);
    if (scope) ItmSetRawValue(ctx, ITM_dmMediaType, Raw(ctx, ITM_zdmMediaType));
}

void DmResolutionFromPrintQuality(DevmodeRecord* record, DriverContext* ctx) {
    RecordScope scope(ctx, record);
    if (!scope) return;
    // One dpi goes to the vertical resolution and both destination resolutions, so they cannot
    // differ afterwards. dmPrintQuality itself is left as it was, even when it holds a DMRES code.
    const std::uint16_t dpi = DpiOf(ctx, static_cast<std::int16_t>(Raw(ctx, ITM_dmPrintQuality)));
    ItmSetRawValue(ctx, ITM_dmYResolution, dpi);
    ItmSetRawValue(ctx, ITM_zdmDstResolutionW, dpi);
    ItmSetRawValue(ctx, ITM_zdmDstResolutionH, dpi);
    ItmSetBalanceMacro(dpi, ctx);
}

void DmResolutionFromItem(DevmodeRecord* record, DriverContext* ctx) {
    RecordScope scope(ctx, record);
    if (!scope) return;
    // Here the destination width resolution is the source, and its stored value replaces
    // dmPrintQuality, including a DMRES code there.
    const std::uint64_t dpi = Raw(ctx, ITM_zdmDstResolutionW);
    ItmSetRawValue(ctx, ITM_zdmDstResolutionH, dpi);
    ItmSetRawValue(ctx, ITM_dmPrintQuality, dpi);
    ItmSetRawValue(ctx, ITM_dmYResolution, dpi);
}

void DmSrcPaperFromExtent(DevmodeRecord* record, DriverContext* ctx) {
    RecordScope scope(ctx, record);
    if (!scope) return;
    const std::uint16_t dpi = DpiOf(ctx, static_cast<std::int16_t>(Raw(ctx, ITM_dmPrintQuality)));
    DescPaperArea area{};
    DescPaperExtent extent{};
    // The margins come from the description's entry for the custom size 256, whatever dmPaperSize
    // holds. If the lookup fails, the area stays zero and the margins are 0.
    if (const ItemDescriptor* paper = ItmFindDescriptor(ctx, ITM_dmPaperSize))
        DescGetScaledPaperGeometry(ctx, &area, &extent,
                                   static_cast<std::uint16_t>(ItmToOptionValue(ctx, paper, kCustomPaperCode)));
    // A public extent that is not positive is no size (the field test refuses it).
    const auto units = [&](std::uint16_t item) {
        // Read as signed 16 bits, so a raw 40000 becomes -25536 and counts as not positive. A
        // valid 2540 (254 mm) at 600 dpi gives 6000 dots.
        const auto v = static_cast<std::int16_t>(Raw(ctx, item));
        return DmIsValidPaperExtent(v) ? ItmUnitsToDots(kUnitTenthMm, static_cast<std::uint32_t>(v), dpi) : 0u;
    };
    const std::uint32_t length = units(ITM_dmPaperLength);
    const std::uint32_t width = units(ITM_dmPaperWidth);
    ItmSetRawValue(ctx, ITM_zdmSrcPaperLengthDot, length);
    ItmSetRawValue(ctx, ITM_zdmSrcPaperWidthDot, width);
    // The printable length is worked out from the top margin and the printable width from the left
    // one, so the pairs must not be crossed.
    ItmSetRawValue(ctx, ITM_zdmSrcPaperPrnLengthDot, ItmPrintableDots(length, area.top));
    ItmSetRawValue(ctx, ITM_zdmSrcPaperPrnWidthDot, ItmPrintableDots(width, area.left));
    ItmSetRawValue(ctx, ITM_zdmSrcXOffset, static_cast<std::uint32_t>(area.left));
    ItmSetRawValue(ctx, ITM_zdmSrcYOffset, static_cast<std::uint32_t>(area.top));
}
