// Geometry: window and client rectangles, moves and z-order, coordinate mapping, system
// metrics of a 96-dpi screen, rectangle helpers and hit-testing.
#include "base/errors.h"
#include "user/window_state.h"

#include <algorithm>
#include <cstdint>

namespace zunt::win::user {

// Works out where windows lie, moves them and finds the window at a point. A window's rect and
// client are stored in its parent's client coordinates, and ClientOrigin turns them into screen
// positions by walking up the parents. SetWindowPos does the moving, sizing, showing and z-order;
// it sends its messages outside its own locked blocks and looks the window up again afterwards,
// since a handler may have destroyed it. UpdateClientRect then asks the window for its new client
// area. HitTest goes the other way, from a screen point down through the children.
POINT ClientOrigin(const Window& window) {
    POINT origin{window.client.left, window.client.top};
    // Each client corner is relative to the parent's client area, so the corners add up: a child
    // at 10 in a window whose client area starts at 104 lies at 114. The walk ends at the desktop
    // or at a handle that is not found. The caller holds the lock.
    for (const Window* p = window.parent ? Find(window.parent) : nullptr; p; p = p->parent ? Find(p->parent) : nullptr) {
        if (p->handle == DesktopHandle()) break;
        origin.x += p->client.left;
        origin.y += p->client.top;
    }
    return origin;
}

// The window rectangle is copied out, handed to the window procedure to be shrunk to the client
// area, and stored under a second lock. No lock taken here is held during the message, so the
// window has to be found anew.
void UpdateClientRect(HWND window) {
    RECT rect{};
    {
        auto lock = Lock();
        const Window* w = Find(window);
        if (!w) return;
        rect = w->rect;
    }
    SendMessageW(window, WM_NCCALCSIZE, FALSE, reinterpret_cast<LPARAM>(&rect));
    auto lock = Lock();
    if (Window* w = Find(window)) {
        // A frame larger than the window would leave the edges crossed; the client area then
        // becomes empty. Left 4 and right 1, for example, are stored as 4 and 4.
        rect.right = std::max(rect.right, rect.left);
        rect.bottom = std::max(rect.bottom, rect.top);
        w->client = rect;
    }
}

// Gives the width of the frame on each side. One main frame counts, the thick one before the
// dialog one before the plain border, and a client edge adds to it. WS_THICKFRAME with WS_CAPTION
// gives 4 at the left, right and bottom and 4 + 23 = 27 at the top.
RECT NonClientInsets(DWORD style, DWORD exStyle) {
    int frame = 0;
    if (style & WS_THICKFRAME) frame = GetSystemMetrics(SM_CXFRAME);
    else if ((style & WS_DLGFRAME) || (exStyle & WS_EX_DLGMODALFRAME)) frame = GetSystemMetrics(SM_CXDLGFRAME);
    else if (style & WS_BORDER) frame = GetSystemMetrics(SM_CXBORDER);
    if (exStyle & WS_EX_CLIENTEDGE) frame += GetSystemMetrics(SM_CXEDGE);
    if ((exStyle & WS_EX_STATICEDGE) && !(style & (WS_BORDER | WS_DLGFRAME | WS_THICKFRAME))) frame += 1;
    RECT insets{frame, frame, frame, frame};
    // WS_CAPTION is WS_BORDER and WS_DLGFRAME together, so both bits must be present. A plain
    // nonzero test would take a bare border for a caption.
    if ((style & WS_CAPTION) == WS_CAPTION)
        insets.top += (exStyle & WS_EX_TOOLWINDOW) ? 17 : GetSystemMetrics(SM_CYCAPTION);
    return insets;
}

}  // namespace zunt::win::user

using namespace zunt::win;
using namespace zunt::win::user;

BOOL WINAPI GetWindowRect(HWND window, LPRECT rect) {
    if (!rect) return FALSE;
    auto lock = Lock();
    const Window* w = Find(window);
    if (!w) return FALSE;
    *rect = w->rect;
    // A child's rectangle is shifted by its parent's client origin. That of a top-level window is
    // in screen coordinates already.
    if (const Window* p = w->parent ? Find(w->parent) : nullptr; p && p->handle != DesktopHandle()) {
        const POINT o = ClientOrigin(*p);
        OffsetRect(rect, o.x, o.y);
    }
    return TRUE;
}

