/*
 * Runs the pages and sub-dialogs of the settings sheet: one dialog procedure turns window messages
 * into calls on the driver context, the page record and its controls. WM_INITDIALOG stores the
 * context in the window, and later messages read it back, offer the message to the modules first
 * and then switch on it. Commands go to the controls in table order; a handled one marks the sheet
 * changed when an item carries a change mark, then refreshes the page. PSN_APPLY checks the page's
 * alerts, and the sheet's main page alone then commits the settings. The steps share the frame
 * state in ctx->work (main page, apply flags, hover timer and popup) and the pending-update bits
 * that turn OK into a preset save.
 */
#include "sheets/page_dialog.h"

#include "context/feature_modules.h"
#include "core/sys_memory.h"
#include "items/devmode_copies.h"
#include "items/devmode_members.h"
#include "items/item_access.h"
#include "items/page_finders.h"
#include "kinds/control_helpers.h"
#include "kinds/control_kinds.h"
#include "language/resource_strings.h"
#include "messages/message_box.h"
#include "paper/environment_flags.h"
#include "printer/printer_info.h"
#include "rules/action_lists.h"
#include "rules/condition_slots.h"
#include "rules/control_rules.h"
#include "settingsfiles/default_section.h"
#include "settingsfiles/presets.h"
#include "sheets/control_help.h"
#include "sheets/hover_help.h"
#include "sheets/page_commands.h"
#include "sheets/property_sheets.h"
#include "sheets/sub_dialogs.h"
#include "sheets/value_commit.h"
#include "storage/lock_data.h"
#include "storage/printer_paths.h"
#include "storage/system_info.h"
#include "validation/value_checks.h"

#include "controls/wincontrols.h"
#include "propsheet/prsht.h"

#include <iterator>
#include <vector>

