// Messages: sending, posting, the queue with WM_QUIT, WM_PAINT and WM_TIMER in Windows'
// order, translation of keys, dispatch, painting and timers on the virtual clock.
#include "base/errors.h"
#include "base/text.h"
#include "controls/control_paint.h"
#include "gdi/wingdi.h"
#include "system/system.h"
#include "user/window_state.h"

#include <algorithm>
#include <condition_variable>

namespace zunt::win::user {
namespace {

// One signal serves all threads, and waiters tell by their own queues whether a wake-up was meant
// for them. It is allocated once and never deleted, so a thread still waiting during static
// destruction does not lose it.
std::condition_variable_any& PostSignal() {
    static auto* signal = new std::condition_variable_any;
    return *signal;
}

// Both bounds zero mean no filter at all; otherwise the range is inclusive at both ends, so
// WM_TIMER to WM_TIMER lets just that message through.
bool InRange(UINT message, UINT first, UINT last) {
    if (first == 0 && last == 0) return true;
    return message >= first && message <= last;
}

// Whether a message for `target` passes the window filter of a peek.
bool WindowMatches(HWND filter, HWND target) {
    // A null filter accepts everything, thread messages without a window included. The value -1
    // accepts only those thread messages. A real window accepts itself and its descendants.
    if (!filter) return true;
    if (filter == reinterpret_cast<HWND>(-1)) return target == nullptr;
    return target == filter || (target && IsChild(filter, target));
}

// A visible window of this thread with something to paint, parents before children.
HWND FindPaintable(HWND root, DWORD thread, HWND filter) {
    const Window* w = Find(root);
    // A hidden window ends the descent, so its children get no WM_PAINT however much update area
    // they hold.
    if (!w || !(w->style & WS_VISIBLE)) return nullptr;
    // The desktop and windows of other threads are not returned themselves, but the search still
    // goes on into their children, which may belong to this thread.
    if (root != DesktopHandle() && w->thread == thread && !IsRectEmpty(&w->update) && WindowMatches(filter, root))
        return root;
    for (HWND child : w->children)
        if (HWND found = FindPaintable(child, thread, filter)) return found;
    return nullptr;
}

// Makes one pass under the lock and takes the first match in a fixed order: posted messages, the
// quit flag, input, painting, timers. The order of these blocks is the priority, so moving one
// changes what programs see.
bool PeekOnce(MSG* msg, HWND filter, UINT first, UINT last, bool remove) {
    auto lock = Lock();
    Desktop& d = State();
    const DWORD thread = GetCurrentThreadId();
    Queue& q = d.queues[thread];
    // The scan runs from the oldest entry, so matching messages come out in posting order, while
    // those the filter rejects keep their place for a later call.
    for (auto it = q.posted.begin(); it != q.posted.end(); ++it) {
        if (!InRange(it->message, first, last) || !WindowMatches(filter, it->hwnd)) continue;
        *msg = *it;
        // The message was copied out before this, since erasing invalidates the iterator; what
        // follows reads the copy.
        if (remove) q.posted.erase(it);
        q.lastTime = msg->time;
        q.lastPos = static_cast<DWORD>(MAKELONG(msg->pt.x, msg->pt.y));
        return true;
    }
    // WM_QUIT is a flag and not a queue entry, so it appears only once no matching posted message
    // is left, even one posted after PostQuitMessage. The window filter does not apply to it. A
    // range that leaves WM_QUIT out keeps the flag set for a later call.
    if (q.quit && InRange(WM_QUIT, first, last)) {
        *msg = MSG{nullptr, WM_QUIT, static_cast<WPARAM>(q.exitCode), 0, d.clock, d.mouse, 0};
        if (remove) q.quit = false;
        return true;
    }
    for (auto it = q.input.begin(); it != q.input.end(); ++it) {
        if (!InRange(it->msg.message, first, last) || !WindowMatches(filter, it->msg.hwnd)) continue;
        *msg = it->msg;
        // A peek that leaves the message in the queue must leave the key state too, or the keys
        // would run ahead of the input the program has handled.
        if (remove) {
            // The thread's key state follows the input it has taken.
            std::copy(std::begin(it->keys), std::end(it->keys), q.keys);
            q.input.erase(it);
        }
        q.lastTime = msg->time;
        q.lastPos = static_cast<DWORD>(MAKELONG(msg->pt.x, msg->pt.y));
        return true;
    }
    // WM_PAINT is made up from the update rectangles and never stored, so the remove flag means
    // nothing here. It comes back on each pass until BeginPaint or ValidateRect empties the
    // rectangle; a window procedure that does neither keeps its thread from ever reaching the
    // timers below.
    if (InRange(WM_PAINT, first, last)) {
        if (HWND paint = FindPaintable(DesktopHandle(), thread, filter)) {
            *msg = MSG{paint, WM_PAINT, 0, 0, d.clock, d.mouse, 0};
            return true;
        }
    }
    if (InRange(WM_TIMER, first, last)) {
        // Of the timers that are due, the one longest overdue wins. Times are compared by signed
        // difference, which holds when the 32-bit clock wraps: with the clock at 5 and a due time
        // of 0xFFFFFFF0 the difference is 21, so the timer is due.
        Timer* due = nullptr;
        for (Timer& t : d.timers)
            if (t.thread == thread && static_cast<int32_t>(d.clock - t.due) >= 0 && WindowMatches(filter, t.window) &&
                (!due || static_cast<int32_t>(t.due - due->due) < 0))
                due = &t;
        if (due) {
            *msg = MSG{due->window, WM_TIMER, due->id, reinterpret_cast<LPARAM>(due->proc), d.clock, d.mouse, 0};
            // The next due time counts from the present clock, so missed ticks are not made up. A
            // 50 ms timer due at 100 and taken at 330 gives one message and is next due at 380.
            // Without removal the due time stays, and the same timer is found again.
            if (remove) due->due = d.clock + due->elapse;
            return true;
        }
    }
    return false;
}

}  // namespace

// Callers change the shared state under the lock first and notify after releasing it, so a woken
// thread can take the lock at once.
void NotifyPost() { PostSignal().notify_all(); }

// Takes no lock itself, so the caller must hold it. The message goes to the queue of the thread
// that owns the window and carries the key state of its raw event, which PeekOnce applies when the
// message is taken. Input for a window that no longer exists is dropped.
void QueueInput(HWND window, const RawInput& raw, UINT message, WPARAM wParam, LPARAM lParam) {
    Desktop& d = State();
    const Window* w = Find(window);
    if (!w) return;
    InputMessage input{MSG{window, message, wParam, lParam, raw.time, raw.pt, 0}, {}};
    std::copy(std::begin(raw.keys), std::end(raw.keys), input.keys);
    d.queues[w->thread].input.push_back(input);
}

// Raw input becomes window input while this thread has none waiting.
void TakeRawInput() {
    // One raw event need not give this thread a message, as its window may belong to another
    // thread, so the loop tries again. The bound of 64 rounds keeps a single call from running on
    // without end.
    for (int guard = 0; guard < 64; ++guard) {
        {
            auto lock = Lock();
            Desktop& d = State();
            // Later raw events stay raw while a message waits, so they are resolved against
            // whatever state the handling of the earlier one leaves behind.
            if (d.raw.empty() || !d.queues[GetCurrentThreadId()].input.empty()) return;
        }
        if (!ResolveRawInput()) return;
    }
}

}  // namespace zunt::win::user

