// Input: focus and activation, capture, the cursor, the virtual mouse and keyboard, and
// the records of WinHelpW and MessageBeep.
#include "base/errors.h"
#include "base/text.h"
#include "system/system.h"
#include "user/window_state.h"

#include <algorithm>

using namespace zunt::win;
using namespace zunt::win::user;

// Tracks focus, activation and capture, and plays a virtual mouse and keyboard. The ZuntUser input
// functions change the shared key or cursor state and append a raw record; ResolveRawInput later
// takes one record, finds its window and queues the message there. The target thus depends on the
// windows and focus at the time of taking, while position and keys are those of the event. Focus,
// activation and capture are stored under the lock before their messages go out, and focus and
// activation are checked again between messages because handlers may change them. Help and beep
// calls are only recorded.
HWND WINAPI SetFocus(HWND window) {
    HWND old = nullptr;
    if (window) {
        if (!IsWindow(window) || window == DesktopHandle()) return nullptr;
        // The window's top-level window becomes the active one first.
        HWND root = GetAncestor(window, GA_ROOT);
        if (root && root != GetActiveWindow()) {
            SetActiveWindow(root);
            // The activation handlers may have destroyed the window.
            if (!IsWindow(window)) return nullptr;
        }
    }
    {
        auto lock = Lock();
        Desktop& d = State();
        old = d.focus;
        // Activating a top-level window may already have given it the focus in SetActiveWindow; no
        // second WM_SETFOCUS is sent then.
        if (old == window) return old;
        d.focus = window;
    }
    if (old && IsWindow(old)) SendMessageW(old, WM_KILLFOCUS, reinterpret_cast<WPARAM>(window), 0);
    // A WM_KILLFOCUS handler that moved the focus elsewhere wins.
    if (window && GetFocus() == window) SendMessageW(window, WM_SETFOCUS, reinterpret_cast<WPARAM>(old), 0);
    return old;
}

HWND WINAPI GetFocus(void) {
    auto lock = Lock();
    return State().focus;
}

// Any window stands for its top-level window here, and null leaves no window active. Asking for
// the one already active sends nothing.
HWND WINAPI SetActiveWindow(HWND window) {
    HWND old = nullptr;
    if (window) {
        window = GetAncestor(window, GA_ROOT);
        if (!window) return nullptr;
    }
    {
        auto lock = Lock();
        Desktop& d = State();
        old = d.active;
        if (old == window) return old;
        // Stored before any message goes out. The SetFocus call further down then finds this
        // window active and does not come back here.
        d.active = window;
    }
    if (old && IsWindow(old)) {
        SendMessageW(old, WM_NCACTIVATE, FALSE, reinterpret_cast<LPARAM>(window));
        SendMessageW(old, WM_ACTIVATE, MAKEWPARAM(WA_INACTIVE, 0), reinterpret_cast<LPARAM>(window));
    }
    // A handler of the old window may have activated another window or destroyed this one; the
    // activation messages are then left out.
    if (window && IsWindow(window) && GetActiveWindow() == window) {
        SendMessageW(window, WM_NCACTIVATE, TRUE, reinterpret_cast<LPARAM>(old));
        SendMessageW(window, WM_ACTIVATE, MAKEWPARAM(WA_ACTIVE, 0), reinterpret_cast<LPARAM>(old));
        // The focus follows into the newly active window unless its handler put it there.
        HWND focus = GetFocus();
        if (GetActiveWindow() == window && (!focus || GetAncestor(focus, GA_ROOT) != window)) SetFocus(window);
    }
    return old;
}

HWND WINAPI GetActiveWindow(void) {
    auto lock = Lock();
    return State().active;
}

// Foreground and active window are one and the same state here.
HWND WINAPI GetForegroundWindow(void) { return GetActiveWindow(); }
BOOL WINAPI SetForegroundWindow(HWND window) {
    if (!IsWindow(window)) return FALSE;
    SetActiveWindow(window);
    return TRUE;
}

HWND WINAPI SetCapture(HWND window) {
    HWND old = nullptr;
    {
        auto lock = Lock();
        if (window && !Find(window)) return nullptr;
        old = State().capture;
        State().capture = window;
    }
    // By now the new capture is stored, so GetCapture in the handler already names the new window.
    // Setting the same window again sends nothing.
    if (old && old != window) SendMessageW(old, WM_CAPTURECHANGED, 0, reinterpret_cast<LPARAM>(window));
    return old;
}

HWND WINAPI GetCapture(void) {
    auto lock = Lock();
    return State().capture;
}

