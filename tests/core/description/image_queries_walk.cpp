/*
 * Calls the query functions on one image and folds their answers into a 64-bit digest. Walk::Run
 * goes through items, option list, papers, fonts, rules, command groups and the library name, and
 * its parts share the digest and the context. Beside the queries it follows the image's links
 * itself, reading records whose kind or type says what they are. Both the order of mixing and the
 * order of calls count: action lists run in Nodes and Rules can change the settings that later
 * queries read.
 */
#include "image_queries_walk.h"

#include "core/sys_memory.h"
#include "description/description_names.h"
#include "description/font_queries.h"
#include "description/image.h"
#include "description/option_nodes.h"
#include "items/held_value.h"
#include "items/item_ids.h"
#include "rules/action_lists.h"
#include "rules/active_option_node.h"
#include "rules/alerts.h"
#include "rules/condition_slots.h"
#include "rules/evaluator.h"
#include "userlists/paper_queries.h"

#include <cstring>
#include <vector>

// The image records are the global ones (the compiler's builder records of the same
// names live in zunt::desc).
namespace {

// Free-size codes 384 and 393, the custom size (DMPAPER_USER) and the print-custom size.
constexpr std::uint32_t kUserPapers[] = {384, 393, 256, 448};
// Stored dmOrientation: portrait and landscape.
constexpr std::uint64_t kOrientations[] = {1, 2};

// One object serves one walk: a second Run would go on from the digest of the first.
class Walk {
public:
    // Needs a non-null context, which WalkImageQueries checks. The image pointer is taken once
    // here, so a caller that swaps ctx->description must do so first.
    explicit Walk(DriverContext* ctx) : ctx_(ctx), image_(ctx->description) {}

    std::uint64_t Run() {
        if (!image_) return 0;
        Items();
        Nodes();
        Papers();
        Fonts();
        Rules();
        for (std::uint64_t group : {image_->jobStartGroup, image_->jobEndGroup, image_->docResetGroup,
                                    image_->pageStartGroup, image_->pageEndGroup})
            Group(DescLink<CommandBlock>(group));
        if (const WCHAR* name = DescGetUiResDllName(ctx_))
            for (; *name; ++name) Mix(*name);
        return digest_;
    }

private:
    // One FNV-1a step on a whole value instead of a byte: xor, then multiply by the 64-bit FNV
    // prime modulo 2^64. The result depends on order, so calls cannot be moved without changing
    // the digest.
    void Mix(std::uint64_t value) { digest_ = (digest_ ^ value) * 0x100000001b3ull; }
    void MixText(const char* text) {
        if (!text) return Mix(0);
        // The length goes in first to mark where texts end: ab and c mix 2, a, b, 1, c, while a
        // and bc mix 1, a, 2, b, c. Null and an empty text both mix a single 0.
        Mix(std::strlen(text));
        for (; *text; ++text) Mix(static_cast<unsigned char>(*text));
    }
    // A node is mixed by its numbers and not its address, so copies of an image at different
    // addresses can give equal digests.
    void MixNode(const OptionNode* node) {
        if (!node) return Mix(0);
        Mix(node->uiNumber);
        Mix(node->itemId);
        Mix(node->shareFrom);
    }

    // The item lookups, by every row of the context's table and by every slot.
    void Items() {
        const std::int64_t rows = ctx_->items ? ctx_->items->count : 0;
        std::vector<std::uint16_t> ids;
        for (std::int64_t i = 0; i < rows; ++i) {
            ids.push_back(static_cast<std::uint16_t>(ctx_->items->rows[i].id));
            MixNode(DescGetNodeOfItemIndex(ctx_, i));
        }
        // These ids are asked whether or not the table has them; 0 and 0xFFFF are the ends of the
        // 16-bit range.
        for (std::uint16_t id : {0, 696, 697, 1543, 1544, 10001, 10434, 10435, 0xFFFF}) ids.push_back(id);
        for (std::uint16_t id : ids) {
            MixNode(DescFindOptionNode(id, ctx_));
            MixNode(DescFindImageOptionNode(id, image_));
            MixNode(DescFindActiveOptionNode(id, ctx_));
            for (std::uint32_t tests = 0; tests < 4; ++tests) MixNode(DescFindConditionedNode(id, ctx_, tests));
            Mix(static_cast<std::uint16_t>(DescGetOptionType(id, ctx_)));
            Mix(DescGetOptionTypeWord(id, ctx_));
            Mix(DescGetOptionDefault(id, ctx_));
            Mix(DescGetImageOptionDefault(id, image_));
            // The start value makes an untouched output a known number. Of the returned pointer
            // only null or not is mixed, since an address can differ between runs.
            std::uint16_t defaultIndex = 0xFFFF;
            Mix(DescGetOptionValues(id, ctx_, &defaultIndex) != nullptr);
            Mix(defaultIndex);
            Mix(static_cast<std::uint32_t>(DescGetOptionValueCount(id, ctx_)));
        }
    }