using namespace zunt::win;
using namespace zunt::win::user;

LRESULT WINAPI CallWindowProcW(WNDPROC proc, HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (!proc) return 0;
    return proc(window, message, wParam, lParam);
}

// Stand-in (not Windows): a message sent to another thread's window runs on the sender's
// thread; nothing here marshals it.
LRESULT WINAPI SendMessageW(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    // Holds the window object alive through the call, since the procedure may destroy its own
    // window.
    std::shared_ptr<Window> keep;
    WNDPROC proc = nullptr;
    {
        auto lock = Lock();
        keep = FindShared(window);
        if (!keep || window == DesktopHandle()) return 0;
        // Only the pointer is fetched under the lock. The procedure runs after the lock is
        // released, so a long handler does not hold up other threads.
        proc = keep->proc;
    }
    return proc ? proc(window, message, wParam, lParam) : DefWindowProcW(window, message, wParam, lParam);
}

BOOL WINAPI PostMessageW(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    {
        auto lock = Lock();
        Desktop& d = State();
        DWORD thread = GetCurrentThreadId();
        // Without a window the message goes to the calling thread's own queue; with one, to the
        // thread that owns the window. The desktop takes no posts.
        if (window) {
            const Window* w = Find(window);
            if (!w || window == DesktopHandle()) return FALSE;
            thread = w->thread;
        }
        // Time and mouse position are fixed at posting, not at retrieval; GetMessageTime and
        // GetMessagePos later report these values.
        d.queues[thread].posted.push_back(MSG{window, message, wParam, lParam, d.clock, d.mouse, 0});
    }
    NotifyPost();
    return TRUE;
}

BOOL WINAPI PostThreadMessageW(DWORD threadId, UINT message, WPARAM wParam, LPARAM lParam) {
    {
        auto lock = Lock();
        Desktop& d = State();
        // The null window makes this a thread message. DispatchMessageW drops it, so the receiving
        // loop has to act on it before dispatching.
        d.queues[threadId].posted.push_back(MSG{nullptr, message, wParam, lParam, d.clock, d.mouse, 0});
    }
    NotifyPost();
    return TRUE;
}

void WINAPI PostQuitMessage(int exitCode) {
    auto lock = Lock();
    // Only the caller's own queue is touched, and that thread is running and not waiting, so no
    // notification is needed. Calling this twice before the flag is taken gives one WM_QUIT with
    // the later exit code.
    Queue& q = State().queues[GetCurrentThreadId()];
    q.quit = true;
    q.exitCode = exitCode;
}

BOOL WINAPI PeekMessageW(LPMSG msg, HWND window, UINT first, UINT last, UINT remove) {
    if (!msg) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    // Raw input has to be turned into window input first, or the peek would miss it. Unlike
    // GetMessageW, this neither runs the idle handler nor waits.
    TakeRawInput();
    return PeekOnce(msg, window, first, last, (remove & PM_REMOVE) != 0) ? TRUE : FALSE;
}