// Succeeds without a capture window too; there is then nobody to tell.
BOOL WINAPI ReleaseCapture(void) {
    HWND old = nullptr;
    {
        auto lock = Lock();
        old = State().capture;
        State().capture = nullptr;
    }
    if (old) SendMessageW(old, WM_CAPTURECHANGED, 0, 0);
    return TRUE;
}

HCURSOR WINAPI SetCursor(HCURSOR cursor) {
    auto lock = Lock();
    HCURSOR old = State().cursor;
    State().cursor = cursor;
    return old;
}

HCURSOR WINAPI GetCursor(void) {
    auto lock = Lock();
    return State().cursor;
}

BOOL WINAPI GetCursorPos(LPPOINT point) {
    if (!point) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    auto lock = Lock();
    *point = State().mouse;
    return TRUE;
}

BOOL WINAPI SetCursorPos(int x, int y) {
    auto lock = Lock();
    // The place is held to the screen's pixels: x 2000 on a screen 1920 wide becomes 1919.
    State().mouse = {std::clamp(x, 0, GetSystemMetrics(SM_CXSCREEN) - 1),
                     std::clamp(y, 0, GetSystemMetrics(SM_CYSCREEN) - 1)};
    return TRUE;
}

int WINAPI ShowCursor(BOOL show) {
    auto lock = Lock();
    // This is a counter and not a switch, so two hides need two shows to get back to the same
    // value.
    return show ? ++State().cursorShown : --State().cursorShown;
}

SHORT WINAPI GetKeyState(int key) {
    if (key < 0 || key > 255) return 0;
    auto lock = Lock();
    // Reads the table of the calling thread's queue, whereas GetAsyncKeyState reads the shared one
    // that the virtual input changes at once.
    const BYTE state = State().queues[GetCurrentThreadId()].keys[key];
    // The down bit 0x80 moves to the sign bit, so a pressed key gives a negative result; the
    // lowest bit is the toggle state.
    return static_cast<SHORT>(((state & 0x80) ? 0x8000 : 0) | (state & 0x01));
}

SHORT WINAPI GetAsyncKeyState(int key) {
    if (key < 0 || key > 255) return 0;
    auto lock = Lock();
    return static_cast<SHORT>((State().keys[key] & 0x80) ? 0x8000 : 0);
}

UINT WINAPI GetDoubleClickTime(void) { return 500; }

// The virtual mouse.

