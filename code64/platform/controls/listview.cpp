// The list view in its report view: rows of cells under a line of column headings. A
// change of a row's state asks the parent first (LVN_ITEMCHANGING may refuse) and tells it
// after (LVN_ITEMCHANGED); an owner-drawn list view has its parent draw each whole row.
#include "base/text.h"
#include "controls/commctrl.h"
#include "controls/control_common.h"
#include "controls/control_paint.h"

#include <algorithm>
#include <string>
#include <vector>

namespace zunt::win::ctl {
namespace {

// Keeps the columns and rows of a report list view and answers the messages sent to it. Handle
// edits the ListView and invalidates the window; Paint then draws the headings and the rows from
// top on. Changes of selection and focus pass through ChangeState, where the parent can refuse
// them. The parent runs its own code during a notification and may alter the rows, so SelectRow
// and LVM_DELETEITEM check their index again afterwards. Cell c of a row is drawn under column c,
// so adding or removing a column after the first shifts the cells too.
constexpr int kRowHeight = 16, kHeadingHeight = 18;

struct Column {
  std::u16string text;
  int width = 0, format = 0;
};

// A row may have fewer or more cells than there are columns: Paint leaves a missing cell blank and
// doesn't draw a surplus one.
struct Row {
  std::vector<std::u16string> cells;  // cell 0 is the row's own text
  // The parent's own value, handed back to it in notifications and as itemData when it draws the
  // row.
  LPARAM param = 0;
  // LVIS_ bits, written only by ChangeState so that the parent is asked about each change.
  UINT state = 0;
  int image = 0;
};

struct ListView {
  std::vector<Column> columns;
  std::vector<Row> rows;
  int top = 0;  // first row shown
  bool Valid(int i) const { return i >= 0 && i < static_cast<int>(rows.size()); }
};

bool OwnerDrawn(HWND w) { return (StyleOf(w) & LVS_OWNERDRAWFIXED) != 0; }
bool SingleSelection(HWND w) { return (StyleOf(w) & LVS_SINGLESEL) != 0; }

// Rows start below the headings: with top = 2, row 4 spans y from 18 + 2 * 16 = 50 to 66. The
// width is the larger of the client area and the columns together, so a highlight reaches the
// right edge even when the columns don't.
RECT RowRect(const ListView& l, HWND w, int i) {
  RECT client;
  GetClientRect(w, &client);
  const int y = kHeadingHeight + (i - l.top) * kRowHeight;
  int width = 0;
  for (const Column& c : l.columns) width += c.width;
  return RECT{0, y, std::max<LONG>(client.right, width), y + kRowHeight};
}

// capacity includes the terminating zero, so room for 4 characters turns "Hello" into "Hel".
// Longer text is cut without notice, and a null buffer or a capacity of 0 or less writes nothing.
void CopyText(const std::u16string& text, LPWSTR out, int capacity) {
  if (!out || capacity <= 0) return;
  const size_t n = std::min<size_t>(text.size(), static_cast<size_t>(capacity) - 1);
  std::copy_n(text.begin(), n, out);
  out[n] = 0;
}

// Tells the parent of a state change of row i: LVN_ITEMCHANGING first (non-zero refuses),
// then the change, then LVN_ITEMCHANGED.
bool ChangeState(ListView& l, HWND w, int i, UINT state, UINT mask) {
  Row& row = l.rows[static_cast<size_t>(i)];
  // Only the bits in mask can change: a row state of 3 with mask 1 and state 0 becomes 2.
  const UINT next = (row.state & ~mask) | (state & mask);
  // A change that alters nothing counts as done and sends no notification.
  if (next == row.state) return true;
  NMLISTVIEW n{};
  n.iItem = i;
  n.uOldState = row.state;
  n.uNewState = next;
  n.uChanged = LVIF_STATE;
  n.lParam = row.param;
  if (NotifyHeader(w, LVN_ITEMCHANGING, &n.hdr)) return false;
  row.state = next;
  InvalidateRect(w, nullptr, TRUE);
  NotifyHeader(w, LVN_ITEMCHANGED, &n.hdr);
  return true;
}

// Row i selected and focused: a single-selection list view first drops its other selection.
void SelectRow(ListView& l, HWND w, int i) {
  // A click below the last row arrives here with an index past the end and leaves the selection as
  // it was.
  if (!l.Valid(i)) return;
  // The old rows are cleared before the new one is set, so a single-selection list doesn't pass
  // through a moment with two selected rows unless the parent refuses. With multiple selection the
  // other rows lose only the focus and stay selected.
  for (int k = 0; k < static_cast<int>(l.rows.size()); ++k)
    if (k != i && (l.rows[static_cast<size_t>(k)].state & (LVIS_SELECTED | LVIS_FOCUSED)) && l.Valid(k))
      ChangeState(l, w, k, 0, SingleSelection(w) ? LVIS_SELECTED | LVIS_FOCUSED : LVIS_FOCUSED);
  // The notifications above may have led the parent to delete rows, so the index is checked once
  // more.
  if (l.Valid(i)) ChangeState(l, w, i, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
}

int Focused(const ListView& l) {
  for (size_t k = 0; k < l.rows.size(); ++k)
    if (l.rows[k].state & LVIS_FOCUSED) return static_cast<int>(k);
  return -1;
}

// The rows stay until the parent has had its notices, so each param can still be reported. An
// empty list sends none, so destroying the window after LVM_DELETEALLITEMS doesn't notify a second
// time.
void DeleteAll(ListView& l, HWND w) {
  if (l.rows.empty()) return;
  NMLISTVIEW n{};
  n.iItem = -1;
  // A parent that answers non-zero is spared LVN_DELETEITEM for each row.
  if (!NotifyHeader(w, LVN_DELETEALLITEMS, &n.hdr)) {
    for (size_t k = 0; k < l.rows.size(); ++k) {
      NMLISTVIEW d{};
      d.iItem = static_cast<int>(k);
      d.lParam = l.rows[k].param;
      NotifyHeader(w, LVN_DELETEITEM, &d.hdr);
    }
  }
  l.rows.clear();
  l.top = 0;
  InvalidateRect(w, nullptr, TRUE);
}

void Paint(ListView& l, HWND w) {
  PaintClient(w, WM_CTLCOLOREDIT, [&](HDC dc, const RECT& client) {
    SelectControlFont(w, dc);
    int x = 0;
    // Headings are drawn here even in an owner-drawn list view, whose parent draws only the rows.
    for (const Column& c : l.columns) {
      const RECT heading{x, 0, x + c.width, kHeadingHeight};
      FillSolid(dc, heading, GetSysColor(COLOR_BTNFACE));
      Text(dc, c.text, RECT{x + kHeadingTextLeft, 0, x + c.width, kHeadingHeight}, DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX,
           GetSysColor(COLOR_BTNTEXT));
      x += c.width;
    }
    const bool focused = GetFocus() == w;
    for (int i = l.top; l.Valid(i); ++i) {
      const RECT r = RowRect(l, w, i);
      // All rows have the same height and go downwards, so the first one below the client area
      // ends the loop.
      if (r.top >= client.bottom) break;
      const Row& row = l.rows[static_cast<size_t>(i)];
      if (OwnerDrawn(w)) {
        DRAWITEMSTRUCT dis{};
        dis.CtlType = ODT_LISTVIEW;
        dis.CtlID = static_cast<UINT>(GetDlgCtrlID(w));
        dis.itemID = static_cast<UINT>(i);
        dis.itemAction = ODA_DRAWENTIRE;
        dis.itemState = ((row.state & LVIS_SELECTED) ? ODS_SELECTED : 0) |
                        (focused && (row.state & LVIS_FOCUSED) ? ODS_FOCUS : 0) | (IsWindowEnabled(w) ? 0 : ODS_DISABLED);
        dis.hwndItem = w;
        dis.hDC = dc;
        dis.rcItem = r;
        dis.itemData = static_cast<ULONG_PTR>(row.param);
        SendMessageW(GetParent(w), WM_DRAWITEM, dis.CtlID, reinterpret_cast<LPARAM>(&dis));
        continue;
      }
      const bool chosen = (row.state & LVIS_SELECTED) != 0;
      // The highlight fills the whole row before the texts, which it would otherwise cover.
      if (chosen) FillSolid(dc, r, GetSysColor(COLOR_HIGHLIGHT));
      int left = 0;
      for (size_t c = 0; c < l.columns.size(); ++c) {
        const RECT cell{left + kCellTextLeft, r.top, left + l.columns[c].width, r.bottom};
        if (c < row.cells.size())
          Text(dc, row.cells[c], cell, DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX,
               GetSysColor(chosen ? COLOR_HIGHLIGHTTEXT : COLOR_WINDOWTEXT));
        left += l.columns[c].width;
      }
    }
  });
}

LRESULT Handle(ListView& l, HWND w, UINT message, WPARAM wParam, LPARAM lParam) {
  // A row or column index for the messages that carry one in wParam. LVM_INSERTITEMW, LVM_GETITEMW
  // and LVM_SETITEMW take the row from iItem in their structure instead.
  const int index = static_cast<int>(static_cast<INT_PTR>(wParam));
  switch (message) {
    case LVM_INSERTCOLUMNW: {
      const auto* in = reinterpret_cast<const LVCOLUMNW*>(lParam);
      if (!in || index < 0) return -1;
      Column c;
      if ((in->mask & LVCF_TEXT) && in->pszText) c.text = WideString(in->pszText);
      if (in->mask & LVCF_WIDTH) c.width = std::max(0, in->cx);
      if (in->mask & LVCF_FMT) c.format = in->fmt;
      // An index past the end appends, and the result tells the caller where the column really
      // went.
      const size_t at = std::min(static_cast<size_t>(index), l.columns.size());
      l.columns.insert(l.columns.begin() + static_cast<std::ptrdiff_t>(at), c);
      // Makes room so that later texts stay under their headings: inserting at 1 turns cells A, B,
      // C into A, empty, B, C. A row too short to reach the new column needs nothing. An insertion
      // at 0 moves no cells, so cell 0 remains the row's own text.
      for (Row& row : l.rows)
        if (at > 0 && at < row.cells.size()) row.cells.insert(row.cells.begin() + static_cast<std::ptrdiff_t>(at), u"");
      InvalidateRect(w, nullptr, TRUE);
      return static_cast<LRESULT>(at);
    }
    case LVM_DELETECOLUMN: {
      if (index < 0 || index >= static_cast<int>(l.columns.size())) return FALSE;
      l.columns.erase(l.columns.begin() + index);
      // The reverse of the insertion: the column's cell goes with it, except that cell 0 stays
      // when column 0 is deleted.
      for (Row& row : l.rows)
        if (index > 0 && index < static_cast<int>(row.cells.size())) row.cells.erase(row.cells.begin() + index);
      InvalidateRect(w, nullptr, TRUE);
      return TRUE;
    }
    case LVM_GETCOLUMNWIDTH:
      return index >= 0 && index < static_cast<int>(l.columns.size()) ? l.columns[static_cast<size_t>(index)].width : 0;
    case LVM_SETCOLUMNWIDTH: {
      if (index < 0 || index >= static_cast<int>(l.columns.size())) return FALSE;
      // The width is the low word read as a signed number, so 0xFFFF means -1 and ends up as 0.
      l.columns[static_cast<size_t>(index)].width = std::max(0, static_cast<int>(static_cast<short>(LOWORD(lParam))));
      InvalidateRect(w, nullptr, TRUE);
      return TRUE;
    }
    case LVM_GETCOLUMNW: {
      auto* out = reinterpret_cast<LVCOLUMNW*>(lParam);
      if (!out || index < 0 || index >= static_cast<int>(l.columns.size())) return FALSE;
      const Column& c = l.columns[static_cast<size_t>(index)];
      // mask is filled in by the caller and names the fields wanted; cchTextMax is the size of the
      // caller's text buffer.
      if (out->mask & LVCF_TEXT) CopyText(c.text, out->pszText, out->cchTextMax);
      if (out->mask & LVCF_WIDTH) out->cx = c.width;
      if (out->mask & LVCF_FMT) out->fmt = c.format;
      if (out->mask & LVCF_SUBITEM) out->iSubItem = index;
      return TRUE;
    }
    case LVM_INSERTITEMW: {
      const auto* in = reinterpret_cast<const LVITEMW*>(lParam);
      if (!in || in->iItem < 0 || in->iSubItem != 0) return -1;
      Row row;
      // One cell for each column but at least one, so that cells[0] exists even before the first
      // column does.
      row.cells.resize(std::max<size_t>(1, l.columns.size()));
      if ((in->mask & LVIF_TEXT) && in->pszText) row.cells[0] = WideString(in->pszText);
      if (in->mask & LVIF_PARAM) row.param = in->lParam;
      if (in->mask & LVIF_IMAGE) row.image = in->iImage;
      // A position past the end appends: iItem = 10 in a list of 3 rows gives row 3, which is the
      // value returned.
      const size_t at = std::min(static_cast<size_t>(in->iItem), l.rows.size());
      l.rows.insert(l.rows.begin() + static_cast<std::ptrdiff_t>(at), row);
      // A state given with the row counts as a change made after the insertion.
      if ((in->mask & LVIF_STATE) && in->stateMask) {
        // Selecting in a single-selection list goes through SelectRow, as ChangeState alone would
        // leave the earlier row selected as well. SelectRow also gives the row the focus.
        if ((in->state & in->stateMask & LVIS_SELECTED) && SingleSelection(w)) SelectRow(l, w, static_cast<int>(at));
        else ChangeState(l, w, static_cast<int>(at), in->state, in->stateMask);
      }
      InvalidateRect(w, nullptr, TRUE);
      return static_cast<LRESULT>(at);
    }
    case LVM_DELETEITEM: {
      if (!l.Valid(index)) return FALSE;
      NMLISTVIEW d{};
      d.iItem = index;
      d.lParam = l.rows[static_cast<size_t>(index)].param;
      NotifyHeader(w, LVN_DELETEITEM, &d.hdr);
      // The parent heard of the deletion while the row still existed and may have removed rows
      // itself, hence the second check.
      if (l.Valid(index)) l.rows.erase(l.rows.begin() + index);
      InvalidateRect(w, nullptr, TRUE);
      return TRUE;
    }
    case LVM_DELETEALLITEMS: DeleteAll(l, w); return TRUE;
    case LVM_GETITEMCOUNT: return static_cast<LRESULT>(l.rows.size());
    case LVM_GETITEMW: {
      auto* out = reinterpret_cast<LVITEMW*>(lParam);
      if (!out || !l.Valid(out->iItem)) return FALSE;
      const Row& row = l.rows[static_cast<size_t>(out->iItem)];
      if (out->mask & LVIF_TEXT) {
        const size_t cell = static_cast<size_t>(std::max(0, out->iSubItem));
        // A cell the row doesn't have reads as empty text, not as a failure, and a negative
        // iSubItem is taken as cell 0.
        CopyText(cell < row.cells.size() ? row.cells[cell] : std::u16string(), out->pszText, out->cchTextMax);
      }
      if (out->mask & LVIF_PARAM) out->lParam = row.param;
      if (out->mask & LVIF_STATE) out->state = row.state & out->stateMask;
      if (out->mask & LVIF_IMAGE) out->iImage = row.image;
      return TRUE;
    }
    case LVM_SETITEMW: {
      const auto* in = reinterpret_cast<const LVITEMW*>(lParam);
      if (!in || !l.Valid(in->iItem) || in->iSubItem < 0) return FALSE;
      Row& row = l.rows[static_cast<size_t>(in->iItem)];
      if ((in->mask & LVIF_TEXT) && in->pszText) {
        const size_t cell = static_cast<size_t>(in->iSubItem);
        // Text for a cell past the end lengthens the row: setting cell 3 in a row of one cell
        // leaves cells 1 and 2 empty.
        if (cell >= row.cells.size()) row.cells.resize(cell + 1);
        row.cells[cell] = WideString(in->pszText);
      }
      // The param, image and state belong to the row as a whole, so they are ignored when iSubItem
      // names another cell.
      if (in->iSubItem == 0 && (in->mask & LVIF_PARAM)) row.param = in->lParam;
      if (in->iSubItem == 0 && (in->mask & LVIF_IMAGE)) row.image = in->iImage;
      if (in->iSubItem == 0 && (in->mask & LVIF_STATE)) ChangeState(l, w, in->iItem, in->state, in->stateMask);
      InvalidateRect(w, nullptr, TRUE);
      return TRUE;
    }
    case LVM_SETITEMSTATE: {
      const auto* in = reinterpret_cast<const LVITEMW*>(lParam);
      if (!in) return FALSE;
      if (index == -1) {  // every row
        // Valid is asked on each pass, because the parent may remove rows while it is being
        // notified.
        for (int k = 0; l.Valid(k); ++k) ChangeState(l, w, k, in->state, in->stateMask);
        return TRUE;
      }
      if (!l.Valid(index)) return FALSE;
      if ((in->state & in->stateMask & LVIS_SELECTED) && SingleSelection(w)) SelectRow(l, w, index);
      else ChangeState(l, w, index, in->state, in->stateMask);
      return TRUE;
    }
    case LVM_GETITEMSTATE: return l.Valid(index) ? static_cast<LRESULT>(l.rows[static_cast<size_t>(index)].state & lParam) : 0;
    // Looks strictly after index, without wrapping, so a caller can pass each answer back in to
    // step through the matches; -1 starts at row 0. A row must meet both flags if both are given,
    // and with neither the next row matches.
    case LVM_GETNEXTITEM: {
      const UINT flags = LOWORD(lParam);
      for (int k = index < 0 ? 0 : index + 1; l.Valid(k); ++k) {
        const UINT state = l.rows[static_cast<size_t>(k)].state;
        if (((flags & LVNI_SELECTED) && !(state & LVIS_SELECTED)) || ((flags & LVNI_FOCUSED) && !(state & LVIS_FOCUSED)))
          continue;
        return k;
      }
      return -1;
    }
    case LVM_GETITEMRECT: {
      auto* out = reinterpret_cast<RECT*>(lParam);
      if (!out || !l.Valid(index)) return FALSE;
      *out = RowRect(l, w, index);
      return TRUE;
    }
    case WM_GETDLGCODE: return DLGC_WANTARROWS;
    case WM_LBUTTONDOWN: {
      SetFocus(w);
      const int y = GET_Y_LPARAM(lParam);
      // With top = 2, a click at y = 50 gives 2 + (50 - 18) / 16 = row 4. The test keeps clicks on
      // the headings out: y = 10 would give -8 / 16 = 0 and select the first row shown.
      if (y >= kHeadingHeight) SelectRow(l, w, l.top + (y - kHeadingHeight) / kRowHeight);
      return 0;
    }
    case WM_KEYDOWN: {
      // Focused gives -1 when no row has the focus, so VK_DOWN then goes to row 0 and VK_UP does
      // nothing.
      const int at = Focused(l);
      if (wParam == VK_DOWN && l.Valid(at + 1)) SelectRow(l, w, at + 1);
      else if (wParam == VK_UP && at > 0) SelectRow(l, w, at - 1);
      return 0;
    }
    // Paint marks the focused row for an owner-drawing parent only while the window has the focus,
    // so gaining or losing it calls for a repaint.
    case WM_SETFOCUS:
    case WM_KILLFOCUS: InvalidateRect(w, nullptr, TRUE); return 0;
    case WM_PAINT: Paint(l, w); return 0;
    case WM_DESTROY: DeleteAll(l, w); return 0;
    default: return DefWindowProcW(w, message, wParam, lParam);
  }
}

}  // namespace

LRESULT CALLBACK ListViewProc(HWND w, UINT m, WPARAM wp, LPARAM lp) { return WithState<ListView>(w, m, wp, lp, Handle); }

}  // namespace zunt::win::ctl