namespace {

// Runs the idle handler, then waits for another thread's post. False: nothing will come.
bool Idle() {
    ZUNTIDLEPROC handler = nullptr;
    LPVOID context = nullptr;
    DWORD waitMs = 0;
    {
        // The handler is copied under the lock but called without it, so it can post messages or
        // advance the clock, both of which take the lock.
        auto lock = Lock();
        handler = State().idle;
        context = State().idleContext;
        waitMs = State().idleWaitMs;
    }
    // A true answer means the handler did something that may have produced a message, so the
    // caller looks again at once without waiting.
    if (handler && handler(context)) return true;
    if (waitMs == 0) return false;
    auto lock = Lock();
    Queue& q = State().queues[GetCurrentThreadId()];
    // The wait below ends when this total or the quit flag changes. If the total is 0, one post to
    // this thread makes it 1 and ends the wait.
    const size_t before = q.posted.size() + q.input.size() + State().raw.size();
    const bool quit = q.quit;
    // The lock is given up while waiting and held again for each test. The test is needed because
    // a wake-up may be spurious or meant for another thread. On a timeout with nothing changed the
    // result is false, which the callers report as ERROR_TIMEOUT.
    return PostSignal().wait_for(lock, std::chrono::milliseconds(waitMs), [&] {
        Queue& again = State().queues[GetCurrentThreadId()];
        return again.posted.size() + again.input.size() + State().raw.size() != before || again.quit != quit;
    });
}

}  // namespace

// Stand-in (not Windows): where Windows would block for ever, -1 with ERROR_TIMEOUT.
BOOL WINAPI GetMessageW(LPMSG msg, HWND window, UINT first, UINT last) {
    if (!msg) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return -1;
    }
    for (;;) {
        TakeRawInput();
        // The result has three values: TRUE for a message, FALSE for WM_QUIT and -1 for an error
        // or timeout. A loop that tests only for nonzero takes -1 for a message, so callers should
        // test for greater than zero.
        if (PeekOnce(msg, window, first, last, true)) return msg->message == WM_QUIT ? FALSE : TRUE;
        // A true answer does not promise a message that passes the filter, hence the loop back to
        // the peek.
        if (!Idle()) {
            SetLastError(ERROR_TIMEOUT);
            return -1;
        }
    }
}

BOOL WINAPI WaitMessage(void) {
    MSG msg;
    for (;;) {
        TakeRawInput();
        // Nothing is removed, so the next GetMessageW or PeekMessageW finds the same message. A
        // pending paint or a due timer ends the wait as well.
        if (PeekOnce(&msg, nullptr, 0, 0, false)) return TRUE;
        if (!Idle()) {
            SetLastError(ERROR_TIMEOUT);
            return FALSE;
        }
    }
}

BOOL WINAPI TranslateMessage(const MSG* msg) {
    if (!msg || (msg->message != WM_KEYDOWN && msg->message != WM_SYSKEYDOWN)) return FALSE;
    const UINT vk = static_cast<UINT>(msg->wParam);
    // The key state follows the input this thread has taken, so translation should come right
    // after the key message is retrieved, before further input changes it.
    const bool shift = GetKeyState(VK_SHIFT) < 0, control = GetKeyState(VK_CONTROL) < 0;
    WCHAR c = 0;
    // Control wins over shift and gives the control codes: Ctrl+C is 0x43 - 0x41 + 1 = 3. Without
    // either key, 'A' (65) becomes 65 + 32 = 97, 'a'. Shifted digits give no character.
    if (vk >= 'A' && vk <= 'Z') c = control ? static_cast<WCHAR>(vk - 'A' + 1) : static_cast<WCHAR>(shift ? vk : vk + 32);
    else if (vk >= '0' && vk <= '9' && !shift) c = static_cast<WCHAR>(vk);
    else if (vk == VK_SPACE) c = u' ';
    else if (vk == VK_BACK) c = 0x08;
    else if (vk == VK_TAB) c = 0x09;
    else if (vk == VK_RETURN) c = 0x0D;
    else if (vk == VK_ESCAPE) c = 0x1B;
    if (!c) return FALSE;
    // The character is posted, and PeekOnce serves posted messages before input, so it arrives
    // before the next key message.
    PostMessageW(msg->hwnd, msg->message == WM_SYSKEYDOWN ? WM_SYSCHAR : WM_CHAR, c, msg->lParam);
    return TRUE;
}

LRESULT WINAPI DispatchMessageW(const MSG* msg) {
    if (!msg) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    // A timer with a procedure carries it in lParam and bypasses the window procedure. A timer
    // without one falls through and is sent to its window like other messages.
    if (msg->message == WM_TIMER && msg->lParam) {
        // Only a timer that still exists with that procedure is called.
        bool live = false;
        {
            // The message may have been retrieved before KillTimer or before SetTimer changed the
            // procedure, so window, id and procedure must all still match. The lock ends before
            // the call, which lets the callback set or kill timers.
            auto lock = Lock();
            for (const Timer& t : State().timers)
                live |= t.window == msg->hwnd && t.id == msg->wParam && reinterpret_cast<LPARAM>(t.proc) == msg->lParam;
        }
        if (!live) return 0;
        reinterpret_cast<TIMERPROC>(msg->lParam)(msg->hwnd, WM_TIMER, msg->wParam, msg->time);
        return 0;
    }
    if (!msg->hwnd) return 0;
    return SendMessageW(msg->hwnd, msg->message, msg->wParam, msg->lParam);
}

