/*
 * Takes a control's new value through the option rules and decides whether it stays.
 * UiCommitControlValue stores the value first, because the rules read the stored items, then
 * either runs the node's actions or asks the active alert and keeps or puts back the value by the
 * answer. Node actions and UiRaiseNodeAlert open a named sub-dialog through OpenActionDialog,
 * whose guard in the work area's frame state stops the same node from running its actions again.
 * The preset number is compared before and after the rules, since they may have moved it.
 */
#include "sheets/value_commit.h"

#include "context/context_extensions.h"
#include "context/feature_modules.h"
#include "items/item_access.h"
#include "items/name_tables.h"
#include "language/resource_strings.h"
#include "printer/printer_info.h"
#include "rules/action_lists.h"
#include "rules/alerts.h"
#include "rules/condition_slots.h"
#include "settingsfiles/presets.h"
#include "sheets/hover_help.h"
#include "sheets/page_dialog.h"
#include "sheets/sub_dialogs.h"
#include "validation/value_checks.h"

#include "controls/wincontrols.h"
#include "dialogs/msgbox.h"

#include <algorithm>

namespace {

constexpr std::int16_t kKindNumericEdit = 63;
constexpr std::uint16_t kPresetList = 2001;
constexpr std::uint32_t kEventAlertRefused = 42;
constexpr std::uint32_t kEventActionsRun = 47;

// What module event 47 carries.
struct NodeActionsEvent {
    PageRecord* page;
    const OptionNode* node;
};

// RuleGetActiveAlert only tells that an alert is active; this second lookup gives the entry with
// its message, buttons and icon. Null when the node has no conditions, no alert list or no active
// alert.
const AlertEntry* ActiveAlertEntry(DriverContext* ctx, const OptionNode* node) {
    const ConditionRecord* record = RuleNodeConditions(node);
    const auto* alerts = record ? DescLink<AlertEntry>(record->alerts) : nullptr;
    return alerts ? RuleFindActiveAlert(alerts, ctx) : nullptr;
}

// A message without a row gives 0, which matches none of the strings IsPrintMethodAlert tests.
std::uint16_t MessageStringOf(DriverContext* ctx, const AlertEntry* alert) {
    const MessageRow* row = CtxFindMessage(ctx->messages, static_cast<std::int16_t>(alert->messageId));
    return row ? row->stringId : 0;
}

// The alerts of the print methods that hold the job at the printer: whatever the answer,
// the answer's actions run and the value stays.
bool IsPrintMethodAlert(DriverContext* ctx, std::uint16_t messageString) {
    const std::uint64_t method = ItmGetValue(ctx, ITM_zdmPrnMethod);
    return (method == 56 && (messageString == 10011 || messageString == 10012)) ||
           (method == 13360 && messageString == 12061);
}

// A rule changed the preset selection: the preset module follows it and the list shows it.
void FollowPresetChange(DriverContext* ctx, PageRecord* page, std::uint64_t remembered) {
    const std::uint64_t now = ItmGetValue(ctx, ITM_zdmPresetNo);
    if (now == remembered) return;
    // With the item at kPresetOptionBase + 3, n is 3: preset 3 is selected, the item is written
    // again as base + 3, and the list cursor goes to index 3.
    const auto n = static_cast<std::int16_t>(static_cast<std::uint16_t>(now - kPresetOptionBase));
    UlistSelectPreset(ctx, n);
    ItmSetValue(ctx, ITM_zdmPresetNo, static_cast<std::uint16_t>(n + kPresetOptionBase));
    if (ControlRecord* list = CtxFindControl(ctx, page, kPresetList)) {
        // LB_SETCURSEL sends the parent no LBN_SELCHANGE, so moving the cursor does not come back
        // as another commit.
        if (list->hwnd) SendMessageW(list->hwnd, LB_SETCURSEL, static_cast<WPARAM>(n), 0);
        UiRefreshPage(ctx, page, 1);
    }
}

// A sub-dialog named by an action or an alert's answer, opened with its option guarded.
void OpenActionDialog(DriverContext* ctx, PageRecord* page, const OptionNode* node, std::uint16_t dialog) {
    SheetFrameState& frame = ctx->work->frame;
    // The guard is set before the dialog opens, because commits made while it is up must already
    // find it. It is not cleared here; UiClearActionDialogGuard does that.
    frame.guardOpen = 1;
    frame.guardNode = node;
    const bool cancelled = UiOpenSubDialog(ctx, kPageKindModal, dialog, page->hwnd) == IDCANCEL;
    // Only IDCANCEL counts as cancelled; a dialog that could not be opened (-1 or 0) is recorded
    // as 0.
    frame.guardCancelled = cancelled ? 1 : 0;
    if (cancelled) UiRefreshPage(ctx, page, 1);
}

}  // namespace

