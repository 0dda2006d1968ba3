#include "rules/action_lists.h"

#include "context/feature_modules.h"
#include "core/library_kind.h"
#include "description/option_nodes.h"
#include "items/item_access.h"
#include "items/item_ids.h"
#include "rules/condition_slots.h"
#include "rules/evaluator.h"

#include "user/winuser.h"

#include <atomic>

namespace {
constexpr std::uint16_t kStepPage = 1;
// The settings lock's restore numbers ("BF_" and an item's member key): the item goes
// back to its value in the printer's locked default settings.
constexpr std::uint16_t kFirstRestoreNumber = 10000, kLastRestoreNumber = 11976;
std::atomic<RulePaperRefresh> g_paperRefresh{nullptr};

// The answer's control gets the keyboard focus when its page's dialog is open; a page
// that is not shown (or a library with no sheets) has no window, and nothing moves.
void FocusPageControl(const PageRecord& page, std::uint16_t controlId) {
    if (!page.hwnd) return;
    if (HWND control = GetDlgItem(page.hwnd, controlId)) SetFocus(control);
}
}  // namespace

std::uint16_t RuleRunActionList(const ActionEntry* list, DriverContext* ctx) {
    if (!ctx) return 0;
    const bool builtIns = zunt::CoreLibraryKind() == zunt::LibraryKind::Interface;
    // The previous entry's condition and what it gave: entries that share one false
    // condition are not evaluated again. A true one is, since the steps run in between
    // may have changed what it reads.
    std::uint64_t previous = 0;
    std::int32_t previousResult = 0;
    for (const ActionEntry* entry = list; entry; entry = DescLink<ActionEntry>(entry->next)) {
        const std::uint64_t condition = entry->condition;
        bool holds = true;
        if (condition) {
            if (condition == previous && previousResult == 0) holds = false;
            else {
                previousResult = RuleEvaluate(condition, ctx);
                holds = previousResult != 0;
            }
        }
        previous = condition;
        if (!holds) continue;
        for (const ActionStep* step = DescLink<ActionStep>(entry->steps); step; step = DescLink<ActionStep>(step->next)) {
            if (step->kind == kStepPage) return step->target;
            if (builtIns && step->target == ITM_wdmBuiltInFunc) {
                UiRunBuiltInFunction(ctx, static_cast<std::uint16_t>(step->value));
                continue;
            }
            ItmSetFromStringId(ctx, step->target, static_cast<std::uint32_t>(step->value));
            // The other libraries run no built-in functions, with one exception: a default
            // lock must hold for a device mode an application hands straight to print or
            // to the settings interface, so their own lock module restores the item.
            const auto number = static_cast<std::uint16_t>(step->value);
            if (step->target == ITM_wdmBuiltInFunc && number >= kFirstRestoreNumber && number <= kLastRestoreNumber)
                CtxNotifyModules(ctx, number);
        }
    }
    return 0;
}

std::uint16_t RuleRunNodeActions(const OptionNode* node, DriverContext* ctx) {
    const ConditionRecord* record = RuleNodeConditions(node);
    return record ? RuleRunActionList(DescLink<ActionEntry>(record->actions), ctx) : 0;
}

std::uint16_t RuleRunExclusive(std::uint16_t uiNumber, DriverContext* ctx) {
    const ConditionRecord* record = DescFindExclusive(uiNumber, ctx);
    return record ? RuleRunActionList(DescLink<ActionEntry>(record->actions), ctx) : 0;
}

std::uint16_t RuleRunAlertAnswer(const OptionNode*, const AlertEntry* alert, std::uint16_t answer, DriverContext* ctx) {
    if (!alert || !ctx) return 0;
    const AlertAnswer* bound = nullptr;
    for (const auto* a = DescLink<AlertAnswer>(alert->answers); a && !bound; a = DescLink<AlertAnswer>(a->next))
        if (a->answer == answer) bound = a;
    if (!bound) return 0;
    const std::uint16_t page = RuleRunActionList(DescLink<ActionEntry>(bound->actions), ctx);
    if (const PageRecord* target = CtxFindPage(ctx, bound->pageId)) FocusPageControl(*target, bound->controlId);
    return page;
}

void UiRunBuiltInFunction(DriverContext* ctx, std::uint16_t number) {
    if (!ctx) return;
    switch (number) {
        case 1:
        case 3:
        case 4:
            if (const RulePaperRefresh refresh = g_paperRefresh.load(std::memory_order_acquire)) refresh(ctx, number);
            break;
        case 2: CtxAddPendingUpdates(ctx, 0x10000000u); break;
        default: CtxNotifyModules(ctx, number); break;
    }
}

void RuleSetPaperRefresh(RulePaperRefresh refresh) { g_paperRefresh.store(refresh, std::memory_order_release); }