namespace {

// Bits 31 and 30 ask for a preset-save button. RedirectOkButton uses them up and sets bit 23
// instead, which Apply reads to start a preset save rather than a commit.
constexpr std::uint32_t kPendingSaveNew = 1u << 31;
constexpr std::uint32_t kPendingSaveNamed = 1u << 30;
constexpr std::uint32_t kPendingOkSaves = 1u << 23;
constexpr std::uint16_t kFlagDocumentPage = 0x1;
constexpr std::uint16_t kFlagDevicePage = 0x2;
constexpr std::uint16_t kFlagModeChangePage = 0x10;
constexpr std::uint32_t kFlagSavesPreset = 1u << 25;
constexpr std::uint16_t kFeatureLocks = 2;
constexpr std::uint32_t kFlagNoPositionHelp = 1u << 29;
constexpr std::uint16_t kPagePresets = 1001;
constexpr std::uint16_t kPresetTiles = 2001;
constexpr std::uint32_t kEventSecretClick = 14;
constexpr std::uint16_t kItemLockInfo = 10386;
constexpr std::uint16_t kItemSmallPaperTrayLock = 10417;
constexpr std::uint16_t kItemDefaultLockBit = 10418;
constexpr std::uint16_t kItemTrayLockBit = 10419;
constexpr std::uint16_t kItemLockedTray = 1202;  // wdmLock001Info: the tray the lock holds

// What module event 14 carries.
struct PageControlEvent {
    PageRecord* page;
    ControlRecord* control;
};

// Null until WM_INITDIALOG has stored the context, so messages sent during creation must be
// handled without it.
DriverContext* ContextOf(HWND window) { return reinterpret_cast<DriverContext*>(GetWindowLongPtrW(window, DWLP_USER)); }

SheetFrameState& Frame(DriverContext* ctx) { return ctx->work->frame; }

// The dialog manager passes this value on only when the dialog procedure then returns TRUE, so a
// refusal needs both.
void SetMsgResult(HWND window, LONG_PTR value) { SetWindowLongPtrW(window, DWLP_MSGRESULT, value); }

// The sheet's OK button takes (or gains, left of it) the preset-save command.
void RedirectOkButton(DriverContext* ctx, HWND page) {
    const auto pending = static_cast<std::uint32_t>(CtxGetPendingUpdates(ctx));
    if (!(pending & (kPendingSaveNew | kPendingSaveNamed))) return;
    HWND sheet = GetParent(page);
    HWND ok = sheet ? GetDlgItem(sheet, IDOK) : nullptr;
    // Without an OK button the pending bits stay set, so a later page of the sheet can still make
    // the change.
    if (!ok) return;
    HWND cancel = GetDlgItem(sheet, IDCANCEL);
    RECT okRect{}, cancelRect{};
    GetWindowRect(ok, &okRect);
    if (cancel) GetWindowRect(cancel, &cancelRect);
    // The RECT is passed as two points, turning screen coordinates into the sheet's client
    // coordinates, which MoveWindow and CreateWindowExW expect for a child window.
    MapWindowPoints(nullptr, sheet, reinterpret_cast<POINT*>(&okRect), 2);
    MapWindowPoints(nullptr, sheet, reinterpret_cast<POINT*>(&cancelRect), 2);
    const int width = okRect.right - okRect.left, height = okRect.bottom - okRect.top;
    // The button grows by a third in integer arithmetic and keeps its right edge: with a width of
    // 75 and a right edge at 300, it becomes 100 wide and starts at 200.
    const int wider = width * 4 / 3;
    okRect.left = okRect.right - wider;
    MoveWindow(ok, okRect.left, okRect.top, wider, height, TRUE);
    WCHAR caption[256];
    std::uint32_t bits = pending;
    if ((bits & kPendingSaveNew) && (bits & kPendingSaveNamed)) {
        // The distance from the widened OK to Cancel is used again to the left, so the gaps match.
        // With OK at 200 to 300 and Cancel at 306 the pitch is 106, and the new button spans 94 to
        // 194, leaving the same gap of 6.
        const int pitch = cancel ? cancelRect.left - okRect.left : wider;
        ResLoadString(ctx, 372, caption, 256, 0);
        // The style is copied from OK without the default-button bit, so that the sheet does not
        // get a second default button.
        const auto style = static_cast<DWORD>(GetWindowLongPtrW(ok, GWL_STYLE)) & ~static_cast<DWORD>(BS_DEFPUSHBUTTON);
        const auto exStyle = static_cast<DWORD>(GetWindowLongPtrW(ok, GWL_EXSTYLE));
        HWND added = CreateWindowExW(exStyle, u"BUTTON", caption, style, okRect.left - pitch,
                                     cancel ? cancelRect.top : okRect.top, wider, height, sheet,
                                     reinterpret_cast<HMENU>(static_cast<INT_PTR>(IDC_SAVEPRESET_NEW)),
                                     GetModuleHandleW(nullptr), nullptr);
        if (added) {
            // The new button takes over OK's window procedure and user data, so it is handled by
            // the same code. It also needs OK's font, because a button created this way starts
            // with the system font.
            SetWindowLongPtrW(added, GWLP_WNDPROC, GetWindowLongPtrW(ok, GWLP_WNDPROC));
            SetWindowLongPtrW(added, GWLP_USERDATA, GetWindowLongPtrW(ok, GWLP_USERDATA));
            SendMessageW(added, WM_SETFONT, SendMessageW(ok, WM_GETFONT, 0, 0), TRUE);
        }
        // With this bit gone the branch below gives OK the named save, so when both were asked
        // for, the added button sends 11111 and OK sends 22222.
        bits &= ~kPendingSaveNew;
    }
    if (bits & kPendingSaveNew) {
        ResLoadString(ctx, 372, caption, 256, 0);
        SetWindowTextW(ok, caption);
        // After the id changes, GetDlgItem no longer finds IDOK, so a second call of this function
        // on the same sheet stops early and does not widen the button again.
        SetWindowLongPtrW(ok, GWLP_ID, IDC_SAVEPRESET_NEW);
        bits &= ~kPendingSaveNew;
    } else if (bits & kPendingSaveNamed) {
        ResLoadString(ctx, 373, caption, 256, 0);
        SetWindowTextW(ok, caption);
        SetWindowLongPtrW(ok, GWLP_ID, IDC_SAVEPRESET_NAMED);
        bits &= ~kPendingSaveNamed;
    }
    // Clears just the requests that were met: those set in pending and no longer set in bits. With
    // both bits set at the start, bits ends with neither, so both are cleared.
    CtxClearPendingUpdates(ctx, pending & (kPendingSaveNew | kPendingSaveNamed) & ~bits);
    CtxAddPendingUpdates(ctx, kPendingOkSaves);
    UiResetChildWindowProcs(ctx, sheet);
}

void HideChildren(HWND window) {
    for (HWND child = GetWindow(window, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT))
        ShowWindow(child, SW_HIDE);
}

bool AnyItemChanged(DriverContext* ctx) {
    for (std::int64_t i = 0; ctx->items && i < ctx->items->count; ++i)
        if (ctx->items->rows[i].flags & kGroupChangeMarkMask) return true;
    return false;
}

// One byte per item row in table order, so the index ties a mark to its row. Without a table the
// result is empty.
std::vector<std::uint8_t> ChangeMarks(const DriverContext* ctx) {
    std::vector<std::uint8_t> marks;
    if (!ctx->items || !ctx->items->rows) return marks;
    marks.resize(static_cast<std::size_t>(ctx->items->count));
    for (std::size_t i = 0; i < marks.size(); ++i)
        marks[i] = static_cast<std::uint8_t>(ctx->items->rows[i].flags & kGroupChangeMarkMask);
    return marks;
}

void PutBackChangeMarks(DriverContext* ctx, const std::vector<std::uint8_t>& marks) {
    // If the item count differs from when the marks were taken, the indexes no longer match and
    // nothing is written.
    if (!ctx->items || !ctx->items->rows || marks.size() != static_cast<std::size_t>(ctx->items->count)) return;
    ItemDescriptor* rows = ItmOwnRows(ctx->items);
    // Replaces the mark bits alone; the other flag bits of the row keep their current values.
    for (std::size_t i = 0; i < marks.size(); ++i) rows[i].flags = (rows[i].flags & ~kGroupChangeMarkMask) | marks[i];
}

void ShowHelp(DriverContext* ctx, HWND window, const PageRecord* page) {
    WinHelpW(window, CtxGetHelpFilePath(ctx), HELP_CONTEXT, page->helpId & 0xFFFFu);
}

}  // namespace

