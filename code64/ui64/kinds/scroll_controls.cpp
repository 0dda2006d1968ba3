/*
 * Keeps scroll bars and track bars in step with numeric option values. For each kind, init gives
 * the window its range, refresh writes the item's value as the position, and the message handler
 * turns a scroll notification back into a value and stores it. No position is kept here: handlers,
 * limits and the painter read range and position back from the window, so the range must be set
 * before the position. Spin bars may work in display units and sliders may run reversed, and each
 * conversion on refresh has its inverse in the message handler.
 */
#include "kinds/scroll_controls.h"

#include "context/feature_modules.h"
#include "description/option_nodes.h"
#include "items/item_access.h"
#include "items/units.h"
#include "kinds/control_helpers.h"
#include "kinds/control_kinds.h"
#include "kinds/kind_support.h"
#include "language/resource_strings.h"
#include "resources/bitmaps.h"
#include "resources/color_adjust.h"
#include "resources/picture_compositor.h"
#include "sheets/hover_help.h"
#include "sheets/page_dialog.h"
#include "sheets/value_commit.h"
#include "userlists/control_ranges.h"
#include "zunt/items/control_blocks.h"

#include "controls/commctrl.h"
#include "controls/wincontrols.h"
#include "gdi/wingdi.h"
#include "modules/modules.h"

#include <algorithm>

using kinds::IsGreyed;
using kinds::NodeOf;

namespace {

// Fallback limits for controls whose option gives no numeric range.
constexpr std::int32_t kSliderMinimum = 0, kSliderMaximum = 200;
constexpr std::int32_t kSpinMinimum = -100, kSpinMaximum = 100;

// Null unless the low byte of the option's type says numeric and it has values; callers then use
// the fallback limits.
const NumericValues* RangeOf(const ControlRecord* control) {
    const OptionNode* node = NodeOf(control);
    if (!node || (node->type & 0xFF) != kOptionNumeric || !node->values) return nullptr;
    return DescLink<NumericValues>(node->values);
}

const ScrollStepBlock* StepsOf(const ControlRecord* control) {
    return static_cast<const ScrollStepBlock*>(CtlGetExtraData(control, 3));
}

// The block's steps count only when it names a track picture.
const ScrollStepBlock* PictureSteps(const ControlRecord* control) {
    const ScrollStepBlock* steps = StepsOf(control);
    return steps && steps->trackPicture ? steps : nullptr;
}

// Both limits stay 0 when the window does not answer.
void ScrollRange(HWND window, std::int32_t& minimum, std::int32_t& maximum) {
    INT low = 0, high = 0;
    SendMessageW(window, SBM_GETRANGE, reinterpret_cast<WPARAM>(&low), reinterpret_cast<LPARAM>(&high));
    minimum = low;
    maximum = high;
}

// With a range of 0 to 200, 205 becomes 200 and -3 becomes 0.
std::int32_t Limit(HWND window, std::int32_t position) {
    std::int32_t minimum = 0, maximum = 0;
    ScrollRange(window, minimum, maximum);
    if (position < minimum) position = minimum;
    if (position > maximum) position = maximum;
    return position;
}

// Works one way only: a control that is no longer greyed is not enabled again here.
void DisableWhenGreyed(const ControlRecord* control) {
    if (IsGreyed(control) && IsWindowEnabled(control->hwnd)) EnableWindow(control->hwnd, FALSE);
}

// Values are stored unsigned; the cast brings a negative setting such as -5 back with its sign.
std::int32_t OptionValue(DriverContext* ctx, const ControlRecord* control) {
    return static_cast<std::int32_t>(ItmGetOptionValue(ctx, control->item));
}

bool FromThisControl(const ControlRecord* control, WPARAM wParam, LPARAM lParam) {
    return CtlIsNotifyFromControl(wParam, lParam, control->hwnd);
}

// The slider's position for the item's value: reversed, the maximum less the value, held
// within the scroll range.
std::int32_t SliderPosition(DriverContext* ctx, ControlRecord* control, bool reversed) {
    const std::int32_t value = OptionValue(ctx, control);
    if (!reversed) return value;
    std::int32_t minimum = 0, maximum = 0;
    ScrollRange(control->hwnd, minimum, maximum);
    return Limit(control->hwnd, maximum - value);
}

// The item is not tested, because painting and the mouse and colour messages do without one;
// callers that read or store a value check it themselves.
bool Usable(const DriverContext* ctx, const ControlRecord* control) {
    return ctx && ctx->work && control && control->hwnd;
}

using SetWindowThemeProc = HRESULT(WINAPI*)(HWND, LPCWSTR, LPCWSTR);

// Visual styles off for the slider, where the optional theme library is there to ask.
void DrawWithoutTheme(HWND window) {
    HMODULE theme = LoadLibraryW(u"UxTheme.DLL");
    if (!theme) return;
    // A library without this export gives null and the call is skipped; the library is released
    // either way.
    if (auto set = reinterpret_cast<SetWindowThemeProc>(reinterpret_cast<void (*)()>(GetProcAddress(theme, "SetWindowTheme"))))
        set(window, u" ", u" ");
    FreeLibrary(theme);
}

// A bar of the arrow glyphs.
void Bar(HDC dc, RECT bar, COLORREF colour) { CtlFillRect(dc, &bar, colour); }

}  // namespace