BOOL WINAPI GetClientRect(HWND window, LPRECT rect) {
    if (!rect) return FALSE;
    auto lock = Lock();
    const Window* w = Find(window);
    if (!w) return FALSE;
    *rect = {0, 0, w->client.right - w->client.left, w->client.bottom - w->client.top};
    return TRUE;
}

// Works in a fixed order: fill in what the flags leave unchanged, let the window amend the
// request, store it, renew the client area, invalidate, and report the outcome with
// WM_WINDOWPOSCHANGED.
BOOL WINAPI SetWindowPos(HWND window, HWND insertAfter, int x, int y, int cx, int cy, UINT flags) {
    WINDOWPOS pos{window, insertAfter, x, y, cx, cy, flags};
    RECT oldRect{};
    HWND parent = nullptr;
    {
        auto lock = Lock();
        const Window* w = Find(window);
        if (!w || window == DesktopHandle()) return FALSE;
        oldRect = w->rect;
        parent = w->parent;
        // The present place or size replaces the ignored arguments, so the handler sees real
        // numbers and the code below can use pos without looking at these two flags again.
        if (flags & SWP_NOMOVE) pos.x = oldRect.left, pos.y = oldRect.top;
        if (flags & SWP_NOSIZE) pos.cx = oldRect.right - oldRect.left, pos.cy = oldRect.bottom - oldRect.top;
    }
    if (!(flags & SWP_NOSENDCHANGING)) SendMessageW(window, WM_WINDOWPOSCHANGING, 0, reinterpret_cast<LPARAM>(&pos));
    bool visibleBefore = false, visibleAfter = false, moved = false;
    {
        auto lock = Lock();
        Window* w = Find(window);
        if (!w) return FALSE;
        visibleBefore = (w->style & WS_VISIBLE) != 0;
        // From here pos counts and not the arguments, as the WM_WINDOWPOSCHANGING handler may have
        // changed it. Negative sizes become 0.
        const RECT next{pos.x, pos.y, pos.x + std::max(pos.cx, 0), pos.y + std::max(pos.cy, 0)};
        moved = !EqualRect(&next, &w->rect);
        w->rect = next;
        if (pos.flags & SWP_SHOWWINDOW) w->style |= WS_VISIBLE;
        if (pos.flags & SWP_HIDEWINDOW) w->style &= ~WS_VISIBLE;
        visibleAfter = (w->style & WS_VISIBLE) != 0;
        if (!(pos.flags & SWP_NOZORDER)) {
            if (Window* p = Find(w->parent)) {
                // The list runs from the topmost child to the lowest, so the front is the top of
                // the z-order.
                auto& list = p->children;
                HWND after = pos.hwndInsertAfter;
                // A handle that is neither a special value nor a sibling is treated as HWND_TOP,
                // which also guarantees that the search at the insertion finds its element.
                if (after != HWND_BOTTOM && after != HWND_TOP && after != HWND_TOPMOST && after != HWND_NOTOPMOST &&
                    std::find(list.begin(), list.end(), after) == list.end())
                    after = HWND_TOP;
                // A window placed after itself keeps its place; once erased, it could not be found
                // as the insertion point. Otherwise, with A, B, C in the list, putting A after C
                // first leaves B, C and then gives B, C, A.
                if (after != window) {
                    std::erase(list, window);
                    if (after == HWND_BOTTOM) list.push_back(window);
                    else if (after == HWND_TOP || after == HWND_TOPMOST || after == HWND_NOTOPMOST)
                        list.insert(list.begin(), window);
                    else list.insert(std::find(list.begin(), list.end(), after) + 1, window);
                }
            }
        }
    }
    // The client rectangle is in the parent's coordinates, so a move without a new size changes it
    // too.
    if (moved || (pos.flags & SWP_FRAMECHANGED)) UpdateClientRect(window);
    if (!(pos.flags & SWP_NOREDRAW)) {
        if (visibleAfter && (moved || !visibleBefore)) InvalidateRect(window, nullptr, TRUE);
        // The parent repaints what the window uncovers. oldRect is in the parent's client
        // coordinates, as InvalidateRect expects, and needs no mapping.
        if (visibleBefore && (moved || !visibleAfter) && parent && parent != DesktopHandle()) {
            InvalidateRect(parent, &oldRect, TRUE);
        }
    }
    // A request for the place and size the window already has is reported as neither a move nor a
    // sizing.
    if (!moved) pos.flags |= SWP_NOMOVE | SWP_NOSIZE;
    SendMessageW(window, WM_WINDOWPOSCHANGED, 0, reinterpret_cast<LPARAM>(&pos));
    return TRUE;
}

