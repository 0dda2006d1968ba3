/*
 * Sorts window messages of property-sheet pages and sub dialogs by page number, then by control
 * and message, and answers non-zero when the message is taken and zero when it may go on to its
 * usual handling. A null control stands for the page itself, which is how initialisation, sheet
 * notifications and OK arrive. The handlers keep their data in the context's items, so a value
 * typed in a sub dialog is read back from its item once the dialog has closed. Two pieces of state
 * outlive a single message: the pending bit of the network key and the saved driver version in the
 * work area. Job-control reads and writes of a handler stand between JcOpen and JcClose.
 */
#include "modules/device_pages.h"

#include "context/feature_modules.h"
#include "core/ansi_text.h"
#include "glue/message_hook.h"
#include "glue/tray_labels.h"
#include "items/devmode_members.h"
#include "items/item_access.h"
#include "items/item_ids.h"
#include "items/model_predicates.h"
#include "jobcontrol/job_control.h"
#include "kinds/control_kinds.h"
#include "language/resource_strings.h"
#include "messages/message_box.h"
#include "paper/environment_flags.h"
#include "printer/printer_info.h"
#include "rules/action_lists.h"
#include "rules/control_rules.h"
#include "sheets/device_query_calls.h"
#include "sheets/hover_help.h"
#include "sheets/page_dialog.h"
#include "sheets/sub_dialogs.h"
#include "sheets/value_commit.h"
#include "storage/ini_access.h"
#include "storage/printer_data.h"
#include "storage/printer_paths.h"

#include "controls/wincontrols.h"
#include "dialogs/windlg.h"
#include "modules/print_method_module.h"
#include "modules/summary_module.h"
#include "propsheet/prsht.h"
#include "user/winuser.h"

#include <array>
#include <cstring>
#include <string>

