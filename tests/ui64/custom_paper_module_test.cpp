// The custom paper size module's built-in functions in the interface library, run as a
// rule action runs them: a free size whose length is below its width is turned and kept
// in its slot, and a free size's tray becomes the input tray.
#include "items/item_access.h"
#include "items/item_ids.h"
#include "rules/action_lists.h"
#include "ui_fixture.h"
#include "userlists/free_sizes.h"

#include "modules/preset_module.h"
#include "user/winuser.h"

#include <gtest/gtest.h>

namespace zunt::test {
namespace {

class CustomPaperModuleTest : public UiTest {
 protected:
  // The library's attach installs the modules before any context is opened.
  void SetUp() override {
    UiInstallFeatureModules(true);
    UiTest::SetUp();
  }
  void TearDown() override {
    UiTest::TearDown();
    UiInstallFeatureModules(false);
  }
  // The free size the list edits: slot 3 (the work area's module word).
  void EditSlot(std::uint32_t width, std::uint32_t length, std::uint16_t tray) {
    ctx()->work->moduleWord3 = 3;
    ItmSetRawValue(ctx(), ITM_wdmFreeSizeWidth, width);
    ItmSetRawValue(ctx(), ITM_wdmFreeSizeLength, length);
    ItmSetRawValue(ctx(), ITM_wdmFreeSizeTray, tray);
    ItmSetRawValue(ctx(), ITM_wdmFreeSizeOrient, 1);
  }
};

TEST_F(CustomPaperModuleTest, ALengthBelowItsWidthIsTurnedAndKeptInItsSlot) {
  EditSlot(200, 100, 287);
  ItmSetRawValue(ctx(), ITM_zdmPrintFreeSizeWidth, 43200);
  ItmSetRawValue(ctx(), ITM_zdmPrintFreeSizeLength, 57600);
  UiRunBuiltInFunction(ctx(), 202);
  EXPECT_EQ(ItmGetRawValue(ctx(), ITM_wdmFreeSizeLength), 200u);
  EXPECT_EQ(ItmGetRawValue(ctx(), ITM_wdmFreeSizeWidth), 100u);
  const FreeSizeFields kept = UlistGetFreeSizeFields(ctx(), 3);
  EXPECT_EQ(kept.length, 200u);
  EXPECT_EQ(kept.width, 100u);
  // A length already at least its width stays.
  EXPECT_EQ(ItmGetRawValue(ctx(), ITM_zdmPrintFreeSizeLength), 57600u);
  EXPECT_EQ(ItmGetRawValue(ctx(), ITM_zdmPrintFreeSizeWidth), 43200u);
}

TEST_F(CustomPaperModuleTest, TheEditedFreeSizeIsStoredAndItsTrayBecomesTheInputTray) {
  EditSlot(14173, 21260, 288);
  const FreeSizeFields before = UlistGetFreeSizeFields(ctx(), 3);
  ASSERT_NE(before.tray, 288u);
  // Outside the open free-size list (a device mode checked for a print dialog's
  // capabilities) the edit items hold no size of a slot: nothing is stored.
  UiRunBuiltInFunction(ctx(), 205);
  EXPECT_EQ(UlistGetFreeSizeFields(ctx(), 3).tray, before.tray);
  PageRecord* list = CtxFindPage(ctx(), 1017);
  ASSERT_NE(list, nullptr);
  list->hwnd = CreateWindowExW(0, u"STATIC", u"", 0, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
  UiRunBuiltInFunction(ctx(), 205);
  DestroyWindow(list->hwnd);
  list->hwnd = nullptr;
  EXPECT_EQ(UlistGetFreeSizeFields(ctx(), 3).tray, 288u);
  // Free size 4 (paper 387) chosen: its tray feeds the job.
  ItmSetRawValue(ctx(), ITM_dmPaperSize, 387);
  UiRunBuiltInFunction(ctx(), 203);
  EXPECT_EQ(ItmGetRawValue(ctx(), ITM_dmDefaultSource), 288u);
}

}  // namespace
}  // namespace zunt::test
