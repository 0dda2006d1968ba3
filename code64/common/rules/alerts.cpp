/*
 * Picks the message an option raises by evaluating its alert entries in list order; the search
 * stops at the first that holds, so earlier entries win.
 */
#include "rules/alerts.h"

#include "rules/condition_slots.h"
#include "rules/evaluator.h"

const AlertEntry* RuleFindActiveAlert(const AlertEntry* list, DriverContext* ctx) {
    for (const AlertEntry* entry = list; entry; entry = DescLink<AlertEntry>(entry->next))
        if (entry->condition && RuleEvaluate(entry->condition, ctx) != 0) return entry;
    return nullptr;
}

std::uint16_t RuleFirstTrueValue(const AlertEntry* list, DriverContext* ctx) {
    const AlertEntry* active = RuleFindActiveAlert(list, ctx);
    // An entry that holds with message id 0 looks the same as none.
    return active ? active->messageId : 0;
}

std::uint16_t RuleGetActiveAlert(const OptionNode* node, DriverContext* ctx) {
    const ConditionRecord* record = RuleNodeConditions(node);
    return record ? RuleFirstTrueValue(DescLink<AlertEntry>(record->alerts), ctx) : 0;
}
