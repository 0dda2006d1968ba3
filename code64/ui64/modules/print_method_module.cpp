/*
 * Runs the print-method dialog and the dialogs around it through three hooks: notifications,
 * module events and window messages. An edited password sets a pending bit in the context; the
 * dialog's OK sees that bit, has the password typed a second time in a sub-dialog, and clears it
 * once both copies agree or the field is empty. In the message path a result of 1 refuses or
 * consumes the message and 0 lets the usual handling go on. Codes and events not answered here go
 * on to the settings handlers, and messages of other pages to the device pages.
 */
#include "modules/print_method_module.h"

#include "context/feature_modules.h"
#include "context/print_method_hooks.h"
#include "description/option_nodes.h"
#include "devmode/public_merge.h"
#include "items/devmode_members.h"
#include "items/item_access.h"
#include "items/item_ids.h"
#include "items/model_predicates.h"
#include "items/name_tables.h"
#include "jobcontrol/job_control.h"
#include "kinds/control_kinds.h"
#include "kinds/kind_support.h"
#include "messages/message_box.h"
#include "printer/printer_info.h"
#include "rules/control_rules.h"
#include "settingsfiles/quality_lists.h"
#include "sheets/device_query_calls.h"
#include "sheets/file_dialogs.h"
#include "sheets/page_dialog.h"
#include "sheets/sub_dialogs.h"
#include "sheets/value_commit.h"
#include "storage/ini_access.h"
#include "storage/printer_paths.h"
#include "validation/public_field_tests.h"

#include "base/memory.h"
#include "controls/wincontrols.h"
#include "files/files.h"
#include "modules/device_pages.h"
#include "propsheet/prsht.h"
#include "user/winuser.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <string>

namespace {

constexpr std::uint16_t kPagePrintMethod = 1019, kPagePasswordInput = 4005, kPageUserCodeInput = 1027,
                        kPageUserCodeConfirm = 1028, kPageAuthentication = 4022, kPageHiddenFunctions = 1065;
constexpr std::uint16_t kUserId = 2241, kMergeFileName = 2243, kOwnerName = 2423, kRepeatedPassword = 2527;
constexpr std::uint16_t kAuthUserName = 3003, kAuthPassword = 3006;
// A bit of the context's pending-updates mask. PrintMethodControl sets it when a password edit
// changes, ConfirmPassword tests it, and it goes away after a confirmed OK or on Cancel.
constexpr std::uint32_t kPendingPassword = 0x8000000;
constexpr std::uint16_t kMsgPasswordMismatch = 10034, kMsgMergeFileExists = 10050, kMsgMergeFileName = 10051;
constexpr std::uint16_t kNotifyVersion = 250, kNotifyCallAlert = 324;
constexpr std::uint32_t kEventServiceGesture = 14, kEventDeviceQuery = 17, kEventSubDialogCancelled = 34,
                        kEventSubDialogApplied = 35, kEventQualityReapplied = 36, kEventComboChanged = 67;
constexpr std::uint16_t kSubDialogKind = 4;
// The combo box's change word: its re-initialisation is skipped at the next refresh.
constexpr std::uint32_t kComboMovedFlag = 2;
constexpr std::size_t kPasswordChars = 8;

// A print method's password edit and name edits.
std::uint16_t PasswordEdit(std::uint32_t method) {
    // Methods other than 1, 3 and 9 all get 3108, so the caller receives an id even for a method
    // that has no row of its own.
    switch (method) {
        case 1: return 2245;
        case 3: return 2533;
        case 9: return 3060;
        default: return 3108;
    }
}

// An id of 0 marks an unused slot; the loop in PrintMethodOk skips it.
struct NameEdits {
    std::uint16_t ids[2];
};
NameEdits NameEditsOf(std::uint32_t method) {
    switch (method) {
        case 3: return {{kOwnerName, 2532}};
        case 5: return {{kMergeFileName, 0}};
        case 8: return {{3058, 0}};
        case 9: return {{3059, 0}};
        case 10: return {{3107, 0}};
        default: return {{0, 0}};
    }
}

// Must list the same ids PasswordEdit can return: an edit left out here would not set the pending
// bit, and its password would be accepted without the second dialog.
bool IsPasswordEdit(std::uint16_t id) { return id == 2245 || id == 2533 || id == 3060 || id == 3108; }
// The same ids as in NameEditsOf. For these a double quote is refused both when typed (WM_CHAR)
// and when pasted (QuotePaste).
bool IsQuotedNameEdit(std::uint16_t id) {
    return id == kOwnerName || id == 2532 || id == kMergeFileName || id == 3058 || id == 3059 || id == 3107;
}

std::uint32_t PrintMethod(DriverContext* ctx) { return static_cast<std::uint32_t>(ItmGetRawValue(ctx, ITM_zdmPrnMethod)); }

// The text of a field: its window's while it is shown, else its item's.
std::u16string FieldText(DriverContext* ctx, PageRecord* page, std::uint16_t id, std::size_t most) {
    std::array<WCHAR, 1025> text{};
    // The window goes first because it holds what the user sees now, which the item may not have
    // yet. When neither a window nor an item is found the text stays empty.
    if (page && page->hwnd && GetDlgItem(page->hwnd, id)) {
        GetDlgItemTextW(page->hwnd, id, text.data(), static_cast<int>(text.size()));
    } else if (ControlRecord* control = CtxFindControl(ctx, page, id); control && control->item) {
        ItmGetString(ctx, control->item, text.data(), text.size());
    }
    std::u16string out(text.data());
    // A caller that only wants to know whether something was entered passes 1, as PrintMethodOk
    // does for the names.
    if (out.size() > most) out.resize(most);
    return out;
}

// Paste filter of the name edits: a double quote within the first `limit` bytes refuses
// the paste (the second byte of a double-byte character is not looked at).
std::int32_t QuotePaste(HWND owner, std::size_t limit) {
    std::string text;
    // A clipboard without text is no reason to refuse, so the paste goes on to the usual handling.
    if (!UcfClipboardText(owner, limit, &text)) return 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto byte = static_cast<unsigned char>(text[i]);
        if (byte == '"') return 1;
        if (IsDBCSLeadByte(byte)) ++i;
    }
    return 0;
}

