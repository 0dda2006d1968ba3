// The tree view: items under items, expanded or not; selection tells the parent before and
// after (TVN_SELCHANGINGW may refuse), deletion tells it of every item that goes.
#include "base/text.h"
#include "controls/commctrl.h"
#include "controls/control_common.h"
#include "controls/control_paint.h"

#include <algorithm>
#include <map>
#include <memory>
#include <string>
#include <vector>

// Holds a tree of items and answers the tree view messages from it; an HTREEITEM is the address of
// one of these nodes. TreeView::owned alone owns the nodes, while roots, kids, parent and selected
// are plain pointers that Delete must unhook before a node is freed. Handle checks an item handle
// from a caller with Has before following it. Selection goes through Select and removal through
// Delete, which send the notifications; painting and mouse clicks both get their rows from
// Visible, so a click lands on the item drawn there.
struct _TREEITEM {
  std::u16string text;
  LPARAM param = 0;
  UINT state = 0;
  int image = 0, selectedImage = 0, children = 0;
  _TREEITEM* parent = nullptr;
  std::vector<_TREEITEM*> kids;
};

namespace zunt::win::ctl {
namespace {

constexpr int kRowHeight = 16;

struct TreeView {
  // In order of insertion, not of display. The nodes live on the heap, so handles stay good when
  // this vector grows.
  std::vector<std::unique_ptr<_TREEITEM>> owned;
  std::vector<_TREEITEM*> roots;
  _TREEITEM* selected = nullptr;

