// Internal: what the standard controls share: their state object kept in the window's
// extra bytes, notifications to the parent, registration of their classes.
#pragma once

#include "controls/wincontrols.h"
#include "user/window_state.h"

#include <string>

namespace zunt::win::ctl {

// Each control keeps a pointer to its state in its first extra bytes: made at WM_NCCREATE,
// deleted at WM_NCDESTROY.
template <typename State>
State* StateOf(HWND window) {
  return reinterpret_cast<State*>(GetWindowLongPtrW(window, 0));
}

template <typename State>
LRESULT WithState(HWND window, UINT message, WPARAM wParam, LPARAM lParam,
                  LRESULT (*handler)(State&, HWND, UINT, WPARAM, LPARAM)) {
  if (message == WM_NCCREATE) {
    auto* state = new State;
    SetWindowLongPtrW(window, 0, reinterpret_cast<LONG_PTR>(state));
    const LRESULT result = handler(*state, window, message, wParam, lParam);
    return result;
  }
  State* state = StateOf<State>(window);
  if (!state) return DefWindowProcW(window, message, wParam, lParam);
  if (message == WM_NCDESTROY) {
    handler(*state, window, message, wParam, lParam);
    SetWindowLongPtrW(window, 0, 0);
    delete state;
    return DefWindowProcW(window, message, wParam, lParam);
  }
  return handler(*state, window, message, wParam, lParam);
}

// WM_COMMAND to the parent with the control's id and a notification code.
void Notify(HWND control, int code);
// WM_NOTIFY to the parent.
LRESULT NotifyHeader(HWND control, UINT code, NMHDR* header);

// The type bits of a control's style.
inline DWORD StyleOf(HWND window) { return static_cast<DWORD>(GetWindowLongW(window, GWL_STYLE)); }

// Registers a standard class with room for the state pointer.
void RegisterControlClass(const char16_t* name, WNDPROC proc, UINT style = CS_DBLCLKS | CS_PARENTDC);
// Registers every standard class (the window system calls it once, at its first class use).
void RegisterStandardClasses();

// The clipboard text WM_PASTE reads.
std::u16string ClipboardText();

// The default height of a list item with the dialog font.
inline constexpr int kItemHeight = 13;

}  // namespace zunt::win::ctl