namespace {


// Queues raw input with the place, time and key state it happens with. Lock held.
void QueueRaw(UINT message, WPARAM wParam, LPARAM lParam, bool mouse) {
    Desktop& d = State();
    RawInput raw{message, wParam, lParam, d.mouse, d.clock, mouse, {}};
    // The table is copied because later input may change d.keys before this record is taken.
    std::copy(std::begin(d.keys), std::end(d.keys), raw.keys);
    d.raw.push_back(raw);
}

// Works on the table it is given, so a record's snapshot yields the buttons and modifiers of its
// own moment.
WPARAM MouseKeysOf(const BYTE* keys) {
    WPARAM flags = 0;
    if (keys[VK_LBUTTON] & 0x80) flags |= MK_LBUTTON;
    if (keys[VK_RBUTTON] & 0x80) flags |= MK_RBUTTON;
    if (keys[VK_MBUTTON] & 0x80) flags |= MK_MBUTTON;
    if (keys[VK_SHIFT] & 0x80) flags |= MK_SHIFT;
    if (keys[VK_CONTROL] & 0x80) flags |= MK_CONTROL;
    return flags;
}

// A mouse event goes to the capture window, else to the window under the point when it
// hits the client area.
void ResolveMouse(const RawInput& raw) {
    const UINT message = raw.message;
    const POINT screen = raw.pt;
    HWND capture = GetCapture();
    HWND target = capture;
    // With a capture window this value stands: the event counts as a client hit wherever the mouse
    // is, and cursor setting and activation are skipped.
    LRESULT hit = HTCLIENT;
    if (!target) {
        target = HitTest(screen, &hit);
        if (!target) return;
        SendMessageW(target, WM_SETCURSOR, reinterpret_cast<WPARAM>(target), MAKELPARAM(hit, message));
    }
    if (hit != HTCLIENT) return;  // Stand-in (not Windows): no non-client mouse messages.
    const bool press = message == WM_LBUTTONDOWN || message == WM_RBUTTONDOWN || message == WM_MBUTTONDOWN;
    if (press && !capture) {
        HWND root = GetAncestor(target, GA_ROOT);
        const LRESULT activate =
            SendMessageW(target, WM_MOUSEACTIVATE, reinterpret_cast<WPARAM>(root), MAKELPARAM(hit, message));
        if (activate != MA_NOACTIVATE && root && root != GetActiveWindow()) SetActiveWindow(root);
        // The activation handlers may have destroyed the target.
        if (!IsWindow(target)) return;
    }
    UINT posted = message;
    if (press) {
        auto lock = Lock();
        Desktop& d = State();
        const Window* w = Find(target);
        const bool dblclks = w && w->windowClass && (w->windowClass->style & CS_DBLCLKS);
        // The metrics give the full size of the double-click area, so half of it lies on each
        // side: 4 / 2 allows 2 pixels either way.
        const int dx = GetSystemMetrics(SM_CXDOUBLECLK) / 2, dy = GetSystemMetrics(SM_CYDOUBLECLK) / 2;
        const bool second = d.lastClickWindow == target && d.lastClickMessage == message &&
                            raw.time - d.lastClickTime <= GetDoubleClickTime() &&
                            std::abs(screen.x - d.lastClickPoint.x) <= dx &&
                            std::abs(screen.y - d.lastClickPoint.y) <= dy && !d.lastClickWasDouble;
        // For the left button this turns 0x0201 into 0x0203. A window whose class lacks CS_DBLCLKS
        // gets a plain press instead.
        if (dblclks && second) posted = message + 2;  // the DBLCLK message follows UP
        // Keeps a third quick press from pairing with the second: three presses in a row arrive as
        // DOWN, DBLCLK, DOWN.
        d.lastClickWasDouble = posted != message;
        d.lastClickWindow = target;
        d.lastClickMessage = message;
        d.lastClickTime = raw.time;
        d.lastClickPoint = screen;
    }
    if (press) {
        // Each ancestor hears of the press unless a window on the way asks not to.
        HWND child = target;
        // The climb ends at the first window that is not a child, has WS_EX_NOPARENTNOTIFY or no
        // longer exists. The point is mapped afresh for each parent that is told.
        for (;;) {
            HWND parent = nullptr;
            {
                auto lock = Lock();
                const Window* w = Find(child);
                if (!w || !(w->style & WS_CHILD) || (w->exStyle & WS_EX_NOPARENTNOTIFY)) break;
                parent = w->parent;
            }
            POINT p = screen;
            ScreenToClient(parent, &p);
            SendMessageW(parent, WM_PARENTNOTIFY, MAKEWPARAM(message, 0), MAKELPARAM(p.x, p.y));
            child = parent;
        }
    }
    POINT client = screen;
    // If the handlers above destroyed the target, this fails and the event is dropped.
    if (!ScreenToClient(target, &client)) return;
    auto lock = Lock();
    QueueInput(target, raw, posted, MouseKeysOf(raw.keys), MAKELPARAM(client.x, client.y));
}

}  // namespace

namespace zunt::win::user {

// False means that there was no raw input. True means that one record was used up, even if no
// window took it.
bool ResolveRawInput() {
    RawInput raw;
    HWND keyTarget = nullptr;
    {
        auto lock = Lock();
        Desktop& d = State();
        if (d.raw.empty()) return false;
        raw = d.raw.front();
        // Taken off before it is resolved, so a handler that comes back here gets the next record
        // and not the same one.
        d.raw.pop_front();
        // With no focus window, keys go to the active window.
        keyTarget = d.focus ? d.focus : d.active;
    }
    if (raw.mouse) {
        ResolveMouse(raw);
    } else if (keyTarget && raw.message == WM_MOUSEWHEEL) {
        auto lock = Lock();
        // The wheel goes to the key target and not to the window under the mouse. Its point stays
        // in screen coordinates, and the delta fills the upper word above the key flags.
        QueueInput(keyTarget, raw, raw.message, MAKEWPARAM(MouseKeysOf(raw.keys), raw.wParam),
                   MAKELPARAM(raw.pt.x, raw.pt.y));
    } else if (keyTarget) {
        // Keys and characters go to the focus window as it is when they are taken.
        auto lock = Lock();
        QueueInput(keyTarget, raw, raw.message, raw.wParam, raw.lParam);
    }
    return true;
}

}  // namespace zunt::win::user

void WINAPI ZuntUserMouseMove(int x, int y) {
    // The cursor must move first, because QueueRaw records the current mouse position as the place
    // of the event.
    SetCursorPos(x, y);
    {
        auto lock = Lock();
        QueueRaw(WM_MOUSEMOVE, 0, 0, true);
    }
    NotifyPost();
}

