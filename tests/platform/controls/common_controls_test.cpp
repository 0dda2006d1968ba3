// Track bars, tab controls and tree views: what they tell the parent, and when not.
#include "control_fixture.h"

#include "controls/commctrl.h"

namespace zunt::test {
namespace {

// The WM_NOTIFY codes in the order the parent got them; SetUp empties the list for each test.
std::vector<UINT> g_notices;
// The parent's answer to the "selection is changing" notices, where a nonzero value forbids the
// change.
bool g_refuse = false;
WNDPROC g_parentProc = nullptr;

// Stands in front of the parent's own procedure. WM_NOTIFY is recorded and answered here, and
// other messages go on to g_parentProc, so the parent keeps its usual behaviour.
LRESULT CALLBACK NotifiedParent(HWND w, UINT m, WPARAM wp, LPARAM lp) {
  if (m == WM_NOTIFY) {
    const UINT code = reinterpret_cast<const NMHDR*>(lp)->code;
    g_notices.push_back(code);
    if (code == TCN_SELCHANGING || code == TVN_SELCHANGINGW) return g_refuse;
    return 0;
  }
  return CallWindowProcW(g_parentProc, w, m, wp, lp);
}

class CommonControls : public ControlTest {
 protected:
  // The base class must run first, because it creates the parent_ that is subclassed here.
  void SetUp() override {
    ControlTest::SetUp();
    g_notices.clear();
    g_refuse = false;
    g_parentProc = reinterpret_cast<WNDPROC>(
        SetWindowLongPtrW(parent_, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(NotifiedParent)));
  }
  // Lists the scroll code and position of each WM_HSCROLL from one bar. The bar is told apart by
  // the handle in lParam, and the position is read as a signed 16-bit value.
  std::vector<std::pair<int, int>> Scrolls(HWND bar) const {
    std::vector<std::pair<int, int>> codes;
    for (const LoggedMessage& m : MessageLog())
      if (m.message == WM_HSCROLL && reinterpret_cast<HWND>(m.lParam) == bar)
        codes.emplace_back(LOWORD(m.wParam), static_cast<short>(HIWORD(m.wParam)));
    return codes;
  }
};

using Codes = std::vector<std::pair<int, int>>;

TEST_F(CommonControls, TrackBarMovesItselfAndTellsTheParent) {
  // The channel begins 8 pixels in, and with a range of 0 to 100 each step is 2 pixels wide.
  HWND bar = Control(TRACKBAR_CLASSW, TBS_AUTOTICKS, 70, 10, 10, 216, 30);  // 200 pixels of channel
  SendMessageW(bar, TBM_SETRANGE, FALSE, MAKELPARAM(0, 100));
  SendMessageW(bar, TBM_SETPAGESIZE, 0, 10);
  SendMessageW(bar, TBM_SETPOS, TRUE, 50);
  EXPECT_TRUE(Scrolls(bar).empty());
  // An arrow key moves one step, from 50 to 51; the release of the key is what sends TB_ENDTRACK.
  SendMessageW(bar, WM_KEYDOWN, VK_RIGHT, 0);
  SendMessageW(bar, WM_KEYUP, VK_RIGHT, 0);
  EXPECT_EQ(SendMessageW(bar, TBM_GETPOS, 0, 0), 51);
  EXPECT_EQ(Scrolls(bar), (Codes{{TB_LINEDOWN, 0}, {TB_ENDTRACK, 0}}));
  MessageLog().clear();
  ZuntUserAdvanceClock(1000);
  // The thumb stands at 8 + 51 * 2 = 110, so x = 200 is to its right and adds one page of 10.
  Click(bar, 200, 15);  // right of the thumb: a page
  EXPECT_EQ(SendMessageW(bar, TBM_GETPOS, 0, 0), 61);
  EXPECT_EQ(Scrolls(bar), (Codes{{TB_PAGEDOWN, 0}, {TB_ENDTRACK, 0}}));
  // The thumb (at 8 + 61 * 2) dragged to 8 + 20 * 2.
  MessageLog().clear();
  // A second on the clock sets this press apart from the click before it, beyond the default
  // Windows double-click time of 500 ms.
  ZuntUserAdvanceClock(1000);
  POINT p{8 + 122, 15};
  ClientToScreen(bar, &p);
  ZuntUserMouseMove(p.x, p.y);
  ZuntUserMouseButton(VK_LBUTTON, TRUE);
  Pump();
  // 130 - 82 = 48, which is 8 + 20 * 2, hence position 20. Only the two thumb codes carry a
  // position; TB_ENDTRACK has 0.
  ZuntUserMouseMove(p.x - 82, p.y);
  ZuntUserMouseButton(VK_LBUTTON, FALSE);
  Pump();
  EXPECT_EQ(Scrolls(bar), (Codes{{TB_THUMBTRACK, 20}, {TB_THUMBPOSITION, 20}, {TB_ENDTRACK, 0}}));
}

TEST_F(CommonControls, TabClicksAskThenTellAndSetCurSelTellsNobody) {
  HWND tabs = Control(WC_TABCONTROLW, 0, 71, 10, 10, 300, 150);
  for (const char16_t* name : {u"Setup", u"Finishing", u"Quality"}) {
    // The item count serves as the index, so each tab is added at the end; -1 means no image.
    TCITEMW item{TCIF_TEXT, 0, 0, const_cast<LPWSTR>(name), 0, -1, 0};
    SendMessageW(tabs, TCM_INSERTITEMW, SendMessageW(tabs, TCM_GETITEMCOUNT, 0, 0), reinterpret_cast<LPARAM>(&item));
  }
  SendMessageW(tabs, TCM_SETCURSEL, 2, 0);
  EXPECT_TRUE(g_notices.empty());
  RECT second;
  SendMessageW(tabs, TCM_GETITEMRECT, 1, reinterpret_cast<LPARAM>(&second));
  // While the parent refuses, the click sends only TCN_SELCHANGING and tab 2 stays current. The
  // second click sends it again and then TCN_SELCHANGE, which makes the three notices checked
  // below.
  g_refuse = true;
  Click(tabs, second.left + 3, second.top + 3);
  EXPECT_EQ(SendMessageW(tabs, TCM_GETCURSEL, 0, 0), 2);  // refused
  g_refuse = false;
  ZuntUserAdvanceClock(1000);
  Click(tabs, second.left + 3, second.top + 3);
  EXPECT_EQ(SendMessageW(tabs, TCM_GETCURSEL, 0, 0), 1);
  EXPECT_EQ(g_notices, (std::vector<UINT>{TCN_SELCHANGING, TCN_SELCHANGING, TCN_SELCHANGE}));
  // FALSE turns the window's rectangle into the page area below the tabs, and TRUE goes the other
  // way, so the top returns to 0.
  RECT area{0, 0, 300, 150};
  SendMessageW(tabs, TCM_ADJUSTRECT, FALSE, reinterpret_cast<LPARAM>(&area));
  EXPECT_GT(area.top, 0);
  SendMessageW(tabs, TCM_ADJUSTRECT, TRUE, reinterpret_cast<LPARAM>(&area));
  EXPECT_EQ(area.top, 0);
  WCHAR text[16];
  TCITEMW read{TCIF_TEXT, 0, 0, text, 16, 0, 0};
  ASSERT_TRUE(SendMessageW(tabs, TCM_GETITEMW, 1, reinterpret_cast<LPARAM>(&read)));
  EXPECT_EQ(std::u16string(text), u"Finishing");
}

TEST_F(CommonControls, TreeSelectionAndDeletionAreTold) {
  HWND tree = Control(WC_TREEVIEWW, 0, 72, 10, 10, 200, 150);
  // Adds an item as the last child of `parent`, so Draft comes before Booklet; `param` is a number
  // to know the item by later.
  auto insert = [&](HTREEITEM parent, const char16_t* text, LPARAM param) {
    TVINSERTSTRUCTW s{};
    s.hParent = parent;
    s.hInsertAfter = TVI_LAST;
    s.item.mask = TVIF_TEXT | TVIF_PARAM;
    s.item.pszText = const_cast<LPWSTR>(text);
    s.item.lParam = param;
    return reinterpret_cast<HTREEITEM>(SendMessageW(tree, TVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&s)));
  };
  HTREEITEM root = insert(TVI_ROOT, u"Presets", 1);
  HTREEITEM a = insert(root, u"Draft", 2);
  HTREEITEM b = insert(root, u"Booklet", 3);
  EXPECT_EQ(SendMessageW(tree, TVM_GETCOUNT, 0, 0), 3);
  EXPECT_EQ(reinterpret_cast<HTREEITEM>(SendMessageW(tree, TVM_GETNEXTITEM, TVGN_CHILD, reinterpret_cast<LPARAM>(root))), a);
  EXPECT_EQ(reinterpret_cast<HTREEITEM>(SendMessageW(tree, TVM_GETNEXTITEM, TVGN_NEXT, reinterpret_cast<LPARAM>(a))), b);
  // A refused selection returns FALSE. The same request passes once the parent allows it.
  g_refuse = true;
  EXPECT_FALSE(SendMessageW(tree, TVM_SELECTITEM, TVGN_CARET, reinterpret_cast<LPARAM>(b)));
  g_refuse = false;
  EXPECT_TRUE(SendMessageW(tree, TVM_SELECTITEM, TVGN_CARET, reinterpret_cast<LPARAM>(b)));
  EXPECT_EQ(reinterpret_cast<HTREEITEM>(SendMessageW(tree, TVM_GETNEXTITEM, TVGN_CARET, 0)), b);
  TVITEMW item{};
  item.mask = TVIF_PARAM | TVIF_STATE;
  item.hItem = b;
  item.stateMask = TVIS_SELECTED;
  ASSERT_TRUE(SendMessageW(tree, TVM_GETITEMW, 0, reinterpret_cast<LPARAM>(&item)));
  EXPECT_EQ(item.lParam, 3);
  EXPECT_EQ(item.state, static_cast<UINT>(TVIS_SELECTED));
  // Drops the selection notices. Deleting the root also takes its two children, and each of the
  // three items sends its own TVN_DELETEITEMW.
  g_notices.clear();
  EXPECT_TRUE(SendMessageW(tree, TVM_DELETEITEM, 0, reinterpret_cast<LPARAM>(root)));
  EXPECT_EQ(g_notices, (std::vector<UINT>{TVN_DELETEITEMW, TVN_DELETEITEMW, TVN_DELETEITEMW}));
  EXPECT_EQ(SendMessageW(tree, TVM_GETCOUNT, 0, 0), 0);
  EXPECT_FALSE(SendMessageW(tree, TVM_GETITEMW, 0, reinterpret_cast<LPARAM>(&item)));  // b went with its parent
}

}  // namespace
}  // namespace zunt::test