UINT WINAPI RegisterWindowMessageW(LPCWSTR name) {
    if (!name || !*name) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    // The position in this list is the message number, so entries must never be removed or
    // reordered. It is shared by all threads and guarded by the lock.
    static auto* names = new std::vector<std::u16string>;
    auto lock = Lock();
    // Names are compared in upper case, so "Refresh" and "REFRESH" get the same number.
    const std::u16string upper = Upcase(WideView(name));
    const auto it = std::find(names->begin(), names->end(), upper);
    if (it != names->end()) return 0xC000 + static_cast<UINT>(it - names->begin());
    // The numbers run from 0xC000 to 0xC000 + 0x3FFF = 0xFFFF; one more name would leave the
    // 16-bit range.
    if (names->size() >= 0x4000) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return 0;
    }
    names->push_back(upper);
    return 0xC000 + static_cast<UINT>(names->size() - 1);
}

// Only posted messages and input set this value. WM_QUIT, WM_PAINT and WM_TIMER leave it as it
// was, while a peek without removal does update it.
DWORD WINAPI GetMessageTime(void) {
    auto lock = Lock();
    return State().queues[GetCurrentThreadId()].lastTime;
}

DWORD WINAPI GetMessagePos(void) {
    auto lock = Lock();
    return State().queues[GetCurrentThreadId()].lastPos;
}

// Painting.

namespace {

void Invalidate(HWND window, const RECT* rect, bool erase) {
    std::vector<HWND> children;
    RECT area{};
    {
        auto lock = Lock();
        Window* w = Find(window);
        // A hidden window records no update area, and its children are not visited either.
        if (!w || !(w->style & WS_VISIBLE)) return;
        const RECT client{0, 0, w->client.right - w->client.left, w->client.bottom - w->client.top};
        if (rect) IntersectRect(&area, rect, &client);
        else area = client;
        if (IsRectEmpty(&area)) return;
        // The update area is one bounding rectangle. Adding {90,90,100,100} to {0,0,10,10} gives
        // {0,0,100,100}, so more may be repainted than was asked for, but not less.
        UnionRect(&w->update, &w->update, &area);
        // Once asked for, erasing stays due until BeginPaint or a full validation clears it; a
        // later call without erase does not cancel it.
        w->erase |= erase;
        // The list is copied because the lock is released before the loop. Each child is looked up
        // again there, as it may have been destroyed meanwhile.
        if (!(w->style & WS_CLIPCHILDREN)) children = w->children;
    }
    // Without WS_CLIPCHILDREN the children under the area are invalid too.
    for (HWND child : children) {
        RECT childRect{}, overlap{};
        {
            auto lock = Lock();
            const Window* c = Find(child);
            if (!c) continue;
            childRect = c->rect;
        }
        if (!IntersectRect(&overlap, &childRect, &area)) continue;
        // Moves the overlap from this window's client coordinates into the child's. For a child at
        // {20,20,120,70} and an area {0,0,50,50}, the overlap {20,20,50,50} becomes {0,0,30,30}. A
        // child border of 2 then makes it {-2,-2,28,28}, and the recursive call clips that to
        // {0,0,28,28}.
        OffsetRect(&overlap, -childRect.left, -childRect.top);
        // From window to client coordinates of the child.
        RECT clientOffset{};
        {
            auto lock = Lock();
            const Window* c = Find(child);
            if (!c) continue;
            clientOffset = {c->client.left - c->rect.left, c->client.top - c->rect.top, 0, 0};
        }
        OffsetRect(&overlap, -clientOffset.left, -clientOffset.top);
        Invalidate(child, &overlap, erase);
    }
}

}  // namespace

BOOL WINAPI InvalidateRect(HWND window, const RECT* rect, BOOL erase) {
    // Without a window, all top-level windows are invalidated over their whole client area and the
    // given rectangle is ignored.
    if (!window) {
        std::vector<HWND> tops;
        {
            auto lock = Lock();
            tops = State().desktop->children;
        }
        for (HWND top : tops) Invalidate(top, nullptr, erase != FALSE);
        return TRUE;
    }
    if (!IsWindow(window)) return FALSE;
    Invalidate(window, rect, erase != FALSE);
    return TRUE;
}

