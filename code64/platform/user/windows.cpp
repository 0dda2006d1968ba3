// The window table: creation with Windows' message order, destruction, slots, text,
// visibility, enabled state, tree walks and searches.
#include "base/errors.h"
#include "base/text.h"
#include "system/system.h"
#include "user/window_state.h"

#include <algorithm>
#include <cstring>

namespace zunt::win::user {

// The desktop record is checked first because it is kept in its own field, so callers can walk up
// to it like an ordinary window. The returned pointer is borrowed from the table. After the lock
// has been released, look the handle up again, because a window procedure may have destroyed the
// window meanwhile.
Window* Find(HWND handle) {
    Desktop& d = State();
    if (handle && handle == d.desktop->handle) return d.desktop.get();
    const auto it = d.windows.find(handle);
    if (it == d.windows.end()) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return nullptr;
    }
    return it->second.get();
}

// Same lookup as Find, but the caller shares ownership, so the record outlives its removal from
// the table. A record still held this way says nothing about whether the window is alive.
std::shared_ptr<Window> FindShared(HWND handle) {
    Desktop& d = State();
    if (handle && handle == d.desktop->handle) return d.desktop;
    const auto it = d.windows.find(handle);
    if (it == d.windows.end()) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return nullptr;
    }
    return it->second;
}

bool VisibleChain(const Window& window) {
    // The window's own bit is tested first, then each ancestor's, up to and including the
    // desktop's. A visible button in a hidden dialog therefore gives false. A chain that breaks
    // off at a null or dead parent gives true if no hidden window was met before the break.
    for (const Window* w = &window; w; w = w->parent ? Find(w->parent) : nullptr) {
        if (!(w->style & WS_VISIBLE)) return false;
        if (w->handle == DesktopHandle()) return true;
    }
    return true;
}

namespace {

// Removes the handle from the parent's z-order list but leaves w.parent as it was, so the caller
// must set a new parent or drop the record. Does nothing when the parent is null or already gone.
void Unlink(Window& w) {
    if (Window* parent = w.parent ? Find(w.parent) : nullptr)
        std::erase(parent->children, w.handle);
}

bool IsTopLevel(const Window& w) { return w.parent == DesktopHandle(); }

// Pre-order list of a window's descendants.
void Descendants(HWND handle, std::vector<HWND>& out) {
    const Window* w = Find(handle);
    if (!w) return;
    for (HWND child : w->children) {
        out.push_back(child);
        Descendants(child, out);
    }
}

// First half of destruction, running from the top down: a window hears WM_DESTROY while its
// children still exist. The child list is copied after the message, so it includes changes the
// procedure made, and the lock is free again before the next procedure runs.
void SendDestroy(HWND handle) {
    SendMessageW(handle, WM_DESTROY, 0, 0);
    std::vector<HWND> children;
    {
        auto lock = Lock();
        if (const Window* w = Find(handle)) children = w->children;
    }
    for (HWND child : children) SendDestroy(child);
}

// Second half, running from the bottom up: children get WM_NCDESTROY and leave the table before
// their parent does. For P with a child C the whole sequence is WM_DESTROY to P, WM_DESTROY to C,
// WM_NCDESTROY to C, WM_NCDESTROY to P.
void SendNcDestroyAndFree(HWND handle) {
    std::vector<HWND> children;
    {
        auto lock = Lock();
        if (const Window* w = Find(handle)) children = w->children;
    }
    for (HWND child : children) SendNcDestroyAndFree(child);
    // The record is still in the table here, so the procedure can read its slots and user data one
    // last time.
    SendMessageW(handle, WM_NCDESTROY, 0, 0);
    auto lock = Lock();
    Desktop& d = State();
    const auto it = d.windows.find(handle);
    // The lookup comes after the message because the procedure may have caused the record to be
    // removed already. In that case the class count has been lowered too, and doing it again would
    // make it wrong.
    if (it == d.windows.end()) return;
    std::shared_ptr<Window> w = it->second;
    Unlink(*w);
    // Children a procedure created during the destruction go with their parent.
    for (HWND late : std::vector<HWND>(w->children)) {
        if (auto c = d.windows.find(late); c != d.windows.end()) c->second->parent = nullptr;
    }
    ForgetWindow(handle);
    if (w->windowClass) --w->windowClass->windows;
    d.windows.erase(it);
}

}  // namespace

