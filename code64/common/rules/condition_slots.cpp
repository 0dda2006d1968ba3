/*
 * Reduces an option, or one of its values, and a slot to a single condition program and evaluates
 * it. The node forms fetch the node's record, the record forms name the slot, and RuleTestSlot
 * takes the program from the record or from the value's entry.
 */
#include "rules/condition_slots.h"

#include "rules/evaluator.h"

namespace {

std::uint64_t SlotOf(const ConditionRecord& record, RuleSlot slot) {
    switch (slot) {
    case RuleSlot::Exclusion: return record.exclusion;
    case RuleSlot::Disabling: return record.disabling;
    case RuleSlot::Lock: return record.lock;
    }
    // Reached only for a number outside the enumerators, which then counts as an empty slot.
    return 0;
}

std::uint64_t SlotOf(const ValueConditionEntry& entry, RuleSlot slot) {
    switch (slot) {
    case RuleSlot::Exclusion: return entry.exclusion;
    case RuleSlot::Disabling: return entry.disabling;
    case RuleSlot::Lock: return entry.lock;
    }
    return 0;
}

}  // namespace

const ValueConditionEntry* RuleFindValueEntry(const ConditionRecord* record, std::uint16_t valueId) {
    if (!record) return nullptr;
    // With duplicate value ids the earliest entry decides and later ones are never consulted.
    for (const auto* entry = DescLink<ValueConditionEntry>(record->valueConditions); entry;
         entry = DescLink<ValueConditionEntry>(entry->next))
        if (entry->valueId == valueId) return entry;
    return nullptr;
}

std::int32_t RuleTestSlot(const ConditionRecord* record, RuleSlot slot, std::uint16_t valueId, DriverContext* ctx) {
    if (!record) return 0;
    // The option's program and the value's are not combined: a value can give 0 here while its
    // option is excluded, so a caller that needs both asks twice, as ItmIsControlExcluded does.
    if (valueId == 0) return RuleEvaluate(SlotOf(*record, slot), ctx);
    const ValueConditionEntry* entry = RuleFindValueEntry(record, valueId);
    return entry ? RuleEvaluate(SlotOf(*entry, slot), ctx) : 0;
}

std::int32_t RuleTestExclusion(const ConditionRecord* record, std::uint16_t valueId, DriverContext* ctx) {
    return RuleTestSlot(record, RuleSlot::Exclusion, valueId, ctx);
}

std::int32_t RuleTestDisabled(const ConditionRecord* record, std::uint16_t valueId, DriverContext* ctx) {
    return RuleTestSlot(record, RuleSlot::Disabling, valueId, ctx);
}

std::int32_t RuleTestLocked(const ConditionRecord* record, std::uint16_t valueId, DriverContext* ctx) {
    return RuleTestSlot(record, RuleSlot::Lock, valueId, ctx);
}

std::int32_t RuleTestExclusionOrMissing(const ConditionRecord* record, std::uint16_t valueId, DriverContext* ctx) {
    if (!record) return 1;
    if (valueId == 0) return RuleEvaluate(record->exclusion, ctx);
    const ValueConditionEntry* entry = RuleFindValueEntry(record, valueId);
    // Not routed through RuleTestSlot, whose 0 would hide the missing entry. A listed value with
    // an empty exclusion slot still gives 0.
    return entry ? RuleEvaluate(entry->exclusion, ctx) : 1;
}

const ConditionRecord* RuleNodeConditions(const OptionNode* node) {
    return node ? DescLink<ConditionRecord>(node->conditions) : nullptr;
}

std::int32_t RuleIsExcluded(const OptionNode* node, std::uint16_t valueId, DriverContext* ctx) {
    return RuleTestExclusion(RuleNodeConditions(node), valueId, ctx);
}

std::int32_t RuleIsDisabled(const OptionNode* node, std::uint16_t valueId, DriverContext* ctx) {
    return RuleTestDisabled(RuleNodeConditions(node), valueId, ctx);
}

std::int32_t RuleIsLocked(const OptionNode* node, std::uint16_t valueId, DriverContext* ctx) {
    return RuleTestLocked(RuleNodeConditions(node), valueId, ctx);
}