BOOL WINAPI ValidateRect(HWND window, const RECT* rect) {
    auto lock = Lock();
    Window* w = Find(window);
    if (!w) return FALSE;
    RECT& u = w->update;
    // No rectangle, or one that covers the whole update area, clears it and drops the pending
    // erase as well.
    if (!rect || (rect->left <= u.left && rect->top <= u.top && rect->right >= u.right && rect->bottom >= u.bottom)) {
        u = {};
        w->erase = false;
        return TRUE;
    }
    // The update region is a rectangle: a band across its whole width or height shrinks it.
    if (rect->left <= u.left && rect->right >= u.right) {
        if (rect->top <= u.top && rect->bottom > u.top) u.top = rect->bottom;
        else if (rect->bottom >= u.bottom && rect->top < u.bottom) u.bottom = rect->top;
    } else if (rect->top <= u.top && rect->bottom >= u.bottom) {
        if (rect->left <= u.left && rect->right > u.left) u.left = rect->right;
        else if (rect->right >= u.right && rect->left < u.right) u.right = rect->left;
    }
    if (IsRectEmpty(&u)) u = {};
    return TRUE;
}

BOOL WINAPI GetUpdateRect(HWND window, LPRECT rect, BOOL) {
    auto lock = Lock();
    const Window* w = Find(window);
    if (!w) return FALSE;
    // The rectangle is optional; a caller may pass null and just learn from the result whether
    // anything needs painting. The area is only read, so WM_PAINT stays due.
    if (rect) *rect = w->update;
    return IsRectEmpty(&w->update) ? FALSE : TRUE;
}

BOOL WINAPI UpdateWindow(HWND window) {
    bool paint = false;
    std::vector<HWND> children;
    {
        auto lock = Lock();
        const Window* w = Find(window);
        if (!w) return FALSE;
        paint = !IsRectEmpty(&w->update) && VisibleChain(*w);
        children = w->children;
    }
    // The message is sent directly, past the queue and its priorities, with the lock released. The
    // parent paints before its children, and a child destroyed during that painting is simply not
    // found by the recursive call.
    if (paint) SendMessageW(window, WM_PAINT, 0, 0);
    for (HWND child : children) UpdateWindow(child);
    return TRUE;
}

HDC WINAPI BeginPaint(HWND window, LPPAINTSTRUCT paint) {
    if (!paint) return nullptr;
    *paint = PAINTSTRUCT{};
    bool erase = false;
    {
        auto lock = Lock();
        Window* w = Find(window);
        if (!w) return nullptr;
        paint->rcPaint = w->update;
        erase = w->erase;
        // The area is cleared before any painting, so an invalidation made while painting counts
        // as new and leads to another WM_PAINT. Without this step the same paint message would
        // come back for ever.
        w->update = {};
        w->erase = false;
    }
    const WindowDcProvider& provider = DcProvider();
    // With no provider the device context is null, yet the update area is still cleared, so
    // painting ends rather than repeating.
    HDC dc = provider.acquire ? provider.acquire(window, &paint->rcPaint) : nullptr;
    paint->hdc = dc;
    paint->fErase = erase ? TRUE : FALSE;
    // A nonzero answer means the background has been erased. Otherwise fErase stays TRUE and tells
    // the painting code to do it.
    if (erase && SendMessageW(window, WM_ERASEBKGND, reinterpret_cast<WPARAM>(dc), 0)) paint->fErase = FALSE;
    return dc;
}

BOOL WINAPI EndPaint(HWND window, const PAINTSTRUCT* paint) {
    if (!paint) return FALSE;
    const WindowDcProvider& provider = DcProvider();
    if (paint->hdc && provider.release) provider.release(window, paint->hdc);
    return TRUE;
}

// Timers.

UINT_PTR WINAPI SetTimer(HWND window, UINT_PTR id, UINT elapse, TIMERPROC proc) {
    auto lock = Lock();
    Desktop& d = State();
    const DWORD thread = GetCurrentThreadId();
    if (window && !Find(window)) return 0;
    // An elapse of 0 becomes 10. The upper bound keeps a due time within half the clock's range,
    // which the signed comparison in PeekOnce depends on.
    elapse = std::clamp<UINT>(elapse, 10u, 0x7FFFFFFFu);
    // The id passed in is ignored here. The search starts at 0x7FFF and takes the first id no
    // other windowless timer uses, on whatever thread, so a call without a window always makes a
    // new timer.
    if (!window) {
        // A thread timer gets an id of its own.
        id = 0x7FFF;
        while (std::any_of(d.timers.begin(), d.timers.end(),
                           [&](const Timer& t) { return !t.window && t.id == id; }))
            ++id;
    }
    for (Timer& t : d.timers) {
        // Setting a window's timer again under the same id changes it in place and restarts its
        // interval, so no duplicate arises.
        if (t.window == window && t.id == id && (window || t.thread == thread)) {
            t.elapse = elapse;
            t.proc = proc;
            t.due = d.clock + elapse;
            // Zero means failure to the caller, so a window timer with id 0 is reported as 1,
            // though it is still stored and killed under 0.
            return id ? id : 1;
        }
    }
    // The timer belongs to the window's thread, which may differ from the caller's, because
    // WM_TIMER has to appear in that thread's loop.
    d.timers.push_back(Timer{window, id, elapse, proc, window ? Find(window)->thread : thread, d.clock + elapse});
    return id ? id : 1;
}

