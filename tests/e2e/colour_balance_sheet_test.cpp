// The colour balance of the sample printer as a person sets it: the "Colour balance..."
// dialog of the quality page's "Colour quality..." moves the saturation and the three
// colour channels, the application keeps the device mode, and a second program's dialog
// starts from those values.
#include "run_host.h"
#include "sheet_machine_test.h"

#include <gtest/gtest.h>
#include <string>

namespace zunt::test {
namespace {

class ColourBalanceSheetTest : public SheetMachineTest {};

TEST_F(ColourBalanceSheetTest, TheSlidersSetTheirOwnChannelsAndTheNextProgramStartsFromThem) {
  const HostResult first =
      Sheet("page 1006\nclick 2136\nclick 2282\nscroll 2270 pageright\nscroll 2270 right\nscroll 2273 right\n"
            "scroll 2275 pageright\nok\nok\nok\nok\n");
  ASSERT_EQ(first.code, 0) << first.out;
  EXPECT_NE(first.out.find("  zdmSaturation (item 140): 0 -> 11\n"), std::string::npos) << first.out;
  EXPECT_NE(first.out.find("  zdmColorBalanceR (item 141): 0 -> 1\n"), std::string::npos) << first.out;
  EXPECT_NE(first.out.find("  zdmColorBalanceG (item 142): 0 -> 10\n"), std::string::npos) << first.out;
  EXPECT_EQ(first.out.find("zdmColorBalanceB"), std::string::npos) << first.out;

  // A second program hands the kept device mode back: its sliders stand where the first
  // left them, so one step more is one step from there.
  const HostResult second = Sheet("page 1006\nclick 2136\nclick 2282\nscroll 2270 right\nscroll 2277 left\nok\nok\nok\nok\n");
  ASSERT_EQ(second.code, 0) << second.out;
  EXPECT_NE(second.out.find("  zdmSaturation (item 140): 11 -> 12\n"), std::string::npos) << second.out;
  EXPECT_NE(second.out.find("  zdmColorBalanceB (item 143): 0 -> -1\n"), std::string::npos) << second.out;
  EXPECT_EQ(second.out.find("zdmColorBalanceR"), std::string::npos) << second.out;
}

}  // namespace
}  // namespace zunt::test