// The flag starts at 0, so a slider runs the normal way unless a module sets it. The question is
// asked anew at each call and the answer is not kept.
bool kinds::IsSliderReversed(DriverContext* ctx, ControlRecord* control) {
    ControlFlagEvent record{control, 0};
    CtxFireModuleEvent(ctx, kEventSliderReversed, &record);
    return record.flag != 0;
}

// The limits are settled in rising priority: the fallback, the option's own range, that range in
// display units, and last a module's answer.
std::int32_t CtlSpinInit(DriverContext* ctx, PageRecord* page, ControlRecord* control) {
    if (!Usable(ctx, control) || !control->item) return 0;
    std::int32_t minimum = kSpinMinimum, maximum = kSpinMaximum;
    if (const NumericValues* range = RangeOf(control)) {
        minimum = range->minimum;
        maximum = range->maximum;
        if (control->flags & CTLF_DISPLAY_UNITS) ItmGetControlRange(ctx, control, &minimum, &maximum);
    }
    kinds::ControlRangeEvent answer{control, 0, 0, 0};
    CtxFireModuleEvent(ctx, kinds::kEventSpinRange, &answer);
    // Only an answer of exactly 1 replaces the limits; the record starts at 0, so silence keeps
    // them.
    if (answer.answered == 1) {
        maximum = answer.maximum;
        minimum = answer.minimum;
    }
    // The minimum travels in wParam; the cast extends its sign, so -100 arrives as -100.
    SendMessageW(control->hwnd, SBM_SETRANGE, static_cast<WPARAM>(minimum), maximum);
    // Comes after the range, since a position set earlier would be held to the old limits.
    CtlRefreshControl(ctx, page, control);
    return 0;
}

// The item keeps its value in its own unit; with CTLF_DISPLAY_UNITS the bar's range and position
// are both in the display unit.
void CtlSpinRefresh(DriverContext* ctx, PageRecord*, ControlRecord* control) {
    if (!Usable(ctx, control) || !control->item) return;
    std::int32_t position = OptionValue(ctx, control);
    if (control->flags & CTLF_DISPLAY_UNITS) {
        // The display unit may have changed since: its range is read again.
        std::int32_t minimum = 0, maximum = 0, low = 0, high = 0;
        ScrollRange(control->hwnd, low, high);
        minimum = low;
        maximum = high;
        ItmGetControlRange(ctx, control, &minimum, &maximum);
        // The range goes out before the position, which may lie outside the old limits after a
        // change of unit. An unchanged range is not sent again.
        if (minimum != low || maximum != high) SendMessageW(control->hwnd, SBM_SETRANGE, static_cast<WPARAM>(minimum), maximum);
        position = static_cast<std::int32_t>(ItmGetInDisplayUnits(ctx, 0, position));
    }
    SendMessageW(control->hwnd, SBM_SETPOS, static_cast<WPARAM>(position), TRUE);
    DisableWhenGreyed(control);
}

