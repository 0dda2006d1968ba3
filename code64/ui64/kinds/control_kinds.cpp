/*
 * Maps the kind number of a control to the functions that work it, and runs them from a few entry
 * points. CtlInitControl sets a control up and puts the row's subclass procedure in front of the
 * window's own; later refreshes, commands and messages look the row up again by control->kind.
 * Init, refresh and the two Route functions offer the event to the module hooks before the row,
 * while the two Dispatch functions go straight to the row. The rows are constant; what is
 * remembered per control, such as savedWndProc, lives in the ControlRecord.
 */
#include "kinds/control_kinds.h"

#include "context/feature_modules.h"
#include "items/item_access.h"
#include "kinds/button_controls.h"
#include "kinds/container_controls.h"
#include "kinds/edit_controls.h"
#include "kinds/list_controls.h"
#include "kinds/preset_list.h"
#include "kinds/scroll_controls.h"
#include "kinds/static_texts.h"
#include "sheets/control_subclass.h"

#include "controls/wincontrols.h"
#include "user/winuser.h"

#include <cstring>

namespace {

// Kinds whose operations are written later keep their rows with empty slots: a control
// of such a kind is left as its template made it. Every control is subclassed.
constexpr ControlKindEntry kKinds[kControlKindCount] = {
    {1, nullptr, nullptr, CtlStaticRefresh, nullptr, nullptr, UiControlSubclassProc},
    {2, CtlActivateNextValue, nullptr, CtlPictureRefresh, nullptr, nullptr, UiControlSubclassProc},
    {3, CtlActivateNextValue, nullptr, CtlValueIconRefresh, nullptr, nullptr, UiControlSubclassProc},
    {4, nullptr, nullptr, CtlStaticRefresh, nullptr, nullptr, UiControlSubclassProc},
    {5, nullptr, nullptr, CtlStaticRefresh, nullptr, nullptr, UiControlSubclassProc},
    {6, nullptr, nullptr, CtlStaticRefresh, nullptr, nullptr, UiControlSubclassProc},
    {21, nullptr, CtlButtonInit, CtlStaticRefresh, CtlButtonCommand, CtlButtonDrawItem, CtlButtonSubclassProc},  // push button
    {24, nullptr, CtlButtonInitCaption, CtlStaticRefresh, CtlButtonCommand, CtlButtonDrawItem, CtlButtonSubclassProc},
    {22, CtlCheckBoxActivate, nullptr, CtlCheckBoxRefresh, CtlCheckBoxCommand, nullptr, UiControlSubclassProc},  // check box
    {41, CtlRadioActivate, nullptr, CtlRadioRefresh, CtlRadioCommand, nullptr, UiControlSubclassProc},  // radio button
    {42, nullptr, CtlListInit, CtlSelectListByValue, CtlListCommand, nullptr, UiControlSubclassProc},  // list box
    {43, nullptr, CtlComboInit, CtlSelectComboByValue, CtlComboCommand, nullptr, UiControlSubclassProc},  // combo box
    {44, nullptr, nullptr, CtlStaticRefresh, nullptr, nullptr, UiControlSubclassProc},
    {45, nullptr, nullptr, CtlStaticRefresh, nullptr, nullptr, UiControlSubclassProc},
    {46, nullptr, nullptr, CtlStaticRefresh, nullptr, nullptr, UiControlSubclassProc},
    {47, nullptr, CtlPictureListInit, nullptr, CtlListCommand, CtlPictureListMessage, UiControlSubclassProc},  // picture list
    {48, nullptr, CtlComboInit, CtlComboRefreshIfChanged, CtlComboCommand, CtlComboDrawItem, UiControlSubclassProc},
    {49, nullptr, CtlPictureListInit, nullptr, CtlListCommand, CtlCheckListMessage, UiControlSubclassProc},  // check list
    {50, nullptr, CtlPresetListInit, nullptr, CtlPresetListCommand, CtlPresetListDraw, UiControlSubclassProc},  // preset list
    {61, nullptr, CtlEditInit, CtlEditRefresh, CtlEditCommand, nullptr, UiControlSubclassProc},  // text edit
    {62, nullptr, CtlEditInit, CtlEditRefresh, CtlEditCommand, nullptr, UiControlSubclassProc},  // text edit
    {63, nullptr, CtlNumEditInit, CtlNumEditRefresh, CtlNumEditCommand, CtlNumEditKillFocus, UiControlSubclassProc},
    {23, nullptr, CtlSpinInit, CtlSpinRefresh, nullptr, CtlSpinMessage, UiControlSubclassProc},  // spin scroll bar
    {64, nullptr, nullptr, CtlStaticRefresh, nullptr, nullptr, UiControlSubclassProc},
    {65, nullptr, nullptr, CtlStaticRefresh, nullptr, nullptr, UiControlSubclassProc},
    {81, nullptr, CtlSpinInit, CtlSpinRefresh, nullptr, CtlSpinMessage, UiControlSubclassProc},  // spin scroll bar
    {82, nullptr, CtlSliderInit, CtlSliderRefresh, nullptr, CtlSliderMessage, UiControlSubclassProc},  // slider
    {83, nullptr, nullptr, CtlStaticRefresh, nullptr, nullptr, UiControlSubclassProc},
    {84, nullptr, CtlSliderInit, CtlPaintedSliderRefresh, nullptr, CtlSliderMessage, UiControlSubclassProc},
    {85, nullptr, CtlTrackBarInit, CtlTrackBarRefresh, nullptr, CtlTrackBarMessage, UiControlSubclassProc},
    {101, nullptr, nullptr, CtlStaticRefresh, nullptr, nullptr, UiControlSubclassProc},
    {102, nullptr, nullptr, CtlStaticRefresh, nullptr, nullptr, UiControlSubclassProc},
    {104, nullptr, CtlTabInit, nullptr, nullptr, CtlTabMessage, UiControlSubclassProc},  // tab control
    {105, nullptr, CtlTreeInit, nullptr, nullptr, CtlTreeMessage, UiControlSubclassProc},  // tree view
};

// Posted, not sent, so the page paints after the running handler has returned and not in the
// middle of it.
void PostPaint(const PageRecord* page) {
    if (page && page->hwnd) PostMessageW(page->hwnd, WM_PAINT, 0, 0);
}

}  // namespace

