// The page refresh of the sample's Paper page: a hand change under a selected preset
// drops the selection, and a refresh asked for while one runs does nothing.
#include "items/item_access.h"
#include "items/item_ids.h"
#include "items/page_finders.h"
#include "sheets/page_dialog.h"
#include "ui_fixture.h"

#include "user/winuser.h"

#include <gtest/gtest.h>

namespace zunt::test {
namespace {

using SheetRefreshTest = UiTest;

TEST_F(SheetRefreshTest, AHandChangeUnderAPresetSelectsNoPreset) {
  UiPrepareSheetTables(ctx());
  PageRecord* paper = CtxFindPage(ctx(), 1002);
  ASSERT_NE(paper, nullptr);
  HWND window = CreateWindowExW(0, u"Static", u"page", WS_POPUP, 0, 0, 300, 200, nullptr, nullptr, nullptr, nullptr);
  ASSERT_NE(window, nullptr);
  paper->hwnd = window;
  const struct {
    const char* what;
    std::uint16_t changed;  // the item written by hand, 0 for none
    bool nested;            // the refresh is asked for while another runs
    std::uint64_t preset;   // zdmPresetNo's option value after the refresh
  } rows[] = {
      {"the copies changed", ITM_dmCopies, false, 118},
      {"the preset name alone", ITM_wdmPresetName, false, 121},
      {"nothing changed", 0, false, 121},
      {"a nested refresh", ITM_dmCopies, true, 121},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.what);
    ItmSetValue(ctx(), ITM_zdmPresetNo, 121);
    UiClearItemChangeMarks(ctx());
    if (row.changed) {
      ItemDescriptor* item = ItmFindDescriptor(ctx(), row.changed);
      ASSERT_NE(item, nullptr);
      ItmWriteMember(ctx(), item, ItmGetRawValue(ctx(), row.changed));
    }
    ctx()->work->frame.refreshing = row.nested ? 1 : 0;
    UiRefreshPage(ctx(), paper, 0);
    EXPECT_EQ(ItmGetValue(ctx(), ITM_zdmPresetNo), row.preset);
    ctx()->work->frame.refreshing = 0;
  }
  paper->hwnd = nullptr;
  DestroyWindow(window);
}

}  // namespace
}  // namespace zunt::test