    // Every node of the option list and the records its type says it has.
    void Nodes() {
        for (const OptionNode* node = DescLink<OptionNode>(image_->optionList); node;
             node = DescLink<OptionNode>(node->next)) {
            MixNode(node);
            MixNode(DescFindListNode(node->uiNumber, ctx_));
            MixNode(DescGetListNode(node->uiNumber, ctx_));
            Mix(DescFindExclusive(node->uiNumber, ctx_) != nullptr);
            Mix(DescGetNodeDefault(node));
            if (const auto* commands = DescLink<OptionCommands>(node->commands)) {
                MixText(DescText(commands->first));
                MixText(DescText(commands->second));
            }
            Mix(static_cast<std::uint32_t>(RuleIsExcluded(node, 0, ctx_)));
            Mix(static_cast<std::uint32_t>(RuleIsDisabled(node, 0, ctx_)));
            Mix(static_cast<std::uint32_t>(RuleIsLocked(node, 0, ctx_)));
            Mix(RuleGetActiveAlert(node, ctx_));
            // This runs the node's actions after its rule questions, so Values and the nodes that
            // follow are answered with whatever settings the actions leave.
            Mix(RuleRunNodeActions(node, ctx_));
            Values(node);
        }
    }

    void Values(const OptionNode* node) {
        // The cases below read through the link without a test of their own.
        if (!node->values) return;
        const std::uint16_t type = node->type & kOptionTypeMask;
        switch (type) {
        case kOptionBoolean: {
            const auto* b = DescLink<BooleanValues>(node->values);
            Mix(static_cast<std::uint64_t>(b->defaultValue));
            MixText(DescText(b->trueCommand));
            MixText(DescText(b->falseCommand));
            return;
        }
        case kOptionNumeric: {
            const auto* n = DescLink<NumericValues>(node->values);
            Mix(n->unitStringId);
            Mix(static_cast<std::uint32_t>(n->minimum));
            Mix(static_cast<std::uint32_t>(n->maximum));
            return;
        }
        case kOptionString:
            Mix(DescLink<StringValues>(node->values)->maxLength);
            return;
        default:
            break;
        }
        // The low byte tells whether the type is a pick list at all; page, slot and font-table
        // lists are told apart below by the whole masked type.
        if ((type & 0xFF) != kOptionPickOne && (type & 0xFF) != kOptionPickMany) return;
        Mix(static_cast<std::uint32_t>(DescCountList(DescLink<void>(node->values))));
        // Every entry starts {next, valueId, command}; the rest follows the type.
        for (const ValueEntry* e = DescLink<ValueEntry>(node->values); e; e = DescLink<ValueEntry>(e->next)) {
            const auto value = static_cast<std::uint16_t>(e->valueId);
            Mix(value);
            MixText(DescText(e->command));
            // Asked even for a node that shares its entries, because its conditions are its own.
            Mix(static_cast<std::uint32_t>(RuleIsExcluded(node, value, ctx_)));
            Mix(static_cast<std::uint32_t>(RuleIsDisabled(node, value, ctx_)));
            Mix(static_cast<std::uint32_t>(RuleIsLocked(node, value, ctx_)));
            if (node->shareFrom != 0) continue;  // the owner's walk reads the records
            if (type == kOptionPickPage) {
                // In a relocated image a link is an address, so the entry's address can go back
                // through DescLink to be read as the longer record that starts with the same
                // fields.
                const auto* page = DescLink<PageEntry>(reinterpret_cast<std::uint64_t>(e));
                Mix(static_cast<std::uint32_t>(page->sizeW));
                for (const PageGeometry* g = DescLink<PageGeometry>(page->geometry); g;
                     g = DescLink<PageGeometry>(g->next))
                    Mix(static_cast<std::uint32_t>(g->paperW));
            } else if (type == kOptionPickSlot) {
                const auto* slot = DescLink<SlotEntry>(reinterpret_cast<std::uint64_t>(e));
                for (std::int32_t i = 0; i < slot->paperCount; ++i) Mix(DescSlotPaper(*slot, static_cast<std::size_t>(i)));
            } else if (type == kOptionFontTable) {
                const auto* fonts = DescLink<FontTableEntry>(reinterpret_cast<std::uint64_t>(e));
                for (std::int32_t i = 0; i < fonts->pairCount; ++i) {
                    MixText(DescText(DescLinkAt(fonts->fontNames, static_cast<std::size_t>(i))));
                    MixText(DescText(DescLinkAt(fonts->substituteNames, static_cast<std::size_t>(i))));
                }
            }
        }
    }

