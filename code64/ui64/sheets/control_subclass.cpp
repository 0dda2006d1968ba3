/*
 * Runs as the window procedure laid over a page's controls. The record in the window's user data
 * and the parent's context and page are looked up first; a message then passes the feature
 * modules, the handler here and finally the saved procedure, stopping where it is consumed. The
 * handler filters typed and pasted text, steps numeric fields by the arrow keys and leaves picture
 * and slider work to control_pictures.cpp. Auto-repeat runs on posted messages: a press posts
 * UIM_BUTTONREPEAT to start a nested message loop, and the release posts it again with zero to end
 * that loop.
 */
#include "sheets/control_subclass.h"

#include "context/feature_modules.h"
#include "description/image.h"
#include "description/option_nodes.h"
#include "items/item_access.h"
#include "items/page_finders.h"
#include "items/units.h"
#include "kinds/button_controls.h"
#include "kinds/control_helpers.h"
#include "kinds/control_kinds.h"
#include "kinds/kind_support.h"
#include "rules/condition_slots.h"
#include "sheets/control_pictures.h"
#include "sheets/hover_help.h"
#include "sheets/page_dialog.h"
#include "userlists/free_size_ranges.h"
#include "zunt/items/control_blocks.h"
#include "zunt/model/model_tables.h"

#include "controls/wincontrols.h"
#include "strings/strings.h"

#include <algorithm>
#include <array>
#include <vector>

