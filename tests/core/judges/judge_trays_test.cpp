// Input trays: the tray table, the automatic tray's scan and the tray conditions.
#include "judge_test_support.h"
#include "judges/judge_trays.h"

#include <tuple>

namespace zunt::test {
namespace {

using TraysTest = JudgeTest;

std::int16_t S(std::uint16_t v) { return static_cast<std::int16_t>(v); }

TEST_F(TraysTest, EachConditionAsksItsOwnTray) {
  // condition, tray paper item (the tray the condition names)
  const std::tuple<std::uint16_t, std::uint16_t> cases[] = {
      {821, ITM_zdmTray1Paper},      {822, ITM_zdmTray2Paper},  {823, ITM_zdmTray3Paper},
      {824, ITM_zdmTray4Paper},      {829, ITM_zdmTray4Paper},  {825, ITM_zdmTray26PaperLCT1},
      {830, ITM_zdmTray26PaperLCT1}, {832, ITM_zdmTray6Paper},  {833, ITM_zdmTray7Paper},
      {747, ITM_zdmTray17Paper},     {748, ITM_zdmTray18Paper}, {749, ITM_zdmTray19Paper},
      {750, ITM_zdmTray20Paper},     {751, ITM_zdmTray15Paper}, {752, ITM_zdmTray16Paper},
  };
  const std::uint16_t conditions[] = {821, 822, 823, 824, 825, 829, 830, 832, 833, 747, 748, 749, 750, 751, 752};
  Output(pc::A4);
  for (const auto& [condition, paperItem] : cases) {
    Set({{paperItem, pc::A4}});
    SCOPED_TRACE(condition);
    for (std::uint16_t other : conditions) {
      // Every condition naming a tray that holds A4 answers 1, whatever tray is selected.
      bool sameTray = false;
      for (const auto& [c, item] : cases) sameTray |= c == other && item == paperItem;
      for (std::uint16_t selected : {tc::Tray1, tc::Cut2}) {
        Set({{ITM_dmDefaultSource, selected}});
        EXPECT_EQ(Judge(other), sameTray ? 1u : 0u) << other;
      }
    }
    EXPECT_EQ(Judge(820), 1u);  // the automatic tray finds it
    Set({{paperItem, pc::A3}});
    EXPECT_EQ(Judge(condition), 0u);
    EXPECT_EQ(Judge(820), 0u);
    Set({{paperItem, 0}});
  }
}

TEST_F(TraysTest, TheAutomaticTraySkipsLockedTrays) {
  Set({{ITM_dmDefaultSource, tc::Auto},
       {ITM_zdmTray1Paper, pc::A4}, {ITM_zdmTrayOrient0, 0}, {ITM_zdmTrayLock0, 1},
       {ITM_zdmTray2Paper, pc::A4}, {ITM_zdmTrayOrient1, 1}});
  EXPECT_EQ(JudgeTrayPaperOrientations(Ctx(), S(pc::A4)), 2);
  EXPECT_EQ(JudgeTrayHoldsPaper(Ctx(), S(tc::Auto), S(pc::A4), 0), 0);
  EXPECT_EQ(JudgeTrayHoldsPaper(Ctx(), S(tc::Auto), S(pc::A4), 1), 1);
  EXPECT_EQ(JudgeSelectedTrayHolds(Ctx(), S(pc::A4), 1), 1);
  // The locked tray still answers when it is asked for by its own code.
  EXPECT_EQ(JudgeTrayHoldsPaper(Ctx(), S(tc::Tray1), S(pc::A4), 0), 1);
  Set({{ITM_zdmTrayLock0, 0}});
  EXPECT_EQ(JudgeTrayPaperOrientations(Ctx(), S(pc::A4)), 3);
  // Only 0 and 1 are orientations.
  EXPECT_EQ(JudgeTrayHoldsPaper(Ctx(), S(tc::Auto), S(pc::A4), 2), 0);
  // No tray holds B4.
  EXPECT_EQ(JudgeTrayPaperOrientations(Ctx(), S(pc::B4)), 0);
}

TEST_F(TraysTest, TheLargeCapacityTrayIsScannedWithoutItsOption) {
  Output(pc::B4);
  Set({{ITM_zdmTray26PaperLCT1, pc::B4}, {ITM_zdmSourceOptionTypeLCT1, 0}});
  EXPECT_EQ(Judge(820), 1u);
  EXPECT_EQ(Judge(825), 1u);  // codes 11 and 261 are one tray
  EXPECT_EQ(Judge(830), 1u);
  Set({{ITM_zdmTrayLock25, 1}});
  EXPECT_EQ(Judge(820), 0u);
  Set({{ITM_zdmSourceOptionTypeLCT1, 1}});  // scanned a second time, under the same lock
  EXPECT_EQ(Judge(820), 0u);
  Set({{ITM_zdmTrayLock25, 0}});
  EXPECT_EQ(Judge(820), 1u);
}

TEST_F(TraysTest, TheBypassIsTheManualFeederBeforeTheMultiPurposeTray) {
  Set({{ITM_zdmTray28PaperManual, pc::A3}, {ITM_zdmTray29PaperMulti, pc::A4}, {ITM_zdmTrayOrient28, 1}});
  std::int16_t paper = 0;
  std::int32_t orientation = 0;
  // Neither installed: code 4 is no tray, and the scan looks at neither.
  EXPECT_EQ(JudgeTrayOffersPaper(Ctx(), S(tc::Bypass), S(pc::A3)), 0);
  EXPECT_FALSE(JudgeGetTrayPaper(Ctx(), S(tc::Bypass), &paper, &orientation));
  EXPECT_EQ(JudgeTrayOffersPaper(Ctx(), S(tc::Auto), S(pc::A3)), 0);
  EXPECT_EQ(JudgeTrayOffersPaper(Ctx(), S(tc::Auto), S(pc::A4)), 0);
  // Both installed: code 4 reads the manual feeder; the scan looks at both.
  Set({{ITM_zdmSourceOptionTypeManual, 1}, {ITM_zdmSourceOptionTypeMulti, 1}});
  EXPECT_EQ(JudgeTrayOffersPaper(Ctx(), S(tc::Bypass), S(pc::A3)), 1);
  EXPECT_EQ(JudgeTrayOffersPaper(Ctx(), S(tc::Bypass), S(pc::A4)), 0);
  EXPECT_EQ(JudgeTrayOffersPaper(Ctx(), S(tc::Auto), S(pc::A3)), 1);
  EXPECT_EQ(JudgeTrayHoldsPaper(Ctx(), S(tc::Auto), S(pc::A4), 1), 1);
  // The multi-purpose tray alone.
  Set({{ITM_zdmSourceOptionTypeManual, 0}});
  ASSERT_TRUE(JudgeGetTrayPaper(Ctx(), S(tc::Bypass), &paper, &orientation));
  EXPECT_EQ(paper, S(pc::A4));
  EXPECT_EQ(orientation, 1);
  Output(pc::A4);
  EXPECT_EQ(Judge(826), 1u);
}

TEST_F(TraysTest, CodesOutsideTheTableAndTheExtensionTray) {
  Set({{ITM_zdmTray30PaperExt1, pc::A3}, {ITM_zdmTrayOrient29, 1}});
  std::int16_t paper = 77;
  std::int32_t orientation = 77;
  for (std::uint16_t code : {tc::Auto, std::uint16_t{5}, std::uint16_t{0}, std::uint16_t{291}}) {
    EXPECT_FALSE(JudgeGetTrayPaper(Ctx(), S(code), &paper, &orientation)) << code;
    EXPECT_EQ(paper, 77);  // nothing written
    EXPECT_EQ(orientation, 77);
  }
  ASSERT_TRUE(JudgeGetTrayPaper(Ctx(), S(tc::Ext), &paper, &orientation));
  EXPECT_EQ(paper, S(pc::A3));
  EXPECT_EQ(orientation, 1);
  // The extension tray is known to that call only.
  EXPECT_EQ(JudgeTrayOffersPaper(Ctx(), S(tc::Ext), S(pc::A3)), 0);
  Set({{ITM_dmDefaultSource, tc::Ext}});
  EXPECT_EQ(JudgeTrayPaperOrientations(Ctx(), S(pc::A3)), 0);
}

TEST_F(TraysTest, TheSecondCutSheetTrayIsSkippedOnlyWhenItIsLocked) {
  Set({{ITM_zdmTray16Paper, pc::A3}, {ITM_zdmTrayLock14, 1}});
  EXPECT_EQ(JudgeTrayOffersPaper(Ctx(), S(tc::Auto), S(pc::A3)), 1);
  Set({{ITM_zdmTrayLock15, 1}});
  EXPECT_EQ(JudgeTrayOffersPaper(Ctx(), S(tc::Auto), S(pc::A3)), 0);
}

TEST_F(TraysTest, SpecialTraysHoldTheirPaperAsTheMainTray) {
  // Cover tray 2 (tray 3) holds B4 turned; the main tray is automatic, which counts as tray 1.
  Set({{ITM_zdmTray3Paper, pc::B4}, {ITM_zdmTrayOrient2, 1}, {ITM_dmDefaultSource, tc::Auto},
       {ITM_zdmCoverInputTray, tc::Tray3}});
  EXPECT_EQ(Judge(836), 0u);  // tray 1 holds nothing
  Set({{ITM_zdmTray2Paper, pc::B4}, {ITM_zdmTrayOrient1, 1}});
  EXPECT_EQ(Judge(836), 0u);  // the scan would find tray 2, but the main tray is tray 1
  Set({{ITM_zdmTray1Paper, pc::B4}});
  EXPECT_EQ(Judge(836), 0u);  // unturned
  Set({{ITM_zdmTrayOrient0, 1}});
  EXPECT_EQ(Judge(836), 1u);
  // The other special trays, each through its own item.
  const std::uint16_t special[][2] = {{837, ITM_zdmMPInputTray},
                                      {838, ITM_zdmBackCoverInputTray},
                                      {839, ITM_wdmChapterTray},
                                      {840, ITM_zdmReverseCoverInputTray}};
  for (const auto& [condition, item] : special) {
    EXPECT_EQ(Judge(condition), 0u) << condition;
    Set({{item, tc::Tray3}});
    EXPECT_EQ(Judge(condition), 1u) << condition;
    Set({{item, 0}});
  }
  // An automatic cover tray, or the bypass without a feeder, has no paper of its own.
  Set({{ITM_zdmCoverInputTray, tc::Auto}});
  EXPECT_EQ(Judge(836), 0u);
  Set({{ITM_zdmCoverInputTray, tc::Bypass}});
  EXPECT_EQ(Judge(836), 0u);
  Set({{ITM_zdmSourceOptionTypeMulti, 1}, {ITM_zdmTray29PaperMulti, pc::B4}, {ITM_zdmTrayOrient28, 1}});
  EXPECT_EQ(Judge(836), 1u);
}

}  // namespace
}  // namespace zunt::test
