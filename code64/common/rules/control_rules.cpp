/*
 * Works out whether sheet controls are excluded, disabled or locked from the condition record of
 * their option node, and whether that may need recomputing. A control leads to its node, and the
 * node's own condition is tested before the one for the control's id. Feature modules may settle
 * the disabled state before the rules do. The change tests compare the verdict with the bits in
 * the control's state word and also scan the programs for items marked as changed.
 */
#include "rules/control_rules.h"

#include "context/feature_modules.h"
#include "description/option_nodes.h"
#include "items/item_access.h"
#include "rules/condition_slots.h"
#include "rules/evaluator.h"

#include <cstring>

namespace {

constexpr std::uint16_t kEventControlState = 3;
constexpr std::uint16_t kAlwaysExcludedControl = 2478;
constexpr std::uint16_t kCellItem = 1, kCellOperator = 3, kOpEnd = 10;

// Only the low byte of the type names the kind. Kinds 1 and 2 hold a linked list of ValueEntry, so
// the casts and value lookups below depend on this test.
bool IsPickKind(const OptionNode* node) {
    const unsigned kind = node->type & 0xFF;
    return kind == 1 || kind == 2;
}

// A node already attached to the control wins over a lookup by number; a nodeId of 0 or less means
// there is none.
const OptionNode* NodeOf(DriverContext* ctx, const ControlRecord* control) {
    if (control->node) return static_cast<const OptionNode*>(control->node);
    return control->nodeId > 0 ? ItmGetRuleNode(ctx, static_cast<std::uint16_t>(control->nodeId)) : nullptr;
}

// Whether the slot program of the node, or of any of its value entries, reads a
// changed item.
bool SlotReadsChangedItem(DriverContext* ctx, const OptionNode* node, RuleSlot slot) {
    const ConditionRecord* record = RuleNodeConditions(node);
    if (!record) return false;
    // Pass only Exclusion or Disabling: a Lock argument would read the disabling program.
    const std::uint64_t own = slot == RuleSlot::Exclusion ? record->exclusion : record->disabling;
    if (own && ItmProgramReadsChangedItem(ctx, RuleProgram(own))) return true;
    for (const ValueConditionEntry* e = DescLink<ValueConditionEntry>(record->valueConditions); e;
         e = DescLink<ValueConditionEntry>(e->next)) {
        const std::uint64_t program = slot == RuleSlot::Exclusion ? e->exclusion : e->disabling;
        if (program && ItmProgramReadsChangedItem(ctx, RuleProgram(program))) return true;
    }
    return false;
}

}  // namespace

const OptionNode* ItmGetRuleNode(DriverContext* ctx, std::uint16_t uiNumber) {
    return ctx ? DescFindListNode(uiNumber, ctx) : nullptr;
}

std::uint16_t ItmGetNodeEntryValue(const OptionNode* node, const void* entry, const ValueConditionEntry** conditions) {
    std::uint16_t value = 0;
    if (node && entry) {
        const unsigned kind = node->type & 0xFF;
        if (kind == 1 || kind == 2) value = static_cast<std::uint16_t>(static_cast<const ValueEntry*>(entry)->valueId);
        else if (kind == 16) std::memcpy(&value, entry, sizeof value);
    }
    if (conditions) {
        const ConditionRecord* record = node ? RuleNodeConditions(node) : nullptr;
        *conditions = value && record ? DescLink<ValueConditionEntry>(record->valueConditions) : nullptr;
    }
    return value;
}

const void* ItmGetNextNodeEntry(const OptionNode* node, const void* entry) {
    if (!node || !entry || !IsPickKind(node)) return nullptr;
    return DescLink<ValueEntry>(static_cast<const ValueEntry*>(entry)->next);
}

std::int32_t ItmIsHidden(DriverContext* ctx, std::uint16_t uiNumber) {
    if (uiNumber == 0) return 0;
    const OptionNode* node = ItmGetRuleNode(ctx, uiNumber);
    return node ? RuleIsExcluded(node, 0, ctx) : 0;
}

std::int32_t ItmIsControlExcluded(DriverContext* ctx, const OptionNode* node, std::uint16_t controlId) {
    if (!node) return 0;
    if (controlId == kAlwaysExcludedControl) return 1;
    const std::int32_t excluded = RuleIsExcluded(node, 0, ctx);
    // For pick kinds the control id doubles as the value id, so one choice can be excluded while
    // its option stays available.
    if (excluded == 0 && IsPickKind(node)) return RuleIsExcluded(node, controlId, ctx);
    return excluded;
}