// Input still in the raw queue needs no cleaning, because no window has been chosen for it yet.
// Focus, active window and capture are cleared without sending messages, so a caller that wants
// the procedures told must move them beforehand, as DestroyWindow does.
void ForgetWindow(HWND handle) {
    Desktop& d = State();
    std::erase_if(d.timers, [&](const Timer& t) { return t.window == handle; });
    for (auto& [thread, queue] : d.queues) {
        std::erase_if(queue.posted, [&](const MSG& m) { return m.hwnd == handle; });
        std::erase_if(queue.input, [&](const InputMessage& m) { return m.msg.hwnd == handle; });
    }
    if (d.focus == handle) d.focus = nullptr;
    if (d.active == handle) d.active = nullptr;
    if (d.capture == handle) d.capture = nullptr;
    if (d.lastClickWindow == handle) d.lastClickWindow = nullptr;
}

}  // namespace zunt::win::user

using namespace zunt::win;
using namespace zunt::win::user;

// Works in two phases. Under the lock the arguments are checked and a complete record is linked
// into the tree and the table. Then, with the lock released, the creation messages go out:
// WM_NCCREATE, WM_CREATE, WM_SIZE, WM_MOVE, WM_PARENTNOTIFY, and finally showing. A procedure may
// destroy the window during these steps, hence the repeated liveness checks, and the result is
// null if the window did not survive.
HWND WINAPI CreateWindowExW(DWORD exStyle, LPCWSTR className, LPCWSTR windowName, DWORD style, int x, int y,
                            int width, int height, HWND parent, HMENU menu, HINSTANCE instance, LPVOID param) {
    std::shared_ptr<Window> w = std::make_shared<Window>();
    {
        auto lock = Lock();
        Desktop& d = State();
        auto windowClass = FindClass(className, instance);
        if (!windowClass) {
            SetLastError(ERROR_CANNOT_FIND_WND_CLASS);
            return nullptr;
        }
        const bool child = (style & WS_CHILD) != 0;
        Window* parentWindow = nullptr;
        // HWND_MESSAGE is not looked up and counts as no parent. Such a window is linked under the
        // desktop like other top-level windows, and combining it with WS_CHILD fails just below.
        if (parent && parent != HWND_MESSAGE) {
            parentWindow = Find(parent);
            if (!parentWindow) return nullptr;
        }
        if (child && !parentWindow) {
            SetLastError(ERROR_TLW_WITH_WSCHILD);
            return nullptr;
        }
        // The defaults are resolved in the parameters themselves, so CREATESTRUCTW later shows the
        // procedure the resolved numbers. A default x also discards the given y. A default width
        // also replaces the height, giving 640 by 480 for a top-level window and 0 by 0 for a
        // child.
        if (x == CW_USEDEFAULT) x = y = 0;
        if (width == CW_USEDEFAULT) {
            width = child ? 0 : 640;
            height = child ? 0 : 480;
        }
        // Handles are numbers counted up in steps of 4, such as 0x10010 and then 0x10014. They are
        // not addresses of records, so a stale handle simply fails the table lookup.
        w->handle = reinterpret_cast<HWND>(d.nextHandle);
        d.nextHandle += 4;
        w->windowClass = windowClass;
        // From here on the class counts this window. Every path that takes the record out of the
        // table must lower the count again.
        ++windowClass->windows;
        w->proc = windowClass->proc;
        // The window starts hidden even if WS_VISIBLE was asked for. ShowWindow at the end then
        // sees a real change from hidden to visible and sends its messages, once the procedure has
        // finished its setup.
        w->style = style & ~WS_VISIBLE;
        // A style with neither WS_CHILD nor WS_POPUP is an overlapped window, which has a caption
        // whether the caller asked for one or not. A style of 0 therefore becomes WS_CLIPSIBLINGS
        // | WS_CAPTION.
        if (!(style & (WS_CHILD | WS_POPUP))) w->style |= WS_CLIPSIBLINGS | WS_CAPTION;
        w->exStyle = exStyle;
        w->instance = instance;
        w->id = reinterpret_cast<LONG_PTR>(menu);
        // Stored as edges, with negative sizes raised to 0: x 10 and width 100 give left 10 and
        // right 110, while width -5 gives right 10. The client rectangle set next is provisional
        // until UpdateClientRect runs after WM_NCCREATE.
        w->rect = {x, y, x + std::max(width, 0), y + std::max(height, 0)};
        w->client = w->rect;
        w->extra.assign(static_cast<size_t>(windowClass->windowExtra), 0);
        w->thread = GetCurrentThreadId();
        if (child) {
            w->parent = parent;
            parentWindow->children.push_back(w->handle);  // children start at the bottom
        } else {
            w->parent = DesktopHandle();
            // The owner is always a top-level window.
            for (Window* o = parentWindow; o; o = Find(o->parent)) {
                if (IsTopLevel(*o) || o->handle == DesktopHandle()) {
                    w->owner = o->handle == DesktopHandle() ? nullptr : o->handle;
                    break;
                }
            }
            // New top-level windows go to the front of the list, which is the top of the z-order,
            // unlike children.
            d.desktop->children.insert(d.desktop->children.begin(), w->handle);
        }
        // The record must be in the table before the first message, because the procedure may
        // already use its handle in calls that look it up.
        d.windows[w->handle] = w;
    }
    const HWND handle = w->handle;
    // The style here is the caller's own, still with WS_VISIBLE and without the bits added above,
    // so it can differ from what GetWindowLongW reports during WM_CREATE.
    CREATESTRUCTW cs{param, instance, menu, parent, height, width, y, x, static_cast<LONG>(style), windowName,
                     className, exStyle};
    // A refusal leaves created false. DestroyWindow then skips WM_DESTROY and the parent's
    // notification, and the window gets WM_NCDESTROY alone.
    if (!SendMessageW(handle, WM_NCCREATE, 0, reinterpret_cast<LPARAM>(&cs))) {
        DestroyWindow(handle);
        return nullptr;
    }
    {
        auto lock = Lock();
        if (Window* live = Find(handle)) live->created = true;
    }
    UpdateClientRect(handle);
    // By now created is set, so an answer of -1 leads to a full destruction with WM_DESTROY. The
    // IsWindow test covers a procedure that destroyed its own window while handling WM_CREATE.
    if (SendMessageW(handle, WM_CREATE, 0, reinterpret_cast<LPARAM>(&cs)) == -1 || !IsWindow(handle)) {
        DestroyWindow(handle);
        return nullptr;
    }
    RECT client{};
    GetClientRect(handle, &client);
    SendMessageW(handle, WM_SIZE, SIZE_RESTORED, MAKELPARAM(client.right, client.bottom));
    POINT origin{};
    {
        auto lock = Lock();
        // Read again after WM_SIZE, since its handler may have moved or destroyed the window.
        // WM_MOVE carries the client area's origin, not that of the window rectangle.
        const Window* live = Find(handle);
        if (!live) return nullptr;
        origin = {live->client.left, live->client.top};
    }
    SendMessageW(handle, WM_MOVE, 0, MAKELPARAM(origin.x, origin.y));
    if ((style & WS_CHILD) && !(exStyle & WS_EX_NOPARENTNOTIFY))
        SendMessageW(parent, WM_PARENTNOTIFY, MAKEWPARAM(WM_CREATE, LOWORD(reinterpret_cast<ULONG_PTR>(menu))),
                     reinterpret_cast<LPARAM>(handle));
    if (!IsWindow(handle)) return nullptr;
    if (style & WS_VISIBLE) ShowWindow(handle, (style & WS_CHILD) ? SW_SHOWNOACTIVATE : SW_SHOW);
    return IsWindow(handle) ? handle : nullptr;
}