    // The extent must stay a reference. Callers pass the query that fills it and the extent itself
    // in one call, and argument order is unspecified: a by-value copy could be made before the
    // query runs.
    void MixExtent(int found, const DescPaperExtent& extent) {
        Mix(static_cast<std::uint32_t>(found));
        Mix(static_cast<std::uint32_t>(extent.width));
        Mix(static_cast<std::uint32_t>(extent.length));
    }

    // Geometry of every paper of the paper option in both orientations, and the extents.
    void Papers() {
        const OptionNode* paper = DescFindOptionNode(ITM_dmPaperSize, ctx_);
        std::vector<std::uint16_t> values{0, 0xFFFF};
        // Only a page list has PageEntry records; with another type, or no paper option, just 0
        // and 0xFFFF are asked.
        if (paper && (paper->type & kOptionTypeMask) == kOptionPickPage)
            for (const PageEntry* e = DescLink<PageEntry>(paper->values); e; e = DescLink<PageEntry>(e->next))
                values.push_back(static_cast<std::uint16_t>(e->valueId));
        for (std::uint64_t orientation : kOrientations) {
            // A named object, so that it lives until the end of this loop pass; a temporary would
            // be gone before the first query.
            ItmHeldRawValue turned(ctx_, ITM_dmOrientation, orientation);
            for (std::uint16_t value : values) {
                DescPaperArea area{};
                DescPaperExtent extent{};
                MixExtent(DescGetPaperGeometry(ctx_, &area, &extent, value), extent);
                Mix(static_cast<std::uint32_t>(area.right));
                MixExtent(DescGetPaperGeometry(ctx_, nullptr, nullptr, value), {});
            }
            // Zeroed once and not cleared between the calls below: after a query that leaves it
            // alone, the numbers of the one before are mixed again.
            DescPaperExtent extent{};
            MixExtent(DescGetPaperExtent(ctx_, &extent, 0), extent);
            MixExtent(DescGetPaperExtent(ctx_, &extent, ITM_dmPaperSize), extent);
            MixExtent(DescGetSelectedPaperExtent(ctx_, &extent), extent);
            MixExtent(DescGetOutputPaperExtent(ctx_, &extent), extent);
            for (std::uint32_t code : kUserPapers)
                for (int input : {0, 1}) MixExtent(DescGetFreePaperExtent(ctx_, &extent, code, input), extent);
        }
    }

    void Fonts() {
        for (auto query : {DescGetDeviceFonts, DescGetFontCartridges}) {
            // -1 shows a count the query did not set; the cast mixes it as 4294967295.
            std::int32_t count = -1;
            DescDeviceFont* fonts = query(ctx_, &count);
            Mix(static_cast<std::uint32_t>(count));
            for (std::int32_t i = 0; fonts && i < count; ++i) {
                Mix(fonts[i].id);
                Mix(fonts[i].name[0]);
            }
            // The returned block belongs to the caller and is released once per query, after its
            // last read.
            SysFreeMemory(fonts);
        }
        std::int32_t count = -1;
        DescFontSubstitute* pairs = DescGetFontSubstitutes(ctx_, &count);
        Mix(static_cast<std::uint32_t>(count));
        for (std::int32_t i = 0; pairs && i < count; ++i) Mix(pairs[i].substituteName[0]);
        SysFreeMemory(pairs);
    }

    void Actions(const ActionEntry* list) {
        // Conditions and targets are read before the list is run at the end, because the actions
        // could change what RuleEvaluate answers.
        for (const ActionEntry* e = list; e; e = DescLink<ActionEntry>(e->next)) {
            Mix(static_cast<std::uint32_t>(RuleEvaluate(e->condition, ctx_)));
            for (const ActionStep* s = DescLink<ActionStep>(e->steps); s; s = DescLink<ActionStep>(s->next))
                Mix(s->target);
        }
        Mix(RuleRunActionList(list, ctx_));
    }