void WINAPI ZuntUserMouseButton(int button, BOOL down) {
    UINT message = 0;
    switch (button) {
        case VK_LBUTTON: message = down ? WM_LBUTTONDOWN : WM_LBUTTONUP; break;
        case VK_RBUTTON: message = down ? WM_RBUTTONDOWN : WM_RBUTTONUP; break;
        case VK_MBUTTON: message = down ? WM_MBUTTONDOWN : WM_MBUTTONUP; break;
        default: return;
    }
    {
        auto lock = Lock();
        BYTE& state = State().keys[button];
        // A press sets the down bit and flips the toggle bit, a release keeps only the toggle:
        // 0x00 becomes 0x81, then 0x01, then 0x80, then 0x00. It is done before queuing, so a
        // press's record shows its own button as down.
        state = down ? static_cast<BYTE>((state ^ 0x01) | 0x80) : static_cast<BYTE>(state & 0x01);
        QueueRaw(message, 0, 0, true);
    }
    NotifyPost();
}

void WINAPI ZuntUserMouseWheel(int delta) {
    {
        auto lock = Lock();
        // The delta is cut to 16 bits to fit the upper word later: -120 is kept as 0xFF88. Passing
        // false for mouse sends it to the key target.
        QueueRaw(WM_MOUSEWHEEL, static_cast<WORD>(static_cast<short>(delta)), 0, false);
    }
    NotifyPost();
}

void WINAPI ZuntUserKey(int virtualKey, BOOL down) {
    if (virtualKey <= 0 || virtualKey > 255) return;
    {
        auto lock = Lock();
        Desktop& d = State();
        BYTE& state = d.keys[virtualKey];
        // A press of a key that is already down is a repeat. It must not flip the toggle bit
        // again, or holding Caps Lock would switch it on and off.
        const bool repeat = down && (state & 0x80);
        state = down ? static_cast<BYTE>((repeat ? state : state ^ 0x01) | 0x80) : static_cast<BYTE>(state & 0x01);
        // Both values carry a repeat count of 1. The release adds bits 30 and 31, which mark a key
        // that was down and is now going up.
        QueueRaw(down ? WM_KEYDOWN : WM_KEYUP, static_cast<WPARAM>(virtualKey),
                 down ? 1 : static_cast<LPARAM>(0xC0000001u), false);
    }
    NotifyPost();
}

void WINAPI ZuntUserTypeChar(WCHAR character) {
    {
        auto lock = Lock();
        // The character is queued by itself: no key message goes with it and the key table stays
        // as it is.
        QueueRaw(WM_CHAR, character, 1, false);
    }
    NotifyPost();
}

// Help and sound.

BOOL WINAPI WinHelpW(HWND window, LPCWSTR helpFile, UINT command, ULONG_PTR data) {
    ZUNT_HELP_RECORD record{};
    record.window = window;
    record.command = command;
    record.data = data;
    if (helpFile) {
        const std::u16string_view file = WideView(helpFile);
        // The record starts zeroed, so the name, cut to MAX_PATH - 1 characters, needs no
        // terminator written.
        const size_t n = std::min<size_t>(file.size(), MAX_PATH - 1);
        std::copy_n(file.begin(), n, record.helpFile);
    }
    if ((command == HELP_WM_HELP || command == HELP_CONTEXTMENU) && data) {
        // The array of control id and context id pairs ends at a 0 control id.
        const auto* pairs = reinterpret_cast<const DWORD*>(data);
        // idPairCount counts DWORDs, not pairs, so two pairs give 4. Pairs that do not fit whole
        // into the record are left out.
        while (record.idPairCount + 2 <= std::size(record.idPairs) && pairs[record.idPairCount] != 0) {
            record.idPairs[record.idPairCount] = pairs[record.idPairCount];
            record.idPairs[record.idPairCount + 1] = pairs[record.idPairCount + 1];
            record.idPairCount += 2;
        }
    }
    auto lock = Lock();
    // No help is opened; the call is kept for ZuntUserHelpRecord to read back.
    State().helpRecords.push_back(record);
    return TRUE;
}

BOOL WINAPI MessageBeep(UINT type) {
    auto lock = Lock();
    State().beepRecords.push_back(type);
    return TRUE;
}

// The index counts from 0 in the order of the calls, and FALSE past the last one lets a reader
// loop until it fails.
BOOL WINAPI ZuntUserHelpRecord(UINT index, ZUNT_HELP_RECORD* record) {
    auto lock = Lock();
    const auto& records = State().helpRecords;
    if (!record || index >= records.size()) return FALSE;
    *record = records[index];
    return TRUE;
}

BOOL WINAPI ZuntUserBeepRecord(UINT index, UINT* type) {
    auto lock = Lock();
    const auto& records = State().beepRecords;
    if (!type || index >= records.size()) return FALSE;
    *type = records[index];
    return TRUE;
}