// The merged job's folder: "DrvDefJobMergePath" with "<OS>" (the Windows directory) or
// "<OSDRIVE>" (its drive) at its start replaced.
std::u16string MergeFolder(DriverContext* ctx) {
    std::array<WCHAR, 261> path{};
    IniReadString(CtxGetPrinterName(ctx), u"DrvDefJobMergePath", u"<OS>\\Temp\\Qlp", path.data(), 260,
                  CtxGetSettingsIniPath(ctx));
    std::array<WCHAR, MAX_PATH + 1> windows{};
    GetWindowsDirectoryW(windows.data(), MAX_PATH);
    const std::u16string given(path.data());
    constexpr std::u16string_view kOsDrive = u"<OSDRIVE>", kOs = u"<OS>";
    // The drive is the first two characters of the Windows directory: with C:\Windows and a rest
    // of \Jobs the folder becomes C:\Jobs. Both comparisons are case-sensitive, and a path with
    // neither placeholder at its start is returned as it was read.
    if (given.compare(0, kOsDrive.size(), kOsDrive) == 0)
        return std::u16string(windows.data()).substr(0, 2) + given.substr(kOsDrive.size());
    if (given.compare(0, kOs.size(), kOs) == 0) return std::u16string(windows.data()) + given.substr(kOs.size());
    return given;
}

// 0 when the merged job's file name may be used, else the warning to show.
std::uint16_t CheckMergeFileName(DriverContext* ctx, PageRecord* page) {
    const std::u16string name = FieldText(ctx, page, kMergeFileName, 64);
    // An empty name is accepted here, with no warning.
    if (name.empty()) return 0;
    // Tested before the path is put together, so a name holding a backslash or colon does not
    // become part of the path that is opened below.
    if (name.find_first_of(u"\\/:;,*?\"<>|") != std::u16string::npos) return kMsgMergeFileName;
    std::array<WCHAR, 261> extension{};
    IniReadString(CtxGetPrinterName(ctx), u"DrvDefJobMergeFileExt", u"qlp", extension.data(), 260,
                  CtxGetSettingsIniPath(ctx));
    const std::u16string full = MergeFolder(ctx) + u"\\" + name + u"." + extension.data();
    // The file counts as existing when it can be opened. With the default folder and extension and
    // Windows in C:\Windows, the name job1 is looked up as C:\Windows\Temp\Qlp\job1.qlp.
    return UiCanOpenFile(full.c_str()) ? kMsgMergeFileExists : 0;
}

