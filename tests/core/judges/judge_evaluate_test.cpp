// The dispatcher: ids without a condition, the effective sheet orientation and the
// paper-code classes the conditions share.
#include "items/model_predicates.h"
#include "judge_test_support.h"
#include "judges/judge_items.h"
#include "model/fit_paper.h"

#include <random>
#include <tuple>
#include <vector>

namespace zunt::test {
namespace {

using DispatcherTest = JudgeTest;

// Ids that hold no condition.
std::vector<std::uint16_t> ZeroIds() {
  std::vector<std::uint16_t> ids = {726, 727, 737, 738, 746, 753, 754, 770, 786, 793, 794,
                                    802, 810, 818, 831, 834, 865, 866, 867};
  for (std::uint16_t id = 842; id <= 850; ++id) ids.push_back(id);
  for (std::uint16_t id = 868; id <= 914; ++id) ids.push_back(id);
  return ids;
}

TEST_F(DispatcherTest, IdsWithoutAConditionAnswerZeroWhateverTheSettings) {
  // Settings drawn over the values the conditions compare: trays, papers, finisher
  // members, staple and punch codes, folding, orientation, free sizes, load sharing.
  const std::uint16_t papers[] = {0, pc::Letter, pc::Legal, pc::A3, pc::A4, pc::A5, pc::B4, pc::B5, pc::A2,
                                  pc::A0, pc::Free, pc::FreeTray, pc::RollA2, pc::RollA3, 7, 93};
  const std::uint16_t trays[] = {tc::Tray1, tc::Tray2, tc::Tray3, tc::Bypass, tc::Auto, tc::Lct,
                                 tc::Tray4, tc::Roll1, tc::Roll2, tc::Cut1, tc::Cut2, 0};
  std::vector<std::uint16_t> bits;  // members, options, orientation and lock items
  for (std::uint16_t id = 10049; id <= 10103; ++id) bits.push_back(id);
  for (std::uint16_t id = 10143; id <= 10172; ++id) bits.push_back(id);
  for (std::uint16_t id = 10239; id <= 10267; ++id) bits.push_back(id);
  for (std::uint16_t id : {ITM_zdmSourceOptionTypeLCT1, ITM_zdmSourceOptionTypeManual, ITM_zdmSourceOptionTypeMulti,
                           ITM_zdmOutputOption3TypeFoldingFan, ITM_zdmOutputOption3TypeFoldingFolder,
                           ITM_zdmFuncSelectNup, ITM_zdmFuncSelectDuplex, ITM_zdmFuncSelectPunch,
                           ITM_zdmFuncSelectStaple})
    bits.push_back(id);
  std::mt19937 random(1723);
  auto pick = [&](const auto& values) { return values[random() % std::size(values)]; };
  const std::vector<std::uint16_t> zero = ZeroIds();
  int someOne = 0;
  for (int round = 0; round < 150; ++round) {
    for (std::uint16_t id : bits) Set({{id, random() % 3 == 0}});
    for (std::uint16_t id = 10175; id <= 10204; ++id) Set({{id, pick(papers)}});
    Set({{ITM_zdmOutPaperSize, pick(papers)},
         {ITM_dmPaperSize, pick(papers)},
         {ITM_dmDefaultSource, pick(trays)},
         {ITM_zdmCoverInputTray, pick(trays)},
         {ITM_zdmMPInputTray, pick(trays)},
         {ITM_dmOrientation, 1 + random() % 2},
         {ITM_zdmNUPType, random() % 24},
         {ITM_zdmDuplexType, random() % 24},
         {ITM_zdmStapleType, 0x21 + random() % 0x24},
         {ITM_zdmPunchType, random() % 70},
         {ITM_zdmFoldingType, random() % 10},
         {ITM_zdmFoldingLongFanType, random() % 9},
         {ITM_zdmPaperFreeSizeLength, random() % 800000},
         {ITM_zdmPaperFreeSizeTray, pick(trays)},
         {ITM_zdmLoadShare, random() % 2 ? 0 : 18},
         {ITM_dmPrintQuality, random() % 2 ? 600 : 300},
         {ITM_zdmDstPaperLengthDot, random() % 40000}});
    SCOPED_TRACE(round);
    for (std::uint16_t id : zero) EXPECT_EQ(Judge(id), 0u) << id;
    EXPECT_EQ(Judge(824), Judge(829));
    EXPECT_EQ(Judge(819), static_cast<std::uint32_t>(JudgeIsEffectiveLandscape(Ctx())));
    EXPECT_EQ(Judge(841), static_cast<std::uint32_t>(ItmNeedsFitToOutput(Ctx())));
    for (std::uint16_t id = 723; id <= 914; ++id) {
      const std::uint32_t value = Judge(id);
      EXPECT_LE(value, 1u) << id;
      someOne += value;
    }
  }
  EXPECT_GT(someOne, 0);  // the settings did reach the conditions
  // Outside the computed range, and without a context, nothing answers.
  EXPECT_EQ(Judge(722), 0u);
  EXPECT_EQ(Judge(915), 0u);
  EXPECT_EQ(JudgeEvaluate(nullptr, 819), 0u);
  EXPECT_EQ(JudgeAlwaysFalse(Ctx()), 0);
}

TEST_F(DispatcherTest, EffectiveLandscapeTurnsWithTwoUpAndBooklets) {
  // orientation, N-up on, N-up layout, duplex on, duplex type -> landscape sheet
  const std::tuple<int, int, int, int, int, int> cases[] = {
      {1, 0, 0, 0, 0, 0},   {2, 0, 0, 0, 0, 1},                        // plain
      {1, 1, 18, 0, 0, 1},  {1, 1, 19, 0, 0, 0},  {2, 1, 18, 0, 0, 0},  // last 2-up layout, the next
      {1, 1, 1, 0, 0, 1},   {1, 1, 0, 0, 0, 0},   {1, 0, 5, 0, 0, 0},   // first layout; N-up off
      {2, 0, 0, 1, 16, 1},  {2, 0, 0, 1, 17, 0},  {1, 0, 0, 1, 17, 1},  // booklets from 17
      {1, 0, 0, 0, 17, 0},  {1, 1, 19, 1, 20, 1}, {2, 1, 19, 1, 16, 1},  // duplex off; N-up not 2-up
  };
  for (const auto& [orientation, nup, layout, duplex, type, landscape] : cases) {
    Set({{ITM_dmOrientation, orientation},
         {ITM_zdmFuncSelectNup, nup},
         {ITM_zdmNUPType, layout},
         {ITM_zdmFuncSelectDuplex, duplex},
         {ITM_zdmDuplexType, type}});
    SCOPED_TRACE(testing::Message() << orientation << nup << " " << layout << " " << duplex << " " << type);
    EXPECT_EQ(JudgeIsEffectiveLandscape(Ctx()), landscape);
    EXPECT_EQ(Judge(819), static_cast<std::uint32_t>(landscape));
  }
}

TEST_F(DispatcherTest, TheResolutionCheckFollowsTheResolutionLimit) {
  // An output page of 60000 dots is too long for the 32-bit path above 600 dpi.
  Set({{ITM_dmPrintQuality, 1200}, {ITM_zdmDstResolutionW, 1200}, {ITM_zdmDstPaperLengthDot, 60000}});
  EXPECT_EQ(Judge(835), 0u);
  Set({{ITM_zdmDstResolutionW, 600}});
  EXPECT_EQ(Judge(835), 1u);
}

TEST(JudgePaperCodes, FreeSizesRollsAndTrays) {
  // code, free paper, free paper or tray free size, free roll
  const std::tuple<std::uint16_t, bool, bool, bool> cases[] = {
      {256, true, true, false},  {384, true, true, true},    {393, true, true, true},  {448, true, true, false},
      {449, false, true, true},  {383, false, false, false}, {394, false, false, false}, {1024, false, false, false},
      {529, false, false, false}, {0, false, false, false},
  };
  for (const auto& [code, free, freeOrTray, freeRoll] : cases) {
    EXPECT_EQ(paper::IsFree(code), free) << code;
    EXPECT_EQ(paper::IsFreeOrTrayFree(code), freeOrTray) << code;
    EXPECT_EQ(paper::IsFreeRoll(code), freeRoll) << code;
  }
}

}  // namespace
}  // namespace zunt::test
