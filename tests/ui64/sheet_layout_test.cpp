// The layout pass of a new page: children fitted into the client area less 3 pixels, only
// ever shrunk, on windows of the stand-in's window system; a page without a title.
#include "printer/printer_info.h"
#include "sheets/page_dialog.h"
#include "sheets/property_sheets.h"
#include "ui_fixture.h"

#include "propsheet/prsht.h"
#include "user/winuser.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace zunt::test {
namespace {

using SheetLayoutTest = UiTest;

RECT ChildRect(HWND page, HWND child) {
  RECT r{};
  GetWindowRect(child, &r);
  MapWindowPoints(nullptr, page, reinterpret_cast<POINT*>(&r), 2);
  return r;
}

TEST_F(SheetLayoutTest, APageLargerThanItsAreaShrinksByOneFactorAndOneThatFitsStays) {
  const struct {
    const char* what;
    int right;                 // of the widest child, the area being 297 wide
    std::vector<RECT> wanted;  // the two children after the pass
  } rows[] = {
      {"fits", 290, {{10, 10, 110, 40}, {150, 50, 290, 80}}},
      // 10 % too wide: every left and right edge scaled by 297/327 (rounded), the heights kept.
      {"10 % too wide", 327, {{9, 10, 100, 40}, {136, 50, 297, 80}}},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.what);
    HWND page = CreateWindowExW(0, u"Static", u"page", WS_POPUP, 0, 0, 300, 200, nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(page, nullptr);
    RECT client{};
    GetClientRect(page, &client);
    ASSERT_EQ(client.right, 300);
    const RECT given[] = {{10, 10, 110, 40}, {150, 50, row.right, 80}};
    std::vector<HWND> children;
    for (const RECT& r : given)
      children.push_back(CreateWindowExW(0, u"Static", u"", WS_CHILD, r.left, r.top, r.right - r.left,
                                         r.bottom - r.top, page, nullptr, nullptr, nullptr));
    ctx()->work->frame.layingOut = 1;
    EnableWindow(page, FALSE);
    UiScalePageLayout(ctx(), page);
    for (std::size_t i = 0; i < children.size(); ++i) {
      const RECT r = ChildRect(page, children[i]);
      EXPECT_EQ(r.left, row.wanted[i].left) << i;
      EXPECT_EQ(r.top, row.wanted[i].top) << i;
      EXPECT_EQ(r.right, row.wanted[i].right) << i;
      EXPECT_EQ(r.bottom, row.wanted[i].bottom) << i;
      // Children without a control record of the page are shown.
      EXPECT_NE(GetWindowLongPtrW(children[i], GWL_STYLE) & WS_VISIBLE, 0) << i;
    }
    EXPECT_TRUE(IsWindowEnabled(page));
    EXPECT_EQ(ctx()->work->frame.layingOut, 0);
    DestroyWindow(page);
  }
}

TEST_F(SheetLayoutTest, APageWithoutATitleTakesThePrinterName) {
  const struct {
    const char16_t* given;
    std::u16string shown;
  } rows[] = {{u"", CtxGetPrinterName(ctx())}, {u"Paper", u"Paper"}};
  for (const auto& row : rows) {
    SCOPED_TRACE(std::string(row.shown.begin(), row.shown.end()));
    HWND page = CreateWindowExW(0, u"Static", row.given, WS_POPUP, 0, 0, 300, 200, nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(page, nullptr);
    PROPSHEETPAGEW psp{};
    psp.dwSize = PROPSHEETPAGEW_V3_SIZE;
    psp.pszTemplate = MAKEINTRESOURCEW(1002);
    psp.lParam = reinterpret_cast<LPARAM>(ctx());
    EXPECT_TRUE(UiPropertyPageProc(page, WM_INITDIALOG, 0, reinterpret_cast<LPARAM>(&psp)));
    WCHAR title[128]{};
    GetWindowTextW(page, title, 128);
    EXPECT_EQ(std::u16string(title), row.shown);
    DestroyWindow(page);
    UiReleaseSheetFrame(ctx());
  }
}

}  // namespace
}  // namespace zunt::test