// The pointer carries no length: a caller that walks the rows has to stop at kControlKindCount.
const ControlKindEntry* CtlGetKindTable() { return kKinds; }

// Scans from the front because the rows are not sorted by kind (24 stands before 22, and 23 after
// 63), so a binary search would miss some. The result points into the constant table and is not to
// be freed.
const ControlKindEntry* CtlFindKind(std::int16_t kind) {
    for (const ControlKindEntry& row : kKinds)
        if (row.kind == kind) return &row;
    // A number without a row, such as 103, ends here, so callers must test the result.
    return nullptr;
}

// The block is untyped, and its leading number is the one check made before a caller casts it. A
// control without a block gives the same null as one with a block of another kind.
void* CtlGetExtraData(const ControlRecord* control, std::uint16_t blockKind) {
    if (!control || !control->extra) return nullptr;
    std::uint16_t kind = 0;
    // Copied bytewise, so the block needs no particular alignment or type to be read.
    std::memcpy(&kind, control->extra, sizeof kind);
    return kind == blockKind ? control->extra : nullptr;
}

// Gives 0 when a hook has answered, when the kind has no row and when the row has no init, so 0
// does not tell these cases apart.
std::int32_t CtlInitControl(DriverContext* ctx, PageRecord* page, ControlRecord* control) {
    if (!control) return 0;
    // A hook that answers has initialised the control itself.
    if (CtxDispatchModuleMessage(ctx, page, control, WM_INITDIALOG, 0, 0) == 1) return 0;
    const ControlKindEntry* row = CtlFindKind(control->kind);
    if (!row) return 0;
    // The page may be initialised again. Without the savedWndProc test a second pass would save
    // the subclass procedure as if it were the window's own, and the real one would be lost.
    if (row->subclassProc && !control->savedWndProc && control->hwnd) {
        control->savedWndProc = reinterpret_cast<void*>(
            SetWindowLongPtrW(control->hwnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(row->subclassProc)));
        // The window keeps the bare address of the record, so the record must stay in place for as
        // long as the window's user data is read.
        SetWindowLongPtrW(control->hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(control));
    }
    // Runs after the subclassing, so messages that the init sends to the control already pass
    // through the subclass procedure.
    return row->onInit ? row->onInit(ctx, page, control) : 0;
}