bool UiTakeActionDialogCancelled(DriverContext* ctx) {
    if (!ctx || !ctx->work) return false;
    const bool cancelled = ctx->work->frame.guardCancelled != 0;
    ctx->work->frame.guardCancelled = 0;
    return cancelled;
}

int UiShowAlertBox(DriverContext* ctx, const AlertEntry* alert, HWND window) {
    if (!ctx || !ctx->work || !alert) return 0;
    const MessageRow* row = CtxFindMessage(ctx->messages, static_cast<std::int16_t>(alert->messageId));
    if (!row) return 0;
    // The text goes into the work area's shared buffer and overwrites what was there.
    WCHAR* text = ctx->work->textBuffer;
    ResLoadString(ctx, row->stringId, text, static_cast<std::int32_t>(std::size(ctx->work->textBuffer)), 0);
    WCHAR caption[261] = {};
    // Without a caption string the printer name is used, cut at 260 characters so that the zeroed
    // array keeps its terminator.
    if (row->word2) ResLoadString(ctx, row->word2, caption, 261, 0);
    else if (const WCHAR* name = CtxGetPrinterName(ctx))
        for (int i = 0; i < 260 && name[i]; ++i) caption[i] = name[i];
    // Posted, not sent, so the message is handled by the message box's own loop while the box is
    // up.
    if (window) PostMessageW(window, WM_PAINT, 0, 0);
    return MessageBoxW(window, text, caption, static_cast<UINT>(alert->buttons) | alert->icon);
}

int UiRunNodeActions(DriverContext* ctx, PageRecord* page, const OptionNode* node, std::int16_t builtInFunction) {
    if (!ctx || !ctx->work || !node) return 0;
    const SheetFrameState& frame = ctx->work->frame;
    // Leaving here skips the event, the actions and the built-in function alike.
    if (frame.guardOpen && frame.guardNode == node) return 0;
    NodeActionsEvent event{page, node};
    CtxFireModuleEvent(ctx, kEventActionsRun, &event);
    // The rules only name the dialog, so the built-in function still runs before it opens. Without
    // a page the actions and the function run, but the dialog is dropped.
    const std::uint16_t dialog = RuleRunNodeActions(node, ctx);
    UiRunBuiltInFunction(ctx, static_cast<std::uint16_t>(builtInFunction));
    if (!dialog || !page) return 0;
    OpenActionDialog(ctx, page, node, dialog);
    return 1;
}

// Stores nothing and puts nothing back. Without a page the box has no owner window and a dialog
// the answer names is not opened.
int UiRaiseNodeAlert(DriverContext* ctx, PageRecord* page, const OptionNode* node) {
    if (!ctx || !ctx->work || !node || !RuleGetActiveAlert(node, ctx)) return 0;
    const AlertEntry* alert = ActiveAlertEntry(ctx, node);
    if (!alert) return 0;
    const int answer = UiShowAlertBox(ctx, alert, page ? page->hwnd : nullptr);
    const std::uint16_t dialog = RuleRunAlertAnswer(node, alert, static_cast<std::uint16_t>(answer), ctx);
    if (dialog && page) OpenActionDialog(ctx, page, node, dialog);
    return answer;
}