// Steps from the bar's present position, limits the result, converts it back from display units
// and stores it. The bar itself is not moved here; CtlSpinRefresh does that.
std::int32_t CtlSpinMessage(DriverContext* ctx, PageRecord* page, ControlRecord* control, UINT message,
                            WPARAM wParam, LPARAM lParam) {
    if (message != WM_VSCROLL || !Usable(ctx, control) || !FromThisControl(control, wParam, lParam) || IsGreyed(control))
        return 0;
    if (!control->item) return 0;
    const std::int32_t line = 1;
    const ScrollStepBlock* steps = PictureSteps(control);
    // Without a track picture the page step is 0, so a click between arrow and thumb leaves the
    // position as it is.
    const std::int32_t pageStep = steps ? steps->pageStep : 0;
    std::int32_t position = static_cast<std::int32_t>(SendMessageW(control->hwnd, SBM_GETPOS, 0, 0));
    switch (LOWORD(wParam)) {
        // Up raises the value, against the usual direction of a vertical scroll bar: a line up
        // from 5 gives 6.
        case SB_LINEUP: position += line; break;
        case SB_LINEDOWN: position -= line; break;
        case SB_PAGEUP: position += pageStep; break;
        case SB_PAGEDOWN: position -= pageStep; break;
        case SB_THUMBPOSITION:
        // The thumb position comes as 16 bits; the cast through short keeps negative ones, so
        // 0xFFFB is -5 and not 65531.
        case SB_THUMBTRACK: position = static_cast<short>(HIWORD(wParam)); break;
        // SB_ENDSCROLL ends up here too and stores the position unchanged.
        default: break;
    }
    position = Limit(control->hwnd, position);
    if (control->flags & CTLF_DISPLAY_UNITS) {
        // Modules are told the position while it is still in display units; the record is not read
        // back afterwards.
        kinds::ControlValueEvent record{control, position};
        CtxFireModuleEvent(ctx, kinds::kEventSpinPosition, &record);
        position = static_cast<std::int32_t>(ItmSetFromDisplayUnits(ctx, 0, position));
    }
    ItmStoreOptionValue(ctx, control->item, static_cast<std::uint32_t>(position));
    // Posted, not sent, so the linked window handles it after this message is done.
    if (ControlRecord* linked = page ? CtxFindControl(ctx, page, static_cast<std::uint16_t>(control->linkId)) : nullptr)
        if (linked->hwnd) PostMessageW(linked->hwnd, WM_PAINT, 0, 0);
    kinds::MarkSheetChanged(page);
    return 1;
}

// Sets limits but no position: unlike CtlSpinInit it runs no refresh, so the thumb is placed by
// the first refresh that follows.
std::int32_t CtlSliderInit(DriverContext* ctx, PageRecord*, ControlRecord* control) {
    if (!Usable(ctx, control) || !control->item) return 0;
    SCROLLINFO info{};
    info.cbSize = sizeof info;
    // Only the range is passed, which leaves the position and page size of the bar alone.
    info.fMask = SIF_RANGE;
    const NumericValues* range = RangeOf(control);
    info.nMin = range ? range->minimum : kSliderMinimum;
    info.nMax = range ? range->maximum : kSliderMaximum;
    SendMessageW(control->hwnd, SBM_SETSCROLLINFO, TRUE, reinterpret_cast<LPARAM>(&info));
    SendMessageW(control->hwnd, SBM_ENABLE_ARROWS, ESB_ENABLE_BOTH, 0);
    if (control->kind == kKindPaintedSlider) DrawWithoutTheme(control->hwnd);
    return 1;
}

void CtlSliderRefresh(DriverContext* ctx, PageRecord*, ControlRecord* control) {
    if (!Usable(ctx, control) || !control->item) return;
    const std::int32_t position = SliderPosition(ctx, control, kinds::IsSliderReversed(ctx, control));
    SendMessageW(control->hwnd, SBM_SETPOS, static_cast<WPARAM>(position), TRUE);
    DisableWhenGreyed(control);
}