// Runs in a fixed order: mark, hide, notify the parent, destroy owned windows, give up focus and
// capture, then the two destruction passes. What later steps need is copied out under the lock at
// the start, because messages sent in between can change the record.
BOOL WINAPI DestroyWindow(HWND window) {
    bool visible = false, child = false, notify = false;
    HWND parent = nullptr;
    LONG_PTR id = 0;
    std::vector<HWND> owned;
    {
        auto lock = Lock();
        Window* w = Find(window);
        if (!w) return FALSE;
        if (window == DesktopHandle()) {
            SetLastError(ERROR_ACCESS_DENIED);
            return FALSE;
        }
        // A procedure may call DestroyWindow again from one of the messages sent below. The flag
        // makes that nested call succeed at once, so the sequence is not run twice.
        if (w->destroying) return TRUE;
        w->destroying = true;
        visible = (w->style & WS_VISIBLE) != 0;
        child = (w->style & WS_CHILD) != 0;
        // A parent hears of the end of those children alone that got past WM_NCCREATE.
        notify = child && !(w->exStyle & WS_EX_NOPARENTNOTIFY) && w->created;
        parent = w->parent;
        id = w->id;
        // Owned windows are collected first and destroyed further down without the lock.
        // Destroying them changes the table, which would invalidate this loop's iterator. Children
        // are left out because owners are top-level.
        if (!child)
            for (const auto& [h, other] : State().windows)
                if (other->owner == window) owned.push_back(h);
    }
    if (visible) {
        SetWindowPos(window, nullptr, 0, 0, 0, 0,
                     SWP_HIDEWINDOW | SWP_NOSIZE | SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    }
    if (notify)
        SendMessageW(parent, WM_PARENTNOTIFY, MAKEWPARAM(WM_DESTROY, LOWORD(id)), reinterpret_cast<LPARAM>(window));
    for (HWND o : owned) DestroyWindow(o);
    {
        // Focus inside the window moves to its parent; capture is released.
        auto lock = Lock();
        Desktop& d = State();
        if (d.focus && (d.focus == window || IsChild(window, d.focus))) {
            // SetFocus and ReleaseCapture can reach window procedures, so the lock is let go
            // around them. The state is then read afresh for the next test. This has to happen
            // while the tree is intact, as IsChild depends on the parent links.
            lock.unlock();
            SetFocus(child ? parent : nullptr);
            lock.lock();
        }
        if (d.capture && (d.capture == window || IsChild(window, d.capture))) {
            lock.unlock();
            ReleaseCapture();
            lock.lock();
        }
        if (d.active == window) d.active = nullptr;
    }
    bool created = false;
    {
        auto lock = Lock();
        if (const Window* w = Find(window)) created = w->created;
    }
    if (created) SendDestroy(window);
    SendNcDestroyAndFree(window);
    return TRUE;
}

// Tests the table directly instead of through Find, so asking about a dead handle leaves the last
// error untouched.
BOOL WINAPI IsWindow(HWND window) {
    auto lock = Lock();
    const Desktop& d = State();
    return window && (window == d.desktop->handle || d.windows.count(window)) ? TRUE : FALSE;
}

DWORD WINAPI GetWindowThreadProcessId(HWND window, LPDWORD processId) {
    auto lock = Lock();
    const Window* w = Find(window);
    if (!w) return 0;
    if (processId) *processId = GetCurrentProcessId();
    return w->thread;
}

// Slots.

namespace {

// Bounds check for the class's extra bytes, covering the whole value and not just its first byte.
// With 8 extra bytes, a 4-byte LONG fits at index 4 (4 + 4 = 8), but an 8-byte LONG_PTR does not
// (4 + 8 = 12). The pointer may be unaligned, so callers copy through memcpy.
template <typename T>
bool ExtraSlot(Window& w, int index, T** slot) {
    if (index < 0 || static_cast<size_t>(index) + sizeof(T) > w.extra.size()) {
        SetLastError(ERROR_INVALID_INDEX);
        return false;
    }
    *slot = reinterpret_cast<T*>(w.extra.data() + index);
    return true;
}

// The named slots have negative indexes and are answered from fields of the record. Other values
// fall through to the extra bytes, where a negative one is refused. With T as LONG, pointer-sized
// slots are cut to their low 32 bits.
template <typename T>
T ReadSlot(HWND window, int index) {
    auto lock = Lock();
    Window* w = Find(window);
    if (!w) return 0;
    switch (index) {
        case GWLP_WNDPROC: return static_cast<T>(reinterpret_cast<LONG_PTR>(w->proc));
        case GWLP_HINSTANCE: return static_cast<T>(reinterpret_cast<LONG_PTR>(w->instance));
        case GWLP_HWNDPARENT:
            return static_cast<T>(reinterpret_cast<LONG_PTR>((w->style & WS_CHILD) ? w->parent : w->owner));
        case GWLP_ID: return static_cast<T>(w->id);
        // The step through LONG makes the 64-bit result sign-extended: a style of 0x80000000 is
        // returned as 0xFFFFFFFF80000000. Compare styles after casting back to DWORD.
        case GWL_STYLE: return static_cast<T>(static_cast<LONG>(w->style));
        case GWL_EXSTYLE: return static_cast<T>(static_cast<LONG>(w->exStyle));
        case GWLP_USERDATA: return static_cast<T>(w->userData);
        default: break;
    }
    T* slot = nullptr;
    if (!ExtraSlot(*w, index, &slot)) return 0;
    T value;
    std::memcpy(&value, slot, sizeof value);
    return value;
}

template <typename T>
T WriteSlot(HWND window, int index, T value) {
    auto lock = Lock();
    Window* w = Find(window);
    if (!w) return 0;
    // Zero is also a valid old value. Clearing the error first lets a caller tell the two apart: a
    // return of 0 with the last error still 0 is a success.
    SetLastError(0);
    if (index == GWL_STYLE || index == GWL_EXSTYLE) {
        // The procedure gets a pointer to this structure in WM_STYLECHANGING and may alter
        // styleNew. The value stored below is taken from the structure and not from the argument,
        // so such a change takes effect.
        STYLESTRUCT change{index == GWL_STYLE ? w->style : w->exStyle, static_cast<DWORD>(value)};
        lock.unlock();
        SendMessageW(window, WM_STYLECHANGING, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&change));
        lock.lock();
        // The lock was free during the message, so the old pointer may dangle and the style may
        // have changed. Both are read again, which makes styleOld and the return value describe
        // what was really replaced.
        w = Find(window);
        if (!w) return 0;
        DWORD& field = index == GWL_STYLE ? w->style : w->exStyle;
        const DWORD old = field;
        change.styleOld = old;
        field = change.styleNew;
        lock.unlock();
        SendMessageW(window, WM_STYLECHANGED, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&change));
        return static_cast<T>(static_cast<LONG>(old));
    }
    T old = 0;
    switch (index) {
        case GWLP_WNDPROC:
            old = static_cast<T>(reinterpret_cast<LONG_PTR>(w->proc));
            w->proc = reinterpret_cast<WNDPROC>(static_cast<LONG_PTR>(value));
            return old;
        case GWLP_HINSTANCE:
            old = static_cast<T>(reinterpret_cast<LONG_PTR>(w->instance));
            w->instance = reinterpret_cast<HINSTANCE>(static_cast<LONG_PTR>(value));
            return old;
        case GWLP_HWNDPARENT:
            old = static_cast<T>(reinterpret_cast<LONG_PTR>(w->owner));
            // For a top-level window this slot is the owner. A child's parent is not changed here;
            // that is the work of SetParent, which also keeps the child lists in step.
            if (!(w->style & WS_CHILD)) w->owner = reinterpret_cast<HWND>(static_cast<LONG_PTR>(value));
            return old;
        case GWLP_ID:
            old = static_cast<T>(w->id);
            w->id = static_cast<LONG_PTR>(value);
            return old;
        case GWLP_USERDATA:
            old = static_cast<T>(w->userData);
            w->userData = static_cast<LONG_PTR>(value);
            return old;
        default: break;
    }
    T* slot = nullptr;
    if (!ExtraSlot(*w, index, &slot)) return 0;
    std::memcpy(&old, slot, sizeof old);
    std::memcpy(slot, &value, sizeof value);
    return old;
}

}  // namespace

