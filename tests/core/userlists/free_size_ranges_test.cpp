// The free-size limit table on the sample printer: the ranges by tray, orientation, unit
// and platform, the custom-size pages' fields, and the decorated size texts that use them
// in every library.
#include "context/feature_modules.h"
#include "core/library_kind.h"
#include "items/item_access.h"
#include "items/item_ids.h"
#include "items/units.h"
#include "language/resource_strings.h"
#include "rules_test_support.h"
#include "storage/system_info.h"
#include "userlists/control_ranges.h"
#include "userlists/free_size_ranges.h"
#include "userlists/free_sizes.h"

#include "base/machine.h"

#include <cstring>
#include <gtest/gtest.h>
#include <string>

namespace zunt::test {
namespace {

class FreeSizeRangesTest : public RulesTest {
 protected:
  void SetUp() override {
    RulesTest::SetUp();
    SysForgetSystemAnswers();
    ctx_ = OpenFull();
    ASSERT_TRUE(ctx_);
    SetMetric(true);
  }
  void TearDown() override {
    ctx_.reset();
    CoreSetLibraryKind(LibraryKind::Interface);
    SysForgetSystemAnswers();
    RulesTest::TearDown();
  }
  DriverContext* ctx() { return ctx_.get(); }
  void SetMetric(bool metric) { ItmSetRawValue(ctx(), ITM_zdmDspUnit, metric ? 0u : 1u); }
  ContextPtr ctx_;
};

TEST_F(FreeSizeRangesTest, TheTableHoldsItsRowsInOrder) {
  const FreeSizeRangeRow* rows = UcfGetFreeSizeLimitTable(ctx());
  std::size_t n = 0;
  while (rows[n].tray) ++n;
  EXPECT_EQ(n, kFreeSizeLimitRows);
  EXPECT_EQ(rows[4].tray, 4);
  EXPECT_EQ(rows[4].inchWidthMin, 9921);  // not 9920, unlike the metric minimum
  EXPECT_EQ(rows[4].metricWidthMin, 9920);
  EXPECT_EQ(rows[6].platform, 1);
}

TEST_F(FreeSizeRangesTest, RangesByTrayOrientationUnitAndPlatform) {
  struct Case {
    bool win9x, metric;
    std::uint32_t tray, orientation;
    int dimension;
    int found;
    std::int32_t maximum, minimum;
  };
  const Case cases[] = {
      {false, true, 287, 1, kFreeSizeLength, 1, 708660, 13200},
      {false, true, 287, 1, kFreeSizeWidth, 1, 43200, 9920},
      {false, false, 288, 2, kFreeSizeLength, 1, 43200, 13200},
      {false, true, 4, 1, kFreeSizeLength, 1, 94488, 12140},
      {false, false, 4, 1, kFreeSizeWidth, 1, 43200, 9921},
      // The 9x rows: a length of 154,770 is 1,289.75 inch, shown as 1,289.74.
      {true, true, 287, 1, kFreeSizeLength, 1, 154770, 13200},
      {true, false, 287, 1, kFreeSizeLength, 1, 154764, 13200},
      {true, true, 4, 2, kFreeSizeWidth, 1, 43200, 12140},
      // No row: the outputs stay.
      {false, true, 5, 1, kFreeSizeLength, 0, -1, -1},
      {false, true, 287, 3, kFreeSizeLength, 0, -1, -1},
  };
  for (const Case& c : cases) {
    ASSERT_TRUE(ZuntMachineSetSetting("platform_id", c.win9x ? "1" : "2"));
    SysForgetSystemAnswers();
    SetMetric(c.metric);
    std::int32_t maximum = -1, minimum = -1;
    const std::string what = std::to_string(c.tray) + "/" + std::to_string(c.orientation) +
                             (c.win9x ? " 9x" : " NT") + (c.metric ? " mm" : " inch") + " dim " +
                             std::to_string(c.dimension);
    EXPECT_EQ(UcfGetFreeSizeRange(ctx(), c.tray, c.orientation, &maximum, &minimum, c.dimension), c.found) << what;
    EXPECT_EQ(maximum, c.maximum) << what;
    EXPECT_EQ(minimum, c.minimum) << what;
    if (c.found) {
      // Both limits show as display values within them.
      EXPECT_LE(ItmSetFromDisplayUnits(ctx(), 0, static_cast<std::int32_t>(ItmGetInDisplayUnits(ctx(), 0, maximum))),
                static_cast<std::uint32_t>(maximum))
          << what;
    }
  }
}

TEST_F(FreeSizeRangesTest, TheCustomSizePagesAskByTheirTrayAndOrientationItems) {
  ItmSetRawValue(ctx(), ITM_wdmFreeSizeTray, 4);
  ItmSetRawValue(ctx(), ITM_wdmFreeSizeOrient, 1);
  ItmSetRawValue(ctx(), ITM_zdmPaperFreeSizeTray, 287);
  ItmSetRawValue(ctx(), ITM_zdmPaperFreeSizeOrient, 2);
  ItmSetRawValue(ctx(), ITM_zdmPrintFreeSizeTray, 288);
  ItmSetRawValue(ctx(), ITM_zdmPrintFreeSizeOrient, 1);
  struct Case {
    std::uint16_t page, control;
    std::uint64_t inputType;
    int found;
    std::int32_t maximum, minimum;
  };
  const Case cases[] = {
      {1017, 2220, 0, 1, 94488, 12140},  // length field, tray 4 portrait
      {1017, 2399, 0, 1, 43200, 9920},   // width spin
      {1017, 2364, 0, 0, -1, -1},        // the list of sizes is no size field
      {1041, 2682, 1, 1, 43200, 13200},  // the paper size: tray 287 landscape
      {1041, 2694, 2, 1, 43200, 9920},   // the print size: tray 288 portrait
      {1041, 2686, 2, 1, 708660, 13200},
      {1013, 2220, 0, 0, -1, -1},        // another page
  };
  for (const Case& c : cases) {
    ctx()->currentPage = c.page;
    ItmSetRawValue(ctx(), ITM_wdmInputFreeSizeType, c.inputType);
    ControlRecord control{};
    control.controlId = c.control;
    std::int32_t maximum = -1, minimum = -1;
    EXPECT_EQ(UcfGetFreeSizeControlRange(ctx(), &control, &maximum, &minimum), c.found) << c.page << "/" << c.control;
    EXPECT_EQ(maximum, c.maximum) << c.page << "/" << c.control;
    EXPECT_EQ(minimum, c.minimum) << c.page << "/" << c.control;
  }
  // A field's range in display units follows.
  ctx()->currentPage = 1017;
  ControlRecord width{};
  width.controlId = 2224;
  std::int32_t low = 0, high = 0;
  ItmGetControlRange(ctx(), &width, &low, &high);
  EXPECT_EQ(low, 2100);
  EXPECT_EQ(high, 9144);
}

TEST_F(FreeSizeRangesTest, EveryLibraryDecoratesFreeSizesWithinTheirLimits) {
  for (LibraryKind kind : {LibraryKind::Interface, LibraryKind::Service, LibraryKind::Graphics}) {
    CoreSetLibraryKind(kind);
    UlistLoadDefaultFreeSizes(ctx());
    CtxAddPendingUpdates(ctx(), kFreeSizesLoadedBit);
    // A stored width beyond the tray's maximum is shown as the maximum (the length is that of
    // the model's first default size, a 36 x 120 in banner).
    std::uint8_t* row = ctx()->work->freeSizes[0].bytes;
    const std::uint32_t width = 50000;
    std::memcpy(row + kFreeSizeRowWidthAt, &width, sizeof width);
    WCHAR text[80] = {};
    ResLoadString(ctx(), 109, text, 80, 1);
    // The graphics library too: its lists, not ResLoadString, keep their names bare.
    EXPECT_EQ(std::u16string(text), u"Free size 1(914.4 x 3048.0mm)") << static_cast<int>(kind);
    ResLoadString(ctx(), 109, text, 80, 0);
    EXPECT_EQ(std::u16string(text), u"Free size 1") << static_cast<int>(kind);
  }
  // The limits of the custom-size page's tray and orientation (stored codes).
  CoreSetLibraryKind(LibraryKind::Service);
  ctx()->currentPage = 1017;
  ItmSetRawValue(ctx(), ITM_wdmFreeSizeTray, 4);
  ItmSetRawValue(ctx(), ITM_wdmFreeSizeOrient, 1);
  WCHAR text[80] = {};
  ResLoadString(ctx(), 13273, text, 80, 1);
  EXPECT_EQ(std::u16string(text), u"Length (257 to 2000)");
}

}  // namespace
}  // namespace zunt::test