void CtlPaintedSliderRefresh(DriverContext* ctx, PageRecord* page, ControlRecord* control) {
    if (!Usable(ctx, control) || !control->item) return;
    // Asked once for both uses, so the thumb position and the plus and minus signs agree.
    const bool reversed = kinds::IsSliderReversed(ctx, control);
    // Must come before the painting, which reads the position back from the window to place the
    // thumb. It also lets the system redraw the bar first, and the driver's picture then goes over
    // that.
    SendMessageW(control->hwnd, SBM_SETPOS, static_cast<WPARAM>(SliderPosition(ctx, control, reversed)), TRUE);
    DisableWhenGreyed(control);
    if (reversed) CtlPaintSliderReversed(ctx, page, control);
    else CtlPaintSliderNormal(ctx, page, control);
}

// The meaning of `page` depends on the message: a page record for the scroll and colour messages,
// a popup slot for the mouse press.
std::int32_t CtlSliderMessage(DriverContext* ctx, PageRecord* page, ControlRecord* control, UINT message,
                              WPARAM wParam, LPARAM lParam) {
    if (!Usable(ctx, control)) return 0;
    if (message == WM_HSCROLL) {
        if (!FromThisControl(control, wParam, lParam) || IsGreyed(control) || !control->item) return 0;
        const ScrollStepBlock* steps = PictureSteps(control);
        // The block's steps apply only with a track picture; otherwise an arrow moves by 1 and a
        // page click by 10.
        const std::int32_t line = steps ? steps->lineStep : 1, pageStep = steps ? steps->pageStep : 10;
        std::int32_t position = static_cast<std::int32_t>(SendMessageW(control->hwnd, SBM_GETPOS, 0, 0));
        switch (LOWORD(wParam)) {
            case SB_LINELEFT: position -= line; break;
            case SB_LINERIGHT: position += line; break;
            case SB_PAGELEFT: position -= pageStep; break;
            case SB_PAGERIGHT: position += pageStep; break;
            // These two move by one unit even where the block sets another line step.
            case SB_LEFT: position -= 1; break;
            case SB_RIGHT: position += 1; break;
            case SB_THUMBPOSITION:
            case SB_THUMBTRACK: position = static_cast<short>(HIWORD(wParam)); break;
            default: break;
        }
        position = Limit(control->hwnd, position);
        // Turned back only after limiting, because the limits apply to bar positions. With a range
        // of 0 to 200, position 170 stands for value 30, just as SliderPosition puts value 30 at
        // 170.
        if (kinds::IsSliderReversed(ctx, control)) {
            std::int32_t minimum = 0, maximum = 0;
            ScrollRange(control->hwnd, minimum, maximum);
            position = maximum - position;
        }
        // The value is committed before the refresh, which would otherwise still find the old one.
        UiCommitControlValueAs(ctx, page, control, static_cast<std::uint32_t>(position));
        UiRefreshPage(ctx, page, 0);
        return 1;
    }
    if (message == WM_CTLCOLORSCROLLBAR) {
        // lParam is the window of the bar being coloured, so requests for other bars on the page
        // are turned away.
        if (control->kind != kKindPaintedSlider || reinterpret_cast<HWND>(lParam) != control->hwnd || !PictureSteps(control) ||
            !page || !page->hwnd)
            return 0;
        SetWindowLongPtrW(page->hwnd, DWLP_MSGRESULT, reinterpret_cast<LONG_PTR>(GetStockObject(NULL_BRUSH)));
        return 1;
    }
    if (message != WM_LBUTTONDOWN || control->kind != kKindPaintedSlider) return 0;
    // Called by the subclass procedure: `page` is the slot of the popup window.
    auto* slot = reinterpret_cast<HWND*>(page);
    const int x = static_cast<short>(LOWORD(lParam));
    const int arrow = CtlGetScrollArrowWidth();
    RECT client{};
    GetClientRect(control->hwnd, &client);
    // Cleared before the returns below, so a press on the track or a failed creation leaves no
    // stale handle with the caller.
    if (slot) *slot = nullptr;
    // With arrows 16 wide in a client area of 200, x from 17 to 183 is the track; 16 and 184
    // already belong to the arrows.
    if (x > arrow && x < client.right - arrow) return 0;  // on the track
    const bool left = x <= arrow;
    RECT screen{};
    GetWindowRect(control->hwnd, &screen);
    const int height = screen.bottom - screen.top;
    const PageRecord* current = CtxFindPage(ctx, ctx->currentPage);
    // A popup is placed in screen coordinates, hence the window rectangle here where the hit test
    // used the client area.
    HWND popup = CreateWindowExW(0, u"STATIC", u"", WS_POPUP, left ? screen.left : screen.right - arrow, screen.top, arrow,
                                 height, current ? current->hwnd : nullptr, nullptr,
                                 reinterpret_cast<HINSTANCE>(ResGetResourceModule(ctx)), nullptr);
    if (!popup) return 0;
    // The popup outlives this call: its handle leaves through the slot and nothing here destroys
    // it.
    if (slot) *slot = popup;
    // Shown without activation, so the focus is not taken from the slider.
    ShowWindow(popup, SW_SHOWNOACTIVATE);
    // The left arrow lowers the value, unless the slider runs reversed.
    const bool plus = left == kinds::IsSliderReversed(ctx, control);
    if (HDC dc = GetDC(popup)) {
        const RECT face{0, 0, arrow, height};
        // The page argument is null because `page` holds the slot in this branch.
        CtlPaintButtonFace(ctx, nullptr, control, nullptr, dc, &face, 2, true, true);
        Bar(dc, {4, height / 2 - 1, arrow - 4, height / 2 + 1}, RGB(0, 0, 0));
        if (plus) Bar(dc, {arrow / 2 - 1, 4, arrow / 2 + 1, height - 4}, RGB(0, 0, 0));
        ReleaseDC(popup, dc);
    }
    // The face was painted outside WM_PAINT; without this the static control would answer its
    // pending paint and draw over it.
    ValidateRect(popup, nullptr);
    // Also 0 when a popup was opened: the slot carries the result.
    return 0;
}