namespace {

constexpr std::uint16_t kPagePresets = 1001, kPageBasic = 1002, kPageFinish = 1004, kPageTrays = 1010,
                        kPagePrintPost = 1015, kPageVersion = 1025, kPageVersion2 = 4027, kPageHidden = 1065,
                        kPageDiskLimit = 4029, kPageAdvanced = 4019, kPageAuthPasswordInput = 4020,
                        kPageNetworkKeyInput = 4021, kPageAuthentication = 4022;
constexpr std::uint16_t kVersionSummary = 3086, kDriverNameText = 2360, kDriverVersionText = 2361;
constexpr std::uint16_t kNetworkKey = 2988, kAuthPasswordRepeat = 2996, kNetworkKeyRepeat = 2999,
                        kAuthUserName = 3003, kAuthPassword = 3006, kDiskSpace = 3110;
// Set when the key field gets the focus; dropped by a cancelled sheet, a confirmed key or an apply
// that needs no confirmation. While it is set, an apply goes through CheckNetworkKey.
constexpr std::uint32_t kPendingNetworkKey = 0x400000;
constexpr std::uint16_t kMsgAuthPasswordMismatch = 12013, kMsgNetworkKeyMismatch = 12014,
                        kMsgOutputChanged = 10056, kTextLetterRegion = 10101, kTextMetricRegion = 10100,
                        kMsgNoJobControl = 10116;
constexpr std::uint16_t kSubDialogKind = 4;
constexpr std::uint16_t kPageUserCodeInput = 1027;
// These masks go to JcWriteValues, while the kind below goes to JcDeleteValue. The two numberings
// differ for the same user name (0x800 and 9) and must not be exchanged.
constexpr std::uint32_t kJcMaskAuthUser = 0x800, kJcMaskAuthPassword = 0x1000;
constexpr std::uint32_t kJcKindAuthUser = 9;
constexpr std::uint16_t kFeatureLogin = 0, kFeatureFinishing = 2;
constexpr std::uint8_t kModelMovesTrayLabel = 140;

// The buffer starts zeroed, so an item that yields no text reads as an empty string. The result is
// a copy and stays valid after the item is emptied, which the confirmation steps rely on.
std::u16string ItemText(DriverContext* ctx, std::uint16_t item) {
    std::array<WCHAR, 1025> text{};
    ItmGetString(ctx, ItmFindDescriptor(ctx, item), text.data(), text.size());
    return text.data();
}
// An item without a descriptor is passed over in silence.
void EmptyItem(DriverContext* ctx, std::uint16_t item) {
    if (ItemDescriptor* descriptor = ItmFindDescriptor(ctx, item)) ItmSetString(ctx, descriptor, u"");
}
std::uint64_t Raw(DriverContext* ctx, std::uint16_t item) { return ItmGetRawValue(ctx, item); }

// The network key and its confirmation take printable ASCII only (and backspace).
bool PrintableAscii(std::uintptr_t character) { return character == 8 || (character >= 32 && character <= 126); }

// A property sheet reads the answer to a notification from DWLP_MSGRESULT, not from the plain
// return value, so a refused apply needs this call as well as the 1 returned.
void SetResult(PageRecord* page, LONG_PTR result) {
    if (page && page->hwnd) SetWindowLongPtrW(page->hwnd, DWLP_MSGRESULT, result);
}

// An apply notification reaches pages other than the one on view, so this can differ from the page
// being handled, and callers must allow for null.
PageRecord* CurrentPage(DriverContext* ctx) { return CtxFindPage(ctx, ctx->currentPage); }

// The network key typed on the advanced page is confirmed in a second dialog before an
// apply takes it. 1 refuses the apply (the sheet stays on its page).
std::int32_t CheckNetworkKey(DriverContext* ctx, PageRecord* page) {
    // Without the pending bit the key field was not entered, and the apply passes with no question
    // and no result set here.
    if (!(CtxGetPendingUpdates(ctx) & kPendingNetworkKey)) return 0;
    // An alert on the page refuses the apply before any confirmation is asked; the pending bit
    // stays set for the next attempt.
    if (UiCheckPageAlerts(ctx, page) == 1) {
        UiRefreshPage(ctx, CurrentPage(ctx), 1);
        SetResult(page, PSNRET_INVALID_NOCHANGEPAGE);
        return 1;
    }
    // Acceptance is set first and covers both ways out with 0; the refusal at the end overwrites
    // it.
    SetResult(page, PSNRET_NOERROR);
    const std::u16string key = ItemText(ctx, ITM_wdmAuthenticationNetworkKey);
    // A key is confirmed only with both authentication modes on and some text in it. Otherwise
    // there is nothing to repeat, and the pending bit is dropped so that later applies are not
    // held up.
    if (!Raw(ctx, ITM_zdmPrnFuncAuthenticationMode) || !Raw(ctx, ITM_zdmPrnFuncAuthenticationSecureMode) || key.empty()) {
        CtxClearPendingUpdates(ctx, kPendingNetworkKey);
        return 0;
    }
    // Emptied beforehand so that a repeat left from earlier can't match without being typed.
    EmptyItem(ctx, ITM_wdmChkAuthenticationNetworkKey);
    const int answer = UiOpenSubDialog(ctx, kSubDialogKind, kPageNetworkKeyInput, page->hwnd);
    const std::u16string repeated = ItemText(ctx, ITM_wdmChkAuthenticationNetworkKey);
    EmptyItem(ctx, ITM_wdmChkAuthenticationNetworkKey);  // the second copy is not kept
    // The comparison is exact, so "Key1" repeated as "key1" is refused.
    if (answer != IDCANCEL && repeated == key) {
        CtxClearPendingUpdates(ctx, kPendingNetworkKey);
        return 0;
    }
    // Cancel and mismatch both end in a refused apply and an emptied key, but only a mismatch
    // shows the warning. The pending bit is left set: if the user applies again with the key still
    // empty, the test above clears it and the apply passes.
    if (answer != IDCANCEL) MsgWarning(ctx, page->hwnd, kMsgNetworkKeyMismatch);
    EmptyItem(ctx, ITM_wdmAuthenticationNetworkKey);
    PageRecord* current = CurrentPage(ctx);
    // The focus moves to the key field only when its page is the one on view.
    if (current == page) UcfFocusField(page, kNetworkKey);
    UiRefreshPage(ctx, current ? current : page, 1);
    SetResult(page, PSNRET_INVALID_NOCHANGEPAGE);
    return 1;
}

// Page notifications decide the fate of a pending key; control messages filter the key field and
// hold back redundant check box commands. A 1 for a character or paste keeps it from the edit
// control.
std::int32_t AdvancedPage(DriverContext* ctx, PageRecord* page, ControlRecord* control, std::uint32_t message,
                          std::uintptr_t wParam, std::intptr_t lParam) {
    if (!control) {
        if (message != WM_NOTIFY || !lParam) return 0;
        UiUpdateHoverHelp(ctx, nullptr, nullptr, 0, 0);
        const auto* header = reinterpret_cast<const NMHDR*>(lParam);
        // A cancelled sheet must not leave the bit behind, or a later apply would ask for a
        // confirmation of a key that was given up.
        if (header->code == static_cast<UINT>(PSN_RESET)) CtxClearPendingUpdates(ctx, kPendingNetworkKey);
        if (header->code == static_cast<UINT>(PSN_APPLY)) return CheckNetworkKey(ctx, page);
        return 0;
    }
    if (control->controlId == kNetworkKey) {
        switch (message) {
            case WM_CHAR: return PrintableAscii(wParam) ? 0 : 1;
            // Entering the field is enough, even with no change to the text. The 0 lets the
            // control take the focus as usual.
            case WM_SETFOCUS: CtxAddPendingUpdates(ctx, kPendingNetworkKey); return 0;
            // Pasted text would not pass through the WM_CHAR filter above, so pasting is refused
            // as a whole.
            case WM_PASTE: return 1;
            case WM_COMMAND:
                if (HIWORD(wParam) != EN_CHANGE && HIWORD(wParam) != EN_UPDATE) return 0;
                CtlDispatchCommand(ctx, page, control, wParam, lParam);
                return 1;
            default: return 0;
        }
    }
    // A check box runs its command only when its state and its item disagree.
    if (message != WM_COMMAND || !control->hwnd || !control->item) return 0;
    const bool checked = SendMessageW(control->hwnd, BM_GETCHECK, 0, 0) == BST_CHECKED;
    // Any non-zero value counts as set. A checked box with item value 0 runs the command; a
    // checked box with value 1 is already in step and the message is left alone.
    const bool set = Raw(ctx, static_cast<std::uint16_t>(control->item->id)) != 0;
    if (checked == set) return 0;
    CtlDispatchCommand(ctx, page, control, wParam, lParam);
    return 1;
}

// OK of the authentication dialog: the password confirmed, then the user name and the
// password handed to the job-control library (or taken back from it when empty).
std::int32_t AuthenticationOk(DriverContext* ctx, PageRecord* page) {
    // The OK control's own commit comes first; if it answers non-zero, nothing is confirmed or
    // written to job control.
    if (ControlRecord* ok = CtxFindControl(ctx, page, IDOK); ok && UiCommitControlValue(ctx, page, ok, 0, 0)) return 1;
    const std::u16string password = ItemText(ctx, ITM_wdmAuthenticationPassword);
    // With authentication off or the password empty no second dialog opens, and the mask below
    // decides what is written.
    if (Raw(ctx, ITM_zdmPrnFuncAuthenticationMode) && !password.empty()) {
        EmptyItem(ctx, ITM_wdmChkAuthenticationPassword);
        const int answer = UiOpenSubDialog(ctx, kSubDialogKind, kPageAuthPasswordInput, page->hwnd);
        const std::u16string repeated = ItemText(ctx, ITM_wdmChkAuthenticationPassword);
        EmptyItem(ctx, ITM_wdmChkAuthenticationPassword);  // the second copy is not kept
        // Either way the typed password is discarded and 1 is returned before job control is
        // opened, so neither user name nor password is written. Only a mismatch is reported.
        if (answer == IDCANCEL || repeated != password) {
            if (answer != IDCANCEL) MsgWarning(ctx, page->hwnd, kMsgAuthPasswordMismatch);
            UcfEmptyField(ctx, page, kAuthPassword);
            return 1;
        }
    }
    // Bit 0 stands for the user name and bit 1 for the password, each handled on its own. A mask
    // of 1 writes the user name, then empties the password and writes that.
    const std::uint32_t mask = ItmGetAuthEntryMask(ctx, 3);
    JcOpen(ctx);
    if (mask & 0x1) {
        JcWriteValues(ctx, kJcMaskAuthUser);
        ItmSetCharsetLanguages(ctx, 1);
    } else {
        JcDeleteValue(ctx, kJcKindAuthUser);
        EmptyItem(ctx, ITM_wdmAuthenticationUserName);
    }
    if (mask & 0x2) {
        JcWriteValues(ctx, kJcMaskAuthPassword);
        ItmSetCharsetLanguages(ctx, 2);
    } else {
        // The password is not deleted by kind as the user name is: the emptied item is written in
        // its place, so it must be emptied before the write.
        EmptyItem(ctx, ITM_wdmAuthenticationPassword);
        JcWriteValues(ctx, kJcMaskAuthPassword);
    }
    JcClose(ctx);
    return 0;
}

// The two confirmation dialogs only have their characters filtered here; whether the repeat
// matches is judged by the function that opened them. OK is acted on for the authentication dialog
// alone.
std::int32_t LoginDialogs(DriverContext* ctx, PageRecord* page, ControlRecord* control, std::uint32_t message,
                          std::uintptr_t wParam) {
    const std::uint16_t id = page->pageId;
    if (!control) return id == kPageAuthentication && message == WM_COMMAND && LOWORD(wParam) == IDOK
                             ? AuthenticationOk(ctx, page)
                             : 0;
    const std::uint16_t field = control->controlId;
    if (message == WM_CHAR) {
        const auto character = static_cast<std::uint16_t>(wParam);
        // The password and its repeat share one character rule, so whatever can be typed in the
        // first field can be typed again in the second. The user name below uses rule 1 instead of
        // 2.
        if ((id == kPageAuthPasswordInput && field == kAuthPasswordRepeat) ||
            (id == kPageAuthentication && field == kAuthPassword))
            return ItmIsValidInputChar(character, 2) ? 0 : 1;
        // The same filter as for the key on the advanced page, for the same reason.
        if (id == kPageNetworkKeyInput && field == kNetworkKeyRepeat) return PrintableAscii(wParam) ? 0 : 1;
        if (id == kPageAuthentication && field == kAuthUserName) return ItmIsValidInputChar(character, 1) ? 0 : 1;
        return 0;
    }
    if (message == WM_PASTE && id == kPageAuthentication) {
        if (field == kAuthPassword) return 1;
        if (field != kAuthUserName) return 0;
        // The clipboard is only inspected here. A 0 lets the edit control do the paste itself,
        // also when no text could be read.
        std::string text;
        if (!UcfClipboardText(page->hwnd, 128, &text)) return 0;
        for (char c : text) {
            // Through unsigned char a byte such as 0xE9 is tested as 233; as a signed char it
            // would be -23 and widen to a different character value.
            const auto byte = static_cast<unsigned char>(c);
            // One double-byte lead byte or one character outside the rule refuses the entire
            // paste; nothing is trimmed or pasted in part.
            if (IsDBCSLeadByte(byte) || !ItmIsValidInputChar(byte, 1)) return 1;
        }
        return 0;
    }
    return 0;
}

// OK of the hidden functions: two of them are kept in printer data for the device side;
// the third asks for the disk limit.
std::int32_t HiddenFunctionsOk(DriverContext* ctx, PageRecord* page) {
    static constexpr struct {
        std::uint16_t item;
        const char16_t* name;
    } kKept[] = {{ITM_zdmHidden2Func3, u"ZMFSave"}, {ITM_zdmHidden2Func4, u"ZDFSave"}};
    for (const auto& kept : kKept) {
        const auto value = static_cast<DWORD>(Raw(ctx, kept.item));
        // Zero is kept as absence: the named value is deleted instead of being stored as 0.
        if (value) PrnSetTypedData(ctx->hPrinter, &value, sizeof value, REG_DWORD, kept.name);
        else PrnDeleteData(ctx->hPrinter, kept.name);
    }
    if (!Raw(ctx, ITM_zdmHidden2Func5)) return 0;
    // Both kept values are already written when this dialog opens. Any answer but cancel completes
    // the OK; cancel refreshes the page and answers 1.
    if (UiOpenSubDialog(ctx, kSubDialogKind, kPageDiskLimit, page->hwnd) != IDCANCEL) return 0;
    UiRefreshPage(ctx, page, 1);
    return 1;
}

std::int32_t DiskLimitOk(DriverContext* ctx, PageRecord* page) {
    const auto limit = static_cast<DWORD>(Raw(ctx, ITM_zdmDiskSpace));
    // The cast keeps the low 32 bits, so a raw value of -1 arrives as 0xFFFFFFFF. That value is
    // not stored: the focus returns to the field and the OK is held. A limit of 0 is stored like
    // other numbers.
    if (limit == 0xFFFFFFFFu) {
        UcfFocusField(page, kDiskSpace);
        return 1;
    }
    PrnSetTypedData(ctx->hPrinter, &limit, sizeof limit, REG_DWORD, u"DiskLimit");
    return 0;
}

// A version page opened shows the model's dummy version, when it has one, in place of the
// driver's; OK puts the driver's back.
void ShowDummyVersion(DriverContext* ctx) {
    // Room for eight characters and the terminator, matching the narrow buffer below.
    std::array<WCHAR, 9> dummy{};
    IniReadString(u"common", u"DummyVersion", u"", dummy.data(), static_cast<DWORD>(dummy.size()), CtxGetModelIniPath(ctx));
    char* saved = ctx->work->savedDriverVersion;
    ItemDescriptor* version = ItmFindDescriptor(ctx, ITM_wdmDriverVersion);
    // An empty saved version is the sign that there is nothing to put back, so it is cleared here
    // too; text left from an earlier page would otherwise be written into the item on OK.
    if (!dummy[0] || !version) {
        std::memset(saved, 0, sizeof ctx->work->savedDriverVersion);
        return;
    }
    const auto* member = reinterpret_cast<const char*>(ItmGetMemberAddress(ctx, version));
    std::memset(saved, 0, sizeof ctx->work->savedDriverVersion);
    // At most one byte less than the buffer is copied, and the buffer was just zeroed, so the
    // saved text is terminated even when the member is not.
    if (member) std::memcpy(saved, member, strnlen(member, sizeof ctx->work->savedDriverVersion - 1));
    char text[9] = {};
    ResWideToAnsi(text, dummy.data(), sizeof text - 1);
    // All nine bytes are written, zeros included, so a short dummy such as "1.0" leaves no tail of
    // the old version behind it in that range.
    ItmWriteMemberBytes(ctx, version, text, sizeof text);
}

// Does nothing unless ShowDummyVersion saved a version. The saved text is cleared after the write,
// so a second OK does not write it again.
void PutVersionBack(DriverContext* ctx) {
    char* saved = ctx->work->savedDriverVersion;
    if (!saved[0]) return;
    if (ItemDescriptor* version = ItmFindDescriptor(ctx, ITM_wdmDriverVersion))
        ItmWriteMemberBytes(ctx, version, saved, sizeof ctx->work->savedDriverVersion);
    std::memset(saved, 0, sizeof ctx->work->savedDriverVersion);
}

// "User codes...": the job-control library keeps the printer's user code. With a job
// handle open it is told the display language, and the user-code dialog shows the code
// it holds; OK hands the confirmed code back to it. Without the library there is nothing
// to manage here, and the user is told so rather than shown nothing.
void ManageUserCodes(DriverContext* ctx, PageRecord* page) {
    // Non-zero means the open failed; the close is made on this path as well, before the message
    // box waits for the user.
    if (JcOpen(ctx) != 0) {
        JcClose(ctx);
        MsgWarning(ctx, page->hwnd, kMsgNoJobControl);
        return;
    }
    JcSendLanguage(ctx);
    // The code must be read before the dialog opens, as the dialog shows what the items hold at
    // that moment.
    JcReadValues(ctx, kJcMaskUserCode);
    if (UiOpenSubDialog(ctx, kSubDialogKind, kPageUserCodeInput, page->hwnd) == IDOK)
        JcWriteValues(ctx, kJcMaskUserCode);
    JcClose(ctx);
}

// Several buttons do their work and still answer 0, so their command also goes on to the usual
// handling. Controls without a case of their own go to the tray label painting.
std::int32_t TraysPage(DriverContext* ctx, PageRecord* page, ControlRecord* control, std::uint32_t message,
                       std::uintptr_t wParam) {
    if (!control) {
        if (message == WM_INITDIALOG && Raw(ctx, ITM_zdmMachineID) == kModelMovesTrayLabel && page->hwnd) {
            HWND label = GetDlgItem(page->hwnd, 2411), place = GetDlgItem(page->hwnd, 2540);
            RECT rect{};
            if (label && place && GetWindowRect(place, &rect)) {
                // GetWindowRect gives screen coordinates and MoveWindow wants those of the parent.
                // A RECT is converted as two points, its top left and bottom right corners.
                MapWindowPoints(nullptr, page->hwnd, reinterpret_cast<LPPOINT>(&rect), 2);
                MoveWindow(label, rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top, TRUE);
            }
        }
        return 0;
    }
    const bool command = message == WM_COMMAND && LOWORD(wParam) == control->controlId;
    switch (control->controlId) {
        case 2160:
            // A successful query answers 0 and lets the command continue. A failed one marks the
            // device information, warns the user and claims the command.
            if (!command || BidiQueryDeviceWithProgress(ctx, page->hwnd)) return 0;
            DmMarkDeviceInfoFlag(ctx);
            BidiWarnQueryFailed(ctx, page->hwnd);
            return 1;
        case 2112:
            if (!command) return 0;
            BidiQueryDeviceData(ctx, page->hwnd);
            JcFetchValues(ctx, kJcMaskUserCode);
            return 0;
        case 2570:
            if (command) ManageUserCodes(ctx, page);
            return 0;
        case 2152:
            if (command && HIWORD(wParam) == CBN_SELCHANGE && control->hwnd && control->item) {
                const LRESULT chosen = SendMessageW(control->hwnd, CB_GETCURSEL, 0, 0);
                // With nothing selected CB_GETCURSEL gives -1, and no item data is asked for.
                const LRESULT data = chosen >= 0 ? SendMessageW(control->hwnd, CB_GETITEMDATA, static_cast<WPARAM>(chosen), 0) : -1;
                // The list entry's data is compared with the option the item still holds, so this
                // must run before the choice is committed. Picking the same entry again gives no
                // warning.
                if (chosen >= 0 && static_cast<std::uint64_t>(data) != ItmGetOptionValue(ctx, control->item))
                    MsgWarning(ctx, page->hwnd, kMsgOutputChanged);
            }
            return 0;
        case 2159: {
            static constexpr std::uint16_t kLabels[] = {2410, 2411, 2412, 2413, 2538, 2566, 2770, 2539, 2540};
            // Each message of this one control is passed on to nine labels, so they are brought up
            // to date together. Labels the page lacks are skipped, and the answers are not used.
            for (std::uint16_t id : kLabels)
                if (ControlRecord* label = CtxFindControl(ctx, page, id)) UiPaintTrayLabels(ctx, page, label, message);
            return 0;
        }
        case 2241: return message == WM_PASTE ? UcfUserIdPaste(page->hwnd) : 0;
        case 2877:
            // The text is chosen at paint time, so it follows the region in force then. The 0
            // leaves the painting itself to the control.
            if (message == WM_PAINT && control->hwnd && IsWindowVisible(control->hwnd)) {
                std::array<WCHAR, 256> text{};
                ResLoadString(ctx, ItmIsInchRegion(ctx) ? kTextLetterRegion : kTextMetricRegion, text.data(),
                              static_cast<std::int32_t>(text.size()), 0);
                SetWindowTextW(control->hwnd, text.data());
            }
            return 0;
        default: return UiPaintTrayLabels(ctx, page, control, message);
    }
}

std::int32_t PrintPostPage(DriverContext* ctx, PageRecord* page, ControlRecord* control, std::uint32_t message,
                           std::uintptr_t wParam, std::intptr_t lParam) {
    const std::uint16_t id = control->controlId;
    // The tray fields are the nine odd numbers from 2193 to 2209; the even numbers between them
    // are ignored.
    if (id < 2193 || id > 2209 || (id - 2193) % 2 != 0) return 0;
    switch (message) {
        case WM_SETFOCUS:
            // The field number gives the tray: 2193 is tray 1, and 2197 gives (2197 - 2193) / 2 +
            // 1 = 3. The number is set before the refresh so that the page is drawn for that tray.
            ItmSetRawValue(ctx, ITM_wdmPrintPostTrayNo, static_cast<std::uint64_t>((id - 2193) / 2 + 1));
            UiRefreshPage(ctx, page, 0);
            return 0;
        case WM_KILLFOCUS:
            // Zero means that no tray field has the focus.
            ItmSetRawValue(ctx, ITM_wdmPrintPostTrayNo, 0);
            UiRefreshPage(ctx, page, 0);
            return 0;
        case WM_COMMAND:
            if (HIWORD(wParam) != EN_CHANGE) return 0;
            CtlDispatchCommand(ctx, page, control, wParam, lParam);
            // The new text is committed first, so the output tray controls are set up again from
            // the changed value.
            UiReinitOutputTrayControls(ctx);
            return 1;
        default: return 0;
    }
}

// The paper and tray selections of the presets and paper pages mark the sheet changed
// and bring the page in line at once.
std::int32_t SelectionChanged(DriverContext* ctx, PageRecord* page, ControlRecord* control, std::uintptr_t wParam,
                              std::intptr_t lParam) {
    CtlDispatchCommand(ctx, page, control, wParam, lParam);
    // PSM_CHANGED goes to the sheet, the page's parent, and enables its Apply button; a page
    // without a window skips it.
    if (page->hwnd) SendMessageW(GetParent(page->hwnd), PSM_CHANGED, reinterpret_cast<WPARAM>(page->hwnd), 0);
    UiRefreshPage(ctx, page, 1);
    return 1;
}

// The folding note's command: while the default settings are locked, a staple or punch
// switched on runs its list's actions again.
std::int32_t FinishingNote(DriverContext* ctx, PageRecord* page, ControlRecord* control, std::uintptr_t wParam,
                           std::intptr_t lParam) {
    CtlDispatchCommand(ctx, page, control, wParam, lParam);
    // Tested after the command has run, so the staple and punch items are read with the values it
    // set. Both lists can run, staple first, and a missing rule node is passed over.
    if (ItmIsDefaultLocked(ctx)) {
        if (Raw(ctx, ITM_zdmFuncSelectStaple))
            if (const OptionNode* node = ItmGetRuleNode(ctx, 2100)) RuleRunNodeActions(node, ctx);
        if (Raw(ctx, ITM_zdmFuncSelectPunch))
            if (const OptionNode* node = ItmGetRuleNode(ctx, 2102)) RuleRunNodeActions(node, ctx);
    }
    return 1;
}

}  // namespace