// WM_PAINT serves here as the event number for the hooks; no message is sent. Only the answer 1
// stops the kind's own refresh, any other lets it run.
void CtlRefreshControl(DriverContext* ctx, PageRecord* page, ControlRecord* control) {
    if (!control) return;
    if (CtxDispatchModuleMessage(ctx, page, control, WM_PAINT, 0, 0) == 1) return;
    const ControlKindEntry* row = CtlFindKind(control->kind);
    if (row && row->refresh) row->refresh(ctx, page, control);
}

// Does not compare the control id in wParam with the control; a caller that has a page's command
// in hand must do so first, as CtlRouteCommand does.
std::int32_t CtlDispatchCommand(DriverContext* ctx, PageRecord* page, ControlRecord* control, WPARAM wParam,
                                LPARAM lParam) {
    const ControlKindEntry* row = control ? CtlFindKind(control->kind) : nullptr;
    return row && row->command ? row->command(ctx, page, control, wParam, lParam) : 0;
}

std::int32_t CtlRouteCommand(DriverContext* ctx, PageRecord* page, ControlRecord* control, WPARAM wParam,
                             LPARAM lParam) {
    if (!control) return 0;
    // The hooks see the command before the id is compared, so they can react to the command of
    // another control.
    std::int32_t result = CtxDispatchModuleMessage(ctx, page, control, WM_COMMAND, wParam, lParam);
    // The low word of wParam is the control id and the high word the notification: 0x030007D1 is
    // EN_CHANGE (0x0300) from control 2001.
    if (!result && control->controlId == LOWORD(wParam)) result = CtlDispatchCommand(ctx, page, control, wParam, lParam);
    if (result) PostPaint(page);
    return result;
}

std::int32_t CtlDispatchMessage(DriverContext* ctx, PageRecord* page, ControlRecord* control, UINT message,
                                WPARAM wParam, LPARAM lParam) {
    if (!control) return 0;
    // The subclass procedure handles the press on a painted slider itself.
    if (message == WM_LBUTTONDOWN && control->kind == kKindPaintedSlider) return 0;
    // The slot gets whatever message comes in, so a handler has to pick out its own, as
    // CtlNumEditKillFocus does with the two focus messages.
    const ControlKindEntry* row = CtlFindKind(control->kind);
    return row && row->message ? row->message(ctx, page, control, message, wParam, lParam) : 0;
}

std::int32_t CtlRouteMessage(DriverContext* ctx, PageRecord* page, ControlRecord* control, UINT message,
                             WPARAM wParam, LPARAM lParam) {
    if (!control) return 0;
    // Tested before the hooks are asked, so they do not see this press either.
    if (message == WM_RBUTTONDOWN && control->controlId == kPresetListControl) return 0;
    // The two low bits are read as one number, and only the value 1 shuts the control out: a state
    // of 5 is skipped, a state of 3 is not.
    if ((control->state & 0x3) == 1) return 0;
    std::int32_t result = CtxDispatchModuleMessage(ctx, page, control, message, wParam, lParam);
    if (!result) result = CtlDispatchMessage(ctx, page, control, message, wParam, lParam);
    // These three messages arrive while something is being painted; posting WM_PAINT for them
    // would make each painting ask for another.
    if (result && message != WM_DRAWITEM && message != WM_CTLCOLORLISTBOX && message != WM_CTLCOLORSCROLLBAR)
        PostPaint(page);
    return result;
}

void CtlSelectComboEntryByData(DriverContext* ctx, PageRecord* page, std::uint16_t controlId, LPARAM value) {
    ControlRecord* control = CtxFindControl(ctx, page, controlId);
    if (!control || !control->hwnd) return;
    // On failure the count is CB_ERR (-1), and the loop does not run.
    const LRESULT count = SendMessageW(control->hwnd, CB_GETCOUNT, 0, 0);
    for (LRESULT i = 0; i < count; ++i) {
        // The first entry with the value wins; later duplicates are not reached.
        if (SendMessageW(control->hwnd, CB_GETITEMDATA, static_cast<WPARAM>(i), 0) != value) continue;
        SendMessageW(control->hwnd, CB_SETCURSEL, static_cast<WPARAM>(i), 0);
        // CB_SETCURSEL raises no CBN_SELCHANGE by itself, so the notification is made by hand. The
        // low word stays 0, which does no harm because CtlDispatchCommand does not look at the id.
        // The hooks are not asked and no WM_PAINT is posted.
        CtlDispatchCommand(ctx, page, control, static_cast<WPARAM>(CBN_SELCHANGE) << 16, 0);
        return;
    }
}
