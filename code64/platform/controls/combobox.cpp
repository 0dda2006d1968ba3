// COMBOBOX: drop-down lists (and drop-downs with their edit), owner-drawn with strings.
// CB_SETCURSEL changes the selection without a notification; a person's choice sends
// CBN_SELCHANGE. The dropped list is drawn below the box while the box holds the capture,
// where Windows shows it in a popup window of its own.
#include "controls/control_common.h"
#include "controls/control_paint.h"
#include "controls/list_items.h"

#include <algorithm>

namespace zunt::win::ctl {

std::u16string EditDisplayText(HWND w);
void EditSetInCombo(HWND w);

namespace {

struct ComboBox {
  ItemList list;
  int current = -1;
  bool dropped = false;
  UINT itemHeight = kItemHeight;
  UINT fieldHeight = kItemHeight;
  HWND edit = nullptr;
  int visibleItems = 30;
  int hot = -1;  // the entry of the dropped list under the mouse
  int top = 0;   // the first entry the dropped list shows
};

DWORD KindOf(HWND w) { return StyleOf(w) & 3; }
bool OwnerDrawn(HWND w) { return (StyleOf(w) & (CBS_OWNERDRAWFIXED | CBS_OWNERDRAWVARIABLE)) != 0; }

void MeasureItem(ComboBox& c, HWND w, int itemId) {
  MEASUREITEMSTRUCT mis{ODT_COMBOBOX, static_cast<UINT>(GetDlgCtrlID(w)), static_cast<UINT>(itemId), 0,
                        itemId < 0 ? c.fieldHeight : c.itemHeight, 0};
  SendMessageW(GetParent(w), WM_MEASUREITEM, mis.CtlID, reinterpret_cast<LPARAM>(&mis));
  (itemId < 0 ? c.fieldHeight : c.itemHeight) = std::max<UINT>(1, mis.itemHeight);
}

// The rows of the dropped list; a longer list scrolls them.
int ShownRows(const ComboBox& c) { return std::max(1, std::min(c.list.Count(), c.visibleItems)); }

void ScrollList(ComboBox& c, int top) { c.top = std::clamp(top, 0, std::max(0, c.list.Count() - ShownRows(c))); }

bool RowShown(const ComboBox& c, int index) { return index >= c.top && index < c.top + ShownRows(c); }

// The dropped list, in the box's client coordinates.
RECT ListRect(const ComboBox& c, HWND w) {
  RECT client;
  GetClientRect(w, &client);
  return {0, client.bottom, client.right, client.bottom + ShownRows(c) * static_cast<LONG>(c.itemHeight) + 2};
}

// The entry of the dropped list at a point of the box's client, -1 outside the list.
int EntryAt(const ComboBox& c, HWND w, POINT p) {
  const RECT list = ListRect(c, w);
  if (!PtInRect(&list, p)) return -1;
  const int index = c.top + (p.y - list.top - 1) / static_cast<int>(c.itemHeight);
  return c.list.Valid(index) ? index : -1;
}

// One entry of the dropped list drawn by its owner, highlighted while the mouse is over it.
// The list has no window of its own here, so the owner draws into the box's DC at the
// entry's place below the field (clipped away on the screen; the owner still sees which
// entry is hot, as it would).
void DrawListEntry(ComboBox& c, HWND w, int index) {
  if (!OwnerDrawn(w) || !c.list.Valid(index) || !RowShown(c, index)) return;
  const RECT list = ListRect(c, w);
  HDC dc = GetDC(w);
  DRAWITEMSTRUCT dis{};
  dis.CtlType = ODT_COMBOBOX;
  dis.CtlID = static_cast<UINT>(GetDlgCtrlID(w));
  dis.itemID = static_cast<UINT>(index);
  dis.itemAction = ODA_SELECT;
  dis.itemState = (index == c.hot ? ODS_SELECTED : 0) | (IsWindowEnabled(w) ? 0 : ODS_DISABLED);
  dis.hwndItem = w;
  dis.hDC = dc;
  const LONG top = list.top + 1 + (index - c.top) * static_cast<LONG>(c.itemHeight);
  dis.rcItem = {list.left + 1, top, list.right - 1, top + static_cast<LONG>(c.itemHeight)};
  dis.itemData = c.list.items[index].data;
  SendMessageW(GetParent(w), WM_DRAWITEM, dis.CtlID, reinterpret_cast<LPARAM>(&dis));
  if (dc) ReleaseDC(w, dc);
}

void SyncEdit(ComboBox& c) {
  if (!c.edit) return;
  SetWindowTextW(c.edit, c.list.Valid(c.current) ? c.list.items[c.current].text.c_str() : u"");
}

void Drop(ComboBox& c, HWND w, bool down) {
  if (c.dropped == down || KindOf(w) == CBS_SIMPLE) return;
  c.hot = down ? c.current : -1;
  if (down) {
    Notify(w, CBN_DROPDOWN);
    if (c.list.Valid(c.current) && !RowShown(c, c.current)) ScrollList(c, c.current);  // opens on the chosen entry
    c.dropped = true;
    SetCapture(w);
  } else {
    c.dropped = false;
    if (GetCapture() == w) ReleaseCapture();
    Notify(w, CBN_CLOSEUP);
  }
  InvalidateRect(w, nullptr, TRUE);
}

// A person chose an item (by the list or the keys).
void Choose(ComboBox& c, HWND w, int index, bool fromList) {
  const bool changed = index != c.current;
  c.current = index;
  SyncEdit(c);
  InvalidateRect(w, nullptr, TRUE);
  if (fromList) {
    Notify(w, CBN_SELENDOK);
    Drop(c, w, false);
  }
  if (changed || fromList) Notify(w, CBN_SELCHANGE);
}

void Paint(ComboBox& c, HWND w) {
  PAINTSTRUCT ps;
  BeginPaint(w, &ps);
  RECT r{};
  GetClientRect(w, &r);
  const bool ownerField = OwnerDrawn(w) && KindOf(w) == CBS_DROPDOWNLIST;
  if (ps.hdc) {
    // The box draws its own field and frame; an owner draws the entry inside the frame.
    FillRect(ps.hdc, &r, ControlBrush(w, ps.hdc, WM_CTLCOLOREDIT));
    Frame(ps.hdc, r, GetSysColor(COLOR_BTNSHADOW));
  }
  if (ownerField) {
    DRAWITEMSTRUCT dis{};
    dis.CtlType = ODT_COMBOBOX;
    dis.CtlID = static_cast<UINT>(GetDlgCtrlID(w));
    dis.itemID = static_cast<UINT>(c.current);
    dis.itemAction = ODA_DRAWENTIRE;
    dis.itemState = ODS_COMBOBOXEDIT | (GetFocus() == w ? ODS_SELECTED | ODS_FOCUS : 0) |
                    (IsWindowEnabled(w) ? 0 : ODS_DISABLED);
    dis.hwndItem = w;
    dis.hDC = ps.hdc;
    dis.rcItem = {r.left + 1, r.top + 1, r.right - GetSystemMetrics(SM_CXVSCROLL), r.bottom - 1};
    if (c.list.Valid(c.current)) dis.itemData = c.list.items[c.current].data;
    SendMessageW(GetParent(w), WM_DRAWITEM, dis.CtlID, reinterpret_cast<LPARAM>(&dis));
  } else if (ps.hdc && KindOf(w) == CBS_DROPDOWNLIST && c.list.Valid(c.current) && c.list.hasStrings) {
    SelectControlFont(w, ps.hdc);
    RECT field{r.left + 3, r.top, r.right - GetSystemMetrics(SM_CXVSCROLL), r.bottom};
    Text(ps.hdc, c.list.items[c.current].text, field, DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX,
         GetSysColor(IsWindowEnabled(w) ? COLOR_WINDOWTEXT : COLOR_GRAYTEXT));
  }
  if (ps.hdc && KindOf(w) != CBS_SIMPLE) {
    const RECT button{r.right - GetSystemMetrics(SM_CXVSCROLL), r.top + 1, r.right - 1, r.bottom - 1};
    FillSolid(ps.hdc, button, GetSysColor(COLOR_BTNFACE));
    Arrow(ps.hdc, button, 1, GetSysColor(COLOR_BTNTEXT));
  }
  EndPaint(w, &ps);
}

LRESULT Handle(ComboBox& c, HWND w, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_NCCREATE: {
      const auto* cs = reinterpret_cast<const CREATESTRUCTW*>(lParam);
      const DWORD style = cs ? static_cast<DWORD>(cs->style) : 0;
      c.list.sorted = (style & CBS_SORT) != 0;
      c.list.hasStrings = !(style & (CBS_OWNERDRAWFIXED | CBS_OWNERDRAWVARIABLE)) || (style & CBS_HASSTRINGS);
      // Scroll bars belong to the dropped list, which draws its own: the box's frame has none.
      if (style & (WS_VSCROLL | WS_HSCROLL))
        SetWindowLongPtrW(w, GWL_STYLE, static_cast<LONG_PTR>(style & ~static_cast<DWORD>(WS_VSCROLL | WS_HSCROLL)));
      return DefWindowProcW(w, message, wParam, lParam);
    }
    case WM_CREATE: {
      // Owner-drawn: the selection field's height first, then the list items'.
      if (OwnerDrawn(w)) {
        MeasureItem(c, w, -1);
        MeasureItem(c, w, 0);
      }
      // The height given is that of the box with its dropped list: the box keeps the field.
      RECT rect;
      GetWindowRect(w, &rect);
      const LONG listHeight = rect.bottom - rect.top;
      c.visibleItems = std::max(1, static_cast<int>((listHeight - static_cast<LONG>(c.fieldHeight) - 8) /
                                                    static_cast<LONG>(c.itemHeight)));
      if (KindOf(w) != CBS_SIMPLE)
        SetWindowPos(w, nullptr, 0, 0, rect.right - rect.left, static_cast<int>(c.fieldHeight) + 8,
                     SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_NOREDRAW);
      if (KindOf(w) != CBS_DROPDOWNLIST) {
        RECT client;
        GetClientRect(w, &client);
        c.edit = CreateWindowExW(0, WC_EDITW, u"", WS_CHILD | WS_VISIBLE | ES_AUTOHSCROLL, 0, 0,
                                 client.right - GetSystemMetrics(SM_CXVSCROLL), client.bottom, w,
                                 reinterpret_cast<HMENU>(1001), nullptr, nullptr);
        if (c.edit) EditSetInCombo(c.edit);
      }
      return 0;
    }
    case WM_DESTROY:
      if (OwnerDrawn(w) || std::any_of(c.list.items.begin(), c.list.items.end(), [](const ListItem& i) { return i.data; })) {
        for (int i = 0; i < c.list.Count(); ++i) {
          DELETEITEMSTRUCT dis{ODT_COMBOBOX, static_cast<UINT>(GetDlgCtrlID(w)), static_cast<UINT>(i), w,
                               c.list.items[i].data};
          SendMessageW(GetParent(w), WM_DELETEITEM, dis.CtlID, reinterpret_cast<LPARAM>(&dis));
        }
      }
      return 0;
    case WM_GETDLGCODE:
      // A dropped list takes Enter and Escape itself: they choose or drop the entry, not the
      // dialog's default button or Cancel.
      return DLGC_WANTARROWS | DLGC_WANTCHARS | (c.dropped ? DLGC_WANTALLKEYS : 0);
    case WM_COMMAND:
      // The edit's changes reach the parent as the box's own.
      if (reinterpret_cast<HWND>(lParam) == c.edit && c.edit) {
        if (HIWORD(wParam) == EN_CHANGE) Notify(w, CBN_EDITCHANGE);
        if (HIWORD(wParam) == EN_UPDATE) Notify(w, CBN_EDITUPDATE);
      }
      return 0;
    case CB_ADDSTRING:
    case CB_INSERTSTRING: {
      const int index = message == CB_ADDSTRING ? c.list.Add(lParam) : c.list.Insert(static_cast<int>(wParam), lParam);
      if (index < 0) return CB_ERR;
      if (!c.list.hasStrings) c.list.items[index].data = static_cast<ULONG_PTR>(lParam);
      if (c.current >= index) ++c.current;
      return index;
    }
    case CB_DELETESTRING: {
      const auto index = static_cast<INT_PTR>(static_cast<int>(wParam));
      if (!c.list.Valid(index)) return CB_ERR;
      c.list.items.erase(c.list.items.begin() + index);
      if (c.current == index) c.current = -1;
      else if (c.current > index) --c.current;
      ScrollList(c, c.top);
      InvalidateRect(w, nullptr, TRUE);
      return c.list.Count();
    }
    case CB_RESETCONTENT:
      c.list.items.clear();
      c.current = -1;
      c.top = 0;
      SyncEdit(c);
      InvalidateRect(w, nullptr, TRUE);
      return CB_OKAY;
    case CB_GETCOUNT: return c.list.Count();
    case CB_GETCURSEL: return c.current;
    case CB_SETCURSEL: {
      const auto index = static_cast<INT_PTR>(static_cast<int>(wParam));
      c.current = c.list.Valid(index) ? static_cast<int>(index) : -1;
      SyncEdit(c);
      InvalidateRect(w, nullptr, TRUE);
      return c.list.Valid(index) ? index : CB_ERR;
    }
    case CB_GETLBTEXT: return c.list.Text(static_cast<int>(wParam), reinterpret_cast<LPWSTR>(lParam));
    case CB_GETLBTEXTLEN: return c.list.TextLength(static_cast<int>(wParam));
    case CB_GETITEMDATA: {
      const auto index = static_cast<INT_PTR>(static_cast<int>(wParam));
      return c.list.Valid(index) ? static_cast<LRESULT>(c.list.items[index].data) : CB_ERR;
    }
    case CB_SETITEMDATA: {
      const auto index = static_cast<INT_PTR>(static_cast<int>(wParam));
      if (!c.list.Valid(index)) return CB_ERR;
      c.list.items[index].data = static_cast<ULONG_PTR>(lParam);
      return TRUE;
    }
    case CB_FINDSTRING:
    case CB_FINDSTRINGEXACT:
      return c.list.Find(static_cast<int>(wParam), lParam, message == CB_FINDSTRINGEXACT);
    case CB_SHOWDROPDOWN: Drop(c, w, wParam != 0); return TRUE;
    case CB_GETDROPPEDSTATE: return c.dropped;
    case CB_GETTOPINDEX: return c.top;
    case CB_SETTOPINDEX:
      if (!c.list.Valid(static_cast<int>(wParam))) return CB_ERR;
      ScrollList(c, static_cast<int>(wParam));
      InvalidateRect(w, nullptr, TRUE);
      return CB_OKAY;
    case CB_GETDROPPEDCONTROLRECT: {
      if (!lParam) return CB_ERR;
      RECT r = ListRect(c, w);
      MapWindowPoints(w, nullptr, reinterpret_cast<POINT*>(&r), 2);
      *reinterpret_cast<RECT*>(lParam) = r;
      return CB_OKAY;
    }
    case CB_SETITEMHEIGHT:
      if (lParam <= 0 || lParam > 255) return CB_ERR;
      (static_cast<int>(wParam) == -1 ? c.fieldHeight : c.itemHeight) = static_cast<UINT>(lParam);
      return CB_OKAY;
    case CB_GETITEMHEIGHT: return static_cast<int>(wParam) == -1 ? c.fieldHeight : c.itemHeight;
    case CB_LIMITTEXT: return c.edit ? SendMessageW(c.edit, EM_LIMITTEXT, wParam, 0) : TRUE;
    case WM_GETTEXT:
      if (c.edit) return SendMessageW(c.edit, message, wParam, lParam);
      {
        auto* buffer = reinterpret_cast<LPWSTR>(lParam);
        if (!buffer || wParam == 0) return 0;
        const std::u16string text = c.list.Valid(c.current) && c.list.hasStrings ? c.list.items[c.current].text : u"";
        const size_t n = std::min<size_t>(text.size(), wParam - 1);
        std::copy_n(text.begin(), n, buffer);
        buffer[n] = 0;
        return static_cast<LRESULT>(n);
      }
    case WM_GETTEXTLENGTH:
      if (c.edit) return SendMessageW(c.edit, message, wParam, lParam);
      return c.list.Valid(c.current) && c.list.hasStrings ? static_cast<LRESULT>(c.list.items[c.current].text.size()) : 0;
    case WM_SETTEXT:
      if (c.edit) return SendMessageW(c.edit, message, wParam, lParam);
      return CB_ERR;
    case WM_LBUTTONDOWN: {
      const POINT p{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
      if (c.dropped) {
        const RECT list = ListRect(c, w);
        if (PtInRect(&list, p)) {
          const int index = EntryAt(c, w, p);
          if (index >= 0) Choose(c, w, index, true);
          return 0;
        }
        Notify(w, CBN_SELENDCANCEL);
        Drop(c, w, false);
        return 0;
      }
      SetFocus(w);
      Drop(c, w, true);
      return 0;
    }
    case WM_MOUSEMOVE: {
      if (!c.dropped) return 0;
      const POINT p{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
      const int index = EntryAt(c, w, p);
      if (index < 0 || index == c.hot) return 0;
      const int before = c.hot;
      c.hot = index;
      DrawListEntry(c, w, before);
      DrawListEntry(c, w, index);
      return 0;
    }
    case WM_MOUSEWHEEL:
      // The dropped list scrolls three rows a notch; a closed box leaves the wheel to its parent.
      if (!c.dropped) return DefWindowProcW(w, message, wParam, lParam);
      ScrollList(c, c.top - GET_WHEEL_DELTA_WPARAM(wParam) * 3 / WHEEL_DELTA);
      InvalidateRect(w, nullptr, TRUE);
      return 0;
    case WM_KEYDOWN: {
      if (wParam == VK_F4) {
        Drop(c, w, !c.dropped);
        return 0;
      }
      if (c.dropped && wParam == VK_RETURN) {
        // The entry highlighted in the dropped list (under the mouse) is the one chosen.
        Choose(c, w, c.hot >= 0 && c.hot < c.list.Count() ? c.hot : c.current, true);
        return 0;
      }
      if (c.dropped && wParam == VK_ESCAPE) {
        Notify(w, CBN_SELENDCANCEL);
        Drop(c, w, false);
        return 0;
      }
      const int last = c.list.Count() - 1;
      int next = c.current;
      if (wParam == VK_DOWN) next = std::min(last, c.current + 1);
      else if (wParam == VK_UP) next = std::max(0, c.current - 1);
      else if (wParam == VK_HOME) next = 0;
      else if (wParam == VK_END) next = last;
      else return 0;
      if (last >= 0 && next != c.current) Choose(c, w, next, false);
      if (c.dropped) c.hot = c.current;  // the keys move the highlight with the selection
      if (c.dropped && !RowShown(c, c.current)) ScrollList(c, c.current < c.top ? c.current : c.current - ShownRows(c) + 1);
      return 0;
    }
    case WM_SETFOCUS:
      if (c.edit) SetFocus(c.edit);
      Notify(w, CBN_SETFOCUS);
      InvalidateRect(w, nullptr, FALSE);
      return 0;
    case WM_KILLFOCUS: {
      HWND to = reinterpret_cast<HWND>(wParam);
      if (to && (to == c.edit || to == w)) return 0;
      if (c.dropped) {
        Notify(w, CBN_SELENDCANCEL);
        Drop(c, w, false);
      }
      Notify(w, CBN_KILLFOCUS);
      InvalidateRect(w, nullptr, FALSE);
      return 0;
    }
    case WM_CAPTURECHANGED:
      if (c.dropped && reinterpret_cast<HWND>(lParam) != w) {
        c.dropped = false;
        Notify(w, CBN_CLOSEUP);
      }
      return 0;
    case WM_PAINT: Paint(c, w); return 0;
    default: return DefWindowProcW(w, message, wParam, lParam);
  }
}

}  // namespace

LRESULT CALLBACK ComboBoxProc(HWND w, UINT m, WPARAM wp, LPARAM lp) { return WithState<ComboBox>(w, m, wp, lp, Handle); }

}  // namespace zunt::win::ctl