BOOL WINAPI MoveWindow(HWND window, int x, int y, int width, int height, BOOL repaint) {
    return SetWindowPos(window, nullptr, x, y, width, height,
                        SWP_NOZORDER | SWP_NOACTIVATE | (repaint ? 0 : SWP_NOREDRAW));
}

BOOL WINAPI ClientToScreen(HWND window, LPPOINT point) {
    if (!point) return FALSE;
    auto lock = Lock();
    const Window* w = Find(window);
    if (!w) return FALSE;
    // The desktop's client area starts at the screen's corner, so its points need no shift.
    const POINT o = w->handle == DesktopHandle() ? POINT{0, 0} : ClientOrigin(*w);
    point->x += o.x;
    point->y += o.y;
    return TRUE;
}

BOOL WINAPI ScreenToClient(HWND window, LPPOINT point) {
    if (!point) return FALSE;
    auto lock = Lock();
    const Window* w = Find(window);
    if (!w) return FALSE;
    const POINT o = w->handle == DesktopHandle() ? POINT{0, 0} : ClientOrigin(*w);
    point->x -= o.x;
    point->y -= o.y;
    return TRUE;
}

// A null window stands for the screen, whose origin is 0, 0. The points move by the difference of
// the two client origins: from (100, 50) to (30, 20) adds (70, 30).
int WINAPI MapWindowPoints(HWND from, HWND to, LPPOINT points, UINT count) {
    auto lock = Lock();
    POINT a{}, b{};
    if (from) {
        const Window* w = Find(from);
        if (!w) return 0;
        if (from != DesktopHandle()) a = ClientOrigin(*w);
    }
    if (to) {
        const Window* w = Find(to);
        if (!w) return 0;
        if (to != DesktopHandle()) b = ClientOrigin(*w);
    }
    const int dx = a.x - b.x, dy = a.y - b.y;
    for (UINT i = 0; points && i < count; ++i) {
        points[i].x += dx;
        points[i].y += dy;
    }
    // A shift of 0 returns 0 just as a failure does, so success clears the last error.
    SetLastError(0);
    // The casts to uint16_t keep the sign bits of a negative dx out of the upper half: dx -1 and
    // dy 2 give 0x0002FFFF.
    return static_cast<int>(static_cast<uint32_t>(static_cast<uint16_t>(dx)) |
                            (static_cast<uint32_t>(static_cast<uint16_t>(dy)) << 16));
}

BOOL WINAPI AdjustWindowRectEx(LPRECT rect, DWORD style, BOOL menu, DWORD exStyle) {
    if (!rect) return FALSE;
    const RECT insets = NonClientInsets(style, exStyle);
    rect->left -= insets.left;
    // With a thick frame, a caption and a menu the top rises by 27 + 20 = 47.
    rect->top -= insets.top + (menu ? GetSystemMetrics(SM_CYMENU) : 0);
    rect->right += insets.right;
    rect->bottom += insets.bottom;
    return TRUE;
}