// The password typed is confirmed in the second dialog. 1 refuses the OK.
std::int32_t ConfirmPassword(DriverContext* ctx, PageRecord* page) {
    // No password edit since the last confirmation means there is nothing to ask again.
    if (!(CtxGetPendingUpdates(ctx) & kPendingPassword)) return 0;
    // A refusal while the OK control is committed ends the attempt before the second dialog opens.
    // The pending bit stays set, so the next OK comes through here again.
    if (ControlRecord* ok = CtxFindControl(ctx, page, IDOK); ok && UiCommitControlValue(ctx, page, ok, 0, 0)) return 1;
    const std::uint16_t edit = PasswordEdit(PrintMethod(ctx));
    const std::u16string typed = FieldText(ctx, page, edit, kPasswordChars);
    // An empty password needs no second copy and goes straight to clearing the bit.
    if (!typed.empty()) {
        ControlRecord* repeat = CtxFindControl(ctx, CtxFindPage(ctx, kPagePasswordInput), kRepeatedPassword);
        // Emptied before the dialog opens, so text left from an earlier attempt cannot count as
        // the repeated password.
        if (repeat && repeat->item) ItmSetString(ctx, repeat->item, u"");
        const int answer = UiOpenSubDialog(ctx, kSubDialogKind, kPagePasswordInput, page->hwnd);
        // Cancelling the second dialog discards the first copy too. The bit is left set and the
        // print-method dialog stays open with the emptied field in focus.
        if (answer == IDCANCEL) {
            UcfEmptyField(ctx, page, edit);
            return 1;
        }
        // Stays empty when the repeat control or its item is not found; as the typed text is not
        // empty at this point, the comparison below then fails and the OK is refused.
        std::array<WCHAR, 1025> repeated{};
        if (repeat && repeat->item) {
            ItmGetString(ctx, repeat->item, repeated.data(), repeated.size());
            ItmSetString(ctx, repeat->item, u"");  // the second copy is not kept
        }
        std::u16string second(repeated.data());
        // The typed copy was cut to eight characters by FieldText, so the second must be cut alike
        // before they are compared: with nine characters in both, the ninth would otherwise make
        // equal entries differ.
        if (second.size() > kPasswordChars) second.resize(kPasswordChars);
        if (second != typed) {
            MsgWarning(ctx, page->hwnd, kMsgPasswordMismatch);
            UcfEmptyField(ctx, page, edit);
            return 1;
        }
    }
    CtxClearPendingUpdates(ctx, kPendingPassword);
    return 0;
}

// OK of the print-method dialog: the password confirmed, the merged job's file name
// checked, the names' character set noted. 1 keeps the dialog open.
std::int32_t PrintMethodOk(DriverContext* ctx, PageRecord* page) {
    // The password comes first, so a refused password returns before the file name is checked or a
    // character set is noted.
    if (ConfirmPassword(ctx, page)) return 1;
    const std::uint32_t method = PrintMethod(ctx);
    if (method == 5) {
        if (const std::uint16_t warning = CheckMergeFileName(ctx, page)) {
            MsgWarning(ctx, page->hwnd, warning);
            UcfFocusField(page, kMergeFileName);
            return 1;
        }
    }
    // One non-empty name is enough to note the character set. For method 3 both 2423 and 2532 are
    // looked at; for methods without name edits both slots are 0 and nothing happens.
    for (std::uint16_t id : NameEditsOf(method).ids)
        if (id && !FieldText(ctx, page, id, 1).empty()) ItmSetCharsetLanguage(ctx, ITM_zdmCharSet);
    return 0;
}

