// BUTTON: push, default, check boxes with the third state, radio buttons, group boxes and
// owner-drawn buttons, with BN_CLICKED as Windows sends it.
#include "controls/control_common.h"

namespace zunt::win::ctl {
namespace {

struct Button {
  UINT check = BST_UNCHECKED;
  bool pushed = false;
  bool focused = false;
  bool tracking = false;
};

DWORD TypeOf(HWND w) { return StyleOf(w) & BS_TYPEMASK; }

bool IsRadio(DWORD type) { return type == BS_RADIOBUTTON || type == BS_AUTORADIOBUTTON; }

// An auto radio button checked: the other auto radio buttons of its group are unchecked.
void UncheckGroup(HWND button) {
  HWND parent = GetParent(button);
  if (!parent) return;
  HWND first = button;
  for (HWND w = button; w; w = GetWindow(w, GW_HWNDPREV)) {
    first = w;
    if (StyleOf(w) & WS_GROUP) break;
  }
  for (HWND w = first; w; w = GetWindow(w, GW_HWNDNEXT)) {
    if (w != first && (StyleOf(w) & WS_GROUP)) break;
    if (w != button && TypeOf(w) == BS_AUTORADIOBUTTON) {
      WCHAR name[16];
      GetClassNameW(w, name, 16);
      if (std::u16string(name) == WC_BUTTONW) SendMessageW(w, BM_SETCHECK, BST_UNCHECKED, 0);
    }
  }
}

void Click(Button& b, HWND w) {
  switch (TypeOf(w)) {
    case BS_AUTOCHECKBOX: SendMessageW(w, BM_SETCHECK, b.check ? BST_UNCHECKED : BST_CHECKED, 0); break;
    case BS_AUTO3STATE: SendMessageW(w, BM_SETCHECK, (b.check + 1) % 3, 0); break;
    case BS_AUTORADIOBUTTON: SendMessageW(w, BM_SETCHECK, BST_CHECKED, 0); break;
    default: break;
  }
  Notify(w, BN_CLICKED);
}

void Paint(Button& b, HWND w) {
  PAINTSTRUCT ps;
  BeginPaint(w, &ps);
  if (TypeOf(w) == BS_OWNERDRAW) {
    DRAWITEMSTRUCT dis{};
    dis.CtlType = ODT_BUTTON;
    dis.CtlID = static_cast<UINT>(GetDlgCtrlID(w));
    dis.itemAction = ODA_DRAWENTIRE;
    dis.itemState = (b.pushed ? ODS_SELECTED : 0) | (b.focused ? ODS_FOCUS : 0) | (IsWindowEnabled(w) ? 0 : ODS_DISABLED);
    dis.hwndItem = w;
    dis.hDC = ps.hdc;
    GetClientRect(w, &dis.rcItem);
    SendMessageW(GetParent(w), WM_DRAWITEM, dis.CtlID, reinterpret_cast<LPARAM>(&dis));
  }
  EndPaint(w, &ps);
}

LRESULT Handle(Button& b, HWND w, UINT message, WPARAM wParam, LPARAM lParam) {
  const DWORD type = TypeOf(w);
  switch (message) {
    case WM_GETDLGCODE:
      if (type == BS_GROUPBOX) return DLGC_STATIC;
      if (type == BS_DEFPUSHBUTTON) return DLGC_BUTTON | DLGC_DEFPUSHBUTTON;
      if (type == BS_PUSHBUTTON || type == BS_OWNERDRAW) return DLGC_BUTTON | DLGC_UNDEFPUSHBUTTON;
      if (IsRadio(type)) return DLGC_BUTTON | DLGC_RADIOBUTTON;
      return DLGC_BUTTON;
    case WM_NCHITTEST:
      if (type == BS_GROUPBOX) return HTTRANSPARENT;
      return DefWindowProcW(w, message, wParam, lParam);
    case WM_LBUTTONDBLCLK:
      if ((StyleOf(w) & BS_NOTIFY) || IsRadio(type) || type == BS_OWNERDRAW) {
        Notify(w, BN_DOUBLECLICKED);
        return 0;
      }
      [[fallthrough]];
    case WM_LBUTTONDOWN:
      SetFocus(w);
      SetCapture(w);
      b.tracking = true;
      SendMessageW(w, BM_SETSTATE, TRUE, 0);
      return 0;
    case WM_MOUSEMOVE:
      if (b.tracking && GetCapture() == w) {
        RECT client;
        GetClientRect(w, &client);
        SendMessageW(w, BM_SETSTATE, PtInRect(&client, POINT{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)}), 0);
      }
      return 0;
    case WM_LBUTTONUP: {
      if (!b.tracking) return 0;
      b.tracking = false;
      RECT client;
      GetClientRect(w, &client);
      const bool inside = PtInRect(&client, POINT{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)}) != FALSE;
      SendMessageW(w, BM_SETSTATE, FALSE, 0);
      if (GetCapture() == w) ReleaseCapture();
      if (inside && IsWindow(w)) Click(b, w);
      return 0;
    }
    case WM_CAPTURECHANGED:
      if (b.tracking) {
        b.tracking = false;
        SendMessageW(w, BM_SETSTATE, FALSE, 0);
      }
      return 0;
    case WM_KEYDOWN:
      if (wParam == VK_SPACE) SendMessageW(w, BM_SETSTATE, TRUE, 0);
      return 0;
    case WM_KEYUP:
      if (wParam == VK_SPACE && b.pushed) {
        SendMessageW(w, BM_SETSTATE, FALSE, 0);
        Click(b, w);
      }
      return 0;
    case BM_CLICK:
      if (IsWindowEnabled(w)) Click(b, w);
      return 0;
    case BM_GETCHECK: return b.check;
    case BM_SETCHECK: {
      UINT check = static_cast<UINT>(wParam);
      if (type != BS_3STATE && type != BS_AUTO3STATE && check == BST_INDETERMINATE) check = BST_CHECKED;
      if (check > BST_INDETERMINATE) check = BST_CHECKED;
      if (type == BS_PUSHBUTTON || type == BS_DEFPUSHBUTTON || type == BS_GROUPBOX || type == BS_OWNERDRAW) return 0;
      if (b.check != check) {
        b.check = check;
        InvalidateRect(w, nullptr, FALSE);
      }
      if (check == BST_CHECKED && type == BS_AUTORADIOBUTTON) UncheckGroup(w);
      return 0;
    }
    case BM_GETSTATE: return b.check | (b.pushed ? BST_PUSHED : 0) | (b.focused ? BST_FOCUS : 0);
    case BM_SETSTATE:
      if (b.pushed != (wParam != 0)) {
        b.pushed = wParam != 0;
        InvalidateRect(w, nullptr, FALSE);
      }
      return 0;
    case BM_SETSTYLE:
      SetWindowLongW(w, GWL_STYLE, static_cast<LONG>((StyleOf(w) & ~BS_TYPEMASK) | (wParam & BS_TYPEMASK)));
      if (lParam) InvalidateRect(w, nullptr, TRUE);
      return 0;
    case WM_SETFOCUS:
      b.focused = true;
      // Focus that arrives by the keyboard checks an unchecked radio button.
      if (IsRadio(type) && GetCapture() != w && b.check != BST_CHECKED) {
        if (type == BS_AUTORADIOBUTTON) SendMessageW(w, BM_SETCHECK, BST_CHECKED, 0);
        Notify(w, BN_CLICKED);
      }
      if (StyleOf(w) & BS_NOTIFY) Notify(w, BN_SETFOCUS);
      InvalidateRect(w, nullptr, FALSE);
      return 0;
    case WM_KILLFOCUS:
      b.focused = false;
      if (b.pushed) SendMessageW(w, BM_SETSTATE, FALSE, 0);
      if (StyleOf(w) & BS_NOTIFY) Notify(w, BN_KILLFOCUS);
      InvalidateRect(w, nullptr, FALSE);
      return 0;
    case WM_ENABLE:
    case WM_SETFONT:
      InvalidateRect(w, nullptr, TRUE);
      return 0;
    case WM_SETTEXT: {
      const LRESULT result = DefWindowProcW(w, message, wParam, lParam);
      InvalidateRect(w, nullptr, TRUE);
      return result;
    }
    case WM_PAINT: Paint(b, w); return 0;
    default: return DefWindowProcW(w, message, wParam, lParam);
  }
}

}  // namespace

LRESULT CALLBACK ButtonProc(HWND w, UINT m, WPARAM wp, LPARAM lp) { return WithState<Button>(w, m, wp, lp, Handle); }

}  // namespace zunt::win::ctl
