// LISTBOX: single and multiple selection, notifications with LBS_NOTIFY, owner-drawn items
// measured when the list is made (fixed) or as they come (variable), multiple columns.
#include "controls/control_common.h"
#include "controls/control_paint.h"
#include "controls/list_items.h"

#include <algorithm>

namespace zunt::win::ctl {
namespace {

// Answers the messages of a list box window, with the rows, the selection and the scroll position
// kept in one ListBox. Drawing and hit testing both go through ItemRect, which places a row
// relative to top, so a new top or height takes effect at the next paint. A single-selection list
// holds its choice in current; a multiple-selection one uses the selected flag of each row and
// keeps current as the focus row. Owner-drawn lists have the parent measure and draw the rows by
// message.
struct ListBox {
  ItemList list;
  int current = -1;  // the selection (single) or the focus item (multiple)
  // The row placed at the upper left corner of the client area.
  int top = 0;
  // Height of a row that has none of its own. Measure and LB_SETITEMHEIGHT store at least 1, since
  // PerColumn divides by it.
  UINT itemHeight = kItemHeight;
  int columnWidth = 150;
  // Set from a button press to its release, so that a release without a press sends no
  // LBN_SELCHANGE.
  bool captured = false;
  bool focused = false;
};

bool OwnerDrawn(HWND w) { return (StyleOf(w) & (LBS_OWNERDRAWFIXED | LBS_OWNERDRAWVARIABLE)) != 0; }
bool MultiSelect(HWND w) { return (StyleOf(w) & (LBS_MULTIPLESEL | LBS_EXTENDEDSEL)) != 0; }

// Asks the parent for a height through WM_MEASUREITEM. The current itemHeight goes along as the
// default, which stands if the parent leaves the field alone.
void Measure(ListBox& l, HWND w, int index) {
  MEASUREITEMSTRUCT mis{ODT_LISTBOX, static_cast<UINT>(GetDlgCtrlID(w)), static_cast<UINT>(index), 0, l.itemHeight, 0};
  if (index >= 0 && l.list.Valid(index)) mis.itemData = l.list.items[index].data;
  RECT client;
  GetClientRect(w, &client);
  mis.itemWidth = static_cast<UINT>(client.right);
  SendMessageW(GetParent(w), WM_MEASUREITEM, mis.CtlID, reinterpret_cast<LPARAM>(&mis));
  // The answer belongs to a single row only in a variable-height list; in a fixed one it becomes
  // the height of all rows.
  if (index < 0 || !(StyleOf(w) & LBS_OWNERDRAWVARIABLE)) l.itemHeight = std::max<UINT>(1, mis.itemHeight);
  else if (l.list.Valid(index)) l.list.items[index].height = std::max<UINT>(1, mis.itemHeight);
}

// A stored height of 0 means that the row has none of its own, so the shared itemHeight stands in.
UINT HeightOf(const ListBox& l, HWND w, int index) {
  if ((StyleOf(w) & LBS_OWNERDRAWVARIABLE) && l.list.Valid(index) && l.list.items[index].height)
    return l.list.items[index].height;
  return l.itemHeight;
}

// Counts whole rows only: a client height of 100 and rows of 16 give 6. The minimum of 1 matters
// to ItemRect and ShowItem, which divide by the result even in a window too low for one row.
int PerColumn(const ListBox& l, HWND w) {
  RECT client;
  GetClientRect(w, &client);
  return std::max(1, static_cast<int>(client.bottom / static_cast<LONG>(l.itemHeight)));
}

// Gives the row's place in client coordinates; for a row scrolled out of view it lies outside the
// client area.
RECT ItemRect(const ListBox& l, HWND w, int index) {
  RECT client;
  GetClientRect(w, &client);
  if (StyleOf(w) & LBS_MULTICOLUMN) {
    const int per = PerColumn(l, w);
    const int rel = index - l.top;
    // The division rounds down for a negative rel too, which keeps row within 0 to per - 1. With
    // per = 5 and rel = -1, column is -((1 + 4) / 5) = -1 and row is -1 + 5 = 4, the last place in
    // the column to the left. Plain division would give column 0 and row -1.
    const int column = rel >= 0 ? rel / per : -((-rel + per - 1) / per);
    const int row = rel - column * per;
    const LONG x = column * l.columnWidth, y = row * static_cast<LONG>(l.itemHeight);
    return {x, y, x + l.columnWidth, y + static_cast<LONG>(l.itemHeight)};
  }
  // Heights may differ from row to row, so the offset is a sum: downwards from top, or upwards
  // into negative y for rows above it.
  LONG y = 0;
  if (index >= l.top)
    for (int i = l.top; i < index; ++i) y += static_cast<LONG>(HeightOf(l, w, i));
  else
    for (int i = index; i < l.top; ++i) y -= static_cast<LONG>(HeightOf(l, w, i));
  return {0, y, client.right, y + static_cast<LONG>(HeightOf(l, w, index))};
}

// Scrolls the list as little as it takes to show the item whole (as selecting it does).
void ShowItem(ListBox& l, HWND w, int index) {
  RECT client;
  GetClientRect(w, &client);
  // An index of -1, as LB_SETCURSEL passes to clear the selection, leaves the scroll position
  // alone. So does a window without height, where no row could fit and the loop below would run
  // top on to index.
  if (!l.list.Valid(index) || client.bottom <= 0) return;
  if (StyleOf(w) & LBS_MULTICOLUMN) {
    const int per = PerColumn(l, w);
    const int columns = std::max(1, static_cast<int>(client.right / std::max(1, l.columnWidth)));
    const int column = index / per, first = l.top / per;
    // Scrolls by whole columns. With per = 10, three columns in view and top = 0, index 45 is in
    // column 4, so top becomes (4 - 3 + 1) * 10 = 20 and columns 2 to 4 show.
    if (column < first) l.top = column * per;
    else if (column >= first + columns) l.top = (column - columns + 1) * per;
    return;
  }
  // Advancing top one row at a time copes with variable heights. The loop ends at index itself, so
  // a row taller than the window is shown from its upper edge.
  if (index < l.top) l.top = index;
  while (l.top < index && ItemRect(l, w, index).bottom > client.bottom) ++l.top;
}

// Tries the rows from top onwards, so rows scrolled off above are not found. The client area isn't
// checked: a point below the window can still hit a row, which LB_ITEMFROMPOINT reports
// separately.
int ItemAt(const ListBox& l, HWND w, POINT p) {
  for (int i = l.top; i < l.list.Count(); ++i) {
    const RECT r = ItemRect(l, w, i);
    if (PtInRect(&r, p)) return i;
  }
  return -1;
}

// Must run while the row is still in the list, since it reads the row's data. A list that isn't
// owner-drawn sends WM_DELETEITEM only for rows whose data is non-zero.
void DeleteNotify(const ListBox& l, HWND w, int index) {
  const ListItem& item = l.list.items[index];
  if (!OwnerDrawn(w) && !item.data) return;
  DELETEITEMSTRUCT dis{ODT_LISTBOX, static_cast<UINT>(GetDlgCtrlID(w)), static_cast<UINT>(index), w, item.data};
  SendMessageW(GetParent(w), WM_DELETEITEM, dis.CtlID, reinterpret_cast<LPARAM>(&dis));
}

// Toggles the row in a multiple-selection list and just moves current in a single-selection one.
// Sending LBN_SELCHANGE is left to the callers, since a mouse click reports it only on release.
void Select(ListBox& l, HWND w, int index) {
  if (StyleOf(w) & LBS_NOSEL) return;
  if (MultiSelect(w)) {
    l.current = index;
    if (l.list.Valid(index)) l.list.items[index].selected = !l.list.items[index].selected;
  } else {
    l.current = index;
  }
  InvalidateRect(w, nullptr, TRUE);
}

// BeginPaint and EndPaint run on both paths, because they validate the window; without them
// WM_PAINT would keep coming.
void Paint(ListBox& l, HWND w) {
  PAINTSTRUCT ps;
  BeginPaint(w, &ps);
  if (OwnerDrawn(w)) {
    RECT client;
    GetClientRect(w, &client);
    for (int i = l.top; i < l.list.Count(); ++i) {
      DRAWITEMSTRUCT dis{};
      dis.CtlType = ODT_LISTBOX;
      dis.CtlID = static_cast<UINT>(GetDlgCtrlID(w));
      dis.itemID = static_cast<UINT>(i);
      dis.itemAction = ODA_DRAWENTIRE;
      const bool selected = MultiSelect(w) ? l.list.items[i].selected : i == l.current;
      dis.itemState = (selected ? ODS_SELECTED : 0) | (l.focused && i == l.current ? ODS_FOCUS : 0) |
                      (IsWindowEnabled(w) ? 0 : ODS_DISABLED);
      dis.hwndItem = w;
      dis.hDC = ps.hdc;
      dis.rcItem = ItemRect(l, w, i);
      dis.itemData = l.list.items[i].data;
      // Rows follow each other down the window or column by column, so the first one that starts
      // past the lower or right edge ends the loop.
      if (dis.rcItem.top >= client.bottom || dis.rcItem.left >= client.right) break;
      SendMessageW(GetParent(w), WM_DRAWITEM, dis.CtlID, reinterpret_cast<LPARAM>(&dis));
    }
  } else if (ps.hdc) {
    RECT client;
    GetClientRect(w, &client);
    FillRect(ps.hdc, &client, ControlBrush(w, ps.hdc, WM_CTLCOLORLISTBOX));
    SelectControlFont(w, ps.hdc);
    for (int i = l.top; i < l.list.Count(); ++i) {
      RECT r = ItemRect(l, w, i);
      if (r.top >= client.bottom || r.left >= client.right) break;
      const bool selected = MultiSelect(w) ? l.list.items[i].selected : i == l.current;
      if (selected) FillSolid(ps.hdc, r, GetSysColor(COLOR_HIGHLIGHT));
      r.left += 2;
      Text(ps.hdc, l.list.hasStrings ? l.list.items[i].text : u"", r, DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX,
           GetSysColor(selected ? COLOR_HIGHLIGHTTEXT : COLOR_WINDOWTEXT));
    }
  }
  EndPaint(w, &ps);
}

// Row indexes are cut to int before use, so that a -1 passed as 32 bits (0xFFFFFFFF in a 64-bit
// WPARAM) is read as -1 and not as 4294967295.
LRESULT Handle(ListBox& l, HWND w, UINT message, WPARAM wParam, LPARAM lParam) {
  const bool notify = (StyleOf(w) & LBS_NOTIFY) != 0;
  switch (message) {
    // sorted and hasStrings are taken from the creation style before any row can be added, and a
    // later style change doesn't alter them. Only an owner-drawn list without LBS_HASSTRINGS holds
    // raw values in place of text.
    case WM_NCCREATE: {
      const auto* cs = reinterpret_cast<const CREATESTRUCTW*>(lParam);
      const DWORD style = cs ? static_cast<DWORD>(cs->style) : 0;
      l.list.sorted = (style & LBS_SORT) != 0;
      l.list.hasStrings = !(style & (LBS_OWNERDRAWFIXED | LBS_OWNERDRAWVARIABLE)) || (style & LBS_HASSTRINGS);
      return DefWindowProcW(w, message, wParam, lParam);
    }
    case WM_CREATE:
      // A list of fixed-height owner-drawn items asks its parent for the height now.
      if (StyleOf(w) & LBS_OWNERDRAWFIXED) Measure(l, w, 0);
      return 0;
    case WM_DESTROY:
      for (int i = 0; i < l.list.Count(); ++i) DeleteNotify(l, w, i);
      l.list.items.clear();
      return 0;
    case WM_GETDLGCODE: return DLGC_WANTARROWS | DLGC_WANTCHARS;
    case LB_ADDSTRING:
    case LB_INSERTSTRING: {
      const int index = message == LB_ADDSTRING ? l.list.Add(lParam) : l.list.Insert(static_cast<int>(wParam), lParam);
      if (index < 0) return LB_ERR;
      if (!l.list.hasStrings) l.list.items[index].data = static_cast<ULONG_PTR>(lParam);
      // Keeps the same row selected: with current = 3, an insertion at 1 pushes that row to 4 and
      // current follows. Without a selection, current stays -1.
      if (index <= l.current && l.current >= 0 && !MultiSelect(w)) ++l.current;
      // The row must already be in the list, as Measure reads its data and stores the height in
      // it.
      if (StyleOf(w) & LBS_OWNERDRAWVARIABLE) Measure(l, w, index);
      InvalidateRect(w, nullptr, TRUE);
      return index;
    }
    case LB_DELETESTRING: {
      const auto index = static_cast<INT_PTR>(static_cast<int>(wParam));
      if (!l.list.Valid(index)) return LB_ERR;
      DeleteNotify(l, w, static_cast<int>(index));
      l.list.items.erase(l.list.items.begin() + index);
      // Deleting the current row leaves none current; deleting one before it moves current back by
      // one, so it still means the same row.
      if (l.current == index) l.current = -1;
      else if (l.current > index) --l.current;
      // Keeps top on an existing row, or at 0 in an empty list: with 5 rows and top = 4, a
      // deletion brings top to 3.
      l.top = std::min(l.top, std::max(0, l.list.Count() - 1));
      InvalidateRect(w, nullptr, TRUE);
      return l.list.Count();
    }
    case LB_RESETCONTENT:
      for (int i = 0; i < l.list.Count(); ++i) DeleteNotify(l, w, i);
      l.list.items.clear();
      l.current = -1;
      l.top = 0;
      InvalidateRect(w, nullptr, TRUE);
      return 0;
    case LB_GETCOUNT: return l.list.Count();
    // An index that names no row, -1 included, clears the selection and returns LB_ERR. The parent
    // gets no LBN_SELCHANGE, which is sent for mouse and keyboard input only.
    case LB_SETCURSEL: {
      if (MultiSelect(w)) return LB_ERR;
      const auto index = static_cast<INT_PTR>(static_cast<int>(wParam));
      l.current = l.list.Valid(index) ? static_cast<int>(index) : -1;
      ShowItem(l, w, l.current);
      InvalidateRect(w, nullptr, TRUE);
      return l.list.Valid(index) ? index : LB_ERR;
    }
    case LB_GETCURSEL: return l.current;
    case LB_SETSEL: {
      if (!MultiSelect(w)) return LB_ERR;
      const auto index = static_cast<INT_PTR>(static_cast<int>(lParam));
      // Here -1 stands for all rows, and the focus row stays where it is.
      if (index == -1) {
        for (ListItem& item : l.list.items) item.selected = wParam != 0;
      } else {
        if (!l.list.Valid(index)) return LB_ERR;
        l.list.items[index].selected = wParam != 0;
        l.current = static_cast<int>(index);
      }
      InvalidateRect(w, nullptr, TRUE);
      return 0;
    }
    case LB_GETSEL: {
      const auto index = static_cast<INT_PTR>(static_cast<int>(wParam));
      if (!l.list.Valid(index)) return LB_ERR;
      return MultiSelect(w) ? l.list.items[index].selected : index == l.current;
    }
    case LB_GETSELCOUNT:
      if (!MultiSelect(w)) return LB_ERR;
      return std::count_if(l.list.items.begin(), l.list.items.end(), [](const ListItem& i) { return i.selected; });
    // wParam is the number of ints the buffer at lParam can hold. Selected rows beyond that are
    // left out, and the result counts only the indexes written.
    case LB_GETSELITEMS: {
      if (!MultiSelect(w)) return LB_ERR;
      auto* out = reinterpret_cast<int*>(lParam);
      int n = 0;
      for (int i = 0; i < l.list.Count() && n < static_cast<int>(wParam); ++i)
        if (l.list.items[i].selected) out[n++] = i;
      return n;
    }
    case LB_GETTEXT: return l.list.Text(static_cast<int>(wParam), reinterpret_cast<LPWSTR>(lParam));
    case LB_GETTEXTLEN: return l.list.TextLength(static_cast<int>(wParam));
    case LB_GETITEMDATA: {
      const auto index = static_cast<INT_PTR>(static_cast<int>(wParam));
      return l.list.Valid(index) ? static_cast<LRESULT>(l.list.items[index].data) : LB_ERR;
    }
    case LB_SETITEMDATA: {
      const auto index = static_cast<INT_PTR>(static_cast<int>(wParam));
      if (!l.list.Valid(index)) return LB_ERR;
      l.list.items[index].data = static_cast<ULONG_PTR>(lParam);
      return TRUE;
    }
    case LB_FINDSTRING:
    case LB_FINDSTRINGEXACT:
      return l.list.Find(static_cast<int>(wParam), lParam, message == LB_FINDSTRINGEXACT);
    case LB_GETTOPINDEX: return l.top;
    case LB_SETTOPINDEX: {
      const auto index = static_cast<INT_PTR>(static_cast<int>(wParam));
      if (!l.list.Valid(index)) return LB_ERR;
      l.top = static_cast<int>(index);
      InvalidateRect(w, nullptr, TRUE);
      return 0;
    }
    // Only a variable-height list takes wParam as a row; in the others the height applies to the
    // whole list.
    case LB_SETITEMHEIGHT:
      if (lParam <= 0 || lParam > 255) return LB_ERR;
      if ((StyleOf(w) & LBS_OWNERDRAWVARIABLE) && l.list.Valid(static_cast<int>(wParam)))
        l.list.items[static_cast<int>(wParam)].height = static_cast<UINT>(lParam);
      else
        l.itemHeight = static_cast<UINT>(lParam);
      InvalidateRect(w, nullptr, TRUE);
      return 0;
    case LB_GETITEMHEIGHT: return static_cast<LRESULT>(HeightOf(l, w, static_cast<int>(wParam)));
    case LB_SETCOLUMNWIDTH: l.columnWidth = std::max(1, static_cast<int>(wParam)); return 0;
    case LB_GETITEMRECT: {
      const auto index = static_cast<INT_PTR>(static_cast<int>(wParam));
      // An empty list still answers for index 0, with the place the first row would take.
      if (!lParam || (!l.list.Valid(index) && !(index == 0 && l.list.Count() == 0))) return LB_ERR;
      *reinterpret_cast<RECT*>(lParam) = ItemRect(l, w, static_cast<int>(index));
      return 1;
    }
    // The low word is a row and the high word is 0 only for a hit inside the client area. A point
    // on no row reports the last row, or 0 in an empty list, with 1 in the high word.
    case LB_ITEMFROMPOINT: {
      const POINT p{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
      RECT client;
      GetClientRect(w, &client);
      const int index = ItemAt(l, w, p);
      if (index >= 0) return MAKELRESULT(index, PtInRect(&client, p) ? 0 : 1);
      return MAKELRESULT(std::max(0, l.list.Count() - 1), 1);
    }
    case WM_LBUTTONDOWN: {
      SetFocus(w);
      const int index = ItemAt(l, w, POINT{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)});
      if (index >= 0) Select(l, w, index);
      // The selection changes on the press but the parent hears of it on the release. The capture
      // brings that release here even if the pointer has left the window.
      l.captured = true;
      SetCapture(w);
      return 0;
    }
    case WM_LBUTTONUP:
      if (l.captured) {
        l.captured = false;
        if (GetCapture() == w) ReleaseCapture();
        if (notify && l.list.Count()) Notify(w, LBN_SELCHANGE);
      }
      return 0;
    case WM_LBUTTONDBLCLK:
      if (notify) Notify(w, LBN_DBLCLK);
      return 0;
    // Moves are clamped to the rows there are. With nothing current (-1), both VK_UP and VK_DOWN
    // lead to row 0.
    case WM_KEYDOWN: {
      int next = l.current;
      const int last = l.list.Count() - 1;
      switch (wParam) {
        case VK_UP: next = std::max(0, l.current - 1); break;
        case VK_DOWN: next = std::min(last, l.current + 1); break;
        case VK_HOME: next = 0; break;
        case VK_END: next = last; break;
        case VK_PRIOR: next = std::max(0, l.current - PerColumn(l, w)); break;
        case VK_NEXT: next = std::min(last, l.current + PerColumn(l, w)); break;
        case VK_SPACE:
          if (MultiSelect(w) && l.list.Valid(l.current)) {
            Select(l, w, l.current);
            if (notify) Notify(w, LBN_SELCHANGE);
          }
          return 0;
        default: return 0;
      }
      // In a multiple-selection list these keys move only the focus row, and VK_SPACE does the
      // selecting. In a single-selection list a key that leads nowhere, such as VK_DOWN on the
      // last row, sends no LBN_SELCHANGE.
      if (last < 0 || next == l.current || MultiSelect(w)) {
        if (MultiSelect(w)) l.current = next;
        return 0;
      }
      Select(l, w, next);
      ShowItem(l, w, next);
      if (notify) Notify(w, LBN_SELCHANGE);
      return 0;
    }
    case WM_SETFOCUS:
      l.focused = true;
      if (notify) Notify(w, LBN_SETFOCUS);
      InvalidateRect(w, nullptr, FALSE);
      return 0;
    case WM_KILLFOCUS:
      l.focused = false;
      if (notify) Notify(w, LBN_KILLFOCUS);
      InvalidateRect(w, nullptr, FALSE);
      return 0;
    case WM_PAINT: Paint(l, w); return 0;
    case WM_NCPAINT:
      // The bar shows which rows are in view as its frame is drawn.
      if ((StyleOf(w) & WS_VSCROLL) && !(StyleOf(w) & LBS_MULTICOLUMN)) {
        // The scroll range includes both ends, so 20 rows give 0 to 19. SetScrollInfo needn't
        // redraw, as DefWindowProcW draws the frame with the bar right after.
        SCROLLINFO info{sizeof info, SIF_RANGE | SIF_PAGE | SIF_POS, 0, std::max(0, l.list.Count() - 1),
                        static_cast<UINT>(PerColumn(l, w)), l.top, 0};
        SetScrollInfo(w, SB_VERT, &info, FALSE);
      }
      return DefWindowProcW(w, message, wParam, lParam);
    default: return DefWindowProcW(w, message, wParam, lParam);
  }
}

}  // namespace

LRESULT CALLBACK ListBoxProc(HWND w, UINT m, WPARAM wp, LPARAM lp) { return WithState<ListBox>(w, m, wp, lp, Handle); }

}  // namespace zunt::win::ctl
