// Internal: the desktop's state behind the window calls. One recursive lock guards it;
// nothing calls a window procedure while holding it, so a procedure can call back in.
#pragma once

#include "user/winuser.h"

#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace zunt::win::user {

struct WindowClass {
    ATOM atom = 0;
    std::u16string name;
    UINT style = 0;
    WNDPROC proc = nullptr;
    int classExtra = 0;
    int windowExtra = 0;
    HINSTANCE instance = nullptr;
    HICON icon = nullptr;
    HICON smallIcon = nullptr;
    HCURSOR cursor = nullptr;
    HBRUSH background = nullptr;
    bool system = false;  // a class every module sees, whatever instance it names
    std::vector<BYTE> extra;
    int windows = 0;      // windows alive of this class
};

struct Window {
    HWND handle = nullptr;
    std::shared_ptr<WindowClass> windowClass;
    WNDPROC proc = nullptr;
    DWORD style = 0;
    DWORD exStyle = 0;
    HWND parent = nullptr;  // the desktop for top-level windows
    HWND owner = nullptr;
    HINSTANCE instance = nullptr;
    LONG_PTR id = 0;        // child windows: the id; others: the menu
    LONG_PTR userData = 0;
    RECT rect{};            // window rectangle, in the parent's client coordinates
    RECT client{};          // client rectangle, in the same coordinates
    std::u16string text;
    std::vector<BYTE> extra;
    std::vector<HWND> children;  // z-order, top first
    DWORD thread = 0;
    RECT update{};          // bounding rectangle of the update region, client coordinates
    bool erase = false;
    bool destroying = false;
    bool created = false;   // WM_NCCREATE answered
};

struct Timer {
    HWND window = nullptr;
    UINT_PTR id = 0;
    UINT elapse = 0;
    TIMERPROC proc = nullptr;
    DWORD thread = 0;
    DWORD due = 0;
};

// Mouse and keyboard input with the key state at the time it happened.
struct InputMessage {
    MSG msg;
    BYTE keys[256];
};

// Input as the virtual devices made it, before a window is chosen for it: the window is
// found when a thread's message loop takes the input, as Windows does with hardware input.
struct RawInput {
    UINT message;
    WPARAM wParam;  // keys: the virtual key or character
    LPARAM lParam;
    POINT pt;
    DWORD time;
    bool mouse;
    BYTE keys[256];
};

struct Queue {
    std::deque<MSG> posted;
    std::deque<InputMessage> input;  // after posted messages and WM_QUIT
    BYTE keys[256]{};                // the key state as of the last input retrieved
    bool quit = false;
    int exitCode = 0;
    DWORD lastTime = 0;
    DWORD lastPos = 0;
};

struct Desktop {
    std::recursive_mutex lock;
    std::map<HWND, std::shared_ptr<Window>> windows;
    std::map<ATOM, std::shared_ptr<WindowClass>> classes;
    bool standardClassesRegistered = false;  // at the first use of a class, see classes.cpp
    std::vector<Timer> timers;
    std::map<DWORD, Queue> queues;
    std::shared_ptr<Window> desktop;
    uintptr_t nextHandle = 0x10010;
    ATOM nextAtom = 0xC000;
    DWORD clock = 0;
    HWND focus = nullptr;
    HWND active = nullptr;
    HWND capture = nullptr;
    HCURSOR cursor = nullptr;
    int cursorShown = 0;
    POINT mouse{};
    BYTE keys[256]{};       // bit 0x80 down, bit 0x01 toggled
    // Double clicks: the last press.
    HWND lastClickWindow = nullptr;
    UINT lastClickMessage = 0;
    DWORD lastClickTime = 0;
    POINT lastClickPoint{};
    bool lastClickWasDouble = false;
    ZUNTIDLEPROC idle = nullptr;
    LPVOID idleContext = nullptr;
    DWORD idleWaitMs = 0;
    std::deque<RawInput> raw;
    std::vector<ZUNT_HELP_RECORD> helpRecords;
    std::vector<UINT> beepRecords;
};

Desktop& State();
std::unique_lock<std::recursive_mutex> Lock();

// The window record, or null (ERROR_INVALID_WINDOW_HANDLE set) for a handle that names
// no live window. The desktop window resolves too. Lock held by the caller.
Window* Find(HWND handle);
std::shared_ptr<Window> FindShared(HWND handle);
HWND DesktopHandle();

// Position of a window's client origin on the screen. Lock held.
POINT ClientOrigin(const Window& window);
// Recomputes the client rectangle through WM_NCCALCSIZE. No lock held.
void UpdateClientRect(HWND window);
// Visible with all its ancestors. Lock held.
bool VisibleChain(const Window& window);

// Lookup of a class by name or atom for an instance; system classes match any instance. Lock
// held.
std::shared_ptr<WindowClass> FindClass(LPCWSTR name, HINSTANCE instance);

// Queues input for a window's thread with the key state and place it happened with. Lock held.
void QueueInput(HWND window, const RawInput& raw, UINT message, WPARAM wParam, LPARAM lParam);
// Finds the window for the oldest raw input and queues it there; false when there is none.
// No lock held (it sends WM_SETCURSOR, WM_MOUSEACTIVATE and WM_PARENTNOTIFY).
bool ResolveRawInput();

// Wakes threads waiting in GetMessageW for a post.
void NotifyPost();

// Removes every trace of a destroyed window: timers, posted messages, focus, capture.
// Lock held.
void ForgetWindow(HWND handle);

// Frame, border and caption widths of the non-client area of a style.
RECT NonClientInsets(DWORD style, DWORD exStyle);
// The window that takes a point on the screen, and its WM_NCHITTEST answer.
HWND HitTest(POINT screen, LRESULT* hit);

// Device contexts of windows come from the GDI area (gdi/window_dc.cpp): BeginPaint asks
// for one clipped to the update rectangle and EndPaint gives it back; the default erase
// fills the class background. A constant table, so a process sets nothing up at its start.
struct WindowDcProvider {
    HDC (*acquire)(HWND window, const RECT* clip);
    void (*release)(HWND window, HDC dc);
    BOOL (*fill)(HDC dc, const RECT* rect, HBRUSH brush);
};
const WindowDcProvider& DcProvider();

// Registers a class that every module sees (the standard controls and the dialog class).
ATOM RegisterSystemClass(const WNDCLASSEXW& windowClass);

// The clipboard's text (empty when it holds none).
std::u16string ClipboardUnicodeText();

}  // namespace zunt::win::user
