// The sheet state a context prepares once, when the first page of a sheet is created.
#include "items/item_access.h"
#include "items/item_ids.h"
#include "sheets/page_dialog.h"
#include "sheets/property_sheets.h"
#include "ui_fixture.h"

#include <gtest/gtest.h>

namespace zunt::test {
namespace {

using SheetStateTest = UiTest;

TEST_F(SheetStateTest, ASecondPageKeepsTheStateAndAStampPastTheListTurnsTheWatermarkOff) {
  ItmSetRawValue(ctx(), ITM_zdmFuncSelectWaterMark, 1);
  ItmSetRawValue(ctx(), ITM_zdmWmID, 999);
  UiInitSheetState(ctx(), nullptr);
  const SheetFrameState first = ctx()->work->frame;
  EXPECT_NE(first.faceBrush, nullptr);
  EXPECT_NE(first.whiteBrush, nullptr);
  void* const chapters = ctx()->work->moduleScratch;
  EXPECT_NE(chapters, nullptr);
  EXPECT_EQ(ItmGetRawValue(ctx(), ITM_zdmFuncSelectWaterMark), 0u);
  EXPECT_EQ(ItmGetRawValue(ctx(), ITM_zdmWmID), 0u);
  EXPECT_EQ(ctx()->work->snapshotDepth, 1);

  // The second page finds the controls bound: nothing is made again or pushed.
  UiInitSheetState(ctx(), nullptr);
  EXPECT_EQ(ctx()->work->frame.faceBrush, first.faceBrush);
  EXPECT_EQ(ctx()->work->frame.whiteBrush, first.whiteBrush);
  EXPECT_EQ(ctx()->work->frame.hotCursor, first.hotCursor);
  EXPECT_EQ(ctx()->work->moduleScratch, chapters);
  EXPECT_EQ(ctx()->work->snapshotDepth, 1);
  UiReleaseSheetFrame(ctx());
}

}  // namespace
}  // namespace zunt::test