int UiCommitControlValue(DriverContext* ctx, PageRecord* page, ControlRecord* control, std::uint64_t value,
                         int store) {
    if (!page || !ctx || !ctx->work || !control) return 0;
    UiUpdateHoverHelp(ctx, nullptr, nullptr, 0, 0);
    std::uint64_t previous = 0;
    if (store) {
        previous = ItmGetControlValue(ctx, control);
        ItmSetControlValue(ctx, control, value);
    }
    const auto* node = static_cast<const OptionNode*>(control->node);
    // A control without an option node has no rules: its value is stored and stays.
    if (!node) return 0;
    // Built-in function 324 raises this control's alert again.
    ctx->work->frame.alertControl = control->controlId;
    // Read after the store, so a commit of the preset item itself is no change here, but putting
    // its old value back is one, and FollowPresetChange then selects the old preset again.
    const std::uint64_t remembered = ItmGetValue(ctx, ITM_zdmPresetNo);

    // While the sheet applies, the test leaves the descriptors (and their marks) as they were.
    ItemTable* backup = ctx->work->frame.applying ? ItmBackupDescriptors(ctx) : nullptr;
    const std::uint16_t active = RuleGetActiveAlert(node, ctx);
    // Restored before either branch, so the actions and the alert work on the descriptors as they
    // were before the test.
    if (backup) ItmRestoreDescriptors(ctx, backup);
    if (!active) {
        UiRunNodeActions(ctx, page, node, control->builtInFunction);
        FollowPresetChange(ctx, page, remembered);
        return 0;
    }
    const AlertEntry* alert = ActiveAlertEntry(ctx, node);
    if (!alert) return 0;

    // A numeric edit is not asked here, so its answer stays IDOK: an MB_OKCANCEL alert keeps the
    // value at once. The alert pointer travels in the posted message and must still be valid when
    // that arrives.
    int answer = IDOK;
    if (control->kind == kKindNumericEdit) {
        // The field keeps the focus while it is typed in: the box comes once it has left.
        if (page->hwnd)
            PostMessageW(page->hwnd, UIM_SHOWALERT, control->controlId, reinterpret_cast<LPARAM>(alert));
    } else {
        answer = UiShowAlertBox(ctx, alert, page->hwnd);
    }
    const auto reply = static_cast<std::uint16_t>(answer);
    if (IsPrintMethodAlert(ctx, MessageStringOf(ctx, alert))) {
        RuleRunAlertAnswer(node, alert, reply, ctx);
        return 0;
    }
    // MB_OKCANCEL keeps the value on IDOK and refuses it on IDCANCEL. MB_OK keeps it only with the
    // information icon; with another icon the value goes back although OK is the only button.
    // Other button sets, such as MB_YESNO, refuse it whatever the answer.
    const bool kept = (alert->buttons == MB_OKCANCEL && answer == IDOK) ||
                      (alert->buttons == MB_OK && alert->icon == MB_ICONINFORMATION);
    if (kept) {
        RuleRunAlertAnswer(node, alert, reply, ctx);
        FollowPresetChange(ctx, page, remembered);
        return 0;
    }
    // The old value is back before the answer's actions run, so they see it.
    if (store) ItmSetControlValue(ctx, control, previous);
    RuleRunAlertAnswer(node, alert, reply, ctx);
    CtxFireModuleEvent(ctx, kEventAlertRefused, nullptr);
    FollowPresetChange(ctx, page, remembered);
    CtxDispatchModuleMessage(ctx, page, nullptr, UIM_ALERTREFUSED, alert->messageId, 0);
    return 1;
}

int UiCommitControlValueAs(DriverContext* ctx, PageRecord* page, ControlRecord* control, std::uint64_t value) {
    return UiCommitControlValue(ctx, page, control, value, 1);
}

int UiAnyItemChanged(DriverContext* ctx) {
    // A null context or item table ends the loop before the first row, which gives 0.
    for (std::int64_t i = 0; ctx && ctx->items && i < ctx->items->count; ++i)
        if (ctx->items->rows[i].flags & kGroupChangeMarkMask) return 1;
    return 0;
}