// Draws straight onto the window from its present range and position, in layers: track picture,
// both arrows, then the thumb.
void CtlPaintSlider(DriverContext* ctx, PageRecord* page, ControlRecord* control, int reversed) {
    if (!Usable(ctx, control)) return;
    const bool focus = GetFocus() == control->hwnd;
    HDC dc = CtlGetDC(ctx, control->hwnd);
    if (!dc) return;
    std::int32_t minimum = 0, maximum = 0;
    ScrollRange(control->hwnd, minimum, maximum);
    const std::int32_t position = static_cast<std::int32_t>(SendMessageW(control->hwnd, SBM_GETPOS, 0, 0));
    const std::int32_t span = maximum - minimum;
    // An empty range has no thumb position and would divide by zero below; nothing is drawn.
    if (span == 0) {
        CtlReleaseDC(ctx, control->hwnd, dc);
        return;
    }
    RECT client{};
    GetClientRect(control->hwnd, &client);
    const LONG L = client.left, T = client.top, R = client.right, B = client.bottom;
    const LONG a = CtlGetScrollArrowWidth();
    const RECT left{L, T, L + a, B}, right{R - a, T, R, B};
    // The thumb is as wide as an arrow, so its left edge travels the client width less three arrow
    // widths. With a width of 232, arrows of 16 and a range of 0 to 200, the travel is 184:
    // position 50 puts the edge at 16 + 46 = 62, and position 200 at 200, where the thumb just
    // touches the right arrow. The product is taken in 64 bits so that a wide range does not
    // overflow it.
    const LONG t = static_cast<LONG>(L + a + static_cast<std::int64_t>(R - a - (L + a) - a) * (position - minimum) / span);
    const RECT thumb{t, T, t + a, B};

    const ScrollStepBlock* steps = StepsOf(control);
    if (steps && steps->trackPicture && ResPaletteEntry(nullptr, 0, 0) == 0) {
        ResResetPreviewCache(ctx);
        BITMAP size{};
        // Loaded only to learn its size and freed at once; the drawing call below goes by the
        // picture's id. If loading fails the size stays 0 and the piece is empty.
        if (HBITMAP bitmap = ResLoadBitmap(ctx, steps->trackPicture)) {
            GetObjectW(bitmap, sizeof size, &size);
            DeleteObject(bitmap);
        }
        const RECT piece{L + a, T, L + a + size.bmWidth, T + size.bmHeight};
        ResDrawPicturePiece(ctx, nullptr, page, dc, &piece, 0, 0, steps->trackPicture, 2, 0);
        // The piece has the bitmap's own size, while the flush covers the whole track between the
        // arrows.
        const RECT track{L + a, T, R - a, B};
        ResFlushPreviewCache(ctx, control->hwnd, &track);
    }

    const COLORREF glyph = GetSysColor(COLOR_WINDOWTEXT);
    const LONG mid = (T + B) / 2;
    CtlPaintButtonFace(ctx, page, control, nullptr, dc, &left, 2, false, false);
    Bar(dc, {L + 3, mid - 1, L + a - 4, mid + 1}, glyph);
    if (reversed) {
        // A second bar through the centre makes the minus a plus: for an arrow from 0 to 16 it
        // runs from 7 to 9.
        const LONG c = (L + L + a) / 2;
        Bar(dc, {c - 1, T + 4, c + 1, B - 4}, glyph);
    }
    CtlPaintButtonFace(ctx, page, control, nullptr, dc, &right, 2, false, false);
    Bar(dc, {R - a + 3, mid - 1, R - 4, mid + 1}, glyph);
    if (!reversed) {
        const LONG c = (R - a + R) / 2;
        Bar(dc, {c - 1, T + 4, c + 1, B - 4}, glyph);
    }
    // Painted last so that it lies on top of the track; the focus changes its look.
    CtlPaintButtonFace(ctx, page, control, nullptr, dc, &thumb, 2, focus, focus);
    CtlReleaseDC(ctx, control->hwnd, dc);
}

