// Length conversions between 1/1200 inch and the display units, the free-size limits
// in display units, and the display text of values.
#include <gtest/gtest.h>

#include <string>

#include "context/resource_strings.h"
#include "context_test_support.h"
#include "items/display_text.h"
#include "items/item_access.h"
#include "items/item_ids.h"
#include "items/units.h"

namespace zunt::test {
namespace {

TEST(Units, ToDotsKeepsTheLargestEvenCountWithinTheValue) {
    const struct { std::uint32_t unit, value; std::int32_t dpi; std::uint32_t dots; } cases[] = {
        {kUnitTenthMm, 2100, 1200, 9920},       {kUnitTenthMm, 2100, 600, 4960},
        {kUnitTenthMm, 2970, 1200, 14030},      {kUnitHundredthInch, 827, 1200, 9924},
        {kUnitHundredthInch, 1, 1200, 12},      {kUnitTenthMm, 0, 1200, 0},
        {kUnitTenthMm, 2100, 0, 0},             {kUnitTenthMm, 2100, -600, 0},
        {3, 2100, 1200, 0},                     {kUnitHundredthInch, 0xFFFFFFFF, 1200, 0xFFFFFFFE},
    };
    for (const auto& c : cases) EXPECT_EQ(ItmUnitsToDots(c.unit, c.value, c.dpi), c.dots) << c.value << "@" << c.dpi;
}

TEST(Units, ToUnitsGivesTheSmallestValueThatReachesTheLength) {
    const struct { std::uint32_t unit, count; std::int32_t dpi; std::uint32_t value; } cases[] = {
        {kUnitTenthMm, 9920, 1200, 2100},  {kUnitHundredthInch, 9920, 1200, 827}, {kUnitTenthMm, 14031, 1200, 2970},
        {kUnitTenthMm, 4960, 600, 2100},   {kUnitTenthMm, 0, 1200, 0},            {kUnitTenthMm, 9920, 0, 0},
        {0, 9920, 1200, 0},                {kUnitHundredthInch, 1, 1200, 1},
    };
    for (const auto& c : cases) EXPECT_EQ(ItmDotsToUnits(c.unit, c.count, c.dpi), c.value) << c.count << "@" << c.dpi;
}

TEST(Units, MulDivAnswersMinusOneForZeroAndForAQuotientPastThirtyTwoBits) {
    EXPECT_EQ(ItmMulDiv(10, 254, 1200), 2);
    EXPECT_EQ(ItmMulDiv(-10, 300, 7), -428);
    EXPECT_EQ(ItmMulDiv(5, 5, 0), -1);
    EXPECT_EQ(ItmMulDiv(100000, 100000, 1), -1);
    EXPECT_EQ(ItmMulDiv(100000, 100000, 100), 100000000);
}

class DisplayUnitTest : public SamplePrinterTest {
protected:
    void SetUp() override {
        SamplePrinterTest::SetUp();
        ctx_ = OpenWithRecord();
        ASSERT_TRUE(ctx_);
    }
    void TearDown() override {
        ctx_.reset();
        SamplePrinterTest::TearDown();
    }
    ContextPtr ctx_;
};

TEST_F(DisplayUnitTest, FreeSizeLimitsInEachDisplayUnit) {
    const struct { std::uint64_t unit; std::uint16_t item; std::uint32_t low, high; } cases[] = {
        {0, ITM_wdmFreeSizeWidth, 2100, 9144}, {0, ITM_wdmFreeSizeLength, 2570, 150000},
        {1, ITM_wdmFreeSizeWidth, 827, 3600},  {1, ITM_wdmFreeSizeLength, 1012, 59055},
    };
    for (const auto& c : cases) {
        ItmSetRawValue(ctx_.get(), ITM_zdmDspUnit, c.unit);
        std::uint32_t low = 0, high = 0;
        EXPECT_EQ(ItmGetFreeSizeLimits(ctx_.get(), c.item, &low, &high), 1);
        EXPECT_EQ(low, c.low) << c.unit << "/" << c.item;
        EXPECT_EQ(high, c.high) << c.unit << "/" << c.item;
        EXPECT_EQ(ItmGetFreeSizeLimits(ctx_.get(), c.item, nullptr, &high), 1);
    }
    std::uint32_t untouched = 7;
    EXPECT_EQ(ItmGetFreeSizeLimits(ctx_.get(), ITM_dmPaperSize, &untouched, &untouched), 0);
    EXPECT_EQ(untouched, 7u);
}

TEST_F(DisplayUnitTest, DisplayValuesFollowTheUnitItemAndRefuseNegatives) {
    DriverContext* ctx = ctx_.get();
    ItmSetRawValue(ctx, ITM_zdmDspUnit, 0);
    EXPECT_TRUE(ItmIsMetricUnit(ctx));
    EXPECT_EQ(ItmGetInDisplayUnits(ctx, 0, 14031), 2970u);
    EXPECT_EQ(ItmSetFromDisplayUnits(ctx, 0, 2970), 14030u);
    EXPECT_EQ(ItmGetInDisplayUnits(ctx, 0, -5), 0u);
    // With an item: its value is converted, and a set stores the result.
    EXPECT_EQ(ItmSetFromDisplayUnits(ctx, ITM_wdmFreeSizeWidth, 2100), 9920u);
    EXPECT_EQ(ItmGetValue(ctx, ITM_wdmFreeSizeWidth), 9920u);
    EXPECT_EQ(ItmGetInDisplayUnits(ctx, ITM_wdmFreeSizeWidth, 0), 2100u);
    EXPECT_EQ(ItmSetFromDisplayUnits(ctx, ITM_wdmFreeSizeWidth, -1), 0u);
    EXPECT_EQ(ItmGetValue(ctx, ITM_wdmFreeSizeWidth), 9920u);
    ItmSetRawValue(ctx, ITM_zdmDspUnit, 1);
    EXPECT_FALSE(ItmIsMetricUnit(ctx));
    EXPECT_EQ(ItmGetInDisplayUnits(ctx, 0, 9920), 827u);

    for (std::uint64_t language : {1, 2, 4, 15, 16}) {
        ItmSetRawValue(ctx, ITM_zdmLanguageID, language);
        EXPECT_EQ(ItmUsesDecimalComma(ctx), language >= 2 && language <= 15) << language;
    }
}

TEST(ValueText, TheTableRenamesListedValuesAndPassesOthers) {
    EXPECT_EQ(ItmValueTextId(2026), 13479u);
    EXPECT_EQ(ItmValueTextId(2027), 13480u);
    EXPECT_EQ(ItmValueTextId(2132), 60405u);
    EXPECT_EQ(ItmValueTextId(3228), 13652u);
    EXPECT_EQ(ItmValueTextId(123), 123u);
}

TEST_F(DisplayUnitTest, ANodeTheDescriptionLacksShowsTheValueAsANumber) {
    WCHAR text[64];
    ItmFormatNodeValue(ctx_.get(), 12, text, 64);  // no description in this context
    EXPECT_EQ(std::u16string(text), u"0");
    WCHAR small[2] = {u'x', u'x'};
    ItmFormatNodeValue(ctx_.get(), 12, small, 0);
    EXPECT_EQ(small[0], u'x');
}

}  // namespace
}  // namespace zunt::test
