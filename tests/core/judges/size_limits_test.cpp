// Free-size limits and the automatic resolution conditions.
#include "judge_test_support.h"

#include <tuple>

namespace zunt::test {
namespace {

using SizeLimitsTest = JudgeTest;

// The three conditions share one pair of limits, and the tray picks which applies: 94488 is the
// longest length accepted on the bypass, 708661 on Tray1. So 94489 is too long for the bypass but
// passes on Tray1, and Roll1 refuses 708662 just as Tray1 does.
TEST_F(SizeLimitsTest, FreeSizeLengthByTray) {
  // condition, length item, tray item
  const std::tuple<std::uint16_t, std::uint16_t, std::uint16_t> conditions[] = {
      {851, ITM_zdmPaperFreeSizeLength, ITM_zdmPaperFreeSizeTray},
      {852, ITM_zdmPrintFreeSizeLength, ITM_zdmPrintFreeSizeTray},
      {859, ITM_wdmFreeSizeLength, ITM_wdmFreeSizeTray},
  };
  // length, tray -> too long
  const std::tuple<std::uint32_t, std::uint16_t, int> cases[] = {
      {94488, tc::Bypass, 0}, {94489, tc::Bypass, 1}, {94489, tc::Tray1, 0},
      {708661, tc::Tray1, 0}, {708662, tc::Tray1, 1}, {708662, tc::Roll1, 1},
  };
  for (const auto& [condition, lengthItem, trayItem] : conditions)
    for (const auto& [length, tray, tooLong] : cases) {
      // Items keep their values between conditions. When 852 starts, the items of 851 still hold
      // 708662 and Roll1, so a condition reading the wrong pair would fail its first case.
      Set({{lengthItem, length}, {trayItem, tray}});
      EXPECT_EQ(Judge(condition), static_cast<std::uint32_t>(tooLong)) << condition << " " << length << " " << tray;
    }
  // Only this driver's model has the limits.
  Set({{ITM_zdmPaperFreeSizeLength, 800000}, {ITM_zdmPaperFreeSizeTray, 1}});
  // 800000 is over both limits above, so the 0 expected next can come only from the changed model
  // slot.
  ctx_->model->slot[36] = 90;
  EXPECT_EQ(Judge(851), 0u);
}

TEST_F(SizeLimitsTest, FreeSizeExtent) {
  // condition, item
  const std::tuple<std::uint16_t, std::uint16_t> cases[] = {
      {853, ITM_zdmPaperFreeSizeLength}, {854, ITM_zdmPrintFreeSizeLength}, {855, ITM_zdmPaperFreeSizeWidth},
      {856, ITM_zdmPrintFreeSizeWidth},  {857, ITM_zdmPaperFreeSizeWidth},  {858, ITM_zdmPrintFreeSizeWidth},
      {860, ITM_wdmFreeSizeLength},      {861, ITM_wdmFreeSizeWidth},       {862, ITM_wdmFreeSizeWidth},
  };
  // 154771 is the largest value accepted, for lengths and widths alike. Some items serve two
  // conditions, as the paper width does for 855 and 857.
  for (const auto& [condition, item] : cases) {
    Set({{item, 154771}});
    EXPECT_EQ(Judge(condition), 0u) << condition;
    Set({{item, 154772}});
    EXPECT_EQ(Judge(condition), 1u) << condition;
    // Puts the item back in range so that an oversized value does not carry over into the next
    // condition's check.
    Set({{item, 0}});
  }
}

TEST_F(SizeLimitsTest, AutomaticResolutionByLoadSharing) {
  // load sharing, quality, length, width -> 863, 864
  const std::tuple<int, int, std::uint32_t, std::uint32_t, int, int> cases[] = {
      {18, 300, 16382, 100, 0, 0},   {18, 300, 16383, 100, 1, 0},  {18, 300, 100, 16383, 1, 0},
      {18, 600, 32763, 32763, 0, 0}, {18, 600, 32764, 10, 1, 0},   {18, 1200, 10922, 10, 0, 0},
      {18, 1200, 10923, 10, 1, 0},   {17, 300, 60000, 60000, 0, 0}, {0, 600, 32763, 32763, 0, 1},
      {0, 600, 32764, 10, 0, 0},     {0, 300, 16381, 16381, 0, 1}, {0, 300, 16382, 10, 0, 0},
  };
  // With load sharing 18, one side over the limit is enough for 863: 16382 passes at quality 300,
  // while 16383 as length or width does not. With 0, condition 864 works the other way round and
  // holds while the sheet still fits, up to 16381 at 300. With 17 neither holds, even at 60000.
  for (const auto& [share, quality, length, width, down, down32] : cases) {
    Set({{ITM_zdmLoadShare, static_cast<std::uint64_t>(share)}, {ITM_dmPrintQuality, static_cast<std::uint64_t>(quality)},
         {ITM_zdmDstPaperLengthDot, length}, {ITM_zdmDstPaperWidthDot, width}});
    SCOPED_TRACE(testing::Message() << share << " " << quality << " " << length << "x" << width);
    EXPECT_EQ(Judge(863), static_cast<std::uint32_t>(down));
    EXPECT_EQ(Judge(864), static_cast<std::uint32_t>(down32));
  }
}

}  // namespace
}  // namespace zunt::test
