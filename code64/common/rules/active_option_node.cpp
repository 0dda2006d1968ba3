#include "rules/active_option_node.h"

#include "description/option_nodes.h"
#include "items/held_value.h"
#include "items/item_ids.h"
#include "rules/condition_slots.h"

namespace {

const OptionNode* Node(std::uint64_t link) { return DescLink<OptionNode>(link); }

// Whether a node applies: none of the tested conditions of its own record holds.
bool NodePasses(const OptionNode* node, DriverContext* ctx, std::uint32_t tests) {
    const ConditionRecord* record = DescLink<ConditionRecord>(node->conditions);
    if (!record) return true;
    if ((tests & kNodeTestExclusion) && RuleTestExclusion(record, 0, ctx)) return false;
    if ((tests & kNodeTestDisabling) && RuleTestDisabled(record, 0, ctx)) return false;
    return true;
}

}  // namespace

const OptionNode* DescFindConditionedNode(std::uint16_t item, DriverContext* ctx, std::uint32_t tests) {
    const OptionNode* first = DescFindOptionNode(item, ctx);
    if (!first || tests == 0 || NodePasses(first, ctx, tests)) return first;
    // The description may give one item several nodes; the first that applies wins.
    for (const OptionNode* node = Node(ctx->description->optionList); node; node = Node(node->next))
        if (node != first && node->itemId == item && node->shareFrom == 0 && NodePasses(node, ctx, tests))
            return node;
    return nullptr;
}

const OptionNode* DescFindActiveOptionNode(std::uint16_t item, DriverContext* ctx) {
    if (item == ITM_zdmPaperFreeSizeWidth || item == ITM_zdmPaperFreeSizeLength) {
        // The custom size has a node per free-size side; the input side's applies here.
        ItmHeldRawValue inputSide(ctx, ITM_wdmInputFreeSizeType, 1);
        return DescFindConditionedNode(item, ctx, kNodeTestExclusion);
    }
    return DescFindOptionNode(item, ctx);
}

const OptionNode* DescGetNodeOfItemIndex(DriverContext* ctx, std::int64_t index) {
    if (!ctx || !ctx->items || !ctx->items->rows || index < 0 || index >= ctx->items->count) return nullptr;
    return DescFindActiveOptionNode(static_cast<std::uint16_t>(ctx->items->rows[index].id), ctx);
}

