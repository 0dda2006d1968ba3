// A tree view and tab controls on test pages made for them (no sample page has either):
// every page listed with its controls' settings, a string setting shown without a value,
// and tabs that hide the controls of the others, also through a refresh.
#include "items/item_access.h"
#include "items/item_ids.h"
#include "kinds/container_controls.h"
#include "kinds/control_kinds.h"
#include "page_fixture.h"
#include "sheets/page_dialog.h"

#include "controls/commctrl.h"
#include "controls/wincontrols.h"

#include <array>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace zunt::test {
namespace {

using ContainerControlsTest = PageTest;

std::u16string ItemText(HWND tree, HTREEITEM item) {
  WCHAR text[256]{};
  TVITEMW query{};
  query.mask = TVIF_TEXT | TVIF_HANDLE;
  query.hItem = item;
  query.pszText = text;
  query.cchTextMax = 256;
  SendMessageW(tree, TVM_GETITEMW, 0, reinterpret_cast<LPARAM>(&query));
  return text;
}

HTREEITEM Next(HWND tree, UINT how, HTREEITEM from) {
  return reinterpret_cast<HTREEITEM>(SendMessageW(tree, TVM_GETNEXTITEM, how, reinterpret_cast<LPARAM>(from)));
}

// A tree view on a page of the test's own (no sample page carries one): every page of the
// context listed with its controls' settings.
TEST_F(ContainerControlsTest, ATreeViewListsEveryPageWithItsControlsSettings) {
  ItmSetValue(ctx(), ITM_dmCopies, 7);
  ASSERT_NE(OpenPage(1001), nullptr);  // the sheet's controls bound to their settings
  HWND window = CreateWindowExW(0, u"Static", u"tree", WS_POPUP | WS_VISIBLE, 0, 0, 300, 200, nullptr, nullptr,
                                nullptr, nullptr);
  HWND tree = CreateWindowExW(0, WC_TREEVIEWW, u"", WS_CHILD | WS_VISIBLE, 0, 0, 280, 180, window,
                              reinterpret_cast<HMENU>(static_cast<INT_PTR>(2900)), nullptr, nullptr);
  ASSERT_NE(tree, nullptr);
  ControlRecord control{};
  control.controlId = 2900;
  control.kind = 105;
  control.hwnd = tree;
  PageRecord record{};
  record.pageId = 4095;
  record.hwnd = window;
  record.controls = &control;
  record.controlCount = 1;
  CtlInitControl(ctx(), &record, &control);
  std::vector<std::u16string> roots;
  std::u16string copies, userCode, unnamed;
  for (HTREEITEM root = Next(tree, TVGN_ROOT, nullptr); root; root = Next(tree, TVGN_NEXT, root)) {
    roots.push_back(ItemText(tree, root));
    const PageRecord& listed = ctx()->pages->rows[roots.size() - 1];
    int children = 0;
    for (HTREEITEM child = Next(tree, TVGN_CHILD, root); child; child = Next(tree, TVGN_NEXT, child), ++children) {
      const ControlRecord& shown = listed.controls[children];
      const std::u16string text = ItemText(tree, child);
      if (shown.controlId == 2030) copies = text;
      if (shown.controlId == 2116) userCode = text;
      if (shown.controlId == 2038) unnamed = text;
    }
    EXPECT_EQ(children, listed.controlCount) << listed.name;
  }
  DestroyWindow(window);
  ASSERT_EQ(roots.size(), static_cast<std::size_t>(ctx()->pages->count));
  EXPECT_EQ(roots[0], u"ZUD_IDD_PRESET");
  EXPECT_EQ(copies, u"ZUD_Copies\uFF1A7");
  EXPECT_EQ(userCode, u"ZUD_UserCode");  // a string setting: no value, and never its address
  EXPECT_EQ(unnamed, u"none");
}

// A page of the test's own with a tab control over four controls: tab 0 holds 2901 and
// 2902, tab 1 holds 2903; 2904 belongs to no tab.
class TabPageTest : public ContainerControlsTest {
 protected:
  void SetUp() override {
    ContainerControlsTest::SetUp();
    window_ = CreateWindowExW(0, u"Static", u"tabs", WS_POPUP | WS_VISIBLE, 0, 0, 300, 200, nullptr, nullptr, nullptr,
                              nullptr);
    record_.pageId = 4095;
    record_.hwnd = window_;
    record_.controls = controls_.data();
    record_.controlCount = static_cast<std::int16_t>(controls_.size());
    const std::uint16_t ids[] = {2900, 2901, 2902, 2903, 2904};
    for (std::size_t i = 0; i < controls_.size(); ++i) {
      ControlRecord& c = controls_[i];
      c.controlId = ids[i];
      c.kind = i == 0 ? kKindTabControl : kKindStaticText;
      // The labels follow a setting the rules always show.
      if (i) c.node = RulesTest::NodeOf(ctx(), ITM_dmCopies);
      c.hwnd = CreateWindowExW(0, i == 0 ? WC_TABCONTROLW : u"Static", u"", WS_CHILD | WS_VISIBLE, 10, 10 + 20 * static_cast<int>(i),
                               200, 18, window_, reinterpret_cast<HMENU>(static_cast<INT_PTR>(c.controlId)), nullptr, nullptr);
    }
    page_ = &record_;
  }
  void TearDown() override {
    page_ = nullptr;
    DestroyWindow(window_);
    window_ = nullptr;
    ContainerControlsTest::TearDown();
  }
  bool Shown(std::size_t i) { return IsWindowVisible(controls_[i].hwnd) != FALSE; }
  void ChooseTab(int index) {
    SendMessageW(controls_[0].hwnd, TCM_SETCURSEL, static_cast<WPARAM>(index), 0);
    NMHDR header{controls_[0].hwnd, controls_[0].controlId, TCN_SELCHANGE};
    EXPECT_EQ(CtlRouteMessage(ctx(), &record_, &controls_[0], WM_NOTIFY, controls_[0].controlId,
                              reinterpret_cast<LPARAM>(&header)),
              0);
  }