LONG_PTR WINAPI GetWindowLongPtrW(HWND window, int index) { return ReadSlot<LONG_PTR>(window, index); }
LONG_PTR WINAPI SetWindowLongPtrW(HWND window, int index, LONG_PTR value) {
    return WriteSlot<LONG_PTR>(window, index, value);
}
LONG WINAPI GetWindowLongW(HWND window, int index) { return ReadSlot<LONG>(window, index); }
LONG WINAPI SetWindowLongW(HWND window, int index, LONG value) { return WriteSlot<LONG>(window, index, value); }

// Text.

BOOL WINAPI SetWindowTextW(HWND window, LPCWSTR text) {
    if (!IsWindow(window)) return FALSE;
    return SendMessageW(window, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text)) ? TRUE : FALSE;
}

int WINAPI GetWindowTextW(HWND window, LPWSTR text, int textMax) {
    if (!text || textMax <= 0) return 0;
    // Terminated up front, so the caller gets an empty string even if the handle is dead.
    text[0] = 0;
    if (!IsWindow(window)) return 0;
    return static_cast<int>(SendMessageW(window, WM_GETTEXT, static_cast<WPARAM>(textMax), reinterpret_cast<LPARAM>(text)));
}

int WINAPI GetWindowTextLengthW(HWND window) {
    if (!IsWindow(window)) return 0;
    return static_cast<int>(SendMessageW(window, WM_GETTEXTLENGTH, 0, 0));
}