// These are constants, and the screen size has to agree with the desktop rectangle set up in
// State(). An index not listed gives 0.
int WINAPI GetSystemMetrics(int index) {
    switch (index) {
        case SM_CXSCREEN: case SM_CXVIRTUALSCREEN: return 1920;
        case SM_CYSCREEN: case SM_CYVIRTUALSCREEN: return 1080;
        case SM_CXVSCROLL: case SM_CYHSCROLL: case SM_CYVSCROLL: case SM_CXHSCROLL:
        case SM_CYVTHUMB: case SM_CXHTHUMB: return 17;
        case SM_CYCAPTION: return 23;
        case SM_CXBORDER: case SM_CYBORDER: return 1;
        case SM_CXDLGFRAME: case SM_CYDLGFRAME: return 3;
        case SM_CXFRAME: case SM_CYFRAME: return 4;
        case SM_CXEDGE: case SM_CYEDGE: return 2;
        case SM_CXICON: case SM_CYICON: case SM_CXCURSOR: case SM_CYCURSOR: return 32;
        case SM_CXSMICON: case SM_CYSMICON: return 16;
        case SM_CYMENU: return 20;
        case SM_CXMIN: return 136;
        case SM_CYMIN: return 39;
        case SM_CXSIZE: case SM_CYSIZE: return 36;
        case SM_CXDOUBLECLK: case SM_CYDOUBLECLK: case SM_CXDRAG: case SM_CYDRAG: return 4;
        case SM_CXICONSPACING: case SM_CYICONSPACING: return 75;
        case SM_CXMENUCHECK: case SM_CYMENUCHECK: return 15;
        case SM_CMONITORS: return 1;
        case SM_CXPADDEDBORDER: return 4;
        default: return 0;
    }
}

BOOL WINAPI SetRect(LPRECT rect, int left, int top, int right, int bottom) {
    if (!rect) return FALSE;
    *rect = {left, top, right, bottom};
    return TRUE;
}
BOOL WINAPI SetRectEmpty(LPRECT rect) { return SetRect(rect, 0, 0, 0, 0); }
// Null and rectangles with crossed edges count as empty too; IntersectRect relies on the latter.
BOOL WINAPI IsRectEmpty(const RECT* rect) {
    return !rect || rect->right <= rect->left || rect->bottom <= rect->top ? TRUE : FALSE;
}
// The left and top edges belong to the rectangle, the right and bottom ones do not, so a point on
// the border of two adjoining rectangles lies in just one.
BOOL WINAPI PtInRect(const RECT* rect, POINT p) {
    return rect && p.x >= rect->left && p.x < rect->right && p.y >= rect->top && p.y < rect->bottom ? TRUE : FALSE;
}
BOOL WINAPI OffsetRect(LPRECT rect, int dx, int dy) {
    if (!rect) return FALSE;
    rect->left += dx, rect->right += dx, rect->top += dy, rect->bottom += dy;
    return TRUE;
}
BOOL WINAPI InflateRect(LPRECT rect, int dx, int dy) {
    if (!rect) return FALSE;
    rect->left -= dx, rect->right += dx, rect->top -= dy, rect->bottom += dy;
    return TRUE;
}
BOOL WINAPI IntersectRect(LPRECT out, const RECT* a, const RECT* b) {
    if (!out || !a || !b) return FALSE;
    // Computed into a local, so out may be a or b. Without an overlap the edges cross: 0 to 10 and
    // 20 to 30 give left 20 and right 10, which counts as empty.
    const RECT r{std::max(a->left, b->left), std::max(a->top, b->top), std::min(a->right, b->right),
                 std::min(a->bottom, b->bottom)};
    if (IsRectEmpty(&r)) {
        *out = {};
        return FALSE;
    }
    *out = r;
    return TRUE;
}
BOOL WINAPI UnionRect(LPRECT out, const RECT* a, const RECT* b) {
    if (!out || !a || !b) return FALSE;
    // An empty rectangle is left out of the union, as its coordinates would otherwise stretch the
    // result.
    if (IsRectEmpty(a)) *out = IsRectEmpty(b) ? RECT{} : *b;
    else if (IsRectEmpty(b)) *out = *a;
    else
        *out = {std::min(a->left, b->left), std::min(a->top, b->top), std::max(a->right, b->right),
                std::max(a->bottom, b->bottom)};
    return IsRectEmpty(out) ? FALSE : TRUE;
}
BOOL WINAPI EqualRect(const RECT* a, const RECT* b) {
    return a && b && a->left == b->left && a->top == b->top && a->right == b->right && a->bottom == b->bottom;
}
BOOL WINAPI CopyRect(LPRECT out, const RECT* in) {
    if (!out || !in) return FALSE;
    *out = *in;
    return TRUE;
}