// The page-level alert check of an apply and of a preset save: the page's option node's
// alerts through the value commit, with a blank control that stores nothing.
int UiCheckPageAlerts(DriverContext* ctx, PageRecord* page) {
    // A page without an option node has nothing to check and counts as accepted, since Apply
    // treats only 1 as a refusal.
    if (!ctx || !page || page->nodeId <= 0 || !ctx->description) return 0;
    ControlRecord blank{};
    blank.node = ItmGetRuleNode(ctx, static_cast<std::uint16_t>(page->nodeId));
    if (!blank.node) return 0;
    return UiCommitControlValue(ctx, page, &blank, 0, 0);
}

void UiCheckTrayLockSubstitution(DriverContext* ctx, const ValueSubstitutionRow* rows) {
    if (!ctx) return;
    if (ItmGetRawValue(ctx, kItemTrayLockBit) == 0) {
        ItmSetRawValue(ctx, kItemSmallPaperTrayLock, 0);
        return;
    }
    std::uint8_t bits = 0;
    // A failed read, a set bit 1 (a byte of 2 or 3, for instance) or a missing list leaves item
    // 10417 as it is. So does a list in which no row matches.
    if (!PrnGetLockBits(ctx->hPrinter, &bits, kItemDefaultLockBit) || (bits & 2) || !rows) return;
    const ItemDescriptor* source = ItmFindDescriptor(ctx, ITM_dmDefaultSource);
    const std::uint64_t locked = ItmGetRawValue(ctx, kItemLockedTray);
    for (const ValueSubstitutionRow* row = rows; row->value != 0; ++row) {
        // The row's tray as the source item stores it, against the tray the lock holds.
        if (ItmToStoredValue(ctx, source, row->value) == locked && row->conditionItem != 0) {
            ItmSetRawValue(ctx, kItemSmallPaperTrayLock, 1);
            return;
        }
    }
}

