// Window classes: registration by name or atom, lookup, class slots.
#include "base/errors.h"
#include "base/text.h"
#include "controls/control_common.h"
#include "user/window_state.h"

#include <algorithm>

namespace zunt::win::user {

// Holds the one Desktop that the window code shares and the table of window classes inside it.
// Registration goes through Register, which checks the input, refuses duplicates and gives out a
// new atom; lookup goes through FindClass, by name or by atom. Registration, lookup and removal
// bring in the standard controls' classes before they look at the table. State() takes no lock, so
// callers hold Lock() while they use what it returns. Class slots are reached through a window,
// and a change to them lands in the class itself.
Desktop& State() {
    // The lambda runs once, at the first call, and C++ makes other threads wait for it, so no
    // caller sees a half-built desktop.
    static Desktop* desktop = [] {
        auto* d = new Desktop;  // outlives modules detached at exit
        d->desktop = std::make_shared<Window>();
        // The desktop window takes the counter's starting value as its handle, and the step below
        // moves the counter past it.
        d->desktop->handle = reinterpret_cast<HWND>(d->nextHandle);
        d->nextHandle += 4;
        d->desktop->style = WS_VISIBLE | WS_CLIPCHILDREN;
        d->desktop->rect = {0, 0, 1920, 1080};
        d->desktop->client = d->desktop->rect;
        return d;
    }();
    return *desktop;
}

// The lock is returned by value and released when the caller's variable goes out of scope. It has
// to be recursive: SetClassLongPtrW, for one, holds it while it calls GetClassLongPtrW, which
// locks again.
std::unique_lock<std::recursive_mutex> Lock() { return std::unique_lock(State().lock); }

HWND DesktopHandle() { return State().desktop->handle; }

namespace {

// The standard controls' classes come at the first use of any class (with the lock held),
// not at the stand-in's load: a process that makes no window registers none. The flag is
// set first, as their registration comes back here.
void RegisterStandardClassesOnce(Desktop& d) {
    if (d.standardClassesRegistered) return;
    d.standardClassesRegistered = true;
    ctl::RegisterStandardClasses();
}

// A class name may be an atom carried in the pointer's low 16 bits. That form must not be read as
// a string, so it is compared as a number; real strings match without regard to case.
bool NameMatches(const WindowClass& c, LPCWSTR name) {
    if (IS_INTRESOURCE(name)) return c.atom == static_cast<ATOM>(reinterpret_cast<ULONG_PTR>(name));
    return EqualsIgnoreCase(c.name, WideView(name));
}

ATOM Register(const WNDCLASSEXW& wc, bool system) {
    // A negative size would become a huge one in the cast to size_t below, so it is refused before
    // anything is stored.
    if (!wc.lpszClassName || !wc.lpfnWndProc || wc.cbClsExtra < 0 || wc.cbWndExtra < 0 ||
        wc.cbClsExtra > 40000 || wc.cbWndExtra > 40000) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    auto lock = Lock();
    Desktop& d = State();
    // This adds entries to d.classes, so it has to be done before the loop below starts to walk
    // them.
    RegisterStandardClassesOnce(d);
    // A system class clashes only with system classes, an application class only with those of the
    // same instance. A module may thus register its own "Button" beside the system one.
    for (const auto& [atom, c] : d.classes) {
        if (NameMatches(*c, wc.lpszClassName) && (c->system == system) &&
            (system || c->instance == wc.hInstance)) {
            SetLastError(ERROR_CLASS_ALREADY_EXISTS);
            return 0;
        }
    }
    auto c = std::make_shared<WindowClass>();
    c->atom = d.nextAtom++;
    c->name = IS_INTRESOURCE(wc.lpszClassName) ? u"" : WideString(wc.lpszClassName);
    c->style = wc.style;
    c->proc = wc.lpfnWndProc;
    c->classExtra = wc.cbClsExtra;
    c->windowExtra = wc.cbWndExtra;
    c->instance = wc.hInstance;
    c->icon = wc.hIcon;
    c->smallIcon = wc.hIconSm;
    c->cursor = wc.hCursor;
    c->background = wc.hbrBackground;
    c->system = system;
    // The extra bytes start at zero, and the size of this vector is the bound that the class slot
    // functions check against.
    c->extra.assign(static_cast<size_t>(wc.cbClsExtra), 0);
    d.classes[c->atom] = c;
    return c->atom;
}

}  // namespace

// Takes no lock, so the caller must hold it. A null instance on either side matches any module's
// class. A system match is only remembered until the scan ends, because a module's own class may
// still follow it.
std::shared_ptr<WindowClass> FindClass(LPCWSTR name, HINSTANCE instance) {
    if (!name) return nullptr;
    Desktop& d = State();
    RegisterStandardClassesOnce(d);
    std::shared_ptr<WindowClass> systemMatch;
    for (const auto& [atom, c] : d.classes) {
        if (!NameMatches(*c, name)) continue;
        // A module's own class comes before a system class of the same name.
        if (!c->system && (c->instance == instance || !instance || !c->instance)) return c;
        if (c->system) systemMatch = c;
    }
    return systemMatch;
}

// May be called again for the same name: the atom of the existing system class comes back instead
// of an error. If the lookup finds an application class, Register still makes its own check
// against system classes.
ATOM RegisterSystemClass(const WNDCLASSEXW& windowClass) {
    auto lock = Lock();
    if (auto existing = FindClass(windowClass.lpszClassName, nullptr); existing && existing->system)
        return existing->atom;
    return Register(windowClass, true);
}

}  // namespace zunt::win::user