BOOL WINAPI KillTimer(HWND window, UINT_PTR id) {
    auto lock = Lock();
    Desktop& d = State();
    const DWORD thread = GetCurrentThreadId();
    const auto it = std::find_if(d.timers.begin(), d.timers.end(), [&](const Timer& t) {
        return t.window == window && t.id == id && (window || t.thread == thread);
    });
    if (it == d.timers.end()) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    // Timer messages are made only when asked for, so none is left in a queue after this.
    d.timers.erase(it);
    return TRUE;
}

DWORD WINAPI ZuntUserClock(void) {
    auto lock = Lock();
    return State().clock;
}

void WINAPI ZuntUserAdvanceClock(DWORD milliseconds) {
    {
        auto lock = Lock();
        // A timer due at 500 becomes due when a clock at 480 advances by 20. The sum may wrap,
        // which the signed time differences allow for. An idle handler can call this to bring on
        // the next timer.
        State().clock += milliseconds;
    }
    NotifyPost();
}

ZUNTIDLEPROC WINAPI ZuntUserSetIdleHandler(ZUNTIDLEPROC handler, LPVOID context, DWORD waitMs) {
    auto lock = Lock();
    Desktop& d = State();
    ZUNTIDLEPROC old = d.idle;
    d.idle = handler;
    d.idleContext = context;
    d.idleWaitMs = waitMs;
    // Only the previous handler is returned, not its context or wait time, so a caller that means
    // to restore it must know those itself.
    return old;
}

// The default window procedure.

namespace {

LRESULT DefaultHitTest(HWND window, POINT screen) {
    RECT rect{};
    POINT origin{};
    RECT client{};
    DWORD style = 0, exStyle = 0;
    {
        auto lock = Lock();
        const Window* w = Find(window);
        if (!w) return HTNOWHERE;
        style = w->style;
        exStyle = w->exStyle;
        origin = ClientOrigin(*w);
        client = {origin.x, origin.y, origin.x + w->client.right - w->client.left,
                  origin.y + w->client.bottom - w->client.top};
    }
    GetWindowRect(window, &rect);
    if (!PtInRect(&rect, screen)) return HTNOWHERE;
    // The client area is tested first, so the checks below deal only with points on the frame.
    if (PtInRect(&client, screen)) return HTCLIENT;
    const RECT insets = NonClientInsets(style, exStyle);
    // WS_CAPTION consists of two style bits, WS_BORDER and WS_DLGFRAME, so both must be set; a
    // window with a plain border is not a caption. The left inset serves as the frame's thickness
    // above the caption, just as in PaintFrame.
    if ((style & WS_CAPTION) == WS_CAPTION && screen.y >= rect.top + insets.left && screen.y < client.top &&
        screen.x >= client.left && screen.x < client.right)
        return HTCAPTION;
    if ((style & WS_VSCROLL) && screen.x >= client.right && screen.y >= client.top && screen.y < client.bottom)
        return HTVSCROLL;
    if ((style & WS_HSCROLL) && screen.y >= client.bottom && screen.x >= client.left && screen.x < client.right)
        return HTHSCROLL;
    // Whatever is left counts as border, including the corner where two scroll bars meet.
    return HTBORDER;
}

// The frame of a window in a plain flat look: border, dialog frame, caption with its text,
// its own scroll bars, client edge.
void PaintFrame(HWND window) {
    DWORD style = 0, exStyle = 0;
    std::u16string caption;
    {
        auto lock = Lock();
        const Window* w = Find(window);
        if (!w) return;
        style = w->style;
        exStyle = w->exStyle;
        caption = w->text;
    }
    RECT rect{}, client{};
    GetWindowRect(window, &rect);
    GetClientRect(window, &client);
    POINT origin{0, 0};
    ClientToScreen(window, &origin);
    // Both rectangles are moved so that the window's top left corner is 0,0, as a window device
    // context expects. With the window at 100,100 and its client origin at 104,126 on the screen,
    // the client area starts at 4,26.
    OffsetRect(&client, origin.x - rect.left, origin.y - rect.top);
    OffsetRect(&rect, -rect.left, -rect.top);
    if (EqualRect(&rect, &client)) return;
    HDC dc = GetWindowDC(window);
    if (!dc) return;
    // Four bands surround the client area without touching it, so painting the frame does not wipe
    // the window's contents.
    const RECT bands[] = {{0, 0, rect.right, client.top}, {0, client.bottom, rect.right, rect.bottom},
                          {0, client.top, client.left, client.bottom}, {client.right, client.top, rect.right, client.bottom}};
    for (const RECT& band : bands) FillRect(dc, &band, GetSysColorBrush(COLOR_BTNFACE));
    if (style & (WS_BORDER | WS_DLGFRAME | WS_THICKFRAME) || (exStyle & WS_EX_DLGMODALFRAME))
        FrameRect(dc, &rect, GetSysColorBrush(COLOR_WINDOWFRAME));
    // The client edge is left out because it lies inside the caption's row and must not push the
    // bar inwards.
    const RECT insets = NonClientInsets(style, exStyle & ~static_cast<DWORD>(WS_EX_CLIENTEDGE));
    if ((style & WS_CAPTION) == WS_CAPTION) {
        RECT bar{insets.left, insets.left, rect.right - insets.right, insets.top};
        FillRect(dc, &bar, GetSysColorBrush(COLOR_ACTIVECAPTION));
        SetBkMode(dc, TRANSPARENT);
        SetTextColor(dc, GetSysColor(COLOR_CAPTIONTEXT));
        bar.left += 6;
        DrawTextW(dc, caption.c_str(), -1, &bar, DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX | DT_END_ELLIPSIS);
    }
    // The window's own scroll bars lie between the client area and the edges.
    RECT inner = client;
    if (style & WS_VSCROLL) {
        // The inner rectangle grows over the scroll bars, so the edge drawn last runs around the
        // client area and its bars together.
        inner.right += GetSystemMetrics(SM_CXVSCROLL);
        ctl::PaintWindowBar(window, dc, RECT{client.right, client.top, inner.right, client.bottom}, SB_VERT);
    }
    if (style & WS_HSCROLL) {
        inner.bottom += GetSystemMetrics(SM_CYHSCROLL);
        ctl::PaintWindowBar(window, dc, RECT{client.left, client.bottom, client.right, inner.bottom}, SB_HORZ);
    }
    if (exStyle & (WS_EX_CLIENTEDGE | WS_EX_STATICEDGE)) {
        RECT edge = inner;
        InflateRect(&edge, 1, 1);
        FrameRect(dc, &edge, GetSysColorBrush(COLOR_BTNSHADOW));
    }
    ReleaseDC(window, dc);
}

// A child sends to its parent; any other window sends to its owner, and only if asked to. When the
// parent's procedure also ends in DefWindowProcW, the message climbs on from there. With no target
// the answer is 0, which callers read as not handled.
LRESULT ToParent(HWND window, UINT message, WPARAM wParam, LPARAM lParam, bool owner) {
    HWND target = nullptr;
    {
        auto lock = Lock();
        const Window* w = Find(window);
        if (!w) return 0;
        if (w->style & WS_CHILD) target = w->parent;
        else if (owner) target = w->owner;
    }
    return target ? SendMessageW(target, message, wParam, lParam) : 0;
}

}  // namespace