  std::array<ControlRecord, 5> controls_{};
  PageRecord record_{};
  const std::uint16_t first_[2] = {2901, 2902};
  const std::uint16_t second_[1] = {2903};
  const TabPageRow rows_[2] = {{380, 2, first_}, {381, 1, second_}};
  const TabPagesBlock block_{6, 2, rows_};
};

TEST_F(TabPageTest, ChoosingATabHidesTheOthersControlsAlsoThroughARefresh) {
  controls_[0].extra = const_cast<TabPagesBlock*>(&block_);
  CtlInitControl(ctx(), &record_, &controls_[0]);
  EXPECT_EQ(SendMessageW(controls_[0].hwnd, TCM_GETITEMCOUNT, 0, 0), 2);
  EXPECT_TRUE(Shown(1) && Shown(2) && !Shown(3) && Shown(4));
  ChooseTab(1);
  EXPECT_TRUE(!Shown(1) && !Shown(2) && Shown(3) && Shown(4));
  // The rules show every control of the page; the refresh keeps the other tab's hidden.
  UiRefreshPage(ctx(), &record_, 1);
  EXPECT_TRUE(!Shown(1) && !Shown(2) && Shown(3) && Shown(4));
  ChooseTab(0);
  EXPECT_TRUE(Shown(1) && Shown(2) && !Shown(3));
}

TEST_F(TabPageTest, ATabControlWithoutABlockGetsNoTabsAndHidesNothing) {
  CtlInitControl(ctx(), &record_, &controls_[0]);
  EXPECT_EQ(SendMessageW(controls_[0].hwnd, TCM_GETITEMCOUNT, 0, 0), 0);
  ChooseTab(0);
  for (std::size_t i = 1; i < controls_.size(); ++i) EXPECT_TRUE(Shown(i)) << i;
}

}  // namespace
}  // namespace zunt::test