void CtlPaintSliderNormal(DriverContext* ctx, PageRecord* page, ControlRecord* control) {
    CtlPaintSlider(ctx, page, control, 0);
}

void CtlPaintSliderReversed(DriverContext* ctx, PageRecord* page, ControlRecord* control) {
    CtlPaintSlider(ctx, page, control, 1);
}

// TBM_SETRANGE packs both limits into one parameter, 16 bits each, so larger limits lose their
// upper bits.
std::int32_t CtlTrackBarInit(DriverContext* ctx, PageRecord*, ControlRecord* control) {
    if (!Usable(ctx, control) || !control->item) return 0;
    const NumericValues* range = RangeOf(control);
    const auto minimum = static_cast<std::uint16_t>(range ? range->minimum : kSliderMinimum);
    const auto maximum = static_cast<std::uint16_t>(range ? range->maximum : kSliderMaximum);
    // No redraw yet, as setting the position just after redraws the control; the range goes first
    // so that the position is not held to the old one.
    SendMessageW(control->hwnd, TBM_SETRANGE, FALSE, MAKELONG(minimum, maximum));
    SendMessageW(control->hwnd, TBM_SETPOS, TRUE, OptionValue(ctx, control));
    return 1;
}

void CtlTrackBarRefresh(DriverContext* ctx, PageRecord*, ControlRecord* control) {
    if (!Usable(ctx, control) || !control->item) return;
    SendMessageW(control->hwnd, TBM_SETPOS, TRUE, OptionValue(ctx, control));
}

// A track bar moves its own thumb before it notifies, so the position is simply read back, with no
// stepping by scroll code as for the scroll bars.
std::int32_t CtlTrackBarMessage(DriverContext* ctx, PageRecord*, ControlRecord* control, UINT message,
                                WPARAM wParam, LPARAM lParam) {
    if (message != WM_HSCROLL || !Usable(ctx, control) || !FromThisControl(control, wParam, lParam) || !control->item)
        return 0;
    const auto position = static_cast<std::int32_t>(SendMessageW(control->hwnd, TBM_GETPOS, 0, 0));
    ItmStoreOptionValue(ctx, control->item, static_cast<std::uint32_t>(position));
    return 1;
}