LRESULT WINAPI DefWindowProcW(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case WM_NCCREATE: {
            const auto* cs = reinterpret_cast<const CREATESTRUCTW*>(lParam);
            // The name may be a resource number in place of a pointer and must not be read as text
            // then.
            if (cs && cs->lpszName && !IS_INTRESOURCE(cs->lpszName)) {
                auto lock = Lock();
                if (Window* w = Find(window)) w->text = WideString(cs->lpszName);
            }
            return TRUE;
        }
        // The rectangle comes in as the whole window and goes out as its client area. Scroll bars
        // are taken off after the frame, which is why hit testing and PaintFrame look for them
        // just outside the client area.
        case WM_NCCALCSIZE: {
            RECT* rect = reinterpret_cast<RECT*>(lParam);
            if (!rect) return 0;
            DWORD style = 0, exStyle = 0;
            {
                auto lock = Lock();
                const Window* w = Find(window);
                if (!w) return 0;
                style = w->style;
                exStyle = w->exStyle;
            }
            const RECT insets = NonClientInsets(style, exStyle);
            rect->left += insets.left;
            rect->top += insets.top;
            rect->right -= insets.right;
            rect->bottom -= insets.bottom;
            if (style & WS_VSCROLL) rect->right -= GetSystemMetrics(SM_CXVSCROLL);
            if (style & WS_HSCROLL) rect->bottom -= GetSystemMetrics(SM_CYHSCROLL);
            return 0;
        }
        // The coordinates are read as signed values, since a point left of or above the origin is
        // negative.
        case WM_NCHITTEST: return DefaultHitTest(window, POINT{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)});
        case WM_SETTEXT: {
            auto lock = Lock();
            Window* w = Find(window);
            if (!w) return FALSE;
            w->text = lParam ? WideString(reinterpret_cast<LPCWSTR>(lParam)) : u"";
            return TRUE;
        }
        case WM_GETTEXT: {
            auto* buffer = reinterpret_cast<LPWSTR>(lParam);
            // A size of zero must stop here, because wParam - 1 below would wrap to a huge count.
            // The size includes the terminator: with room for 4, "hello" is copied as "hel" and
            // the result is 3.
            if (!buffer || wParam == 0) return 0;
            auto lock = Lock();
            const Window* w = Find(window);
            if (!w) return 0;
            const size_t n = std::min<size_t>(w->text.size(), wParam - 1);
            std::copy_n(w->text.begin(), n, buffer);
            buffer[n] = 0;
            return static_cast<LRESULT>(n);
        }
        case WM_GETTEXTLENGTH: {
            auto lock = Lock();
            const Window* w = Find(window);
            return w ? static_cast<LRESULT>(w->text.size()) : 0;
        }
        // Even with nothing to draw, the pair must run: BeginPaint clears the update area, which
        // ends the repeated WM_PAINT, and has the background erased if due.
        case WM_PAINT: {
            PAINTSTRUCT ps;
            BeginPaint(window, &ps);
            EndPaint(window, &ps);
            return 0;
        }
        case WM_ERASEBKGND: {
            HBRUSH brush = nullptr;
            {
                auto lock = Lock();
                const Window* w = Find(window);
                if (w && w->windowClass) brush = w->windowClass->background;
            }
            const WindowDcProvider& provider = DcProvider();
            // Returning 0 leaves fErase set in BeginPaint, so the painting code knows the
            // background is still to be done.
            if (!brush || !wParam || !provider.fill) return 0;
            RECT client{};
            GetClientRect(window, &client);
            return provider.fill(reinterpret_cast<HDC>(wParam), &client, brush) ? 1 : 0;
        }
        case WM_CLOSE: DestroyWindow(window); return 0;
        case WM_WINDOWPOSCHANGED: {
            const auto* pos = reinterpret_cast<const WINDOWPOS*>(lParam);
            if (!pos) return 0;
            RECT client{};
            POINT origin{};
            {
                auto lock = Lock();
                const Window* w = Find(window);
                if (!w) return 0;
                client = w->client;
                origin = {client.left, client.top};
            }
            // WM_MOVE and WM_SIZE are derived here, so a procedure that handles
            // WM_WINDOWPOSCHANGED without passing it on does not get them from this path. Position
            // and size are those read before either message is sent.
            if (!(pos->flags & SWP_NOMOVE)) SendMessageW(window, WM_MOVE, 0, MAKELPARAM(origin.x, origin.y));
            if (!(pos->flags & SWP_NOSIZE))
                SendMessageW(window, WM_SIZE, SIZE_RESTORED,
                             MAKELPARAM(client.right - client.left, client.bottom - client.top));
            return 0;
        }
        case WM_SETCURSOR: {
            // The parent is asked first and can settle the cursor with a nonzero answer; only then
            // does the window's class cursor apply, and only over the client area.
            if (ToParent(window, message, wParam, lParam, false)) return TRUE;
            if (LOWORD(lParam) != HTCLIENT) return FALSE;
            HCURSOR cursor = nullptr;
            {
                auto lock = Lock();
                const Window* w = Find(window);
                if (w && w->windowClass) cursor = w->windowClass->cursor;
            }
            if (!cursor) return FALSE;
            SetCursor(cursor);
            return TRUE;
        }
        case WM_MOUSEACTIVATE: {
            if (const LRESULT answer = ToParent(window, message, wParam, lParam, false)) return answer;
            return MA_ACTIVATE;
        }
        // Help also passes from a dialog or popup to its owner, unlike the other forwarded
        // messages, which stop at a window that is not a child.
        case WM_HELP: return ToParent(window, message, wParam, lParam, true);
        case WM_RBUTTONUP: {
            // The right button's release asks for the context menu, at the point on the screen.
            POINT p{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
            // WM_RBUTTONUP gives client coordinates, while WM_CONTEXTMENU carries screen
            // coordinates.
            ClientToScreen(window, &p);
            SendMessageW(window, WM_CONTEXTMENU, reinterpret_cast<WPARAM>(window), MAKELPARAM(p.x, p.y));
            return 0;
        }
        case WM_KEYDOWN:
            if (wParam == VK_F1) {
                // F1 asks for help on the window that has the focus; the parents hear of it.
                HELPINFO help{sizeof help, HELPINFO_WINDOW, static_cast<int>(GetDlgCtrlID(window)), window, 0, {}};
                GetCursorPos(&help.MousePos);
                SendMessageW(window, WM_HELP, 0, reinterpret_cast<LPARAM>(&help));
            }
            return 0;
        case WM_CONTEXTMENU:
        case WM_MOUSEWHEEL: ToParent(window, message, wParam, lParam, false); return 0;
        case WM_GETFONT: return 0;
        case WM_NCPAINT: PaintFrame(window); return 0;
        case WM_CTLCOLORMSGBOX:
        case WM_CTLCOLOREDIT:
        case WM_CTLCOLORLISTBOX:
        case WM_CTLCOLORBTN:
        case WM_CTLCOLORDLG:
        case WM_CTLCOLORSCROLLBAR:
        case WM_CTLCOLORSTATIC: {
            // The classic colours: white fields for edits and lists, button face elsewhere.
            const bool field = message == WM_CTLCOLOREDIT || message == WM_CTLCOLORLISTBOX;
            HDC dc = reinterpret_cast<HDC>(wParam);
            // Scroll bars need just the brush, so this returns before the text colours of the
            // device context are changed.
            if (message == WM_CTLCOLORSCROLLBAR) return reinterpret_cast<LRESULT>(GetSysColorBrush(COLOR_SCROLLBAR));
            SetTextColor(dc, GetSysColor(field ? COLOR_WINDOWTEXT : COLOR_BTNTEXT));
            SetBkColor(dc, GetSysColor(field ? COLOR_WINDOW : COLOR_BTNFACE));
            // The caller fills the background with this brush, which matches the background colour
            // set above, so text blends in. It is a system brush, and the caller must not delete
            // it.
            return reinterpret_cast<LRESULT>(GetSysColorBrush(field ? COLOR_WINDOW : COLOR_BTNFACE));
        }
        default: return 0;
    }
}
