// Static texts that follow their option's values through format strings, pictures that
// step through the values when clicked, and value icons, on the sort and paper options of
// the sample printer.
#include "items/item_access.h"
#include "items/item_ids.h"
#include "kinds/static_texts.h"
#include "language/resource_strings.h"
#include "rules/control_rules.h"
#include "ui_fixture.h"

#include "gdi/wingdi.h"
#include "user/winuser.h"

#include <gtest/gtest.h>
#include <string>

namespace zunt::test {
namespace {

class StaticTextsTest : public UiTest {
 protected:
  void SetUp() override {
    UiTest::SetUp();
    // The test formats in place of the context's primary library.
    ResFreeResourceModules(ctx());
    ctx()->resourceLibrary = LoadLibraryExW(u"zunttestmsg.dll", nullptr, LOAD_LIBRARY_AS_DATAFILE);
    ASSERT_NE(ctx()->resourceLibrary, nullptr);
    control_.controlId = 2050;
    control_.kind = 1;
    control_.node = ItmGetRuleNode(ctx(), ITM_zdmSortType);
    control_.item = ItmFindDescriptor(ctx(), ITM_zdmSortType);
    ASSERT_NE(control_.node, nullptr);
    ASSERT_NE(control_.item, nullptr);
    control_.hwnd = CreateWindowExW(0, u"Static", u"template", WS_OVERLAPPED, 0, 0, 100, 20, nullptr, nullptr,
                                    nullptr, nullptr);
    ASSERT_NE(control_.hwnd, nullptr);
  }
  void TearDown() override {
    DestroyWindow(control_.hwnd);
    UiTest::TearDown();
  }
  std::u16string Text() {
    WCHAR text[256] = {};
    GetWindowTextW(control_.hwnd, text, 256);
    return text;
  }
  std::uint64_t Value() { return ItmGetOptionValue(ctx(), control_.item); }

  ControlRecord control_{};
};

TEST_F(StaticTextsTest, TheLastPermittedFormatIsShownFilledAndOnlyItsIntegerConversion) {
  // 13100 has no text, 13101 "First %d", 13102 "%s %n %d": the last wins, filled with the
  // option value, and what the value cannot fill stays as it is written.
  ItmSetValue(ctx(), ITM_zdmSortType, 13101);
  CtlStaticRefresh(ctx(), nullptr, &control_);
  EXPECT_EQ(Text(), u"%s %n 13101");
  // Without an option the template text stays.
  SetWindowTextW(control_.hwnd, u"template");
  control_.node = nullptr;
  CtlStaticRefresh(ctx(), nullptr, &control_);
  EXPECT_EQ(Text(), u"template");
}

TEST_F(StaticTextsTest, APictureStepsThroughThePermittedValues) {
  struct Case {
    std::uint64_t from;
    std::int32_t result;
    std::uint64_t to;
  };
  const Case cases[] = {
      {13100, 1, 13101},
      {13101, 1, 13102},
      {13102, 1, 13100},  // the last permitted value steps to the first
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.from);
    ItmSetValue(ctx(), ITM_zdmSortType, c.from);
    EXPECT_EQ(CtlActivateNextValue(ctx(), nullptr, &control_, 0, 0, 0), c.result);
    EXPECT_EQ(Value(), c.to);
  }
  // A value outside the option's list does not change.
  ItmSetRawValue(ctx(), ITM_zdmSortType, 3);
  const std::uint64_t outside = Value();
  EXPECT_EQ(CtlActivateNextValue(ctx(), nullptr, &control_, 0, 0, 0), 0);
  EXPECT_EQ(Value(), outside);
  // Without an option nothing is stepped.
  control_.node = nullptr;
  EXPECT_EQ(CtlActivateNextValue(ctx(), nullptr, &control_, 0, 0, 0), 0);
}

TEST_F(StaticTextsTest, AValueIconShowsTheCurrentValueOrTheFirstPermittedOne) {
  // The test library draws each sort value in a colour of its own, and A0 (the paper
  // option's first value) in the colour of the first sort value.
  const COLORREF red = RGB(255, 0, 0), green = RGB(0, 255, 0), blue = RGB(0, 0, 255);
  HWND window = CreateWindowExW(0, u"Static", u"", WS_POPUP | WS_VISIBLE, 20, 20, 40, 40, nullptr, nullptr, nullptr,
                                nullptr);
  ASSERT_NE(window, nullptr);
  const struct {
    const char* what;
    std::uint16_t item;
    std::int16_t linkId;
    std::uint64_t value;
    COLORREF shown;
  } rows[] = {
      {"a PickOne option without a link: the current value", ITM_zdmSortType, 0, 13101, green},
      {"the same, another value", ITM_zdmSortType, 0, 13102, blue},
      {"a PickOne option with a link: the first permitted value", ITM_zdmSortType, 2050, 13102, red},
      {"a PickPage option: the first permitted value, whatever its value", ITM_dmPaperSize, 0, 41, red},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.what);
    ControlRecord icon{};
    icon.controlId = 2051;
    icon.kind = 3;
    icon.linkId = row.linkId;
    icon.node = ItmGetRuleNode(ctx(), row.item);
    icon.item = ItmFindDescriptor(ctx(), row.item);
    icon.hwnd = window;
    ASSERT_TRUE(icon.node && icon.item);
    ItmSetValue(ctx(), row.item, row.value);
    HDC dc = GetDC(window);
    const RECT all{0, 0, 40, 40};
    FillRect(dc, &all, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
    CtlValueIconRefresh(ctx(), nullptr, &icon);
    EXPECT_EQ(GetPixel(dc, 8, 8), row.shown);
    EXPECT_EQ(GetPixel(dc, 24, 24), RGB(255, 255, 255));  // drawn at the top-left corner only
    ReleaseDC(window, dc);
  }
  DestroyWindow(window);
}

}  // namespace
}  // namespace zunt::test