std::int32_t PrintMethodControl(DriverContext* ctx, PageRecord* page, ControlRecord* control, std::uint32_t message,
                                std::uintptr_t wParam, std::intptr_t lParam) {
    const std::uint16_t id = control->controlId;
    const HWND owner = page->hwnd;
    switch (message) {
        case WM_CHAR: return IsQuotedNameEdit(id) && wParam == '"' ? 1 : 0;
        case WM_COMMAND: {
            const std::uint16_t code = HIWORD(wParam);
            // Just the change notifications sent by the password edit itself are taken over;
            // everything else returns 0 and follows the usual path.
            if (!IsPasswordEdit(id) || LOWORD(wParam) != id || (code != EN_CHANGE && code != EN_UPDATE)) return 0;
            // The control's own handling runs first, because the test below reads the item's
            // change mark after it. The notification has then been dispatched, and the result 1
            // reports it as dealt with.
            CtlDispatchCommand(ctx, page, control, wParam, lParam);
            // A greyed edit does not set the bit, so a change to it does not lead to the second
            // dialog.
            if (control->item && (control->item->flags & kGroupChangeMarkMask) && !kinds::IsGreyed(control))
                CtxAddPendingUpdates(ctx, kPendingPassword);
            return 1;
        }
        case WM_PASTE:
            if (id == kUserId) return UcfUserIdPaste(owner);
            // Password edits refuse a paste whatever the clipboard holds.
            if (IsPasswordEdit(id)) return 1;
            // The owner name and the merge file name are quoted name edits as well, so their own
            // limits of 16 and 65 bytes must be tested before the general 17.
            if (id == kOwnerName) return QuotePaste(owner, 16);
            if (id == kMergeFileName) return QuotePaste(owner, 65);
            if (IsQuotedNameEdit(id)) return QuotePaste(owner, 17);
            return 0;
        default: return 0;
    }
}

// After an alert, the field it concerns takes the focus.
std::int32_t FocusAfterAlert(DriverContext* ctx, PageRecord* page, std::uintptr_t wParam) {
    const MessageRow* row = CtxFindMessage(ctx->messages, static_cast<std::int16_t>(wParam));
    // An alert without a row in the message table counts as string 0, which on the print-method
    // page leads to the password branch.
    const std::uint16_t m = row ? row->stringId : 0;
    if (page->pageId == kPagePrintMethod) {
        if (m == 10003 || m == 10004 || m == 12025 || m == 12026 || m == 12031) {
            UcfFocusField(page, kUserId);
        } else {
            // Any message other than the five user-ID ones empties the password of the current
            // method and puts the focus there.
            UcfEmptyField(ctx, page, PasswordEdit(PrintMethod(ctx)));
        }
    } else if (page->pageId == kPageAuthentication) {
        if (m == 12015) UcfFocusField(page, kAuthUserName);
        else if (m == 12016) UcfFocusField(page, kAuthPassword);
    }
    return 1;
}

std::int32_t PageMessage(DriverContext* ctx, PageRecord* page, std::uint32_t message, std::uintptr_t wParam) {
    if (message != WM_COMMAND) return 0;
    if (page->pageId == kPagePrintMethod) {
        if (LOWORD(wParam) == IDOK) return PrintMethodOk(ctx, page);
        // The edit is abandoned, so the bit must not survive and ask for a confirmation at a later
        // OK. The 0 below lets the Cancel itself proceed.
        if (LOWORD(wParam) == IDCANCEL) CtxClearPendingUpdates(ctx, kPendingPassword);
        return 0;
    }
    // The confirmation opens on top of the input dialog. Its answer No keeps the input dialog open
    // for a correction; any other answer lets the OK through.
    if (page->pageId == kPageUserCodeInput && LOWORD(wParam) == IDOK)
        return UiOpenSubDialog(ctx, kSubDialogKind, kPageUserCodeConfirm, page->hwnd) == IDNO ? 1 : 0;
    return 0;
}