std::int32_t ItmUpdateControlState(DriverContext* ctx, PageRecord* page, ControlRecord* control) {
    if (!control) return 0;
    const OptionNode* node = NodeOf(ctx, control);
    ControlStateEvent event{control, page, control->state, node, control->controlId, 0};
    // A module that decided has set the control's state itself and marked the record; one
    // that answers without deciding (it owns the control but does not grey it now) leaves
    // the verdict to the rule node.
    CtxFireModuleEvent(ctx, kEventControlState, &event);
    // The answer is read back from the control, not from the event's copy of the state, which was
    // taken before the modules ran.
    if (event.handled || !node) return (control->state >> 2) & 3;
    std::int32_t disabled = RuleIsDisabled(node, 0, ctx);
    if (disabled == 0 && IsPickKind(node)) disabled = RuleIsDisabled(node, control->controlId, ctx);
    disabled &= 3;
    // Replaces bits 2-3 and keeps the rest: state 0x5 with a verdict of 2 becomes 0x1 | 0x8 = 0x9.
    control->state = static_cast<std::uint16_t>((control->state & ~0xCu) | (static_cast<unsigned>(disabled) << 2));
    return disabled;
}

bool ItmProgramReadsChangedItem(DriverContext* ctx, const zunt::desc::ConditionCell* program) {
    if (!ctx || !program) return false;
    // Cells are copied out, so the program needs no alignment. It must finish with an end operator
    // cell, as nothing else bounds the walk.
    for (const auto* at = reinterpret_cast<const std::uint8_t*>(program);; at += sizeof(zunt::desc::ConditionCell)) {
        zunt::desc::ConditionCell cell;
        std::memcpy(&cell, at, sizeof cell);
        if (cell.kind == kCellOperator && cell.argument == kOpEnd) return false;
        if (cell.kind != kCellItem) continue;
        const ItemDescriptor* item = ItmFindDescriptor(ctx, cell.argument);
        if (item && (item->flags & kGroupChangeMarkMask) == 1) return true;
    }
}

bool ItmControlStateChanged(DriverContext* ctx, PageRecord* page, ControlRecord* control) {
    if (!control) return false;
    // Read first, because ItmUpdateControlState overwrites these bits.
    const std::int32_t before = (control->state >> 2) & 3;
    const bool changed = before != ItmUpdateControlState(ctx, page, control);
    const OptionNode* node = NodeOf(ctx, control);
    // An unchanged verdict still counts as a change when a condition of the option or of any of
    // its values reads a changed item.
    return changed || (node && SlotReadsChangedItem(ctx, node, RuleSlot::Disabling));
}

bool ItmControlExclusionChanged(DriverContext* ctx, ControlRecord* control) {
    if (!control) return false;
    const OptionNode* node = NodeOf(ctx, control);
    // Without a node there is nothing to recompute: the record's own state stands (a row
    // that waits for its option to be declared stays hidden).
    if (!node) return false;
    // Unlike the disabled state, the new verdict is only compared and not stored, so a difference
    // is reported again until the state word is updated elsewhere.
    const std::int32_t before = control->state & 3;
    const bool changed = before != (ItmIsControlExcluded(ctx, node, control->controlId) & 3);
    return changed || SlotReadsChangedItem(ctx, node, RuleSlot::Exclusion);
}

bool ItmIsControlLocked(DriverContext* ctx, const ControlRecord* control) {
    // A control that can be locked carries the note shown when it is.
    if (!ctx || !control || control->lockNoteId == 0) return false;
    if (const OptionNode* node = NodeOf(ctx, control)) {
        const ConditionRecord* record = RuleNodeConditions(node);
        // An entry for the control's id settles the matter alone: if its lock slot is empty the
        // control is unlocked, whatever the option's lock or the lock item says.
        if (record && RuleFindValueEntry(record, control->controlId)) return RuleIsLocked(node, control->controlId, ctx) != 0;
        if (record && record->lock) return RuleIsLocked(node, 0, ctx) != 0;
    }
    // Reached only when neither a value entry nor an option lock exists; any non-zero raw value of
    // the lock item then locks the control.
    return control->lockItemId != 0 && ItmGetRawValue(ctx, control->lockItemId) != 0;
}