namespace {

constexpr std::int16_t kKindButton = 21, kKindCheckList = 49, kKindTextEdit = 61, kKindNumericEdit = 63;
constexpr std::uint32_t kFlagNoArrowSteps = 1u << 21, kFlagServiceGesture = 1u << 29;
constexpr std::uint16_t kStringAscii = 2;
constexpr std::uint16_t kStringNumeric = 4;
constexpr std::uint16_t kStepGroupBlock = 5;
constexpr UINT_PTR kRepeatTimer = 2;
constexpr UINT kRepeatMs = 100;
// Three ticks only count down and the fourth is the first to step, so at 100 ms a tick repeating
// begins about 400 ms after the press.
constexpr int kRepeatDelayTicks = 3;
constexpr std::uint32_t kEventArrowStep = 55;
constexpr std::size_t kTextChars = 1025;

// Payload of the arrow-step event: the field and the value about to be stored in it.
struct ArrowStepEvent {
    ControlRecord* control;
    std::int64_t value;
};

// Null means that the control has no node, no values or a node of another type, so callers need no
// type check of their own.
const NumericValues* NumericRange(const ControlRecord* control) {
    const auto* node = static_cast<const OptionNode*>(control->node);
    if (!node || !node->values || (node->type & kOptionTypeMask) != kOptionNumeric) return nullptr;
    return DescLink<NumericValues>(node->values);
}

const StringValues* StringRecord(const ControlRecord* control) {
    const auto* node = static_cast<const OptionNode*>(control->node);
    if (!node || !node->values || (node->type & kOptionTypeMask) != kOptionString) return nullptr;
    return DescLink<StringValues>(node->values);
}

// The kind alone is not enough: a button repeats only if it carries the step group block.
bool IsRepeatButton(const ControlRecord* control) {
    return control->kind == kKindButton && CtlGetExtraData(control, kStepGroupBlock) != nullptr;
}

// Bytes the text takes in the ANSI code page.
int AnsiBytes(const WCHAR* text, int length) {
    // The guard is needed because WideCharToMultiByte fails on a length of 0 and reads -1 as "up
    // to the terminator".
    if (length <= 0) return 0;
    return WideCharToMultiByte(CP_ACP, 0, text, length, nullptr, 0, nullptr, nullptr);
}

// Whether the ANSI code page has the character (half of a surrogate pair never stands
// alone in it).
bool InCodePage(WCHAR character) {
    if (character >= 0xD800 && character <= 0xDFFF) return false;
    BOOL usedDefault = FALSE;
    char bytes[4] = {};
    // A character outside the code page still converts, to the default character, so success alone
    // proves nothing and usedDefault has to be checked too.
    return WideCharToMultiByte(CP_ACP, 0, &character, 1, bytes, sizeof bytes, nullptr, &usedDefault) > 0 && !usedDefault;
}

// Whether a character may be typed into a text field: a field whose item keeps narrow text
// refuses a character its code page lacks (taken, it would be stored as "?" and the text
// written back under the caret); ASCII fields take letters and digits only; every field
// keeps room for the terminator of its item.
bool TextFieldTakes(const ControlRecord* control, HWND window, WCHAR character) {
    if (control->item && ItmTypeValueType(control->item->type) == kValueNarrowString && character >= 0x80 &&
        !InCodePage(character))
        return false;
    // Without an item or a string node there are no limits to apply, and the character is taken.
    const StringValues* strings = StringRecord(control);
    if (!control->item || !strings) return true;
    if (strings->stringType & kStringAscii) {
        const bool plain = (character >= u'0' && character <= u'9') || (character >= u'A' && character <= u'Z') ||
                           (character >= u'a' && character <= u'z') || character == 8;
        if (!plain) return false;
    }
    // A numeric text (a user code) takes digits only; anything else is refused with a beep.
    if ((strings->stringType & kStringNumeric) && character != 8 && (character < u'0' || character > u'9')) {
        MessageBeep(0xFFFFFFFF);
        return false;
    }
    // Backspace (8) only removes text, so it skips the room check and still works in a full field.
    if (character == 8) return true;
    std::vector<WCHAR> text(kTextChars + 1, 0);
    const int length = GetWindowTextW(window, text.data(), static_cast<int>(kTextChars));
    DWORD start = 0, end = 0;
    SendMessageW(window, EM_GETSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
    // The selection is clamped to the text actually read, which may be shorter than the field's
    // content; the erase below would otherwise run past it.
    start = std::min<DWORD>(start, static_cast<DWORD>(length));
    end = std::min<DWORD>(std::max(start, end), static_cast<DWORD>(length));
    // Selected text is replaced by the typed character, so its bytes do not count against the
    // room.
    text.erase(text.begin() + start, text.begin() + end);
    const int kept = AnsiBytes(text.data(), length - static_cast<int>(end - start));
    const int typed = AnsiBytes(&character, 1);
    const int capacity = static_cast<int>(control->item->type & 0xFFFF);
    // The low 16 bits of the item type are the capacity, terminator included. With a capacity of 9
    // and 7 bytes kept, a one-byte character fits (8 <= 8), while a two-byte one does not (9 > 8).
    return kept + typed <= capacity - 1;
}

// A paste into a full field (nothing selected) is dropped, and so is a paste of anything
// but digits into a numeric text field.
bool PasteFits(const ControlRecord* control, HWND window) {
    const StringValues* strings = StringRecord(control);
    if (!control->item || !strings) return true;
    if (strings->stringType & kStringNumeric) {
        // One element more than the copy limit and filled with zeros, so the digit check below
        // always meets a terminator. If the clipboard cannot be opened or holds no Unicode text,
        // the buffer stays empty and the check passes.
        std::vector<WCHAR> pasted(kTextChars + 1, 0);
        if (OpenClipboard(window)) {
            if (HANDLE data = GetClipboardData(CF_UNICODETEXT)) {
                if (const auto* text = static_cast<const WCHAR*>(GlobalLock(data))) {
                    for (std::size_t i = 0; i < kTextChars && text[i]; ++i) pasted[i] = text[i];
                    GlobalUnlock(data);
                }
            }
            CloseClipboard();
        }
        for (const WCHAR* c = pasted.data(); *c; ++c)
            if (*c < u'0' || *c > u'9') {
                MessageBeep(0xFFFFFFFF);
                return false;
            }
    }
    DWORD start = 0, end = 0;
    SendMessageW(window, EM_GETSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
    if (start != end) return true;
    std::vector<WCHAR> text(kTextChars + 1, 0);
    const int length = GetWindowTextW(window, text.data(), static_cast<int>(kTextChars));
    // With a capacity of 9, a field holding 7 bytes still accepts the paste and one holding 8
    // drops it.
    return AnsiBytes(text.data(), length) < static_cast<int>(control->item->type & 0xFFFF) - 1;
}

// VK_UP / VK_DOWN on a numeric field: one step (a display unit for a size field) within
// the range, stored without alerts; the key is consumed either way.
void StepNumber(DriverContext* ctx, PageRecord* page, ControlRecord* control, bool up) {
    const NumericValues* range = NumericRange(control);
    if (!range || !control->item) return;
    std::int64_t minimum = range->minimum, maximum = range->maximum, step = 1;
    if (control->flags & CTLF_DISPLAY_UNITS) {
        // The step becomes one display unit expressed in stored units. The free-size range, where
        // there is one, replaces the node's range; note that it delivers the high end first.
        step = ItmSetFromDisplayUnits(ctx, 0, 1);
        std::int32_t high = 0, low = 0;
        if (UcfGetFreeSizeControlRange(ctx, control, &high, &low)) {
            maximum = high;
            minimum = low;
        }
    }
    const auto value = static_cast<std::int64_t>(static_cast<std::int32_t>(ItmGetOptionValue(ctx, control->item)));
    // At or beyond the limit in the key's direction nothing happens: no event is fired and nothing
    // is stored.
    if (up ? value >= maximum : value <= minimum) return;
    // The last step is cut short at the limit: with a maximum of 100 and a step of 10, 95 goes to
    // 100.
    const std::int64_t next = up ? std::min(value + step, maximum) : std::max(value - step, minimum);
    ArrowStepEvent event{control, next};
    // Modules hear of the step before the store, while the item still holds the old value.
    CtxFireModuleEvent(ctx, kEventArrowStep, &event);
    ItmStoreOptionValue(ctx, control->item, static_cast<std::uint64_t>(next));
    PostMessageW(control->hwnd, WM_PAINT, 0, 0);
    if (page->hwnd) PostMessageW(page->hwnd, WM_PAINT, 0, 0);
}

bool CursorOver(const PageRecord* page, const ControlRecord* control) {
    POINT point{};
    GetCursorPos(&point);
    return CtlFindControlAtPoint(page, point.x, point.y) == control;
}

// The press of an auto-repeat button: one step at once, then every tick after a start
// delay while the cursor stays on the button, until the release posts the stop. The loop
// also ends on WM_QUIT (posted again for the caller's loop) and when the button is gone.
void RunRepeat(DriverContext* ctx, PageRecord* page, ControlRecord* control, HWND window, bool byKeyboard) {
    CtlStepGroup(ctx, page, control);
    if (page->hwnd) PostMessageW(page->hwnd, WM_PAINT, 0, 0);
    SetTimer(window, kRepeatTimer, kRepeatMs, nullptr);
    bool over = true;
    int delay = kRepeatDelayTicks;
    MSG msg;
    for (;;) {
        // A dispatched message may have destroyed the button, so this is tested before each wait.
        // Its timer went with the window, and no KillTimer is needed.
        if (!IsWindow(window)) return;
        // The null window takes the messages of the whole thread, so the rest of the sheet keeps
        // painting and reacting while the button is held.
        const BOOL got = GetMessageW(&msg, nullptr, 0, 0);
        if (got == -1) break;  // the queue failed: nothing more will come
        if (!got) {
            PostQuitMessage(static_cast<int>(msg.wParam));
            break;
        }
        // This message must be caught before dispatch: sent through the window procedure, a stop
        // would be swallowed there and the loop would go on. Its wParam is not looked at, so a
        // newly posted start ends the loop as well.
        if (msg.message == UIM_BUTTONREPEAT && msg.hwnd == window) break;
        // A press by keyboard ignores the mouse, so "over" stays true and repeating does not
        // depend on where the cursor is.
        if (msg.message == WM_MOUSEMOVE && !byKeyboard && IsWindow(window)) {
            over = CursorOver(page, control);
        } else if (msg.message == WM_TIMER && msg.hwnd == window && msg.wParam == kRepeatTimer) {
            if (delay > 0) {
                --delay;
            } else if (over) {
                CtlStepGroup(ctx, page, control);
                if (page->hwnd) PostMessageW(page->hwnd, WM_PAINT, 0, 0);
            }
            // The button's repeat tick is used up here and is not passed to its window procedure.
            continue;
        }
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
    }
    if (IsWindow(window)) KillTimer(window, kRepeatTimer);
}

void PressedCursor(DriverContext* ctx) {
    SheetFrameState& frame = ctx->work->frame;
    // Swaps only when the hot cursor is the one showing, so a press on an ordinary control keeps
    // its cursor.
    if (frame.hotCursor && GetCursor() == static_cast<HCURSOR>(frame.hotCursor) && frame.pressedCursor)
        SetCursor(static_cast<HCURSOR>(frame.pressedCursor));
}

void HotCursorBack(DriverContext* ctx) {
    SheetFrameState& frame = ctx->work->frame;
    if (frame.pressedCursor && GetCursor() == static_cast<HCURSOR>(frame.pressedCursor) && frame.hotCursor)
        SetCursor(static_cast<HCURSOR>(frame.hotCursor));
}

// The messages handled here; true when consumed with *result.
bool Handle(DriverContext* ctx, PageRecord* page, ControlRecord* control, HWND window, UINT message, WPARAM wParam,
            LPARAM lParam, LRESULT* result) {
    *result = 0;
    switch (message) {
        case WM_CHAR: {
            const auto character = static_cast<WCHAR>(wParam);
            // A check list gets the character twice: here through its kind, and then through its
            // own procedure because the case returns false.
            if (control->kind == kKindCheckList) CtlDispatchMessage(ctx, page, control, message, wParam, lParam);
            // A key that is not numeric is consumed without a sound, unlike a refused key in a
            // text field.
            if (control->kind == kKindNumericEdit) return !UiIsNumericKey(ctx, character);
            if (control->kind == kKindTextEdit && !TextFieldTakes(control, window, character)) {
                MessageBeep(MB_ICONEXCLAMATION);
                return true;
            }
            return false;
        }
        case WM_PASTE:
            return control->kind == kKindTextEdit && !PasteFits(control, window);
        case WM_KEYDOWN:
            if ((wParam == VK_UP || wParam == VK_DOWN) && control->kind == kKindNumericEdit &&
                !(control->flags & kFlagNoArrowSteps)) {
                StepNumber(ctx, page, control, wParam == VK_UP);
                return true;
            }
            if (wParam == VK_SPACE && IsRepeatButton(control)) {
                PressedCursor(ctx);
                // Posted and not called, so that the button's own procedure handles the key press
                // before the repeat loop begins. The message id travels in wParam and tells the
                // loop that the keyboard started it.
                PostMessageW(window, UIM_BUTTONREPEAT, message, 0);
            }
            return false;
        case WM_KEYUP:
            if (wParam == VK_SPACE && IsRepeatButton(control)) {
                PostMessageW(window, UIM_BUTTONREPEAT, 0, 0);
                // The hot cursor has to be back before the activation below, which looks for it to
                // recognise a click.
                HotCursorBack(ctx);
                return UiActivateOnRelease(ctx, page, control, window, message, wParam, lParam);
            }
            return false;
        case WM_SETFOCUS:
            if (control->kind == kKindNumericEdit) CtlDispatchMessage(ctx, page, control, message, wParam, lParam);
            return false;
        case WM_KILLFOCUS:
            if (control->kind == kKindNumericEdit) CtlDispatchMessage(ctx, page, control, message, wParam, lParam);
            else if (control->kind == kKindPaintedSlider) InvalidateRect(window, nullptr, FALSE);
            return false;
        case WM_LBUTTONDOWN:
        case WM_LBUTTONDBLCLK:
            PressedCursor(ctx);
            if (IsRepeatButton(control)) PostMessageW(window, UIM_BUTTONREPEAT, message, 0);
            if (control->kind == kKindPaintedSlider) {
                *result = UiSliderPress(ctx, page, control, window, message, wParam, lParam);
                return true;
            }
            return false;
        case WM_MOUSEMOVE:
            // If a hit test brought the hot cursor back while the button is still down, it becomes
            // the pressed one again.
            if (wParam & MK_LBUTTON) PressedCursor(ctx);
            return false;
        case WM_LBUTTONUP:
            // Posted for every kind; where no loop is running, the stop is simply consumed.
            PostMessageW(window, UIM_BUTTONREPEAT, 0, 0);
            HotCursorBack(ctx);
            if (control->kind == kKindCheckList) {
                CtlDispatchMessage(ctx, page, control, message, wParam, lParam);
                return false;
            }
            // A hidden or greyed slider had its press swallowed, so its release is swallowed too.
            if (control->kind == kKindPaintedSlider && (kinds::IsHidden(control) || kinds::IsGreyed(control)))
                return true;
            if (!UiActivateOnRelease(ctx, page, control, window, message, wParam, lParam)) return false;
            // The control's own release never runs: the capture its press took goes with it,
            // or every later click of the sheet would reach this control.
            if (GetCapture() == window) ReleaseCapture();
            return true;
        case WM_NCHITTEST:
            return UiPictureHitTest(ctx, page, control, window, lParam, result);
        case WM_ERASEBKGND:
            if (!UiEraseControl(control, window, wParam)) return false;
            *result = TRUE;
            return true;
        case WM_PAINT:
            if (control->kind != kKindPicture && control->kind != kKindPaintedSlider) return false;
            UiPaintControl(ctx, page, control, window);
            return true;
        case WM_RBUTTONDOWN:
            // A right press during a left press ends the left one, as if the button had been
            // released at this point.
            if (wParam & MK_LBUTTON) PostMessageW(window, WM_LBUTTONUP, 0, lParam);
            return false;
        case WM_RBUTTONDBLCLK: {
            // A control flagged for the service gesture answers the hit test itself, so the
            // page never sees the double-click: it is handed on in the page's coordinates.
            if (!(control->flags & kFlagServiceGesture) || !(wParam & MK_CONTROL) || !(wParam & MK_SHIFT) ||
                !page->hwnd)
                return false;
            POINT point{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
            MapWindowPoints(window, page->hwnd, &point, 1);
            SendMessageW(page->hwnd, message, wParam, MAKELPARAM(point.x, point.y));
            return true;
        }
        case UIM_BUTTONREPEAT:
            // A zero wParam is the stop and starts nothing. Either form is consumed, so the saved
            // procedure does not see this private message.
            if (wParam && IsRepeatButton(control))
                RunRepeat(ctx, page, control, window, wParam == WM_KEYDOWN);
            return true;
        case WM_SETCURSOR: {
            const SheetFrameState& frame = ctx->work->frame;
            const HCURSOR shown = GetCursor();
            // TRUE ends the cursor handling; otherwise the default processing would put the class
            // cursor back on each mouse move.
            if (shown && (shown == frame.hotCursor || shown == frame.pressedCursor)) {
                *result = TRUE;
                return true;
            }
            return false;
        }
        default:
            return false;
    }
}

}  // namespace

int UiIsNumericKey(DriverContext* ctx, WCHAR character) {
    if ((character >= u'0' && character <= u'9') || character == 8) return 1;
    // Only the separator in use is accepted: with a decimal comma "," gives 1 and "." gives 0. A
    // minus sign is refused in both cases.
    return character == (ItmUsesDecimalComma(ctx) ? u',' : u'.') ? 1 : 0;
}

LRESULT CALLBACK UiControlSubclassProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    auto* control = reinterpret_cast<ControlRecord*>(GetWindowLongPtrW(window, GWLP_USERDATA));
    if (!control) return 0;
    const auto saved = reinterpret_cast<WNDPROC>(control->savedWndProc);
    HWND parent = GetParent(window);
    auto* ctx = parent ? reinterpret_cast<DriverContext*>(GetWindowLongPtrW(parent, DWLP_USER)) : nullptr;
    // The page is looked up only when the work block exists. The handlers read the frame state
    // from that block unchecked, so this test has to stay in front of them.
    PageRecord* page = ctx && ctx->work ? CtxFindPageByWindow(ctx->pages, parent) : nullptr;
    if (ctx && page) {
        // Modules come first, and an answer of 1 ends the message with result 0 before the handler
        // here sees it.
        if (CtxDispatchModuleMessage(ctx, page, control, message, wParam, lParam) == 1) return 0;
        LRESULT result = 0;
        if (Handle(ctx, page, control, window, message, wParam, lParam, &result)) return result;
    }
    return saved ? CallWindowProcW(saved, window, message, wParam, lParam) : DefWindowProcW(window, message, wParam, lParam);
}