    // Every ConditionRecord: its slots, the value entries, the alerts with their
    // answers and the action lists.
    void Rules() {
        for (const ConditionRecord* r = DescLink<ConditionRecord>(image_->ruleArea); r;
             r = DescLink<ConditionRecord>(r->next)) {
            Mix(r->uiNumber);
            Mix(static_cast<std::uint32_t>(RuleTestExclusion(r, 0, ctx_)));
            Mix(static_cast<std::uint32_t>(RuleTestDisabled(r, 0, ctx_)));
            Mix(static_cast<std::uint32_t>(RuleTestLocked(r, 0, ctx_)));
            Mix(static_cast<std::uint32_t>(RuleTestExclusionOrMissing(r, 0, ctx_)));
            for (const ValueConditionEntry* v = DescLink<ValueConditionEntry>(r->valueConditions); v;
                 v = DescLink<ValueConditionEntry>(v->next)) {
                // Mixes 1 when the lookup by id returns this very entry and 0 for another or none,
                // so no address enters the digest.
                Mix(RuleFindValueEntry(r, v->valueId) == v);
                for (RuleSlot slot : {RuleSlot::Exclusion, RuleSlot::Disabling, RuleSlot::Lock})
                    Mix(static_cast<std::uint32_t>(RuleTestSlot(r, slot, v->valueId, ctx_)));
                Mix(static_cast<std::uint32_t>(RuleTestExclusionOrMissing(r, v->valueId, ctx_)));
            }
            const auto* alerts = DescLink<AlertEntry>(r->alerts);
            Mix(RuleFindActiveAlert(alerts, ctx_) != nullptr);
            Mix(RuleFirstTrueValue(alerts, ctx_));
            for (const AlertEntry* a = alerts; a; a = DescLink<AlertEntry>(a->next)) {
                Mix(static_cast<std::uint32_t>(RuleEvaluate(a->condition, ctx_)));
                for (const AlertAnswer* x = DescLink<AlertAnswer>(a->answers); x; x = DescLink<AlertAnswer>(x->next)) {
                    Actions(DescLink<ActionEntry>(x->actions));
                    Mix(RuleRunAlertAnswer(nullptr, a, x->answer, ctx_));
                }
                Mix(RuleRunAlertAnswer(nullptr, a, 0xFFFF, ctx_));
            }
            Actions(DescLink<ActionEntry>(r->actions));
            Actions(DescLink<ActionEntry>(r->actions2));
            Mix(RuleRunExclusive(r->uiNumber, ctx_));
        }
    }

    // A command group as the job-header generator walks it: conditions evaluated,
    // literal texts read to their length, item references looked up.
    void Group(const CommandBlock* root) {
        // An explicit stack keeps nesting depth in the image off the call stack. It is last in,
        // first out: if a list holds blocks A and B, both lists are finished first, then B is
        // walked before A.
        std::vector<const CommandBlock*> pending{root};
        while (!pending.empty()) {
            const CommandBlock* block = pending.back();
            pending.pop_back();
            if (!block) continue;
            Mix(static_cast<std::uint32_t>(RuleEvaluate(block->condition, ctx_)));
            // Both branches are read whatever the condition gave; its result is only mixed.
            for (std::uint64_t list : {block->thenList, block->elseList}) {
                for (const CommandNode* n = DescLink<CommandNode>(list); n; n = DescLink<CommandNode>(n->next)) {
                    Mix(n->kind);
                    const auto at = reinterpret_cast<std::uint64_t>(n);
                    if (n->kind == kCommandLiteral) {
                        const auto* literal = DescLink<CommandLiteral>(at);
                        const char* text = DescText(literal->text);
                        // The length decides, not a zero byte. It counts the terminator, so the
                        // text AB with length 3 mixes 65, 66 and 0.
                        for (std::uint64_t i = 0; text && i < literal->length; ++i)
                            Mix(static_cast<unsigned char>(text[i]));
                    } else if (n->kind == kCommandItemRef) {
                        MixNode(DescFindListNode(DescLink<CommandItemRef>(at)->uiNumber, ctx_));
                    } else if (n->kind == kCommandConditional) {
                        pending.push_back(DescLink<CommandBlock>(DescLink<CommandConditional>(at)->block));
                    }
                }
            }
        }
    }

    DriverContext* ctx_;
    const CompiledDescription* image_;
    // The 64-bit FNV offset basis. It must not be 0: from 0, mixing a 0 would leave no trace.
    std::uint64_t digest_ = 0xcbf29ce484222325ull;
};

}  // namespace

namespace zunt::desc::test {

std::uint64_t WalkImageQueries(DriverContext* ctx) { return ctx ? Walk(ctx).Run() : 0; }

}  // namespace zunt::desc::test