// The colour-matching choices module 2 noted for a sub-dialog go back to their earlier
// values; a current user quality keeps them.
void RestoreColourMatching(DriverContext* ctx, PageRecord* page) {
    // Byte 0 is a mask of the noted items and bytes 1 to 4 hold their earlier values in the order
    // of the table. A mask of 0x5 thus restores the mode from byte 1 and the line setting from
    // byte 3, leaving the other two alone.
    std::uint8_t* note = ctx->work->moduleBytes;
    static constexpr struct {
        std::uint8_t mask;
        std::uint16_t item;
    } kNoted[] = {{0x1, ITM_zdmColorMatchingMode},
                  {0x2, ITM_wdmColorMatchingText},
                  {0x4, ITM_wdmColorMatchingLine},
                  {0x8, ITM_wdmColorMatchingImage}};
    for (std::size_t i = 0; i < std::size(kNoted); ++i)
        if (note[0] & kNoted[i].mask) ItmSetRawValue(ctx, kNoted[i].item, note[1 + i]);
    // Fired after the items have their old values back, so listeners read the restored state. The
    // note's mask is not cleared here: the applied event at the end does that when it reaches this
    // module's own event hook with a nested sheet's page.
    CtxFireModuleEvent(ctx, kEventQualityReapplied, nullptr);
    const std::int32_t quality = ItmGetUserQualityIndex(ctx);
    if (quality != -1) UlistSaveQuality(ctx, quality);
    CtxFireModuleEvent(ctx, kEventSubDialogApplied, page);
}

// Event 14: the hidden functions' dialog over the page, for the default settings only.
void ServiceGesture(DriverContext* ctx, void* data) {
    // The event's data is cast to this layout, so its fields must stay in step with the record
    // that the sender of event 14 passes.
    struct PageControl {
        PageRecord* page;
        ControlRecord* control;
    };
    const auto* record = static_cast<const PageControl*>(data);
    if (!DmGetUserDefaultFlag(ctx) || !record || !record->page) return;
    UiOpenSubDialog(ctx, kSubDialogKind, kPageHiddenFunctions, record->page->hwnd);
    // The sheet is told of a change only if the sub-dialog was applied, and the page window is
    // looked at again because the dialog ran in between.
    if (!ctx->work->frame.applied || !record->page->hwnd) return;
    HWND sheet = GetParent(record->page->hwnd);
    // PSM_CHANGED wants the handle of a page; the sheet is asked for its current one, and the
    // message then enables its Apply button.
    const auto current = reinterpret_cast<HWND>(SendMessageW(sheet, PSM_GETCURRENTPAGEHWND, 0, 0));
    SendMessageW(sheet, PSM_CHANGED, reinterpret_cast<WPARAM>(current), 0);
}

// Event 32: the resolution the options do not allow becomes the option's default.
// An item without an option keeps what the merge found (its own fallback decides).
void ResolutionRejected(DriverContext* ctx, ResolutionRejectedEvent* record) {
    if (!record || !record->item) return;
    const auto item = static_cast<std::uint16_t>(record->item->id);
    if (!DescFindOptionNode(item, ctx)) return;
    std::uint64_t value = DescGetOptionDefault(item, ctx);
    // The option's default is not yet in stored form for an item with a value map, so it is
    // converted before it goes back in the record.
    if ((DescGetOptionType(item, ctx) & 0x1) && record->item->side && record->item->side->map)
        value = ItmToStoredValue(ctx, record->item, value);
    record->value = value;
}

}  // namespace

bool UcfClipboardText(HWND owner, std::size_t limit, std::string* out) {
    // Every successful open must reach CloseClipboard below, or other programs stay locked out of
    // the clipboard. The output string is written only when text was found.
    if (!OpenClipboard(owner)) return false;
    bool found = false;
    if (HANDLE data = GetClipboardData(CF_TEXT)) {
        if (const auto* text = static_cast<const char*>(GlobalLock(data))) {
            // Copied while the memory is locked, since the handle belongs to the clipboard and is
            // unlocked, not freed. The limit counts bytes, so a double-byte character can be cut
            // in half at the end.
            out->assign(text, strnlen(text, limit));
            GlobalUnlock(data);
            found = true;
        }
    }
    CloseClipboard();
    return found;
}

void UcfFocusField(PageRecord* page, std::uint16_t controlId) {
    if (!page || !page->hwnd) return;
    if (HWND field = GetDlgItem(page->hwnd, controlId)) SetFocus(field);
}