namespace {

// The lock values changed on the device page: the locked defaults stored (or not), then
// the lock values themselves unless the printer is a connection.
void StoreLocks(DriverContext* ctx) {
    CtxFireModuleEvent(ctx, 60, nullptr);
    CtxFireModuleEvent(ctx, 59, nullptr);
    if (ItmGetRawValue(ctx, kItemDefaultLockBit)) {
        // The record is allocated on first use and then kept in ctx->work for later applies. If
        // the allocation fails, storing is skipped but event 61 still fires.
        if (!ctx->work->defaultDevmode)
            ctx->work->defaultDevmode = static_cast<DevmodeRecord*>(SysAllocZeroed(DmGetRecordSize()));
        if (ctx->work->defaultDevmode) {
            // The current settings must be copied before the two store calls, which get just the
            // context and not the record.
            DmCopyRecord(ctx->work->defaultDevmode, ctx->devmode);
            PrnStoreLockDefaultData(ctx->hPrinter, ctx);
            SfileWriteDefaultSection(ctx);
        }
        CtxFireModuleEvent(ctx, 61, nullptr);
    } else {
        CtxFireModuleEvent(ctx, 62, nullptr);
    }
    if (DmGetConnectionFlag(ctx) != 1) PrnStoreLockData(ctx->hPrinter, ctx);
}

// Returns TRUE when the apply was refused or turned into a preset save, with the answer already in
// the message result. FALSE lets Notify go on and offer the notification to the controls. Each way
// out resets the applying flag.
BOOL Apply(DriverContext* ctx, PageRecord* page, HWND window) {
    SheetFrameState& frame = Frame(ctx);
    frame.applying = 1;
    if (CtxGetPendingUpdates(ctx) & kPendingOkSaves) {
        SetMsgResult(window, PSNRET_INVALID_NOCHANGEPAGE);
        HWND sheet = GetParent(window);
        // The buttons' ids tell which save OK stands for. If 22222 exists on the sheet it wins,
        // because with two buttons it is OK that carries it; otherwise OK itself was given 11111.
        const WORD command = sheet && GetDlgItem(sheet, IDC_SAVEPRESET_NAMED) ? IDC_SAVEPRESET_NAMED : IDC_SAVEPRESET_NEW;
        // Posted, not sent, so the sheet gets its refusal and finishes the notification before the
        // save command reaches Command.
        PostMessageW(window, WM_COMMAND, command, 0);
        frame.applying = 0;
        return TRUE;
    }
    // Set before the check so that a zero afterwards shows it was cleared while the check ran, as
    // PSN_RESET does. That counts as a refusal too.
    frame.applied = 1;
    if (UiCheckPageAlerts(ctx, page) == 1 || frame.applied == 0) {
        // The sheet notifies its created pages in turn, so the page being applied need not be the
        // visible one. The refresh goes to the page the user is looking at.
        HWND current = reinterpret_cast<HWND>(SendMessageW(GetParent(window), PSM_GETCURRENTPAGEHWND, 0, 0));
        UiRefreshPage(ctx, CtxFindPageByWindow(ctx->pages, current), 1);
        SetMsgResult(window, PSNRET_INVALID_NOCHANGEPAGE);
        frame.applying = 0;
        return TRUE;
    }
    SetMsgResult(window, PSNRET_NOERROR);
    frame.applied = 1;
    const bool documentPage = page->flags & kFlagDocumentPage;
    const bool devicePage = page->flags & kFlagDevicePage;
    // A page with the mode-change flag counts as a committing page unless item 712 is 1.
    const bool modeChangePage = (page->flags & kFlagModeChangePage) && ItmGetRawValue(ctx, 712) != 1;
    // PSN_APPLY reaches several pages, but the settings belong to the whole sheet. Limiting this
    // to the main page, the first one initialised, makes the commit run once per apply.
    if (page->pageId == frame.mainPage && (documentPage || devicePage || modeChangePage)) {
        const bool locks = UcfHasFeature(ctx, kFeatureLocks) != 0;
        // Worked out before the commit because it is needed twice, here and after the refresh.
        // Lock data is stored only on a device page with the lock feature, with item 10386 at 0
        // and a lock value changed.
        const bool lockWork = devicePage && locks && ItmGetRawValue(ctx, kItemLockInfo) == 0 && frame.lockChanged;
        if (documentPage && locks) CtxNotifyModules(ctx, 326);
        // Runs before the commit so that item 10417 is already settled when
        // PrnCommitDeviceSettings is called.
        if (lockWork) UiCheckTrayLockSubstitution(ctx, ItmGetValueSubstitutions());
        if (SysIsNt5OrLater()) {
            SendMessageW(GetParent(window), PSM_UNCHANGED, reinterpret_cast<WPARAM>(window), 0);
            ItmSetRawValue(ctx, ITM_wdmUIStart, 0);
            PrnCommitDeviceSettings(ctx);
            ItmSetRawValue(ctx, ITM_wdmUIStart, 1);
        } else {
            ItmSetRawValue(ctx, ITM_wdmUIStart, 0);
        }
        // The marks go before the refresh. Left set, they would make AnyItemChanged report the
        // applied values as new changes at the next command or paint.
        UiClearItemChangeMarks(ctx);
        UiRefreshPage(ctx, page, 1);
        if (documentPage) CtxFireModuleEvent(ctx, 28, nullptr);
        if (devicePage && locks) {
            if (lockWork) StoreLocks(ctx);
            // Reset even when lockWork was false, so an old lock change is not carried into the
            // next apply.
            frame.lockChanged = 0;
        }
    }
    frame.applying = 0;
    return FALSE;
}

// After a command on the preset page: the selected preset is applied again, keeping the
// source, media, output tray and colour the command left, and the preset list's actions run.
void ReselectPreset(DriverContext* ctx, PageRecord* page) {
    ControlRecord* list = CtxFindControl(ctx, page, kPresetTiles);
    if (!list) return;
    const auto preset = static_cast<std::int64_t>(ItmGetValue(ctx, ITM_zdmPresetNo)) - kPresetOptionBase;
    // Selectable presets have indexes 0 to 15 after the base is taken off. A value below the base
    // or more than 15 above it names no preset here, and nothing is applied again.
    if (preset < 0 || preset > 15) return;
    constexpr std::uint16_t kKept[] = {ITM_dmDefaultSource, ITM_zdmMediaType, ITM_zdmOutputTrayID, ITM_dmColor};
    std::uint64_t values[std::size(kKept)];
    // The four values are read before the preset is selected, since the selection can overwrite
    // them. They are put back before the node's actions run, so those actions see the kept values.
    for (std::size_t i = 0; i < std::size(kKept); ++i) values[i] = ItmGetValue(ctx, kKept[i]);
    UlistSelectPreset(ctx, static_cast<std::int32_t>(preset));
    for (std::size_t i = 0; i < std::size(kKept); ++i) ItmSetValue(ctx, kKept[i], values[i]);
    if (list->node) RuleRunNodeActions(static_cast<const OptionNode*>(list->node), ctx);
}

// The hover timer fired: the popup is shown when the cursor still rests on its control
// (for a combo box, on its dropped list) and the focus is on the control's page.
void ShowHoverPopup(DriverContext* ctx) {
    SheetFrameState& frame = ctx->work->frame;
    // WM_TIMER is passed here without a look at its id, so a message left in the queue after the
    // timer was cleared ends here.
    if (!frame.hoverTimer) return;
    // A Windows timer repeats until it is killed, so it is stopped before the checks and each
    // hover gets one try.
    KillTimer(static_cast<HWND>(frame.hoverWindow), frame.hoverTimer);
    frame.hoverTimer = 0;
    HWND control = static_cast<HWND>(frame.hoverControlWindow);
    HWND popup = static_cast<HWND>(frame.hoverPopup);
    if (!control || !popup) return;
    RECT area{};
    // The control's user data holds its record, which is how its kind is known from the window
    // alone.
    const auto* record = reinterpret_cast<const ControlRecord*>(GetWindowLongPtrW(control, GWLP_USERDATA));
    const bool combo = record && (record->kind == 43 || record->kind == 45 || record->kind == 48);
    if (combo && SendMessageW(control, CB_GETDROPPEDSTATE, 0, 0))
        SendMessageW(control, CB_GETDROPPEDCONTROLRECT, 0, reinterpret_cast<LPARAM>(&area));
    else
        GetWindowRect(control, &area);
    POINT cursor{};
    GetCursorPos(&cursor);
    if (!PtInRect(&area, cursor)) return;
    HWND parent = GetParent(control);
    HWND focusParent = GetParent(GetFocus());
    // The focus may be on a sibling of the control or on a sibling of the control's parent. With
    // the focus anywhere else the popup stays hidden.
    if (focusParent != parent && focusParent != GetParent(parent)) return;
    // Shown without activation, so the focus just checked stays where it is.
    ShowWindow(popup, SW_SHOWNOACTIVATE);
    UiPaintHoverPopup(ctx);
}

// Context help of the control under a point of the page (screen coordinates), unless it
// is left out of position-based help.
void ShowHelpAtPoint(HWND window, PageRecord* page, LPARAM lParam) {
    // The casts through short keep the sign. On a monitor left of the primary one x can be
    // negative: 0xFFF6 must be read as -10, not 65526.
    ControlRecord* control = CtlFindControlAtPoint(page, static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam)));
    if (control && !(control->flags & kFlagNoPositionHelp)) UiShowControlHelp(window, control->hwnd, WM_CONTEXTMENU);
}