using namespace zunt::win;
using namespace zunt::win::user;

ATOM WINAPI RegisterClassExW(const WNDCLASSEXW* windowClass) {
    if (!windowClass || windowClass->cbSize != sizeof(WNDCLASSEXW)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    return zunt::win::user::Register(*windowClass, false);
}

ATOM WINAPI RegisterClassW(const WNDCLASSW* windowClass) {
    if (!windowClass) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    // The values follow the member order of WNDCLASSEXW; the last one is the small icon, which the
    // older structure lacks.
    WNDCLASSEXW ex{sizeof(WNDCLASSEXW), windowClass->style, windowClass->lpfnWndProc, windowClass->cbClsExtra,
                   windowClass->cbWndExtra, windowClass->hInstance, windowClass->hIcon, windowClass->hCursor,
                   windowClass->hbrBackground, windowClass->lpszMenuName, windowClass->lpszClassName, nullptr};
    return zunt::win::user::Register(ex, false);
}

// Only a class of exactly this instance can be removed. System classes are passed over, so naming
// one ends in ERROR_CLASS_DOES_NOT_EXIST.
BOOL WINAPI UnregisterClassW(LPCWSTR className, HINSTANCE instance) {
    auto lock = Lock();
    Desktop& d = State();
    RegisterStandardClassesOnce(d);
    for (auto it = d.classes.begin(); it != d.classes.end(); ++it) {
        const WindowClass& c = *it->second;
        if (c.system || c.instance != instance) continue;
        if (IS_INTRESOURCE(className) ? c.atom != static_cast<ATOM>(reinterpret_cast<ULONG_PTR>(className))
                                      : !className || !EqualsIgnoreCase(c.name, WideView(className)))
            continue;
        if (c.windows > 0) {
            SetLastError(ERROR_CLASS_HAS_WINDOWS);
            return FALSE;
        }
        // The erase ends the life of the iterator, so the function must return here and not go on
        // with the loop.
        d.classes.erase(it);
        return TRUE;
    }
    SetLastError(ERROR_CLASS_DOES_NOT_EXIST);
    return FALSE;
}

BOOL WINAPI GetClassInfoExW(HINSTANCE instance, LPCWSTR className, LPWNDCLASSEXW windowClass) {
    if (!windowClass) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    auto lock = Lock();
    auto c = FindClass(className, instance);
    if (!c) {
        SetLastError(ERROR_CLASS_DOES_NOT_EXIST);
        return FALSE;
    }
    windowClass->cbSize = sizeof(WNDCLASSEXW);
    windowClass->style = c->style;
    windowClass->lpfnWndProc = c->proc;
    windowClass->cbClsExtra = c->classExtra;
    windowClass->cbWndExtra = c->windowExtra;
    windowClass->hInstance = c->system ? nullptr : c->instance;
    windowClass->hIcon = c->icon;
    windowClass->hCursor = c->cursor;
    windowClass->hbrBackground = c->background;
    // Register keeps no menu name, so there is none to give back.
    windowClass->lpszMenuName = nullptr;
    // The name is the caller's own (Windows hands back the pointer it was given).
    windowClass->lpszClassName = className;
    windowClass->hIconSm = c->smallIcon;
    return c->atom;
}

int WINAPI GetClassNameW(HWND window, LPWSTR name, int nameMax) {
    if (!name || nameMax <= 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    auto lock = Lock();
    const Window* w = Find(window);
    if (!w || !w->windowClass) return 0;
    const std::u16string& text = w->windowClass->name;
    // One place is kept for the terminator: with nameMax 4, "Button" comes back as "But" and the
    // result is 3.
    const size_t n = std::min<size_t>(text.size(), static_cast<size_t>(nameMax) - 1);
    std::copy_n(text.begin(), n, name);
    name[n] = 0;
    return static_cast<int>(n);
}

ULONG_PTR WINAPI GetClassLongPtrW(HWND window, int index) {
    auto lock = Lock();
    const Window* w = Find(window);
    if (!w || !w->windowClass) return 0;
    const WindowClass& c = *w->windowClass;
    switch (index) {
        case GCLP_HBRBACKGROUND: return reinterpret_cast<ULONG_PTR>(c.background);
        case GCLP_HCURSOR: return reinterpret_cast<ULONG_PTR>(c.cursor);
        case GCLP_HICON: return reinterpret_cast<ULONG_PTR>(c.icon);
        case GCLP_WNDPROC: return reinterpret_cast<ULONG_PTR>(c.proc);
        case GCL_STYLE: return c.style;
        default: break;
    }
    // The whole value must lie inside the extra bytes. With 16 bytes and an 8-byte value, offset 8
    // passes (8 + 8 = 16) and offset 9 fails.
    if (index < 0 || static_cast<size_t>(index) + sizeof(ULONG_PTR) > c.extra.size()) {
        SetLastError(ERROR_INVALID_INDEX);
        return 0;
    }
    ULONG_PTR value = 0;
    // Copied byte by byte because the offset need not be aligned for a ULONG_PTR.
    std::copy_n(c.extra.data() + index, sizeof value, reinterpret_cast<BYTE*>(&value));
    return value;
}

ULONG_PTR WINAPI SetClassLongPtrW(HWND window, int index, LONG_PTR value) {
    auto lock = Lock();
    Window* w = Find(window);
    if (!w || !w->windowClass) return 0;
    WindowClass& c = *w->windowClass;
    // The old value is read before the switch overwrites it. A result of 0 may be a real old value
    // or a failure.
    ULONG_PTR old = GetClassLongPtrW(window, index);
    switch (index) {
        case GCLP_HBRBACKGROUND: c.background = reinterpret_cast<HBRUSH>(value); return old;
        case GCLP_HCURSOR: c.cursor = reinterpret_cast<HCURSOR>(value); return old;
        case GCLP_HICON: c.icon = reinterpret_cast<HICON>(value); return old;
        case GCLP_WNDPROC: c.proc = reinterpret_cast<WNDPROC>(value); return old;
        case GCL_STYLE: c.style = static_cast<UINT>(value); return old;
        default: break;
    }
    if (index < 0 || static_cast<size_t>(index) + sizeof(ULONG_PTR) > c.extra.size()) {
        SetLastError(ERROR_INVALID_INDEX);
        return 0;
    }
    std::copy_n(reinterpret_cast<const BYTE*>(&value), sizeof value, c.extra.data() + index);
    return old;
}
