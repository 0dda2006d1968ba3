// Length conversions between 1/1200 inch and the display units, the free-size limits
// in display units, and the display text of values.
#include "context_test_support.h"
#include "description/image.h"
#include "description_fixture.h"
#include "items/item_access.h"
#include "items/item_ids.h"
#include "items/units.h"
#include "language/display_text.h"
#include "language/resource_strings.h"
#include "userlists/control_ranges.h"

#include "modules/resources.h"

#include <fstream>
#include <gtest/gtest.h>
#include <sstream>
#include <string>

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

using DisplayUnitTest = RecordContextTest;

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

// The sample description with two options of no UI type of their own: the stamp kind
// and the stamp shown.
std::string SampleWithStampOptions() {
    std::ifstream in(PackageDir() + "/zunt510.zpd", std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str() + "\n*OpenUI *ZUD_WmKind: TypeUnknown\n*CloseUI\n"
                        "*OpenUI *ZUD_IDC_EDIT_CHOICE_STAMP_TYPE: TypeUnknown\n*CloseUI\n";
}

class NodeTextTest : public DescriptionTest {
protected:
    void SetUp() override {
        DescriptionTest::SetUp();
        ASSERT_TRUE(Open(SampleWithStampOptions()));
        // The package's language strings, as the context's own library.
        ctx_->resourceLibrary = LoadLibraryExW(u"zuntrus.dll", nullptr, LOAD_LIBRARY_AS_DATAFILE);
        ASSERT_NE(ctx_->resourceLibrary, nullptr);
    }
    std::u16string Text(std::uint16_t node) {
        WCHAR text[128] = {u'?'};
        ItmFormatNodeValue(ctx_.get(), node, text, 128);
        return text;
    }
};

TEST_F(NodeTextTest, EachKindOfValueShowsItsText) {
    DriverContext* ctx = ctx_.get();
    const struct { std::uint16_t item; std::uint64_t stored; std::uint16_t node; std::u16string text; } cases[] = {
        {ITM_dmPaperSize, 9, 8, u"A4"},                      // a pick list: the value's name
        {ITM_dmPaperSize, 7777, 8, u"7777 is not string-ID"},  // a value without a name
        {ITM_zdmFuncSelectTonerSave, 5, 68, u"On"},          // Boolean, any non-zero value
        {ITM_zdmFuncSelectTonerSave, 0, 68, u"Off"},
        {ITM_dmCopies, 3, 12, u"3"},                         // numeric: the sample's copies have no unit
        {ITM_dmScale, 1000, 11, u"1000 %"},                  // numeric, with the range's unit
        {ITM_zdmWmKind, 1, 2089, u"文字ｽﾀﾝﾌﾟ"},                    // the stamp kinds
        {ITM_zdmWmKind, 3, 2089, u"合成"},
        {ITM_zdmWmKind, 9, 2089, u"None"},
    };
    const std::uint16_t kindNode = ItmFindDescriptor(ctx, ITM_zdmWmKind)->node;
    for (const auto& c : cases) {
        ItmSetRawValue(ctx, c.item, c.stored);
        EXPECT_EQ(Text(c.item == ITM_zdmWmKind ? kindNode : c.node), c.text) << c.item << " " << c.stored;
    }
    // The stamp shown, when no kind of stamp is chosen.
    ItmSetRawValue(ctx, ITM_zdmWmKind, 0);
    EXPECT_EQ(Text(2089), u"None");
    // A text item shows its text.
    ItmSetString(ctx, ItmFindDescriptor(ctx, ITM_zdmLogCode), u"4711");
    EXPECT_EQ(Text(10003), u"4711");
    // A length shown in the display unit, in inch with a decimal comma.
    ItmFindDescriptor(ctx, ITM_dmCopies)->uiFlags |= 0x80000000u;
    ItmSetRawValue(ctx, ITM_zdmDspUnit, 1);
    ItmSetRawValue(ctx, ITM_zdmLanguageID, 4);
    ItmSetRawValue(ctx, ITM_dmCopies, 1200);
    EXPECT_EQ(Text(12), u"1,00");
}

TEST_F(NodeTextTest, ANumericControlRangesOverItsOptionsRange) {
    // The scale option's range, 250-4000, is taken as lengths: 0.1 mm values within it.
    ControlRecord control{};
    control.nodeId = 11;
    std::int32_t low = -1, high = -1;
    ItmSetRawValue(ctx_.get(), ITM_zdmDspUnit, 0);
    ItmGetControlRange(ctx_.get(), &control, &low, &high);
    EXPECT_EQ(low, 53);   // 250/1200 inch reaches 5.3 mm
    EXPECT_EQ(high, 847);  // 84.7 mm comes back as 4000/1200 inch: still within
    // A control whose option is no numeric one is left alone.
    control.nodeId = 8;
    low = high = -1;
    ItmGetControlRange(ctx_.get(), &control, &low, &high);
    EXPECT_EQ(low, -1);
    EXPECT_EQ(high, -1);
}

}  // namespace
}  // namespace zunt::test