// Every control offered the message in table order; the first that handles it answers.
INT_PTR OfferToControls(DriverContext* ctx, PageRecord* page, HWND window, UINT message, WPARAM wParam,
                        LPARAM lParam) {
    if (!ctx || !page) return FALSE;
    const bool byId = message == WM_MEASUREITEM || message == WM_DRAWITEM;
    for (std::int16_t c = 0; c < page->controlCount; ++c) {
        ControlRecord* control = &page->controls[c];
        // WM_MEASUREITEM is sent while a control is still being created, before its window is
        // recorded, so a null window is accepted for that message alone.
        if (!control->hwnd && message != WM_MEASUREITEM) continue;
        // For these two messages wParam holds the control id, so the message goes to its owner and
        // not to the first control willing to take it.
        if (byId && control->controlId != LOWORD(wParam)) continue;
        if (CtlRouteMessage(ctx, page, control, message, wParam, lParam)) {
            // For the colour messages the dialog procedure's own return value is used as the
            // brush, so the handler's result is read back from the window. TRUE would be taken for
            // a brush handle.
            if (message == WM_CTLCOLORSCROLLBAR || message == WM_CTLCOLORLISTBOX)
                return GetWindowLongPtrW(window, DWLP_MSGRESULT);
            return TRUE;
        }
    }
    return FALSE;
}

