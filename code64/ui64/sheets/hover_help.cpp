/*
 * Prepares text popups for controls under the mouse and runs the small note icons that stand
 * beside them. One popup exists at a time and its state lies in the work frame: UiShowHoverHelp
 * drops the old one, picks and measures the text, creates a hidden window and starts a timer on
 * the page window, whose WM_TIMER ends the wait. UiPaintHoverPopup later draws the text it reads
 * back from that window. The icons are STATIC windows given UiLockIconProc, which finds its
 * control in the icon's user data and the context in the parent dialog's, so both must be set
 * before it does more than pass messages on.
 */
#include "sheets/hover_help.h"

#include "context/context_extensions.h"
#include "context/feature_modules.h"
#include "items/item_access.h"
#include "kinds/control_helpers.h"
#include "kinds/control_kinds.h"
#include "language/resource_strings.h"
#include "messages/message_box.h"
#include "resources/picture_compositor.h"
#include "rules/control_rules.h"
#include "zunt/model/model_tables.h"

#include "controls/wincontrols.h"
#include "gdi/wingdi.h"
#include "modules/preset_names.h"

#include <algorithm>
#include <string>
#include <vector>

namespace {

constexpr UINT_PTR kHoverTimer = 1;
constexpr UINT kHoverDelayMs = 1000;
constexpr std::int16_t kKindCombo = 43, kKindPictureCombo = 48, kKindTrayPicture = 2;
constexpr std::uint16_t kInTrayPicture = 2067, kOutTrayPicture = 3203;
constexpr int kMarginX = 16, kMarginY = 12;
// Characters handed to the loaders; the buffers are made one longer, so a text of this length
// still ends in a zero.
constexpr std::size_t kTextChars = 1025;
constexpr std::uint32_t kNotePicture = 7006;
constexpr std::uint16_t kFeatureLocks = 2;
constexpr std::uint32_t kMarkLocked = 1u << 0;

// Process-wide, as the window system's classes are: the STATIC procedure the icons pass
// messages on to, and the icon that last got the focus (for its focus rectangle).
WNDPROC gStaticProc = nullptr;
HWND gFocusedIcon = nullptr;

// Falls back to the default procedure while no STATIC procedure has been recorded.
LRESULT PassOn(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    return gStaticProc ? CallWindowProcW(gStaticProc, window, message, wParam, lParam)
                       : DefWindowProcW(window, message, wParam, lParam);
}

bool IsCombo(const ControlRecord* c) { return c->kind == kKindCombo || c->kind == kKindPictureCombo; }
bool IsTrayPicture(const ControlRecord* c) {
    return c->kind == kKindTrayPicture && (c->controlId == kInTrayPicture || c->controlId == kOutTrayPicture);
}

// The pending timer killed and the popup destroyed; what a shown one covered is painted
// again.
void DropPopup(SheetFrameState& frame) {
    // The timer belongs to the window it was set on, so that window is kept beside its number and
    // both are needed to stop it.
    if (frame.hoverTimer && frame.hoverWindow) KillTimer(static_cast<HWND>(frame.hoverWindow), frame.hoverTimer);
    // Visibility has to be read before the window is destroyed; a popup still waiting for its
    // timer covered nothing and needs no repaint.
    const bool wasShown = frame.hoverPopup && IsWindowVisible(static_cast<HWND>(frame.hoverPopup));
    if (frame.hoverPopup) DestroyWindow(static_cast<HWND>(frame.hoverPopup));
    if (wasShown && frame.hoverWindow) PostMessageW(static_cast<HWND>(frame.hoverWindow), WM_PAINT, 0, 0);
    frame.hoverTimer = 0;
    frame.hoverPopup = nullptr;
    frame.hoverControl = 0;
    frame.hoverKey = 0;
    frame.hoverControlWindow = nullptr;
}

// Lines split at `separator`, with their extents in the window's font.
SIZE MeasureLines(HDC dc, const std::u16string& text, char16_t separator, bool sumHeights) {
    // Width is the widest line. Height is either the sum of the lines or, without `sumHeights`,
    // the last line's height times the count: three lines of 13 give 39.
    SIZE total{0, 0};
    int lines = 0;
    std::size_t start = 0;
    for (;;) {
        const std::size_t end = text.find(separator, start);
        std::u16string line = text.substr(start, end == std::u16string::npos ? std::u16string::npos : end - start);
        while (!line.empty() && (line.back() == u'\r' || line.back() == u'\n')) line.pop_back();
        while (!line.empty() && (line.front() == u'\r' || line.front() == u'\n')) line.erase(line.begin());
        SIZE extent{0, 0};
        // An empty line is measured as one space, so it keeps its height, but it adds nothing to
        // the width.
        GetTextExtentPoint32W(dc, line.empty() ? u" " : line.c_str(), line.empty() ? 1 : static_cast<int>(line.size()),
                              &extent);
        total.cx = std::max(total.cx, line.empty() ? 0 : extent.cx);
        total.cy = sumHeights ? total.cy + extent.cy : extent.cy;
        ++lines;
        if (end == std::u16string::npos) break;
        // Steps over the separator alone. When splitting at "\r", the "\n" of a pair is left at
        // the head of the next line and trimmed there.
        start = end + 1;
    }
    if (!sumHeights) total.cy *= lines;
    return total;
}

// The screen less the task bar, by the side the task bar stands on.
RECT WorkArea() {
    RECT work{0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
    const RECT screen = work;
    // Without a task bar window the whole screen is used.
    HWND tray = FindWindowW(u"Shell_TrayWnd", nullptr);
    RECT bar{};
    if (!tray || !GetWindowRect(tray, &bar)) return work;
    const LONG midX = (screen.left + screen.right) / 2, midY = (screen.top + screen.bottom) / 2;
    // The bar's side is the one where it lies wholly beyond the middle of the screen. On 1920 x
    // 1080, a bar from (0, 1040) to (1920, 1080) fails the first three tests, and its top of 1040
    // is past 540, so the area ends at 1040.
    if (bar.left > midX) work.right = bar.left;
    else if (bar.right < midX) work.left = bar.right;
    else if (bar.bottom < midY) work.top = bar.bottom;
    else if (bar.top > midY) work.bottom = bar.top;
    return work;
}

// Shifts a span back inside low..high. At 1900 with size 200, high 1920 and margin 16, it moves to
// 1704. The low edge is applied last, so a text too large for the area starts at its beginning and
// runs over the far end.
LONG Place(LONG at, LONG size, LONG low, LONG high, LONG margin) {
    if (at + size + margin > high) at = high - size - margin;
    return std::max(at, low + margin);
}

}  // namespace

void UiUpdateHoverHelp(DriverContext* ctx, ControlRecord* control, HWND window, std::int32_t x, std::int32_t y) {
    UiShowHoverHelp(ctx, control, window, x, y, -1);
}

void UiShowHoverHelp(DriverContext* ctx, ControlRecord* control, HWND window, std::int32_t x, std::int32_t y,
                     std::int32_t entry) {
    if (!ctx || !ctx->work) return;
    SheetFrameState& frame = ctx->work->frame;
    // The key tells whether the mouse still rests on the same thing: the entry for a combo box, y
    // for a tray picture, x otherwise. It is fixed before a missing entry is replaced by the
    // selection below, so repeated calls compare alike.
    std::int32_t key = x;
    if (control && IsCombo(control) && entry >= 0) key = entry;
    else if (control && IsTrayPicture(control)) key = y;
    // Same control and key: the popup and its running timer are left alone, otherwise each call
    // would restart the wait.
    if (control && frame.hoverPopup && frame.hoverControl == control->controlId && frame.hoverKey == key) return;
    // A removal waits while a popup is still waiting for its timer.
    if (!control && frame.hoverTimer) return;
    // Dropped before the checks that follow, so a null control, or one without help, also takes
    // the old popup away.
    DropPopup(frame);
    if (!control || !window) return;
    if (IsCombo(control) && entry < 0 && control->hwnd)
        entry = static_cast<std::int32_t>(SendMessageW(control->hwnd, CB_GETCURSEL, 0, 0));
    const bool presetList = control->kind == kKindPresetList;
    // A combo box with no selection gives -1 here and, without a hint of its own, gets no popup.
    if (!control->hintId && !(IsCombo(control) && entry >= 0) && !presetList) return;

    HDC screen = GetDC(nullptr);
    HDC dc = CreateCompatibleDC(screen);
    ReleaseDC(nullptr, screen);
    // The text is measured in the font the popup is given later; with another font the window size
    // would not fit.
    HANDLE oldFont = SelectObject(dc, reinterpret_cast<HANDLE>(SendMessageW(window, WM_GETFONT, 0, 0)));
    std::vector<WCHAR> buffer(kTextChars + 1, 0);
    std::u16string text;
    SIZE size{0, 0};
    POINT anchor{x, y};
    if (control->hintId) {
        ResLoadString(ctx, control->hintId, buffer.data(), static_cast<std::int32_t>(kTextChars), 0);
        text = buffer.data();
        size = MeasureLines(dc, text, u'\n', false);
    } else if (IsCombo(control)) {
        // -1 is also the combo box's error answer. Such an entry has no value to look up, so its
        // own list text is shown instead.
        const LRESULT data = control->hwnd ? SendMessageW(control->hwnd, CB_GETITEMDATA, static_cast<WPARAM>(entry), 0) : -1;
        const std::uint16_t hint = data != -1 ? ItmGetValueHintId(control, static_cast<std::uint16_t>(data)) : 0;
        if (hint) ResLoadString(ctx, hint, buffer.data(), static_cast<std::int32_t>(kTextChars), 0);
        else if (control->hwnd && SendMessageW(control->hwnd, CB_GETLBTEXTLEN, static_cast<WPARAM>(entry), 0) <
                                      static_cast<LRESULT>(kTextChars))
            SendMessageW(control->hwnd, CB_GETLBTEXT, static_cast<WPARAM>(entry), reinterpret_cast<LPARAM>(buffer.data()));
        text = buffer.data();
        size = MeasureLines(dc, text, u'\n', false);
    } else if (control->hwnd) {
        // The preset tile under the anchor: its comment, "\n" pairs as line breaks.
        CtxPushSnapshot(ctx);
        const MeasureItemRow* row = CtlFindMeasureRow(control->controlId);
        RECT box{};
        GetWindowRect(control->hwnd, &box);
        MapWindowPoints(nullptr, window, reinterpret_cast<POINT*>(&box), 2);
        if (row && row->width > 0 && row->height > 0) {
            // Tiles lie side by side in one row. With tiles 100 wide, top index 3 and the mouse
            // 250 from the left edge, the index is 3 + 2 = 5.
            const LRESULT index = SendMessageW(control->hwnd, LB_GETTOPINDEX, 0, 0) + (x - box.left) / row->width;
            if (index < SendMessageW(control->hwnd, LB_GETCOUNT, 0, 0) && y - box.top < row->height) {
                // The anchor becomes the tile's centre, wherever in it the mouse is: for index 5
                // above, (5 - 3) * 100 + 50 = 250 from the box's left.
                anchor.x = box.left + static_cast<LONG>((index - SendMessageW(control->hwnd, LB_GETTOPINDEX, 0, 0)) *
                                                        row->width) + row->width / 2;
                anchor.y = box.top + row->height / 2;
                UcfReadPresetListKey(ctx, control->hwnd, static_cast<std::int32_t>(index), 2, buffer.data());
                for (WCHAR c : std::u16string(buffer.data())) {
                    // The backslash already copied is overwritten by "\r" and the "n" becomes
                    // "\n", so two typed characters turn into one line break.
                    if (!text.empty() && text.back() == u'\\' && c == u'n') {
                        text.back() = u'\r';
                        text.push_back(u'\n');
                    } else {
                        text.push_back(c);
                    }
                }
            }
        }
        // Balances the push at the head of this branch, also when no tile was found.
        CtxPopSnapshot(ctx, 1);
        if (!text.empty()) size = MeasureLines(dc, text, u'\r', true);
    }
    // The old font goes back first, as a DC should not be deleted with the window's font still
    // selected.
    SelectObject(dc, oldFont);
    DeleteDC(dc);
    if (text.empty()) return;

    POINT at = anchor;
    ClientToScreen(window, &at);
    const RECT work = WorkArea();
    at.x = Place(at.x, size.cx, work.left, work.right, kMarginX);
    at.y = Place(at.y, size.cy, work.top, work.bottom, kMarginY);
    // Created without WS_VISIBLE, so it stays hidden. The 6 extra pixels of height are a one-pixel
    // border and the painter's inset of 2, on both sides; the width gets 2 more to spare.
    HWND popup = CreateWindowExW(0, u"STATIC", text.c_str(), WS_POPUP | WS_BORDER, at.x, at.y, size.cx + 8, size.cy + 6,
                                 window, nullptr, ResGetResourceModule(ctx), nullptr);
    if (!popup) return;
    SendMessageW(popup, WM_SETFONT, SendMessageW(window, WM_GETFONT, 0, 0), FALSE);
    frame.hoverPopup = popup;
    frame.hoverControl = control->controlId;
    frame.hoverKey = key;
    frame.hoverControlWindow = control->hwnd;
    frame.hoverWindow = window;
    // With no callback, the timer arrives as WM_TIMER at `window`.
    frame.hoverTimer = SetTimer(window, kHoverTimer, kHoverDelayMs, nullptr);
}

void UiPaintHoverPopup(DriverContext* ctx) {
    if (!ctx || !ctx->work || !ctx->work->frame.hoverPopup) return;
    HWND popup = static_cast<HWND>(ctx->work->frame.hoverPopup);
    std::vector<WCHAR> text(kTextChars + 1, 0);
    GetWindowTextW(popup, text.data(), static_cast<int>(kTextChars));
    HDC dc = GetDC(popup);
    if (!dc) return;
    HANDLE oldFont = SelectObject(dc, reinterpret_cast<HANDLE>(SendMessageW(popup, WM_GETFONT, 0, 0)));
    RECT client{};
    GetClientRect(popup, &client);
    HBRUSH fill = CreateSolidBrush(RGB(255, 255, 216));
    FillRect(dc, &client, fill);
    DeleteObject(fill);
    SetTextColor(dc, RGB(0, 0, 0));
    SetBkMode(dc, TRANSPARENT);
    InflateRect(&client, -2, -2);
    // No word breaking is asked for, so lines end only where the text has breaks, as they were
    // measured; "&" is drawn as it is.
    DrawTextW(dc, text.data(), -1, &client, DT_NOPREFIX | DT_NOCLIP | DT_EXPANDTABS);
    SelectObject(dc, oldFont);
    ReleaseDC(popup, dc);
    // The drawing used GetDC, which leaves the update region as it was; without this, WM_PAINT
    // would keep coming.
    ValidateRect(popup, nullptr);
}

void UiSubclassLockIcon(HWND icon) {
    const auto previous =
        reinterpret_cast<WNDPROC>(SetWindowLongPtrW(icon, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(UiLockIconProc)));
    // An icon subclassed twice returns this very procedure; storing that would make PassOn call
    // itself without end.
    if (previous && previous != UiLockIconProc) gStaticProc = previous;
}

LRESULT CALLBACK UiLockIconProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    auto* control = reinterpret_cast<ControlRecord*>(GetWindowLongPtrW(window, GWLP_USERDATA));
    HWND page = GetParent(window);
    auto* ctx = page ? reinterpret_cast<DriverContext*>(GetWindowLongPtrW(page, DWLP_USER)) : nullptr;
    // Messages can arrive before the user data is set or without a page; only the focus note is
    // kept right then.
    if (!control || !ctx || !ctx->work) {
        if (message == WM_DESTROY && gFocusedIcon == window) gFocusedIcon = nullptr;
        return PassOn(window, message, wParam, lParam);
    }
    SheetFrameState& frame = ctx->work->frame;
    const auto hot = static_cast<HCURSOR>(frame.hotCursor), pressed = static_cast<HCURSOR>(frame.pressedCursor);
    switch (message) {
        case WM_NCPAINT:
            return 0;
        case WM_SETFOCUS:
        case WM_KILLFOCUS: {
            if (message == WM_SETFOCUS) gFocusedIcon = window;
            RECT box{};
            GetWindowRect(window, &box);
            MapWindowPoints(nullptr, page, reinterpret_cast<POINT*>(&box), 2);
            // The page below is invalidated with the icon's area erased, so an old focus rectangle
            // goes away.
            InvalidateRect(page, &box, TRUE);
            return PassOn(window, message, wParam, lParam);
        }
        case WM_PAINT: {
            PAINTSTRUCT paint{};
            HDC dc = BeginPaint(window, &paint);
            if (!dc) return 0;
            // The DC is lent to the drawing code through the frame for this one call and is
            // cleared before EndPaint makes it invalid.
            frame.paintDc = dc;
            ResDrawComposedPicture(ctx, nullptr, CtxFindPage(ctx, ctx->currentPage), window, nullptr, kNotePicture, 0, 0);
            frame.paintDc = nullptr;
            if (gFocusedIcon == window && GetFocus() == window) {
                RECT client{};
                GetClientRect(window, &client);
                DrawFocusRect(dc, &client);
                // DrawFocusRect inverts pixels, so a second call on the same ones would remove the
                // rectangle. It is drawn once for each focus gained.
                gFocusedIcon = nullptr;
            }
            EndPaint(window, &paint);
            return 0;
        }
        case WM_NCHITTEST: {
            RECT box{};
            GetWindowRect(window, &box);
            if (!PtInRect(&box, POINT{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)}))
                return PassOn(window, message, wParam, lParam);
            const HCURSOR shown = GetCursor();
            if (hot && shown != hot) {
                // Only a foreign cursor is saved, not one of the icon's own two.
                if (shown != pressed) frame.savedCursor = shown;
                SetCursor(hot);
                // Capture lets the icon see the mouse leave, which WM_MOUSEMOVE uses to release
                // it.
                SetCapture(window);
            }
            // A plain STATIC answers HTTRANSPARENT, and clicks would go to the page behind it.
            return HTCLIENT;
        }
        case WM_MOUSEMOVE: {
            RECT client{};
            GetClientRect(window, &client);
            // Under capture the coordinates can be negative, hence the signed macros.
            if (PtInRect(&client, POINT{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)})) return 0;
            if (GetCapture() == window) ReleaseCapture();
            return PassOn(window, message, wParam, lParam);
        }
        case WM_LBUTTONDOWN:
            if (hot && pressed && GetCursor() == hot) SetCursor(pressed);
            return 0;
        case WM_KEYUP:
        case WM_LBUTTONUP: {
            // The space bar acts as a click; other keys go to the STATIC procedure.
            if (message == WM_KEYUP && wParam != VK_SPACE) break;
            if (hot && pressed && GetCursor() == pressed) SetCursor(hot);
            // The lock note needs the feature as well as a lock, marked or looked up; otherwise
            // the control's ordinary note is used.
            const bool locked = UcfHasFeature(ctx, kFeatureLocks) &&
                                ((control->runtimeMarks & kMarkLocked) || ItmIsControlLocked(ctx, control));
            const std::uint16_t note = locked ? control->lockNoteId : control->messageId;
            // Released before the message box opens, so the icon does not hold the mouse
            // meanwhile.
            if (GetCapture() == window) ReleaseCapture();
            if (note) MsgShow(ctx, page, note, MB_ICONINFORMATION, MB_OK);
            return 0;
        }
        case WM_DESTROY:
            // Window handles are reused, and a later icon could otherwise pass for this one.
            if (gFocusedIcon == window) gFocusedIcon = nullptr;
            break;
        default:
            break;
    }
    return PassOn(window, message, wParam, lParam);
}