// Visibility and enabled state.

BOOL WINAPI ShowWindow(HWND window, int command) {
    bool wasVisible = false, child = false;
    HWND parent = nullptr;
    {
        auto lock = Lock();
        const Window* w = Find(window);
        if (!w) return FALSE;
        wasVisible = (w->style & WS_VISIBLE) != 0;
        child = (w->style & WS_CHILD) != 0;
        parent = w->parent;
    }
    const bool show = command != SW_HIDE;
    // Nothing changes on the screen, so no WM_SHOWWINDOW is sent, but showing a top-level window
    // that is already visible still activates it unless the command forbids that.
    if (show == wasVisible) {
        if (show && !child && command != SW_SHOWNA && command != SW_SHOWNOACTIVATE &&
            command != SW_SHOWMINNOACTIVE)
            SetActiveWindow(window);
        return wasVisible ? TRUE : FALSE;
    }
    SendMessageW(window, WM_SHOWWINDOW, show ? TRUE : FALSE, 0);
    UINT flags = SWP_NOSIZE | SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE | (show ? SWP_SHOWWINDOW : SWP_HIDEWINDOW);
    SetWindowPos(window, nullptr, 0, 0, 0, 0, flags);
    if (show && !child && command != SW_SHOWNA && command != SW_SHOWNOACTIVATE && command != SW_SHOWMINNOACTIVE)
        SetActiveWindow(window);
    if (!show) {
        auto lock = Lock();
        Desktop& d = State();
        // A hidden window must not keep the keyboard. Focus on it or on a descendant goes to the
        // parent for a child window, and to no window otherwise.
        if (d.focus && (d.focus == window || IsChild(window, d.focus))) {
            lock.unlock();
            SetFocus(child ? parent : nullptr);
        }
    }
    return wasVisible ? TRUE : FALSE;
}

