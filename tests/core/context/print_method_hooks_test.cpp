// The print-method module's settings-only hooks, as every library's module table has
// them: the separation sheets' cycle that follows the copies (notify 901), the judge-hook
// item that compares the two, and the answers of the resolution-list and fit-paper events.
#include "caps/device_caps.h"
#include "context/feature_modules.h"
#include "context_test_support.h"
#include "core/library_kind.h"
#include "items/item_access.h"
#include "items/item_ids.h"
#include "items/model_predicates.h"
#include "model/fit_paper.h"

#include <gtest/gtest.h>

namespace zunt::test {
namespace {

// The table of the libraries without pages (the service library's): the interface
// library's own rows get their hooks only from its attach.
class PrintMethodHooksTest : public SamplePrinterTest {
 protected:
  void SetUp() override {
    SamplePrinterTest::SetUp();
    saved_ = CoreLibraryKind();
    CoreSetLibraryKind(LibraryKind::Service);
  }
  void TearDown() override {
    CoreSetLibraryKind(saved_);
    SamplePrinterTest::TearDown();
  }
  LibraryKind saved_ = LibraryKind::Interface;
};

TEST_F(PrintMethodHooksTest, TheSeparationCycleFollowsTheCopiesAndItsJudgeComparesThem) {
  ContextPtr ctx = OpenWithRecord();
  ASSERT_NE(ctx, nullptr);
  struct Case {
    std::int16_t copies, cycle;
    std::int32_t judged;
  } const cases[] = {{3, 5, 1}, {5, 5, 0}, {7, 5, 0}, {-2, 1, 1}};
  for (const Case& c : cases) {
    ItmSetRawValue(ctx.get(), ITM_dmCopies, static_cast<std::uint16_t>(c.copies));
    ItmSetRawValue(ctx.get(), ITM_zdmSeparationSheetCycle, static_cast<std::uint16_t>(c.cycle));
    EXPECT_EQ(UcfEvaluateJudgeHook(ctx.get(), 1404), c.judged) << c.copies << " " << c.cycle;
    EXPECT_EQ(UcfEvaluateJudgeHook(ctx.get(), 1405), 0);
  }
  // 901 copies the copies into the cycle, but never a count of 0 or less.
  ItmSetRawValue(ctx.get(), ITM_dmCopies, 4);
  EXPECT_EQ(CtxNotifyModules(ctx.get(), 901), 1);
  EXPECT_EQ(ItmGetRawValue(ctx.get(), ITM_zdmSeparationSheetCycle), 4u);
  ItmSetRawValue(ctx.get(), ITM_dmCopies, 0);
  EXPECT_EQ(CtxNotifyModules(ctx.get(), 901), 1);
  EXPECT_EQ(ItmGetRawValue(ctx.get(), ITM_zdmSeparationSheetCycle), 4u);
  EXPECT_EQ(CtxNotifyModules(ctx.get(), 250), 0);  // the device query needs the sheets
}

// Event 54 makes the fit paper the small one (A4, or Letter in the inch region); event 30
// keeps excluded resolutions out of the lists (its answer stays 0, and it is answered).
TEST_F(PrintMethodHooksTest, TheFitPaperIsTheSmallOneAndExcludedResolutionsStayOut) {
  ContextPtr ctx = OpenWithRecord();
  ASSERT_NE(ctx, nullptr);
  EXPECT_EQ(ItmGetFitPaperSize(ctx.get()), ItmIsInchRegion(ctx.get()) ? 1 : 9);
  std::uint64_t all = 7;
  EXPECT_EQ(CtxFireModuleEvent(ctx.get(), kEventListAllResolutions, &all), 1);
  EXPECT_EQ(all, 0u);
}

}  // namespace
}  // namespace zunt::test