  // Compares addresses only, so a stale or made-up handle can be tested without being read. The
  // search is linear in the number of items.
  bool Has(HTREEITEM item) const {
    return item && std::any_of(owned.begin(), owned.end(), [&](const auto& p) { return p.get() == item; });
  }
  // The list the item hangs in, either its parent's kids or the roots. The item must still be
  // alive, since its parent field is read.
  std::vector<_TREEITEM*>& SiblingsOf(_TREEITEM* item) { return item->parent ? item->parent->kids : roots; }
};

void Fill(const _TREEITEM& item, TVITEMW& out) {
  if ((out.mask & TVIF_TEXT) && out.pszText && out.cchTextMax > 0) {
    const size_t n = std::min<size_t>(item.text.size(), static_cast<size_t>(out.cchTextMax) - 1);
    std::copy_n(item.text.begin(), n, out.pszText);
    out.pszText[n] = 0;
  }
  if (out.mask & TVIF_PARAM) out.lParam = item.param;
  // A zero stateMask asks for all the state bits.
  if (out.mask & TVIF_STATE) out.state = item.state & (out.stateMask ? out.stateMask : 0xFFFFFFFFu);
  if (out.mask & TVIF_IMAGE) out.iImage = item.image;
  // A nonzero count set by the caller wins; otherwise the answer is 1 or 0 by whether the item has
  // kids now.
  if (out.mask & TVIF_CHILDREN) out.cChildren = item.children ? item.children : !item.kids.empty();
}

void Apply(_TREEITEM& item, const TVITEMW& in) {
  if ((in.mask & TVIF_TEXT) && in.pszText) item.text = WideString(in.pszText);
  if (in.mask & TVIF_PARAM) item.param = in.lParam;
  // Only bits in stateMask change: state 0x22 with mask 0x20 and new state 0 becomes 0x02. With a
  // zero mask nothing changes.
  if (in.mask & TVIF_STATE) item.state = (item.state & ~in.stateMask) | (in.state & in.stateMask);
  if (in.mask & TVIF_IMAGE) item.image = in.iImage;
  if (in.mask & TVIF_CHILDREN) item.children = in.cChildren;
}

// Accepts null, for no selection, and then gives a zeroed record with a null handle.
TVITEMW Describe(_TREEITEM* item) {
  TVITEMW out{};
  out.mask = TVIF_HANDLE | TVIF_PARAM | TVIF_STATE;
  out.hItem = item;
  if (item) {
    out.lParam = item->param;
    out.state = item->state;
  }
  return out;
}

bool Select(TreeView& t, HWND w, _TREEITEM* item, UINT action) {
  // Choosing the selected item again succeeds without telling the parent.
  if (item == t.selected) return true;
  NMTREEVIEWW n{};
  n.action = action;
  // Both records are filled before the change and serve both notifications, so TVN_SELCHANGEDW
  // still carries the state bits from before it. A null item clears the selection.
  n.itemOld = Describe(t.selected);
  n.itemNew = Describe(item);
  if (NotifyHeader(w, TVN_SELCHANGINGW, &n.hdr)) return false;
  if (t.selected) t.selected->state &= ~static_cast<UINT>(TVIS_SELECTED);
  t.selected = item;
  if (item) item->state |= TVIS_SELECTED;
  NotifyHeader(w, TVN_SELCHANGEDW, &n.hdr);
  InvalidateRect(w, nullptr, TRUE);
  return true;
}

void Delete(TreeView& t, HWND w, _TREEITEM* item) {
  // Kids go first, so the parent hears of them before the item above them. The loop runs over a
  // copy because each call erases the kid from item->kids.
  for (_TREEITEM* kid : std::vector<_TREEITEM*>(item->kids)) Delete(t, w, kid);
  NMTREEVIEWW n{};
  n.itemOld = Describe(item);
  // Sent while the item is still linked and alive, with its param in itemOld, so the parent can
  // release what it attached to it.
  NotifyHeader(w, TVN_DELETEITEMW, &n.hdr);
  // The selection is dropped without a selection notification. The item then leaves its sibling
  // list before owned frees it, because SiblingsOf reads the item.
  if (t.selected == item) t.selected = nullptr;
  std::erase(t.SiblingsOf(item), item);
  std::erase_if(t.owned, [&](const auto& p) { return p.get() == item; });
}

// The items shown, top to bottom, with their depth.
void Visible(const std::vector<_TREEITEM*>& items, int depth, std::vector<std::pair<_TREEITEM*, int>>& out) {
  for (_TREEITEM* item : items) {
    out.emplace_back(item, depth);
    // Without the expanded bit the whole branch is skipped, even if items deeper down are expanded
    // themselves.
    if (item->state & TVIS_EXPANDED) Visible(item->kids, depth + 1, out);
  }
}

LRESULT Handle(TreeView& t, HWND w, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case TVM_INSERTITEMW: {
      const auto* insert = reinterpret_cast<const TVINSERTSTRUCTW*>(lParam);
      if (!insert) return 0;
      _TREEITEM* parent = insert->hParent == TVI_ROOT || !insert->hParent ? nullptr : insert->hParent;
      if (parent && !t.Has(parent)) return 0;
      auto item = std::make_unique<_TREEITEM>();
      Apply(*item, insert->item);
      // The selection is held in t.selected and set by Select, so an inserted item may not arrive
      // marked as selected.
      item->state &= ~static_cast<UINT>(TVIS_SELECTED);
      item->parent = parent;
      auto& siblings = parent ? parent->kids : t.roots;
      // The end is the default, used for TVI_LAST and also when hInsertAfter is not among these
      // siblings.
      auto at = siblings.end();
      if (insert->hInsertAfter == TVI_FIRST) {
        at = siblings.begin();
      } else if (insert->hInsertAfter == TVI_SORT) {
        // Goes before the first sibling that compares greater, so equal texts keep their order of
        // insertion: "b" put into "a", "b", "d" lands at index 2. This relies on the siblings
        // being sorted already.
        at = std::find_if(siblings.begin(), siblings.end(),
                          [&](_TREEITEM* s) { return CompareIgnoreCase(s->text, item->text) > 0; });
      } else if (insert->hInsertAfter != TVI_LAST) {
        const auto after = std::find(siblings.begin(), siblings.end(), insert->hInsertAfter);
        if (after != siblings.end()) at = after + 1;
      }
      // Taken before the move into owned empties the pointer; it is also the handle the caller
      // gets.
      _TREEITEM* raw = item.get();
      siblings.insert(at, raw);
      t.owned.push_back(std::move(item));
      InvalidateRect(w, nullptr, TRUE);
      return reinterpret_cast<LRESULT>(raw);
    }
    case TVM_DELETEITEM: {
      auto* item = reinterpret_cast<HTREEITEM>(lParam);
      // Tested before Has, because TVI_ROOT is a marker and not an item; it or null deletes the
      // whole tree.
      if (item == TVI_ROOT || !item) {
        for (_TREEITEM* root : std::vector<_TREEITEM*>(t.roots)) Delete(t, w, root);
        return TRUE;
      }
      if (!t.Has(item)) return FALSE;
      Delete(t, w, item);
      InvalidateRect(w, nullptr, TRUE);
      return TRUE;
    }
    case TVM_GETCOUNT: return static_cast<LRESULT>(t.owned.size());
    case TVM_GETNEXTITEM: {
      auto* item = reinterpret_cast<HTREEITEM>(lParam);
      // The root and the selection do not depend on the item in lParam, so they are answered
      // before it is checked.
      if (wParam == TVGN_ROOT) return reinterpret_cast<LRESULT>(t.roots.empty() ? nullptr : t.roots.front());
      if (wParam == TVGN_CARET) return reinterpret_cast<LRESULT>(t.selected);
      if (!t.Has(item)) return 0;
      if (wParam == TVGN_PARENT) return reinterpret_cast<LRESULT>(item->parent);
      if (wParam == TVGN_CHILD) return reinterpret_cast<LRESULT>(item->kids.empty() ? nullptr : item->kids.front());
      const auto& siblings = t.SiblingsOf(item);
      const auto it = std::find(siblings.begin(), siblings.end(), item);
      // A live item is in its sibling list, so the search above finds it and it + 1 is at most the
      // end.
      if (wParam == TVGN_NEXT) return reinterpret_cast<LRESULT>(it + 1 == siblings.end() ? nullptr : *(it + 1));
      if (wParam == TVGN_PREVIOUS) return reinterpret_cast<LRESULT>(it == siblings.begin() ? nullptr : *(it - 1));
      return 0;
    }
    case TVM_SELECTITEM: {
      auto* item = reinterpret_cast<HTREEITEM>(lParam);
      if (wParam != TVGN_CARET || (item && !t.Has(item))) return FALSE;
      return Select(t, w, item, TVC_UNKNOWN);
    }
    case TVM_EXPAND: {
      auto* item = reinterpret_cast<HTREEITEM>(lParam);
      if (!t.Has(item)) return FALSE;
      // The two low bits hold the action, and flags above them are ignored. Toggle expands only a
      // collapsed item; an action that does not expand collapses.
      const UINT action = static_cast<UINT>(wParam) & 3;
      const bool expand = action == TVE_EXPAND || (action == TVE_TOGGLE && !(item->state & TVIS_EXPANDED));
      if (expand) item->state |= TVIS_EXPANDED;
      else item->state &= ~static_cast<UINT>(TVIS_EXPANDED);
      InvalidateRect(w, nullptr, TRUE);
      return TRUE;
    }
    case TVM_GETITEMW: {
      auto* item = reinterpret_cast<TVITEMW*>(lParam);
      if (!item || !t.Has(item->hItem)) return FALSE;
      Fill(*item->hItem, *item);
      return TRUE;
    }
    case TVM_SETITEMW: {
      const auto* item = reinterpret_cast<const TVITEMW*>(lParam);
      if (!item || !t.Has(item->hItem)) return FALSE;
      Apply(*item->hItem, *item);
      InvalidateRect(w, nullptr, TRUE);
      return TRUE;
    }
    case WM_GETDLGCODE: return DLGC_WANTARROWS | DLGC_WANTCHARS;
    case WM_LBUTTONDOWN: {
      SetFocus(w);
      std::vector<std::pair<_TREEITEM*, int>> rows;
      Visible(t.roots, 0, rows);
      // Only the height counts, so a click anywhere along a row selects it: y 40 gives row 2.
      // Clicks below the last row select nothing.
      const int row = GET_Y_LPARAM(lParam) / kRowHeight;
      if (row >= 0 && row < static_cast<int>(rows.size())) Select(t, w, rows[static_cast<size_t>(row)].first, TVC_BYMOUSE);
      return 0;
    }
    case WM_DESTROY:
      // Items still present are deleted one by one so that the parent gets TVN_DELETEITEMW for
      // each of them.
      for (_TREEITEM* root : std::vector<_TREEITEM*>(t.roots)) Delete(t, w, root);
      return 0;
    case WM_PAINT: {
      PaintClient(w, WM_CTLCOLOREDIT, [&](HDC dc, const RECT& r) {
        SelectControlFont(w, dc);
        std::vector<std::pair<_TREEITEM*, int>> rows;
        Visible(t.roots, 0, rows);
        int y = 0;
        for (const auto& [item, depth] : rows) {
          // The highlight starts at the item's indent and runs to the right edge. The row height
          // must stay the one WM_LBUTTONDOWN divides by.
          RECT line{kTreeTextLeft + depth * kTreeIndent, y, r.right, y + kRowHeight};
          const bool chosen = item == t.selected;
          if (chosen) FillSolid(dc, line, GetSysColor(COLOR_HIGHLIGHT));
          Text(dc, item->text, line, DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX,
               GetSysColor(chosen ? COLOR_HIGHLIGHTTEXT : COLOR_WINDOWTEXT));
          y += kRowHeight;
        }
      });
      return 0;
    }
    default: return DefWindowProcW(w, message, wParam, lParam);
  }
}

}  // namespace

LRESULT CALLBACK TreeViewProc(HWND w, UINT m, WPARAM wp, LPARAM lp) { return WithState<TreeView>(w, m, wp, lp, Handle); }

}  // namespace zunt::win::ctl
