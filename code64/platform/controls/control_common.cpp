// What the standard controls share.
#include "controls/control_common.h"

#include "resources/winres.h"

#include <string_view>

namespace zunt::win::ctl {

// The id travels in the low word of wParam and the code in the high word. SendMessageW returns
// only after the parent has handled it, so callers must have their state consistent first.
void Notify(HWND control, int code) {
  HWND parent = GetParent(control);
  if (!parent) return;
  SendMessageW(parent, WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(control), code), reinterpret_cast<LPARAM>(control));
}

// Fills the caller's header in place and returns the parent's answer, or 0 without a parent. The
// header can be the first member of a larger structure, such as NMTREEVIEWW.
LRESULT NotifyHeader(HWND control, UINT code, NMHDR* header) {
  HWND parent = GetParent(control);
  header->hwndFrom = control;
  header->idFrom = static_cast<UINT_PTR>(GetDlgCtrlID(control));
  header->code = code;
  return parent ? SendMessageW(parent, WM_NOTIFY, header->idFrom, reinterpret_cast<LPARAM>(header)) : 0;
}

void RegisterControlClass(const char16_t* name, WNDPROC proc, UINT style) {
  WNDCLASSEXW wc{};
  wc.cbSize = sizeof wc;
  wc.style = style;
  wc.lpfnWndProc = proc;
  wc.cbWndExtra = sizeof(void*);
  wc.lpszClassName = name;
  // The cursors user32 gives its classes: the default window procedure shows them.
  wc.hCursor = LoadCursorW(nullptr, std::u16string_view(name) == WC_EDITW ? IDC_IBEAM : IDC_ARROW);
  user::RegisterSystemClass(wc);
}

std::u16string ClipboardText() { return user::ClipboardUnicodeText(); }

}  // namespace zunt::win::ctl