void UcfEmptyField(DriverContext* ctx, PageRecord* page, std::uint16_t controlId) {
    // Item and window are both emptied because FieldText prefers the window while it is shown;
    // clearing the item alone would leave the old text to be read again.
    if (ControlRecord* control = CtxFindControl(ctx, page, controlId); control && control->item)
        ItmSetString(ctx, control->item, u"");
    if (page && page->hwnd && GetDlgItem(page->hwnd, controlId)) SetDlgItemTextW(page->hwnd, controlId, u"");
    UcfFocusField(page, controlId);
}

std::int32_t UcfUserIdPaste(HWND owner) {
    std::string text;
    if (!UcfClipboardText(owner, 8, &text)) return 0;
    const bool plain = std::all_of(text.begin(), text.end(), [](char c) {
        return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
    });
    // AB12 passes and AB-1 is refused. Empty text passes too, since the test holds for an empty
    // range.
    return plain ? 0 : 1;
}

std::int32_t UcfPrintMethodUiNotify(DriverContext* ctx, std::uint16_t code, void* state) {
    if (!ctx || !ctx->work) return 0;
    if (code == kNotifyVersion) {
        PageRecord* page = CtxFindPage(ctx, ctx->currentPage);
        // A page that is not found still allows the query; it then runs without an owner window.
        BidiQueryDeviceData(ctx, page ? page->hwnd : nullptr);
        JcFetchValues(ctx, kJcMaskUserCode);
        return 1;
    }
    if (code == kNotifyCallAlert) {
        PageRecord* page = CtxFindPage(ctx, ctx->currentPage);
        ControlRecord* control = page ? CtxFindControl(ctx, page, ctx->work->frame.alertControl) : nullptr;
        // The alert is raised from the option node behind the control, so a control without one
        // raises nothing, yet the notification still counts as answered.
        if (control && control->node) UiRaiseNodeAlert(ctx, page, static_cast<const OptionNode*>(control->node));
        return 1;
    }
    return UcfPrintMethodNotify(ctx, code, state);
}

std::int32_t UcfPrintMethodEventHook(DriverContext* ctx, std::uint32_t event, void* data, void* state) {
    if (!ctx || !ctx->work) return 0;
    switch (event) {
        case kEventServiceGesture: ServiceGesture(ctx, data); return 1;
        case kEventDeviceQuery:
            if (auto* record = static_cast<UcfDeviceQueryEvent*>(data))
                record->result = static_cast<std::uint64_t>(BidiQueryDeviceWithProgress(ctx, record->window));
            return 1;
        case kEventResolutionRejected: ResolutionRejected(ctx, static_cast<ResolutionRejectedEvent*>(data)); return 1;
        case kEventSubDialogCancelled:
            if (auto* page = static_cast<PageRecord*>(data); page && (page->flags & kPageNestedSheet))
                RestoreColourMatching(ctx, page);
            return 1;
        case kEventSubDialogApplied:
            if (auto* page = static_cast<PageRecord*>(data); page && (page->flags & kPageNestedSheet))
                ctx->work->moduleBytes[0] = 0;
            return 1;
        case kEventComboChanged:
            if (auto* record = static_cast<kinds::ControlEvent*>(data); record && record->control)
                record->control->runtimeMarks |= kComboMovedFlag;
            return 1;
        default: return UcfPrintMethodSettingsEvent(ctx, event, data, state);
    }
}

std::int32_t UcfPrintMethodMessageHook(DriverContext* ctx, PageRecord* page, ControlRecord* control,
                                       std::uint32_t message, std::uintptr_t wParam, std::intptr_t lParam, void*) {
    if (!ctx || !ctx->work || !page) return 0;
    // Must come before the page tests: the authentication page also gets its focus here and would
    // otherwise fall through to the device pages.
    if (message == UIM_ALERTREFUSED && !control) return FocusAfterAlert(ctx, page, wParam);
    if (page->pageId == kPagePrintMethod || page->pageId == kPageUserCodeInput) {
        if (!control) return PageMessage(ctx, page, message, wParam);
        // Controls of the user-code page need nothing from this module; only its page-level OK is
        // handled, in PageMessage.
        return page->pageId == kPagePrintMethod ? PrintMethodControl(ctx, page, control, message, wParam, lParam) : 0;
    }
    return UcfDevicePagesMessage(ctx, page, control, message, wParam, lParam);
}
