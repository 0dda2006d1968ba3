// BUTTON: push, default, check boxes with the third state, radio buttons, group boxes and
// owner-drawn buttons, with BN_CLICKED as Windows sends it.
#include "controls/control_common.h"
#include "controls/control_paint.h"

namespace zunt::win::ctl {
namespace {

// Implements the button control: it turns mouse, keyboard and BM_ messages into a check state, a
// pushed look and BN_ notifications to the parent. ButtonProc passes messages to Handle together
// with the window's Button. Handle changes the check and pushed states by sending BM_SETCHECK and
// BM_SETSTATE to its own window, so the state and the repaint stay in one place. A completed press
// ends in Click, which updates the automatic types and then notifies the parent. Paint draws from
// the same state, or hands the drawing to the parent for owner-drawn buttons.
struct Button {
  UINT check = BST_UNCHECKED;
  // Whether the button looks pressed. The mouse, the space bar and BM_SETSTATE can all set it, so
  // it doesn't prove that a mouse press is under way.
  bool pushed = false;
  bool focused = false;
  // True from the mouse press until its release or the loss of the capture, even while the pointer
  // is outside and the button looks raised.
  bool tracking = false;
};

DWORD TypeOf(HWND w) { return StyleOf(w) & BS_TYPEMASK; }

bool IsRadio(DWORD type) { return type == BS_RADIOBUTTON || type == BS_AUTORADIOBUTTON; }

// An auto radio button checked: the other auto radio buttons of its group are unchecked.
void UncheckGroup(HWND button) {
  HWND parent = GetParent(button);
  if (!parent) return;
  HWND first = button;
  // Walks back to the sibling that opens the group with WS_GROUP, possibly the button itself, or
  // to the first sibling if none has it.
  for (HWND w = button; w; w = GetWindow(w, GW_HWNDPREV)) {
    first = w;
    if (StyleOf(w) & WS_GROUP) break;
  }
  for (HWND w = first; w; w = GetWindow(w, GW_HWNDNEXT)) {
    // The next WS_GROUP starts another group. With A (WS_GROUP), B, C and D (WS_GROUP), checking C
    // unchecks A and B and stops at D.
    if (w != first && (StyleOf(w) & WS_GROUP)) break;
    if (w != button && TypeOf(w) == BS_AUTORADIOBUTTON) {
      WCHAR name[16];
      GetClassNameW(w, name, 16);
      // The class is checked because the same style bits mean something else in other controls.
      // Sending BST_UNCHECKED doesn't lead back into this function, so the messages don't loop.
      if (std::u16string(name) == WC_BUTTONW) SendMessageW(w, BM_SETCHECK, BST_UNCHECKED, 0);
    }
  }
}

// Types that aren't automatic keep their check here; the parent changes it in answer to the
// notification.
void Click(Button& b, HWND w) {
  switch (TypeOf(w)) {
    case BS_AUTOCHECKBOX: SendMessageW(w, BM_SETCHECK, b.check ? BST_UNCHECKED : BST_CHECKED, 0); break;
    // Steps from unchecked (0) to checked (1) to indeterminate (2) and back to 0.
    case BS_AUTO3STATE: SendMessageW(w, BM_SETCHECK, (b.check + 1) % 3, 0); break;
    case BS_AUTORADIOBUTTON: SendMessageW(w, BM_SETCHECK, BST_CHECKED, 0); break;
    default: break;
  }
  // Sent after the check has changed, so a parent that asks for BM_GETCHECK in its handler gets
  // the new state.
  Notify(w, BN_CLICKED);
}

std::u16string TextOf(HWND w) {
  // Room for 255 characters and the ending zero; a longer caption is cut when drawn.
  WCHAR text[256];
  GetWindowTextW(w, text, 256);
  return text;
}

void PaintFlat(const Button& b, HWND w, HDC dc) {
  RECT r;
  GetClientRect(w, &r);
  const DWORD type = TypeOf(w);
  const bool enabled = IsWindowEnabled(w);
  const COLORREF ink = GetSysColor(enabled ? COLOR_BTNTEXT : COLOR_GRAYTEXT);
  HBRUSH background = ControlBrush(w, dc, WM_CTLCOLORBTN);
  if (type != BS_GROUPBOX) FillRect(dc, &r, background);  // a group box's inside shows what lies in it
  SelectControlFont(w, dc);
  const std::u16string text = TextOf(w);
  if (type == BS_PUSHBUTTON || type == BS_DEFPUSHBUTTON) {
    if (b.pushed) FillSolid(dc, r, GetSysColor(COLOR_3DLIGHT));
    Frame(dc, r, GetSysColor(type == BS_DEFPUSHBUTTON ? COLOR_HIGHLIGHT : COLOR_BTNSHADOW));
    // A second frame one pixel further in makes the default button's edge two pixels thick.
    if (type == BS_DEFPUSHBUTTON) Frame(dc, {r.left + 1, r.top + 1, r.right - 1, r.bottom - 1}, GetSysColor(COLOR_HIGHLIGHT));
    Text(dc, text, r, DT_CENTER | DT_VCENTER | DT_SINGLELINE, ink);
    return;
  }
  if (type == BS_GROUPBOX) {
    SIZE extent{};
    GetTextExtentPoint32W(dc, text.c_str(), static_cast<int>(text.size()), &extent);
    // The top edge runs through the middle of the caption: a caption 16 pixels high puts it 8
    // pixels down.
    const int middle = extent.cy / 2;
    Frame(dc, {r.left, r.top + middle, r.right, r.bottom}, GetSysColor(COLOR_BTNSHADOW));
    const RECT gap{r.left + kGroupCaptionLeft - kGroupCaptionGap, r.top,
                   r.left + kGroupCaptionLeft + kGroupCaptionGap + extent.cx, r.top + extent.cy};
    // Clears the stretch of the top edge behind the caption, with a small margin at both ends. It
    // has to come after the frame and before the text.
    FillRect(dc, &gap, background);
    Text(dc, text, {r.left + kGroupCaptionLeft, r.top, r.right, r.top + extent.cy}, DT_LEFT | DT_SINGLELINE, ink);
    return;
  }
  // Check boxes and radio buttons: a 13-pixel box or circle, the text after it.
  const int box = kCheckMark, top = (r.top + r.bottom - box) / 2;
  const RECT mark{r.left, top, r.left + box, top + box};
  if (IsRadio(type)) {
    HBRUSH white = CreateSolidBrush(GetSysColor(COLOR_WINDOW));
    HANDLE pen = CreatePen(PS_SOLID, 1, GetSysColor(COLOR_BTNSHADOW));
    // The old objects are kept so they can be selected back below; a brush or pen must be out of
    // the DC before it is deleted.
    HANDLE oldBrush = SelectObject(dc, white), oldPen = SelectObject(dc, pen);
    Ellipse(dc, mark.left, mark.top, mark.right, mark.bottom);
    if (b.check == BST_CHECKED) {
      HBRUSH dot = CreateSolidBrush(ink);
      // Without a pen the dot is drawn as a plain fill with no outline.
      HANDLE nullPen = SelectObject(dc, GetStockObject(NULL_PEN));
      SelectObject(dc, dot);
      Ellipse(dc, mark.left + 4, mark.top + 4, mark.right - 3, mark.bottom - 3);
      SelectObject(dc, nullPen);
      // Takes the dot's brush out of the DC so that the next line can delete it.
      SelectObject(dc, white);
      DeleteObject(dot);
    }
    SelectObject(dc, oldBrush);
    SelectObject(dc, oldPen);
    DeleteObject(white);
    DeleteObject(pen);
  } else {
    // The third state shows as a grey box without a tick.
    FillSolid(dc, mark, GetSysColor(b.check == BST_INDETERMINATE ? COLOR_3DLIGHT : COLOR_WINDOW));
    Frame(dc, mark, GetSysColor(COLOR_BTNSHADOW));
    if (b.check == BST_CHECKED) {
      // A tick: down from the left, then up to the right.
      for (int i = 0; i < 3; ++i) FillSolid(dc, {mark.left + 3 + i, mark.top + 5 + i, mark.left + 4 + i, mark.top + 8 + i}, ink);
      // The first stroke fills columns 3 to 5 going down; this one fills columns 6 to 10, its top
      // rising from 6 to 2. Both are 3 pixels high in every column.
      for (int i = 0; i < 5; ++i) FillSolid(dc, {mark.left + 6 + i, mark.top + 6 - i, mark.left + 7 + i, mark.top + 9 - i}, ink);
    }
  }
  Text(dc, text, {mark.right + kCheckTextGap, r.top, r.right, r.bottom}, DT_LEFT | DT_VCENTER | DT_SINGLELINE, ink);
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
    // The parent draws into the paint DC, which is valid until EndPaint, so the message is sent
    // and not posted.
    SendMessageW(GetParent(w), WM_DRAWITEM, dis.CtlID, reinterpret_cast<LPARAM>(&dis));
  } else if (ps.hdc) {
    PaintFlat(b, w, ps.hdc);
  }
  EndPaint(w, &ps);
}

LRESULT Handle(Button& b, HWND w, UINT message, WPARAM wParam, LPARAM lParam) {
  // Read again for each message, since BM_SETSTYLE can change the type while the window lives.
  const DWORD type = TypeOf(w);
  switch (message) {
    case WM_GETDLGCODE:
      if (type == BS_GROUPBOX) return DLGC_STATIC;
      if (type == BS_DEFPUSHBUTTON) return DLGC_BUTTON | DLGC_DEFPUSHBUTTON;
      if (type == BS_PUSHBUTTON || type == BS_OWNERDRAW) return DLGC_BUTTON | DLGC_UNDEFPUSHBUTTON;
      if (IsRadio(type)) return DLGC_BUTTON | DLGC_RADIOBUTTON;
      return DLGC_BUTTON;
    case WM_NCHITTEST:
      // Lets the mouse reach the controls that the group box surrounds.
      if (type == BS_GROUPBOX) return HTTRANSPARENT;
      return DefWindowProcW(w, message, wParam, lParam);
    case WM_LBUTTONDBLCLK:
      // These types report the double click. For the others the second press falls through and
      // counts as a normal one, so two quick clicks give two BN_CLICKED.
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
        // While the button is held, it rises when the pointer leaves it and sinks again when it
        // returns.
        SendMessageW(w, BM_SETSTATE, PtInRect(&client, POINT{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)}), 0);
      }
      return 0;
    case WM_LBUTTONUP: {
      if (!b.tracking) return 0;
      // Cleared before the capture is released, because ReleaseCapture sends WM_CAPTURECHANGED,
      // which would otherwise treat this as a broken press.
      b.tracking = false;
      RECT client;
      GetClientRect(w, &client);
      const bool inside = PtInRect(&client, POINT{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)}) != FALSE;
      SendMessageW(w, BM_SETSTATE, FALSE, 0);
      if (GetCapture() == w) ReleaseCapture();
      // A release outside the button cancels the press without a notification.
      if (inside && IsWindow(w)) Click(b, w);
      return 0;
    }
    case WM_CAPTURECHANGED:
      // Another window took the capture in the middle of a press: the button rises and no click is
      // sent.
      if (b.tracking) {
        b.tracking = false;
        SendMessageW(w, BM_SETSTATE, FALSE, 0);
      }
      return 0;
    case WM_KEYDOWN:
      if (wParam == VK_SPACE) SendMessageW(w, BM_SETSTATE, TRUE, 0);
      return 0;
    case WM_KEYUP:
      // The click comes on release, and just when the button is still pushed; losing the focus in
      // between raises it, which cancels the click.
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
      // Types with two states take the third one as checked, and any value above 2 also becomes
      // checked.
      if (type != BS_3STATE && type != BS_AUTO3STATE && check == BST_INDETERMINATE) check = BST_CHECKED;
      if (check > BST_INDETERMINATE) check = BST_CHECKED;
      if (type == BS_PUSHBUTTON || type == BS_DEFPUSHBUTTON || type == BS_GROUPBOX || type == BS_OWNERDRAW) return 0;
      if (b.check != check) {
        b.check = check;
        InvalidateRect(w, nullptr, FALSE);
      }
      // Runs even when the button was already checked, so the rest of the group is cleared in that
      // case too.
      if (check == BST_CHECKED && type == BS_AUTORADIOBUTTON) UncheckGroup(w);
      return 0;
    }
    case BM_GETSTATE: return b.check | (b.pushed ? BST_PUSHED : 0) | (b.focused ? BST_FOCUS : 0);
    case BM_SETSTATE:
      // Mouse moves send this message over and over, so it repaints on a real change and not each
      // time.
      if (b.pushed != (wParam != 0)) {
        b.pushed = wParam != 0;
        InvalidateRect(w, nullptr, FALSE);
      }
      return 0;
    case BM_SETSTYLE:
      // Replaces the type bits alone; the other style bits, such as WS_GROUP and BS_NOTIFY, stay
      // as they were.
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
      // The new text must be stored before the repaint, since painting reads it back from the
      // window.
      const LRESULT result = DefWindowProcW(w, message, wParam, lParam);
      InvalidateRect(w, nullptr, TRUE);
      return result;
    }
    case WM_ERASEBKGND:
      // A group box only frames what lies inside it: its inside is never erased, so the
      // controls within it stay as they are drawn.
      if (type == BS_GROUPBOX) return TRUE;
      return DefWindowProcW(w, message, wParam, lParam);
    case WM_PAINT: Paint(b, w); return 0;
    default: return DefWindowProcW(w, message, wParam, lParam);
  }
}

}  // namespace

LRESULT CALLBACK ButtonProc(HWND w, UINT m, WPARAM wp, LPARAM lp) { return WithState<Button>(w, m, wp, lp, Handle); }

}  // namespace zunt::win::ctl
