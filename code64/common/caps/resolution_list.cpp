// The resolutions a printer offers, from the destination resolution's option in one of
// its three shapes: a list of dpi values (item 38), a list of resolution codes (item
// 152), or a number (the current resolution).
#include "caps/device_caps.h"
#include "context/feature_modules.h"
#include "core/library_kind.h"
#include "description/image.h"
#include "description/option_nodes.h"
#include "items/item_access.h"
#include "items/item_ids.h"
#include "items/name_tables.h"
#include "rules/active_option_node.h"
#include "rules/condition_slots.h"

#include <vector>

namespace {

constexpr int kModelDefaultResolutionSlot = 9;

std::uint16_t BaseType(const OptionNode* node) { return node->type & kOptionTypeMask; }
bool IsPickOneWithValues(const OptionNode* node) { return node && BaseType(node) == kOptionPickOne && node->values; }
bool IsNumeric(const OptionNode* node) { return node && BaseType(node) == kOptionNumeric; }

// The entries as they go out: pairs (mode 0) or codes (mode 1).
class Entries {
public:
    explicit Entries(std::int32_t* out) : out_(out) {}
    void Pair(std::int32_t x, std::int32_t y) {
        if (out_) {
            out_[2 * n_] = x;
            out_[2 * n_ + 1] = y;
        }
        ++n_;
    }
    void Code(std::int32_t code) {
        if (out_) out_[n_] = code;
        ++n_;
    }
    std::int32_t count() const { return n_; }

private:
    std::int32_t* out_;
    std::int32_t n_ = 0;
};

// The offered value ids of a PickOne option whose every value has a listed value name
// of `item`; false when one lacks it.
bool OfferedValues(DriverContext* ctx, const OptionNode* node, std::uint16_t item, bool all,
                   std::vector<const ValueSymbolRow*>* offered) {
    for (const ValueEntry* e = DescLink<ValueEntry>(node->values); e; e = DescLink<ValueEntry>(e->next)) {
        const auto id = static_cast<std::uint16_t>(e->valueId);
        const ValueSymbolRow* name = CtxFindValueName(static_cast<std::int16_t>(item), static_cast<std::int16_t>(id));
        if (!name || !name->listed) return false;
        if (!all && RuleIsExcluded(node, id, ctx)) continue;
        offered->push_back(name);
    }
    return true;
}

// Item 38's dpi values: the pair (v, v), or in mode 1 the code of v x v.
bool ListDpiValues(DriverContext* ctx, const OptionNode* node, bool all, std::int32_t mode, Entries* entries) {
    std::vector<const ValueSymbolRow*> offered;
    if (!OfferedValues(ctx, node, ITM_zdmDstResolutionW, all, &offered)) return false;
    for (const ValueSymbolRow* name : offered) {
        const auto dpi = static_cast<std::uint16_t>(name->outside);
        if (mode == 1) entries->Code(ItmFindResolutionCode(dpi, dpi));
        else entries->Pair(dpi, dpi);
    }
    return true;
}

// Item 152's resolution codes: every value needs a row of the resolution table.
bool ListCodes(DriverContext* ctx, const OptionNode* node, bool all, std::int32_t mode, Entries* entries) {
    std::vector<const ValueSymbolRow*> offered;
    if (!OfferedValues(ctx, node, ITM_zdmDstResolutionBoth, all, &offered)) return false;
    std::vector<const ResolutionRow*> rows;
    for (const ValueSymbolRow* name : offered) {
        const ResolutionRow* row = ItmFindResolution(static_cast<std::uint16_t>(name->outside));
        if (!row) return false;
        rows.push_back(row);
    }
    CapSquareRunFilter squares;
    for (const ResolutionRow* row : rows) {
        if (mode == 1) entries->Code(row->code);
        else if (squares.Take(*row)) entries->Pair(row->x, row->y);
    }
    return true;
}

std::int32_t DefaultResolution(const DriverContext* ctx) {
    const ModelConstants& model = ctx && ctx->model ? *ctx->model : CtxGetModelConstants();
    return static_cast<std::int32_t>(model.slot[kModelDefaultResolutionSlot]);
}

}  // namespace

bool CapSquareRunFilter::Take(const ResolutionRow& row) {
    if (row.x != row.y) return false;
    const bool newRun = row.x != lastSquareX_;
    lastSquareX_ = row.x;
    return newRun;
}

std::int32_t CapListResolutions(DriverContext* ctx, std::int32_t* out, std::int32_t mode) {
    Entries entries(out);
    bool listed = false;
    if (ctx) {
        std::uint64_t slot = 0;
        CtxFireModuleEvent(ctx, kEventListAllResolutions, &slot);
        const bool all = slot != 0;
        const auto current = static_cast<std::int32_t>(static_cast<std::uint16_t>(ItmGetRawValue(ctx, ITM_zdmDstResolutionW)));
        const OptionNode* node = DescFindActiveOptionNode(ITM_zdmDstResolutionW, ctx);
        std::uint16_t item = ITM_zdmDstResolutionW;
        // A Numeric option without values hands over to the combined resolution's option.
        if (IsNumeric(node) && current != 0 && !node->values) {
            node = DescFindActiveOptionNode(ITM_zdmDstResolutionBoth, ctx);
            item = ITM_zdmDstResolutionBoth;
        }
        if (IsPickOneWithValues(node))
            listed = item == ITM_zdmDstResolutionW ? ListDpiValues(ctx, node, all, mode, &entries)
                                                   : ListCodes(ctx, node, all, mode, &entries);
        else if (IsNumeric(node) && current != 0) {
            entries.Pair(current, current);
            listed = true;
        }
    }
    if (listed && entries.count() > 0) return entries.count();
    // Nothing to offer: the model's default resolution, as a pair in either mode.
    const std::int32_t dpi = DefaultResolution(ctx);
    if (out) {
        out[0] = dpi;
        out[1] = dpi;
    }
    return 1;
}

std::int32_t CapGetResolutions(DriverContext* ctx, std::int32_t* out) {
    return CapListResolutions(ctx, out, zunt::CoreLibraryKind() == zunt::LibraryKind::Service ? 1 : 0);
}