BOOL WINAPI IsWindowVisible(HWND window) {
    auto lock = Lock();
    const Window* w = Find(window);
    return w && VisibleChain(*w) ? TRUE : FALSE;
}

BOOL WINAPI EnableWindow(HWND window, BOOL enable) {
    bool wasDisabled = false;
    {
        auto lock = Lock();
        Window* w = Find(window);
        if (!w) return FALSE;
        wasDisabled = (w->style & WS_DISABLED) != 0;
        // Asking for the present state returns before anything is sent, so WM_ENABLE marks real
        // changes. The return value is the former disabled state: disabling an enabled window
        // gives FALSE.
        if (wasDisabled == !enable) return wasDisabled ? TRUE : FALSE;
        if (enable) w->style &= ~WS_DISABLED;
        else w->style |= WS_DISABLED;
    }
    // The style bit is already set at this point, so procedures called because of the focus or
    // capture change see the window as disabled.
    if (!enable) {
        HWND focus = GetFocus();
        if (focus && (focus == window || IsChild(window, focus))) SetFocus(nullptr);
        HWND capture = GetCapture();
        if (capture && (capture == window || IsChild(window, capture))) ReleaseCapture();
    }
    SendMessageW(window, WM_ENABLE, enable ? TRUE : FALSE, 0);
    return wasDisabled ? TRUE : FALSE;
}

// Looks at the window's own bit alone, unlike IsWindowVisible: an enabled button in a disabled
// dialog still gives TRUE.
BOOL WINAPI IsWindowEnabled(HWND window) {
    auto lock = Lock();
    const Window* w = Find(window);
    return w && !(w->style & WS_DISABLED) ? TRUE : FALSE;
}

// Tree walks.

HWND WINAPI GetDesktopWindow(void) { return DesktopHandle(); }

// An overlapped window gives null even if it has an owner; use GetWindow with GW_OWNER to get
// that.
HWND WINAPI GetParent(HWND window) {
    auto lock = Lock();
    const Window* w = Find(window);
    if (!w) return nullptr;
    if (w->style & WS_CHILD) return w->parent;
    if (w->style & WS_POPUP) return w->owner;
    return nullptr;
}

// Relinks the tree under one hold of the lock and sends no messages. Style, owner and rectangle
// stay as they are, so the same coordinates now count from the new parent's client area. A null
// parent means the desktop.
HWND WINAPI SetParent(HWND window, HWND parent) {
    auto lock = Lock();
    Window* w = Find(window);
    if (!w || window == DesktopHandle()) return nullptr;
    const HWND newParent = parent ? parent : DesktopHandle();
    Window* p = Find(newParent);
    if (!p) return nullptr;
    // Climbs from the new parent towards the desktop. If B is a child of A, moving A under B meets
    // A on the way up and is refused. A cycle would make the walks over parents and children run
    // forever.
    for (Window* a = p; a; a = a->parent ? Find(a->parent) : nullptr) {
        if (a == w) {
            SetLastError(ERROR_INVALID_PARAMETER);  // would make a cycle
            return nullptr;
        }
        if (a->handle == DesktopHandle()) break;
    }
    const HWND old = w->parent;
    // Unlinking first also covers a move to the present parent: the handle is not listed twice, it
    // just goes to the bottom, or to the top under the desktop.
    zunt::win::user::Unlink(*w);
    w->parent = newParent;
    if (newParent == DesktopHandle()) p->children.insert(p->children.begin(), window);
    else p->children.push_back(window);
    return old == DesktopHandle() ? DesktopHandle() : old;
}

