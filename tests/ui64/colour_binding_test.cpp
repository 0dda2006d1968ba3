// The colour module on the sample's colour-balance page: a binding to the whole page or to
// one kind of object moves each slider, its number field and the sample picture onto that
// kind's items, so the same controls edit the text's, the line art's or the images' own
// balance and leave the others as they were.
#include "items/item_access.h"
#include "items/item_ids.h"
#include "kinds/button_controls.h"
#include "page_fixture.h"
#include "rules/action_lists.h"

#include "controls/wincontrols.h"
#include "modules/preset_module.h"

#include <gtest/gtest.h>

namespace zunt::test {
namespace {

constexpr std::uint16_t kBalancePage = 1038, kSample = 2249, kMore = 2503;
constexpr std::uint16_t kSaturation = 2270;

// Each slider of the page, its number field and its items: whole page, text, line, image.
struct BalanceRow {
  std::uint16_t slider, field;
  std::uint16_t items[4];
};
constexpr BalanceRow kRows[] = {
    {2264, 2263, {ITM_zdmBrightness, ITM_wdmBrightnessText, ITM_wdmBrightnessLine, ITM_wdmBrightnessImage}},
    {2267, 2266, {ITM_zdmContrast, ITM_wdmContrastText, ITM_wdmContrastLine, ITM_wdmContrastImage}},
    {2270, 2269, {ITM_zdmSaturation, ITM_wdmSaturationText, ITM_wdmSaturationLine, ITM_wdmSaturationImage}},
    {2273, 2272, {ITM_zdmColorBalanceR, ITM_wdmColorBalanceRText, ITM_wdmColorBalanceRLine, ITM_wdmColorBalanceRImage}},
    {2275, 2274, {ITM_zdmColorBalanceG, ITM_wdmColorBalanceGText, ITM_wdmColorBalanceGLine, ITM_wdmColorBalanceGImage}},
    {2277, 2276, {ITM_zdmColorBalanceB, ITM_wdmColorBalanceBText, ITM_wdmColorBalanceBLine, ITM_wdmColorBalanceBImage}},
};

class ColourBindingTest : public PageTest {
 protected:
  // The library's attach installs the modules before any context is opened.
  void SetUp() override {
    UiInstallFeatureModules(true);
    PageTest::SetUp();
  }
  void TearDown() override {
    PageTest::TearDown();
    UiInstallFeatureModules(false);
  }
  std::int32_t Value(std::uint16_t item) {
    return static_cast<std::int32_t>(ItmGetOptionValue(ctx(), ItmFindDescriptor(ctx(), item)));
  }
};

TEST_F(ColourBindingTest, EachBindingPutsTheSlidersFieldsAndSampleOnItsObjectsItems) {
  ASSERT_NE(OpenPage(kBalancePage), nullptr);
  const struct {
    std::uint16_t builtIn;
    int column;
    const char* what;
  } bindings[] = {{101, 1, "text"}, {102, 2, "line art"}, {103, 3, "images"}, {107, 0, "whole page"}};
  for (const auto& binding : bindings) {
    SCOPED_TRACE(binding.what);
    UiRunBuiltInFunction(ctx(), binding.builtIn);
    const auto* sample = static_cast<const std::uint16_t*>(Control(kSample)->extra);
    ASSERT_NE(sample, nullptr);
    for (std::size_t i = 0; i < std::size(kRows); ++i) {
      const BalanceRow& row = kRows[i];
      const std::uint16_t item = row.items[binding.column];
      ASSERT_NE(Control(row.slider), nullptr) << row.slider;
      ASSERT_NE(Control(row.field), nullptr) << row.field;
      EXPECT_EQ(Control(row.slider)->item->id, item) << row.slider;
      EXPECT_EQ(Control(row.field)->item->id, item) << row.field;
      EXPECT_EQ(sample[3 + i], item) << "sample entry " << 3 + i;
    }
  }
}

TEST_F(ColourBindingTest, TheLineArtsBalanceMovesAloneWhileTheSlidersAreBoundToIt) {
  ASSERT_NE(OpenPage(kBalancePage), nullptr);
  UiRunBuiltInFunction(ctx(), 102);
  SendMessageW(window_, WM_HSCROLL, MAKEWPARAM(SB_PAGERIGHT, 0), reinterpret_cast<LPARAM>(Window(kSaturation)));
  Pump();
  EXPECT_EQ(Value(ITM_wdmSaturationLine), 10);
  EXPECT_EQ(Value(ITM_zdmSaturation), 0);
  EXPECT_EQ(Value(ITM_wdmSaturationText), 0);

  // "More" (the step its press runs) moves the three colour sliders, each on the line
  // art's own channel.
  CtlStepGroup(ctx(), page(), Control(kMore));
  for (const std::uint16_t item : {ITM_wdmColorBalanceRLine, ITM_wdmColorBalanceGLine, ITM_wdmColorBalanceBLine})
    EXPECT_EQ(Value(item), 1) << item;
  for (const std::uint16_t item : {ITM_zdmColorBalanceR, ITM_zdmColorBalanceG, ITM_zdmColorBalanceB,
                                   ITM_wdmColorBalanceRImage})
    EXPECT_EQ(Value(item), 0) << item;
}

}  // namespace
}  // namespace zunt::test