// The page must not be null, while the control may be.
std::int32_t UcfDevicePagesMessage(DriverContext* ctx, PageRecord* page, ControlRecord* control,
                                   std::uint32_t message, std::uintptr_t wParam, std::intptr_t lParam) {
    const std::uint16_t id = page->pageId;
    // False for messages of the page itself, so the cases that wait for a dialog's OK test the
    // message on their own.
    const bool command = control && message == WM_COMMAND && LOWORD(wParam) == control->controlId;
    switch (id) {
        case kPageAdvanced:
            // Without the login feature the page's messages are left alone, as are those of the
            // three login dialogs below.
            return UcfHasFeature(ctx, kFeatureLogin) ? AdvancedPage(ctx, page, control, message, wParam, lParam) : 0;
        case kPageAuthPasswordInput:
        case kPageNetworkKeyInput:
        case kPageAuthentication:
            return UcfHasFeature(ctx, kFeatureLogin) ? LoginDialogs(ctx, page, control, message, wParam) : 0;
        case kPagePresets:
        case kPageBasic: {
            if (!command || HIWORD(wParam) != CBN_SELCHANGE) return 0;
            const std::uint16_t field = control->controlId;
            // Only these five lists refresh the page at once; a selection in another list takes
            // the usual way.
            if (field != 2007 && field != 2017 && field != 2023 && field != 2053 && field != 2070) return 0;
            return SelectionChanged(ctx, page, control, wParam, lParam);
        }
        case kPageFinish:
            return UcfHasFeature(ctx, kFeatureFinishing) && command && control->controlId == 2107
                       ? FinishingNote(ctx, page, control, wParam, lParam)
                       : 0;
        case kPageTrays: return TraysPage(ctx, page, control, message, wParam);
        case kPagePrintPost: return control ? PrintPostPage(ctx, page, control, message, wParam, lParam) : 0;
        case kPageVersion:
        case kPageVersion2:
            if (control) {
                // The version summary is painted here; the paint is never claimed.
                if (control->controlId == kVersionSummary && message == WM_PAINT) UcfPaintSummary(ctx, page, control);
                return 0;
            }
            if (message == WM_INITDIALOG) {
                // Must come before the version text is set below, which reads the same item and so
                // shows the dummy version.
                ShowDummyVersion(ctx);
                // The about dialog names the printer's driver, one of the family's, and the
                // version the driver reports (the dummy one while the model shows it).
                if (id == kPageVersion && page->hwnd) {
                    if (const WCHAR* driver = CtxGetDriverName(ctx)) SetDlgItemTextW(page->hwnd, kDriverNameText, driver);
                    SetDlgItemTextW(page->hwnd, kDriverVersionText, ItemText(ctx, ITM_wdmDriverVersion).c_str());
                }
            }
            if (message == WM_COMMAND && LOWORD(wParam) == IDOK) PutVersionBack(ctx);
            return 0;
        case kPageHidden:
            return !control && message == WM_COMMAND && LOWORD(wParam) == IDOK ? HiddenFunctionsOk(ctx, page) : 0;
        case kPageDiskLimit:
            // Pasting into the disk space field is refused; its other messages are left to the
            // control.
            if (control) return control->controlId == kDiskSpace && message == WM_PASTE ? 1 : 0;
            return message == WM_COMMAND && LOWORD(wParam) == IDOK ? DiskLimitOk(ctx, page) : 0;
        default: return 0;
    }
}