HWND WINAPI GetAncestor(HWND window, UINT flags) {
    auto lock = Lock();
    const Window* w = Find(window);
    if (!w || window == DesktopHandle()) return nullptr;
    switch (flags) {
        case GA_PARENT: return w->parent;
        case GA_ROOT:
        case GA_ROOTOWNER: {
            while (w->parent && w->parent != DesktopHandle()) {
                const Window* p = Find(w->parent);
                if (!p) break;
                w = p;
            }
            // First the root, then along the owners. For a button in dialog D owned by main window
            // M, GA_ROOT gives D and GA_ROOTOWNER gives M.
            if (flags == GA_ROOTOWNER)
                while (w->owner) {
                    const Window* o = Find(w->owner);
                    if (!o || o == w) break;
                    w = o;
                }
            return w->handle;
        }
        default: SetLastError(ERROR_INVALID_PARAMETER); return nullptr;
    }
}

HWND WINAPI GetWindow(HWND window, UINT command) {
    auto lock = Lock();
    const Window* w = Find(window);
    if (!w) return nullptr;
    // These three commands are answered before the parent lookup because they need no siblings, so
    // they also work on the desktop, which has no parent.
    if (command == GW_CHILD) return w->children.empty() ? nullptr : w->children.front();
    if (command == GW_OWNER) return w->owner;
    if (command == GW_ENABLEDPOPUP) return nullptr;
    const Window* p = w->parent ? Find(w->parent) : nullptr;
    if (!p) return nullptr;
    const auto& siblings = p->children;
    const auto it = std::find(siblings.begin(), siblings.end(), window);
    switch (command) {
        case GW_HWNDFIRST: return siblings.front();
        case GW_HWNDLAST: return siblings.back();
        // Next means lower in the z-order. With siblings A, B, C from the top, the next of B is C,
        // the previous is A, and the next of C is null.
        case GW_HWNDNEXT: return it == siblings.end() || it + 1 == siblings.end() ? nullptr : *(it + 1);
        case GW_HWNDPREV: return it == siblings.begin() || it == siblings.end() ? nullptr : *(it - 1);
        default: SetLastError(ERROR_INVALID_PARAMETER); return nullptr;
    }
}

HWND WINAPI GetTopWindow(HWND window) { return GetWindow(window ? window : DesktopHandle(), GW_CHILD); }

// Climbs through WS_CHILD windows and stops at the first one without that style, so a popup is not
// a child of its owner or of the desktop. A window is not its own child. The lock is recursive, so
// this can be called while holding it.
BOOL WINAPI IsChild(HWND parent, HWND window) {
    auto lock = Lock();
    const Window* w = Find(window);
    while (w && (w->style & WS_CHILD)) {
        if (w->parent == parent) return TRUE;
        w = Find(w->parent);
    }
    return FALSE;
}

BOOL WINAPI EnumChildWindows(HWND parent, WNDENUMPROC callback, LPARAM param) {
    if (!callback) return FALSE;
    std::vector<HWND> list;
    {
        auto lock = Lock();
        // The handles are copied so that callbacks run without the lock and may create or destroy
        // windows. Windows that died since the copy are skipped, and new ones are not visited.
        Descendants(parent ? parent : DesktopHandle(), list);
    }
    for (HWND h : list)
        if (IsWindow(h) && !callback(h, param)) break;
    // A callback that stops the walk does not change this result, whereas EnumWindows returns
    // FALSE in that case.
    return TRUE;
}

BOOL WINAPI EnumWindows(WNDENUMPROC callback, LPARAM param) {
    if (!callback) return FALSE;
    std::vector<HWND> list;
    {
        auto lock = Lock();
        list = State().desktop->children;
    }
    for (HWND h : list)
        if (IsWindow(h) && !callback(h, param)) return FALSE;
    return TRUE;
}