INT_PTR Command(DriverContext* ctx, PageRecord* page, HWND window, WPARAM wParam, LPARAM lParam) {
    UiUpdateHoverHelp(ctx, nullptr, nullptr, 0, 0);
    const WORD received = LOWORD(wParam);
    WORD id = received;
    ControlRecord* control = CtxFindControl(ctx, page, id);
    // The remapped id is dealt with in the switch below, so such a control never gets its own
    // command through CtlRouteCommand.
    if (control && (control->flags & kFlagSavesPreset)) id = IDC_SAVEPRESET_NEW;
    switch (id) {
        case IDHELP:
            ShowHelp(ctx, window, page);
            return FALSE;
        case IDOK:
        case IDCANCEL:
        case IDYES:
        case IDNO:
        case IDCLOSE:
            return UiEndDialogCommand(ctx, page, window, id);
        case IDC_SAVEPRESET_NEW:
        case IDC_SAVEPRESET_NAMED:
            return UiSavePresetCommand(ctx, page, window, id, received);
        case UIM_PRESSOK:
            // Pressing OK by message makes the sheet send PSN_APPLY, so this takes the same path
            // as a click. It is posted so that the current command finishes first.
            PostMessageW(GetParent(window), PSM_PRESSBUTTON, PSBTN_OK, 0);
            return FALSE;
        default:
            break;
    }
    for (std::int16_t c = 0; c < page->controlCount; ++c) {
        ControlRecord* offered = &page->controls[c];
        if (!offered->hwnd) continue;
        if (!CtlRouteCommand(ctx, page, offered, wParam, lParam)) continue;
        if (page->pageId == kPagePresets) {
            // The preset applied again is no change made by hand: the refresh below sees
            // only the marks the command made, so a picked tile stays chosen while a
            // setting changed on the page still drops the preset.
            const std::vector<std::uint8_t> marks = ChangeMarks(ctx);
            ReselectPreset(ctx, page);
            if (AnyItemChanged(ctx))
                SendMessageW(GetParent(window), PSM_CHANGED, reinterpret_cast<WPARAM>(window), 0);
            // The order matters. AnyItemChanged is asked while the marks of the repeated selection
            // are still there, so the sheet learns of the change; they are taken back just before
            // the refresh.
            PutBackChangeMarks(ctx, marks);
        } else if (AnyItemChanged(ctx)) {
            SendMessageW(GetParent(window), PSM_CHANGED, reinterpret_cast<WPARAM>(window), 0);
        }
        UiRefreshPage(ctx, page, 0);
        return TRUE;
    }
    return FALSE;
}

INT_PTR Notify(DriverContext* ctx, PageRecord* page, HWND window, WPARAM wParam, LPARAM lParam) {
    const auto* header = reinterpret_cast<const NMHDR*>(lParam);
    if (!header) return FALSE;
    UiUpdateHoverHelp(ctx, nullptr, nullptr, 0, 0);
    switch (header->code) {
        case PSN_SETACTIVE:
            // Keeps the context's current page in step with the tab being shown, before the full
            // refresh of that page.
            ctx->currentPage = page->pageId;
            UiRefreshPage(ctx, page, 1);
            break;
        case PSN_RESET:
            Frame(ctx).applied = 0;
            break;
        case PSN_HELP:
            ShowHelp(ctx, window, page);
            break;
        case PSN_APPLY:
            // Returning at once keeps the controls from seeing a refused apply and leaves the
            // refusal in the message result.
            if (Apply(ctx, page, window)) return TRUE;
            break;
        default:
            break;
    }
    return OfferToControls(ctx, page, window, WM_NOTIFY, wParam, lParam);
}

INT_PTR InitDialog(DriverContext* ctx, HWND window) {
    PageRecord* page = CtxFindPageByWindow(ctx->pages, window);
    // A window that belongs to no page record still gets the default focus, but no controls are
    // bound and no layout is posted.
    if (!page) return TRUE;
    Frame(ctx).layingOut = 1;
    EnableWindow(window, FALSE);
    if (SysIsVistaOrLater())
        SetWindowLongPtrW(window, GWL_EXSTYLE, GetWindowLongPtrW(window, GWL_EXSTYLE) & ~WS_EX_CONTEXTHELP);
    WCHAR title[256];
    if (GetWindowTextW(window, title, 256) == 0) SetWindowTextW(window, CtxGetPrinterName(ctx));
    UiInitSheetState(ctx, nullptr);
    UiResetChildWindowProcs(ctx, window);
    for (std::int16_t c = 0; c < page->controlCount; ++c) {
        ControlRecord* control = &page->controls[c];
        // A control missing from the template gets a null window, and the command loop then passes
        // over it.
        control->hwnd = GetDlgItem(window, control->controlId);
        control->savedWndProc = nullptr;
        CtlInitControl(ctx, page, control);
    }
    // Posted so that the layout runs after WM_INITDIALOG has returned, when the creator of the
    // window can go on to place and size it.
    PostMessageW(window, UIM_LAYOUT, 0, 0);
    return TRUE;
}

}  // namespace