int WINAPI MulDiv(int number, int numerator, int denominator) {
    if (denominator == 0) return -1;
    // 64 bits hold the product of any two ints, so only the quotient can be out of range.
    int64_t product = static_cast<int64_t>(number) * numerator;
    // Rounds half away from zero, as Windows does.
    const int64_t half = (denominator < 0 ? -static_cast<int64_t>(denominator) : denominator) / 2;
    // The division works on magnitudes and the sign is put back at the end, which makes rounding
    // the same on both sides of zero. For -5 * 1 / 2 the magnitude is (5 + 1) / 2 = 3 and the
    // result -3.
    const bool negative = (product < 0) != (denominator < 0);
    product = product < 0 ? -product : product;
    const int64_t d = denominator < 0 ? -static_cast<int64_t>(denominator) : denominator;
    int64_t result = (product + half) / d;
    if (negative) result = -result;
    // An overflow gives -1, like a zero denominator, and so does a true quotient of -1.
    if (result > INT32_MAX || result < INT32_MIN) return -1;
    return static_cast<int>(result);
}

// Hit-testing.

namespace zunt::win::user {

// The window that takes a point on the screen, and its WM_NCHITTEST answer.
HWND HitTest(POINT screen, LRESULT* hit) {
    HWND parent = DesktopHandle();
    *hit = HTNOWHERE;
    for (;;) {
        std::vector<HWND> children;
        {
            auto lock = Lock();
            const Window* p = Find(parent);
            if (!p) return nullptr;
            // The list is copied because the messages below are sent without this lock and a
            // handler may change it. For the same reason each child is looked up again.
            children = p->children;
        }
        HWND next = nullptr;
        for (HWND child : children) {
            RECT rect{};
            bool visible = false, disabled = false;
            {
                auto lock = Lock();
                const Window* c = Find(child);
                if (!c) continue;
                visible = (c->style & WS_VISIBLE) != 0;
                disabled = (c->style & WS_DISABLED) != 0;
            }
            if (!visible || !GetWindowRect(child, &rect) || !PtInRect(&rect, screen)) continue;
            // A disabled child leaves the point to its parent.
            if (disabled) {
                // The search ends at a disabled child: siblings beneath it are not tried, and a
                // disabled top-level window leaves the point to no window at all.
                if (parent == DesktopHandle()) return nullptr;
                *hit = SendMessageW(parent, WM_NCHITTEST, 0, MAKELPARAM(screen.x, screen.y));
                return parent;
            }
            const LRESULT answer = SendMessageW(child, WM_NCHITTEST, 0, MAKELPARAM(screen.x, screen.y));
            // The next sibling down is tried. If none takes the point, the parent is returned and
            // *hit still holds the parent's own answer from the round before.
            if (answer == HTTRANSPARENT) continue;
            *hit = answer;
            next = child;
            break;
        }
        if (!next) return parent == DesktopHandle() ? nullptr : parent;
        // Only a hit in the client area goes on to the children; a frame or caption hit ends with
        // this window.
        if (*hit != HTCLIENT) return next;
        parent = next;
    }
}

}  // namespace zunt::win::user

HWND WINAPI WindowFromPoint(POINT point) {
    LRESULT hit = 0;
    return HitTest(point, &hit);
}

// The point is in the parent's client coordinates, like the children's rectangles, so nothing is
// mapped. Only direct children are tried, hidden and disabled ones included. A point outside both
// them and the client area gives null.
HWND WINAPI ChildWindowFromPoint(HWND parent, POINT point) {
    auto lock = Lock();
    const Window* p = Find(parent);
    if (!p) return nullptr;
    const RECT client{0, 0, p->client.right - p->client.left, p->client.bottom - p->client.top};
    for (HWND child : p->children)
        if (const Window* c = Find(child); c && PtInRect(&c->rect, point)) return child;
    return PtInRect(&client, point) ? parent : nullptr;
}
