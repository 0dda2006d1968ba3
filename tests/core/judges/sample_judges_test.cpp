// Computed conditions through the sample description's own rules.
#include "judge_test_support.h"
#include "rules/condition_slots.h"
#include "rules_test_support.h"

namespace zunt::test {
namespace {

// Option values of the sample description.
constexpr std::uint16_t kLandscape = 21, kHeaderFooterPage = 201, kHeaderFooterDate = 200;

class SampleJudgesTest : public RulesTest {};

TEST_F(SampleJudgesTest, PageNumbersFollowTheSheetOrientation) {
  ContextPtr ctx = OpenFull();
  ASSERT_NE(ctx, nullptr);
  DriverContext* c = ctx.get();
  // The check list's option sits on a spare switch of its own, not on the items it toggles.
  const OptionNode* headerFooter = NodeOf(c, ITM_zdmHFFuncSelect4);
  ASSERT_NE(headerFooter, nullptr);
  // orientation, N-up on, N-up layout -> the page number disabled (a landscape sheet)
  const std::tuple<int, int, int, int> cases[] = {
      {1, 0, 0, 0}, {2, 0, 0, 1}, {1, 1, 5, 1}, {2, 1, 5, 0}, {1, 1, 19, 0},
  };
  for (const auto& [orientation, nup, layout, disabled] : cases) {
    ItmSetRawValue(c, ITM_dmOrientation, orientation);
    ItmSetRawValue(c, ITM_zdmFuncSelectNup, nup);
    ItmSetRawValue(c, ITM_zdmNUPType, layout);
    SCOPED_TRACE(testing::Message() << orientation << " " << nup << " " << layout);
    EXPECT_EQ(RuleIsDisabled(headerFooter, kHeaderFooterPage, c), disabled);
    EXPECT_EQ(RuleIsDisabled(headerFooter, kHeaderFooterDate, c), 0);
  }
}

TEST_F(SampleJudgesTest, TheFinisherExcludesLandscapeWithoutATurnedFeed) {
  ContextPtr ctx = OpenFull();
  ASSERT_NE(ctx, nullptr);
  DriverContext* c = ctx.get();
  const OptionNode* orientation = NodeOf(c, ITM_dmOrientation);
  ASSERT_NE(orientation, nullptr);
  auto feed = [&](std::uint16_t paper, bool turned) {
    ItmSetRawValue(c, ITM_dmDefaultSource, tc::Tray1);
    ItmSetRawValue(c, ITM_zdmTray1Paper, paper);
    ItmSetRawValue(c, ITM_zdmTrayOrient0, turned);
    ItmSetRawValue(c, ITM_zdmOutPaperSize, paper);
  };
  // paper, held turned, finisher installed -> landscape excluded
  const std::tuple<std::uint16_t, bool, int, int> cases[] = {
      {pc::A4, false, 0, 0}, {pc::A4, true, 1, 0},    {pc::A4, false, 1, 1},
      {pc::Legal, true, 1, 1},  // large paper is never fed turned to the finisher
      {pc::A3Wide, true, 1, 1}, {pc::A5, true, 1, 0},  // A5 counts for it, though not listed
  };
  for (const auto& [paper, turned, installed, excluded] : cases) {
    feed(paper, turned);
    ItmSetRawValue(c, ITM_zdmOutputOption2TypeFin1Dom, installed);
    SCOPED_TRACE(testing::Message() << paper << " turned " << turned << " installed " << installed);
    EXPECT_EQ(RuleIsExcluded(orientation, kLandscape, c), excluded);
    EXPECT_EQ(RuleIsExcluded(orientation, 20, c), 0);  // portrait never
  }
}

}  // namespace
}  // namespace zunt::test