INT_PTR CALLBACK UiPropertyPageProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message != WM_INITDIALOG) return UiPageDialogProc(window, message, wParam, lParam);
    const auto* psp = reinterpret_cast<const PROPSHEETPAGEW*>(lParam);
    auto* ctx = psp ? reinterpret_cast<DriverContext*>(psp->lParam) : nullptr;
    if (ctx && ctx->work) {
        // The template pointer holds a resource number, not an address: a page built with
        // MAKEINTRESOURCE(1001) gives 1001. The common procedure looks up the page record by this
        // number, so it must be set before the call below.
        ctx->currentPage = static_cast<std::uint16_t>(reinterpret_cast<std::uintptr_t>(psp->pszTemplate));
        RedirectOkButton(ctx, window);
    }
    // The children stay out of sight until the layout pass has fitted the page, so the unscaled
    // arrangement is not seen.
    HideChildren(window);
    // The sheet page structure is swapped for the context, so the common procedure gets the same
    // lParam from a property page as from a sub-dialog.
    return UiPageDialogProc(window, message, wParam, reinterpret_cast<LPARAM>(ctx));
}

INT_PTR CALLBACK UiPageDialogProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    // Handled ahead of the context lookup because owner-drawn controls can send it before
    // WM_INITDIALOG, when the window has no context yet. The modules are therefore called with
    // null pointers.
    if (message == WM_MEASUREITEM) {
        if (CtxDispatchModuleMessage(nullptr, nullptr, nullptr, message, wParam, lParam)) return TRUE;
        if (const MeasureItemRow* row = CtlFindMeasureRow(static_cast<std::uint16_t>(wParam))) {
            auto* measure = reinterpret_cast<MEASUREITEMSTRUCT*>(lParam);
            // A width or height of zero or less in the row keeps the size the system already
            // filled in.
            if (row->width > 0) measure->itemWidth = static_cast<UINT>(row->width);
            if (row->height > 0) measure->itemHeight = static_cast<UINT>(row->height);
            return TRUE;
        }
    }
    DriverContext* ctx = nullptr;
    if (message == WM_INITDIALOG) {
        ctx = reinterpret_cast<DriverContext*>(lParam);
        SetWindowLongPtrW(window, DWLP_USER, lParam);
        if (ctx && ctx->work) {
            if (PageRecord* page = CtxFindPage(ctx, ctx->currentPage)) {
                // The window must be stored first, because the lookup by window further down finds
                // the page through it.
                page->hwnd = window;
                // The first page to be initialised becomes the main page and keeps that role;
                // Apply commits for it alone.
                if (Frame(ctx).mainPage == 0) Frame(ctx).mainPage = page->pageId;
            }
            UiInitSheetState(ctx, nullptr);
        }
    } else {
        ctx = ContextOf(window);
    }
    if (!ctx || !ctx->work) return message == WM_INITDIALOG ? TRUE : FALSE;
    PageRecord* page = CtxFindPageByWindow(ctx->pages, window);

    if (message == WM_COMMAND) ctx->work->frame.lastCommand = LOWORD(wParam);
    UiClearActionDialogGuard(ctx, message, wParam, message == WM_NOTIFY ? reinterpret_cast<const NMHDR*>(lParam) : nullptr,
                             0);
    // A module that answers 1 takes the message over, and the switch below is skipped. Any other
    // answer lets normal handling go on.
    if (CtxDispatchModuleMessage(ctx, page, nullptr, message, wParam, lParam) == 1) {
        UiRefreshPage(ctx, page, 0);
        // WM_PAINT answers FALSE so that default handling still validates the window; otherwise
        // Windows would keep sending the paint message.
        return message == WM_PAINT ? FALSE : TRUE;
    }
    switch (message) {
        case WM_INITDIALOG:
            return InitDialog(ctx, window);
        case UIM_LAYOUT:
            UiScalePageLayout(ctx, window);
            return FALSE;
        case UIM_SHOWALERT:
            if (ControlRecord* control = page ? CtxFindControl(ctx, page, static_cast<std::uint16_t>(wParam)) : nullptr) {
                if (lParam) {
                    // lParam is a pointer to the alert entry, which must still be valid when the
                    // message is handled. The focus moves after the box closes, so the user lands
                    // on the control concerned.
                    UiShowAlertBox(ctx, reinterpret_cast<const AlertEntry*>(lParam), window);
                    if (control->hwnd) SetFocus(control->hwnd);
                }
            }
            return FALSE;
        case WM_MOUSEMOVE:
        case WM_LBUTTONUP:
        case WM_RBUTTONUP: {
            if (!page) return FALSE;
            // While a control holds the mouse capture it gets the message even if the cursor has
            // left it. Otherwise the control under the cursor is looked up in screen coordinates.
            HWND captured = GetCapture();
            ControlRecord* control = captured ? CtxFindControlByWindow(ctx->pages, page, captured) : nullptr;
            if (!control) {
                POINT point{static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam))};
                ClientToScreen(window, &point);
                control = CtlFindControlAtPoint(page, point.x, point.y);
            }
            if (control && CtlRouteMessage(ctx, page, control, message, wParam, lParam)) return FALSE;
            // The popup already belongs to this control, so moving within it must not reset the
            // hover help.
            if (control && control->controlId == ctx->work->frame.hoverControl && ctx->work->frame.hoverPopup)
                return FALSE;
            if (message == WM_MOUSEMOVE) UiUpdateHoverHelp(ctx, nullptr, nullptr, 0, 0);
            return FALSE;
        }
        case WM_RBUTTONDBLCLK:
            // Ctrl and Shift must both be held during the double click. The event fires just for
            // controls with bit 29, the same ones ShowHelpAtPoint passes over.
            if (page && (wParam & MK_CONTROL) && (wParam & MK_SHIFT)) {
                POINT point{static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam))};
                ClientToScreen(window, &point);
                ControlRecord* control = CtlFindControlAtPoint(page, point.x, point.y);
                if (control && (control->flags & kFlagNoPositionHelp)) {
                    // The event data lives on the stack, so a module may use the pointer only
                    // until the call returns.
                    PageControlEvent event{page, control};
                    CtxFireModuleEvent(ctx, kEventSecretClick, &event);
                }
            }
            return FALSE;
        case WM_CONTEXTMENU: {
            UiUpdateHoverHelp(ctx, nullptr, nullptr, 0, 0);
            HWND target = reinterpret_cast<HWND>(wParam);
            if (target == window) {
                if (page) ShowHelpAtPoint(window, page, lParam);
            } else if (target && GetParent(target) == window) {
                UiShowControlHelp(window, target, WM_CONTEXTMENU);
            }
            return TRUE;
        }
        case WM_HELP: {
            UiUpdateHoverHelp(ctx, nullptr, nullptr, 0, 0);
            const auto* help = reinterpret_cast<const HELPINFO*>(lParam);
            if (help) UiShowControlHelp(window, static_cast<HWND>(help->hItemHandle), WM_HELP);
            return TRUE;
        }
        case WM_TIMER:
            ShowHoverPopup(ctx);
            return FALSE;
        case WM_LBUTTONDBLCLK:
        case WM_NCPAINT:
            return FALSE;
        case WM_PAINT:
            if (page && page->hwnd) {
                // With changes waiting, the page is refreshed whatever area is invalid. Otherwise
                // BeginPaint supplies the invalid area, and an empty one needs no refresh.
                if (AnyItemChanged(ctx)) {
                    UiRefreshPage(ctx, page, 0);
                } else {
                    PAINTSTRUCT paint;
                    HDC dc = BeginPaint(window, &paint);
                    if (!IsRectEmpty(&paint.rcPaint)) UiRefreshPage(ctx, page, 0);
                    if (dc) EndPaint(window, &paint);
                }
            }
            return FALSE;
        case WM_ERASEBKGND:
            UiUpdateHoverHelp(ctx, nullptr, nullptr, 0, 0);
            UiRefreshPage(ctx, page, 0);
            // FALSE leaves the erasing of the background to the dialog's default handling.
            return FALSE;
        case WM_NOTIFY:
            return page ? Notify(ctx, page, window, wParam, lParam) : FALSE;
        case WM_COMMAND:
            return page ? Command(ctx, page, window, wParam, lParam) : FALSE;
        default:
            // The page may be null here, for a window without a page record; OfferToControls
            // checks that itself, so no test is needed.
            return OfferToControls(ctx, page, window, message, wParam, lParam);
    }
}
