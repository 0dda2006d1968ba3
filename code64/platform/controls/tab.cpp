// The tab control: a row of tabs over a display area; a click on a tab asks the parent
// (TCN_SELCHANGING, which may refuse) and tells it (TCN_SELCHANGE); TCM_SETCURSEL tells
// nobody.
#include "base/text.h"
#include "controls/commctrl.h"
#include "controls/control_common.h"
#include "controls/control_paint.h"

#include <algorithm>
#include <string>
#include <vector>

namespace zunt::win::ctl {
namespace {

// Keeps the tabs of one control and the index of the chosen one, and answers the tab messages from
// them. TabProc hands messages to Handle together with the TabControl state. No tab position is
// stored: TabRect adds up the caption widths whenever one is needed, so clicks, painting and
// TCM_GETITEMRECT work from the same rectangles. A change to the tabs or the choice only updates
// the state and invalidates the window; WM_PAINT then draws from the state as it stands.
constexpr int kRowHeight = 20;

struct Tab {
  std::u16string text;
  LPARAM param = 0;
  int image = -1;
};

struct TabControl {
  std::vector<Tab> tabs;
  // -1 exactly while there are no tabs; otherwise a valid index into tabs.
  int current = -1;
};

// A tab is as wide as its caption in the control's font and its margins, as Windows sizes
// the tabs of a control without TCS_FIXEDWIDTH; the row starts two pixels in.
int TabWidth(HWND w, const Tab& tab) {
  HDC dc = GetDC(w);
  SIZE size{};
  if (dc) {
    SelectControlFont(w, dc);
    RECT r{0, 0, 0, 0};
    // DT_CALCRECT draws nothing and only widens r to the text. Without DT_NOPREFIX an ampersand
    // that marks a shortcut key adds no width. If there was no DC, the tab is just its two margins
    // wide.
    DrawTextW(dc, tab.text.c_str(), static_cast<int>(tab.text.size()), &r, DT_SINGLELINE | DT_CALCRECT);
    size.cx = r.right - r.left;
    ReleaseDC(w, dc);
  }
  return size.cx + 2 * kTabTextMargin;
}

// The tabs abut: with widths 40 and 50, tab 0 spans x 2 to 42 and tab 1 spans 42 to 92. The index
// must be valid, since it is not checked here.
RECT TabRect(HWND w, const TabControl& c, int index) {
  int x = 2;
  for (int i = 0; i < index; ++i) x += TabWidth(w, c.tabs[i]);
  return {x, 2, x + TabWidth(w, c.tabs[index]), kRowHeight};
}

void CopyOut(const Tab& tab, TCITEMW& item) {
  if ((item.mask & TCIF_TEXT) && item.pszText && item.cchTextMax > 0) {
    // One place is kept for the terminating zero, so a longer caption is cut: with cchTextMax 4,
    // "General" comes back as "Gen".
    const size_t n = std::min<size_t>(tab.text.size(), static_cast<size_t>(item.cchTextMax) - 1);
    std::copy_n(tab.text.begin(), n, item.pszText);
    item.pszText[n] = 0;
  }
  if (item.mask & TCIF_PARAM) item.lParam = tab.param;
  if (item.mask & TCIF_IMAGE) item.iImage = tab.image;
}

// Only the fields named in the mask are taken, so TCM_SETITEMW leaves the others as they were and
// a new tab keeps its defaults.
void CopyIn(Tab& tab, const TCITEMW& item) {
  if ((item.mask & TCIF_TEXT) && item.pszText) tab.text = WideString(item.pszText);
  if (item.mask & TCIF_PARAM) tab.param = item.lParam;
  if (item.mask & TCIF_IMAGE) tab.image = item.iImage;
}

LRESULT Handle(TabControl& c, HWND w, UINT message, WPARAM wParam, LPARAM lParam) {
  const int count = static_cast<int>(c.tabs.size());
  auto valid = [&](WPARAM i) { return static_cast<int>(i) >= 0 && static_cast<int>(i) < count; };
  switch (message) {
    case TCM_GETITEMCOUNT: return count;
    case TCM_INSERTITEMW: {
      const auto* item = reinterpret_cast<const TCITEMW*>(lParam);
      if (!item || static_cast<int>(wParam) < 0) return -1;
      // An index past the end appends: 9 with three tabs becomes 3, and the caller gets that real
      // index back.
      const int at = std::min(static_cast<int>(wParam), count);
      Tab tab;
      CopyIn(tab, *item);
      c.tabs.insert(c.tabs.begin() + at, tab);
      // The first tab becomes the chosen one without a notification. Later, a tab put at or before
      // the chosen one moves it up by one, so the same tab stays chosen.
      if (c.current < 0) c.current = 0;
      else if (at <= c.current) ++c.current;
      InvalidateRect(w, nullptr, TRUE);
      return at;
    }
    case TCM_GETITEMW:
      if (!valid(wParam) || !lParam) return FALSE;
      CopyOut(c.tabs[wParam], *reinterpret_cast<TCITEMW*>(lParam));
      return TRUE;
    case TCM_SETITEMW:
      if (!valid(wParam) || !lParam) return FALSE;
      CopyIn(c.tabs[wParam], *reinterpret_cast<const TCITEMW*>(lParam));
      InvalidateRect(w, nullptr, TRUE);
      return TRUE;
    case TCM_DELETEITEM:
      if (!valid(wParam)) return FALSE;
      c.tabs.erase(c.tabs.begin() + static_cast<int>(wParam));
      // When the index now lies past the end, the new last tab is chosen; deleting the only tab
      // gives 0 - 1 = -1, the empty state.
      if (c.current >= static_cast<int>(c.tabs.size())) c.current = static_cast<int>(c.tabs.size()) - 1;
      InvalidateRect(w, nullptr, TRUE);
      return TRUE;
    case TCM_DELETEALLITEMS: c.tabs.clear(); c.current = -1; InvalidateRect(w, nullptr, TRUE); return TRUE;
    case TCM_GETCURSEL:
    case TCM_GETCURFOCUS: return c.current;
    case TCM_SETCURSEL: {
      if (!valid(wParam)) return -1;
      const int old = c.current;
      c.current = static_cast<int>(wParam);
      InvalidateRect(w, nullptr, TRUE);
      return old;
    }
    case TCM_GETITEMRECT:
      if (!valid(wParam) || !lParam) return FALSE;
      *reinterpret_cast<RECT*>(lParam) = TabRect(w, c, static_cast<int>(wParam));
      return TRUE;
    case TCM_ADJUSTRECT: {
      auto* r = reinterpret_cast<RECT*>(lParam);
      if (!r) return 0;
      // The display area lies under the row of tabs, inside a two-pixel border.
      if (wParam) {
        // From display area to window rectangle, the exact inverse of the other branch: {0, 0,
        // 100, 100} becomes {-2, -22, 102, 102}.
        r->left -= 2, r->right += 2, r->bottom += 2, r->top -= kRowHeight + 2;
      } else {
        r->left += 2, r->right -= 2, r->bottom -= 2, r->top += kRowHeight + 2;
      }
      return 0;
    }
    case WM_GETDLGCODE: return DLGC_WANTARROWS;
    case WM_LBUTTONDOWN: {
      const POINT p{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
      for (int i = 0; i < count; ++i) {
        const RECT r = TabRect(w, c, i);
        // A click on the chosen tab runs through the loop without a match and notifies nobody.
        if (!PtInRect(&r, p) || i == c.current) continue;
        NMHDR header{};
        // The parent is asked while current still names the old tab, and a nonzero answer leaves
        // it so. TCN_SELCHANGE comes after current is set, so a parent that then sends
        // TCM_GETCURSEL gets the new tab.
        if (NotifyHeader(w, TCN_SELCHANGING, &header)) return 0;  // the parent keeps the page
        c.current = i;
        InvalidateRect(w, nullptr, TRUE);
        NotifyHeader(w, TCN_SELCHANGE, &header);
        return 0;
      }
      return 0;
    }
    case WM_PAINT: {
      PaintClient(w, WM_CTLCOLORSTATIC, [&](HDC dc, const RECT& r) {
        Frame(dc, {r.left, kRowHeight, r.right, r.bottom}, GetSysColor(COLOR_BTNSHADOW));
        SelectControlFont(w, dc);
        for (int i = 0; i < count; ++i) {
          RECT t = TabRect(w, c, i);
          if (i == c.current) FillSolid(dc, t, GetSysColor(COLOR_WINDOW));
          Frame(dc, t, GetSysColor(COLOR_BTNSHADOW));
          Text(dc, c.tabs[i].text, t, DT_CENTER | DT_VCENTER | DT_SINGLELINE, GetSysColor(COLOR_BTNTEXT));
        }
      });
      return 0;
    }
    default: return DefWindowProcW(w, message, wParam, lParam);
  }
}

}  // namespace

LRESULT CALLBACK TabProc(HWND w, UINT m, WPARAM wp, LPARAM lp) { return WithState<TabControl>(w, m, wp, lp, Handle); }

}  // namespace zunt::win::ctl
