// The colour quality of the sample printer as a person sets it through the quality page's
// "Colour quality..." dialog: for the whole page its boxes set the device mode's colour
// mode, matching, intent, halftone and correction, which a second program's dialog starts
// from; for one kind of object the same boxes (and the balance dialog behind them) edit that
// kind's own settings and leave the page's as they were; Cancel keeps nothing.
#include "run_host.h"
#include "sheet_machine_test.h"

#include <gtest/gtest.h>
#include <string>

namespace zunt::test {
namespace {

class ColourQualitySheetTest : public SheetMachineTest {
 protected:
  static bool Has(const HostResult& r, const std::string& line) { return r.out.find(line) != std::string::npos; }
};

TEST_F(ColourQualitySheetTest, TheWholePagesBoxesReachTheDeviceModeAndTheNextProgram) {
  const HostResult first = Sheet(
      "page 1006\nclick 2136\nchoose 2260 CAD drawings\nchoose 2256 Vivid\nchoose 2574 #2\nchoose 2258 #2\n"
      "click 2820\nok\nok\nok\n");
  ASSERT_EQ(first.code, 0) << first.out;
  EXPECT_TRUE(Has(first, "  dialog \"Colour quality\": ")) << first.out;
  EXPECT_TRUE(Has(first, "  zdmColorMode (item 134): 0 -> 2\n")) << first.out;
  EXPECT_TRUE(Has(first, "  zdmColorMatchingMode (item 133): 0 -> 1\n")) << first.out;
  EXPECT_TRUE(Has(first, "  zdmICMIntent (item 132): 0 -> 2\n")) << first.out;
  EXPECT_TRUE(Has(first, "  zdmDitherType (item 137): 0 -> 2\n")) << first.out;
  EXPECT_TRUE(Has(first, "zdmQualityFuncColorRevision")) << first.out;
  EXPECT_FALSE(Has(first, "zdmAdjustMode")) << first.out;

  // The next program's dialog shows what the first kept: choosing the standard mode is a
  // change from CAD drawings; Cancel of the dialog then keeps nothing of it.
  const HostResult second = Sheet("page 1006\nclick 2136\nchoose 2260 Standard\nok\nok\nok\n");
  ASSERT_EQ(second.code, 0) << second.out;
  EXPECT_TRUE(Has(second, "  zdmColorMode (item 134): 2 -> 0\n")) << second.out;
  const HostResult cancelled = Sheet("page 1006\nclick 2136\nchoose 2260 Photographs\nchoose 2258 #1\ncancel\nok\n");
  ASSERT_EQ(cancelled.code, 0) << cancelled.out;
  EXPECT_FALSE(Has(cancelled, "zdmColorMode")) << cancelled.out;
  EXPECT_FALSE(Has(cancelled, "zdmDitherType")) << cancelled.out;
}

TEST_F(ColourQualitySheetTest, EachKindOfObjectKeepsItsOwnSettingsBesideThePages) {
  // Line art chosen: the halftone, colour mode and balance edited are the line art's, so
  // the device mode's page settings stay; only the choice of what is adjusted is kept.
  const HostResult perObject = Sheet(
      "page 1006\nclick 2136\nclick 2634\nclick 2636\nchoose 2258 Smooth gradations\nchoose 2260 Photographs\n"
      "click 2282\nscroll 2270 pageright\nok\nok\nok\nok\n");
  ASSERT_EQ(perObject.code, 0) << perObject.out;
  EXPECT_TRUE(Has(perObject, "  zdmAdjustMode (item 128): 0 -> 1\n")) << perObject.out;
  EXPECT_TRUE(Has(perObject, "  zdmAdjustObject (item 129): 0 -> 1\n")) << perObject.out;
  for (const char* page : {"zdmDitherType", "zdmColorMode", "zdmSaturation"})
    EXPECT_FALSE(Has(perObject, page)) << page << "\n" << perObject.out;

  // The next program opens the dialog on the line art as it was left; going back to the
  // whole page puts the same boxes on the page's own settings again.
  const HostResult back = Sheet(
      "page 1006\nclick 2136\nchoose 2258 Sharp lines\nclick 2633\nchoose 2258 Smooth gradations\nok\nok\nok\n");
  ASSERT_EQ(back.code, 0) << back.out;
  EXPECT_TRUE(Has(back, "  zdmAdjustMode (item 128): 1 -> 0\n")) << back.out;
  EXPECT_TRUE(Has(back, "  zdmDitherType (item 137): 0 -> 2\n")) << back.out;
}

// Colour matching switched off is asked about first. Refused, the box keeps its choice and
// the focus goes to the name field: three tabs from there (the two radio groups, then the
// colour mode box) and an arrow key choose the next colour mode.
TEST_F(ColourQualitySheetTest, ARefusedMatchingOffKeepsTheChoiceAndFocusesTheName) {
  const HostResult r = Sheet(
      "page 1006\nclick 2136\nchoose 2256 Off\nanswer cancel\nkey tab\nkey tab\nkey tab\nkey down\nok\nok\nok\n");
  ASSERT_EQ(r.code, 0) << r.out;
  EXPECT_TRUE(Has(r, "  message box \"With colour matching off, ")) << r.out;
  EXPECT_FALSE(Has(r, "zdmColorMatchingMode")) << r.out;
  EXPECT_TRUE(Has(r, "  zdmColorMode (item 134): 0 -> 1\n")) << r.out;
  EXPECT_FALSE(Has(r, "zdmDitherType")) << r.out;

  const HostResult kept = Sheet("page 1006\nclick 2136\nchoose 2256 Off\nanswer ok\nok\nok\nok\n");
  ASSERT_EQ(kept.code, 0) << kept.out;
  EXPECT_TRUE(Has(kept, "  zdmColorMatchingMode (item 133): 0 -> 3\n")) << kept.out;
}

}  // namespace
}  // namespace zunt::test