HWND WINAPI GetDlgItem(HWND dialog, int id) {
    auto lock = Lock();
    const Window* w = Find(dialog);
    if (!w) return nullptr;
    // Searches direct children in z-order, so the topmost wins when two share an id. Controls
    // nested deeper are not found.
    for (HWND child : w->children) {
        const Window* c = Find(child);
        if (c && static_cast<int>(c->id) == id) return child;
    }
    SetLastError(1421L);  // ERROR_CONTROL_ID_NOT_FOUND
    return nullptr;
}

int WINAPI GetDlgCtrlID(HWND window) {
    auto lock = Lock();
    const Window* w = Find(window);
    return w ? static_cast<int>(w->id) : 0;
}

HWND WINAPI FindWindowExW(HWND parent, HWND childAfter, LPCWSTR className, LPCWSTR windowName) {
    auto lock = Lock();
    const Window* p = Find(parent ? parent : DesktopHandle());
    if (!p) return nullptr;
    std::shared_ptr<WindowClass> wanted;
    if (className) {
        // A null instance can miss a class that a module registered for itself, so the loop below
        // looks through the classes of all instances by name. An atom is not a string pointer and
        // must not be passed to WideView, hence the IS_INTRESOURCE tests.
        wanted = FindClass(className, nullptr);
        if (!wanted) {
            // Any instance's class of that name will do.
            for (const auto& [atom, c] : State().classes)
                if (!IS_INTRESOURCE(className) && EqualsIgnoreCase(c->name, WideView(className))) wanted = c;
            if (!wanted) return nullptr;
        }
    }
    // With childAfter given, the search begins just below it in the z-order, so passing the last
    // result back in steps through the matches. If childAfter is not a direct child of the parent,
    // nothing is found.
    bool started = childAfter == nullptr;
    for (HWND h : p->children) {
        if (!started) {
            started = h == childAfter;
            continue;
        }
        const Window* w = Find(h);
        if (!w) continue;
        // Several instances may each have a class of the same name, so a window matches by name as
        // well as by class record. With an atom the record alone decides.
        if (className && !(w->windowClass && (w->windowClass == wanted ||
                                              (!IS_INTRESOURCE(className) &&
                                               EqualsIgnoreCase(w->windowClass->name, WideView(className))))))
            continue;
        // Compares the text stored in the record and sends no WM_GETTEXT, so no procedure runs
        // under the lock. A null name matches every window, an empty one just those without text.
        if (windowName && !EqualsIgnoreCase(w->text, WideView(windowName))) continue;
        return h;
    }
    return nullptr;
}

HWND WINAPI FindWindowW(LPCWSTR className, LPCWSTR windowName) {
    return FindWindowExW(nullptr, nullptr, className, windowName);
}

// Windows in the middle of destruction still count, since they leave the table after WM_NCDESTROY.
UINT WINAPI ZuntUserWindowCount(void) {
    auto lock = Lock();
    return static_cast<UINT>(State().windows.size());
}

// Destroys window after window, picking the next victim afresh each time, because a single
// destruction can take owned windows and children with it or create new ones. Then the shared
// input state is cleared. Registered classes, the idle callback and the handle counter are kept,
// so handles from before the reset are not given out again.
void WINAPI ZuntUserReset(void) {
    for (;;) {
        HWND victim = nullptr;
        {
            auto lock = Lock();
            Desktop& d = State();
            if (d.windows.empty()) break;
            // Top-level windows first; strays without a parent after them.
            victim = !d.desktop->children.empty() ? d.desktop->children.front() : d.windows.begin()->first;
            // DestroyWindow would return at once for such a window and leave it in the table, and
            // this loop would not end. The record is removed by hand instead, with the same
            // bookkeeping as SendNcDestroyAndFree but no messages.
            if (Window* w = Find(victim); w && w->destroying) {
                // A window stuck in its own destruction: drop it from the table.
                zunt::win::user::Unlink(*w);
                ForgetWindow(victim);
                if (w->windowClass) --w->windowClass->windows;
                d.windows.erase(victim);
                continue;
            }
        }
        DestroyWindow(victim);
    }
    auto lock = Lock();
    Desktop& d = State();
    d.desktop->children.clear();
    d.timers.clear();
    d.queues.clear();
    d.raw.clear();
    d.focus = d.active = d.capture = nullptr;
    d.lastClickWindow = nullptr;
    d.clock = 0;
    d.mouse = {};
    std::fill(std::begin(d.keys), std::end(d.keys), BYTE{0});
    d.helpRecords.clear();
    d.beepRecords.clear();
    d.cursor = nullptr;
    d.cursorShown = 0;
}
