// The custom paper size's events in the service and graphics libraries: a custom paper
// typed in inches while the unit is metric reaches the public paper fields from the inch
// items, the size spins keep to the limits of their tray and orientation, and a confirmed
// free-size list reaches the sizes' own items (not in the graphics library).
#include "context/feature_modules.h"
#include "core/library_kind.h"
#include "items/item_access.h"
#include "items/item_ids.h"
#include "paper/paper_items.h"
#include "support/rules_test_support.h"
#include "userlists/free_sizes.h"

#include <gtest/gtest.h>

namespace zunt::test {
namespace {

constexpr std::uint32_t kPaperCustom = 256;

class UiLessCustomPaperTest : public RulesTest, public ::testing::WithParamInterface<LibraryKind> {
protected:
    void SetUp() override {
        RulesTest::SetUp();
        CoreSetLibraryKind(GetParam());
        ctx_ = OpenFull();
        ASSERT_NE(ctx_, nullptr);
    }
    DriverContext* ctx() { return ctx_.get(); }
    // The custom paper in millimetres, its sizes as typed into the size fields (0.1 mm).
    void InchEntry(std::uint32_t lengthTyped, std::uint32_t widthTyped, std::uint64_t inputType = 1) {
        ItmSetRawValue(ctx(), ITM_dmPaperSize, kPaperCustom);
        ItmSetRawValue(ctx(), ITM_zdmDspUnit, 0);
        ItmSetRawValue(ctx(), ITM_wdmInputFreeSizeType, inputType);
        ItmSetRawValue(ctx(), ITM_zdmPaperINCHLength, lengthTyped);
        ItmSetRawValue(ctx(), ITM_zdmPaperINCHWidth, widthTyped);
        // 36 x 24 in in 1/1200 inch.
        ItmSetRawValue(ctx(), ITM_zdmPaperFreeSizeLength, 43200);
        ItmSetRawValue(ctx(), ITM_zdmPaperFreeSizeWidth, 28800);
    }
    ContextPtr ctx_;
};

TEST_P(UiLessCustomPaperTest, TypedSizesReachThePublicPaperFieldsUnrounded) {
    // 841 x 594.1 mm typed: the public fields (0.1 mm) take the fields as typed, not the
    // size in 1/1200 inch nor the typed tenths read as hundredths of an inch.
    InchEntry(8410, 5941);
    DmSetSrcPaperItems(kPaperCustom, ITM_dmPaperSize, ctx(), ctx()->devmode, 0);
    EXPECT_EQ(ItmGetRawValue(ctx(), ITM_dmPaperLength), 8410u);
    EXPECT_EQ(ItmGetRawValue(ctx(), ITM_dmPaperWidth), 5941u);
    // A 15 m length is held at the top of the 16-bit fields.
    InchEntry(150000, 9144);
    DmSetSrcPaperItems(kPaperCustom, ITM_dmPaperSize, ctx(), ctx()->devmode, 0);
    EXPECT_EQ(ItmGetRawValue(ctx(), ITM_dmPaperLength), 32767u);
    // The print size edited instead: the paper size in 1/1200 inch gives them.
    InchEntry(8410, 5941, 0);
    DmSetSrcPaperItems(kPaperCustom, ITM_dmPaperSize, ctx(), ctx()->devmode, 0);
    EXPECT_EQ(ItmGetRawValue(ctx(), ITM_dmPaperLength), 9144u);
    EXPECT_EQ(ItmGetRawValue(ctx(), ITM_dmPaperWidth), 6096u);
}

TEST_P(UiLessCustomPaperTest, AnIncomingCustomExtentFillsTheSizeFieldsAndGoesBackUnchanged) {
    InchEntry(0, 0);
    ItmSetRawValue(ctx(), ITM_dmPaperLength, 2970);
    ItmSetRawValue(ctx(), ITM_dmPaperWidth, 2101);
    CtxFireModuleEvent(ctx(), 44, ctx()->devmode);
    EXPECT_EQ(ItmGetRawValue(ctx(), ITM_zdmPaperINCHLength), 2970u);
    EXPECT_EQ(ItmGetRawValue(ctx(), ITM_zdmPaperINCHWidth), 2101u);
    ItmSetRawValue(ctx(), ITM_dmPaperLength, 0);
    ItmSetRawValue(ctx(), ITM_dmPaperWidth, 0);
    DmSetSrcPaperItems(kPaperCustom, ITM_dmPaperSize, ctx(), ctx()->devmode, 0);
    EXPECT_EQ(ItmGetRawValue(ctx(), ITM_dmPaperLength), 2970u);
    EXPECT_EQ(ItmGetRawValue(ctx(), ITM_dmPaperWidth), 2101u);
}

TEST_P(UiLessCustomPaperTest, SizeSpinsTakeTheLimitsOfTheirTrayAndOrientation) {
    struct RangeRecord {
        ControlRecord* control;
        std::int32_t maximum, minimum, answered;
    };
    ControlRecord spin{};
    ctx()->currentPage = 1041;
    ItmSetRawValue(ctx(), ITM_wdmInputFreeSizeType, 1);
    ItmSetRawValue(ctx(), ITM_zdmDspUnit, 1);  // inch
    ItmSetRawValue(ctx(), ITM_zdmPaperFreeSizeTray, 4);
    ItmSetRawValue(ctx(), ITM_zdmPaperFreeSizeOrient, 1);
    struct Case {
        std::uint16_t control;
        std::int32_t answered, maximum, minimum;
    } const cases[] = {
        {2692, 1, 43200, 9921},   // width spin: in inches the least width is 9921
        {2685, 1, 94488, 12140},  // length spin
        {2697, 0, -1, -1},        // the tray box has no range
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.control);
        spin.controlId = c.control;
        RangeRecord record{&spin, -1, -1, 0};
        CtxFireModuleEvent(ctx(), 46, &record);
        EXPECT_EQ(record.answered, c.answered);
        EXPECT_EQ(record.maximum, c.maximum);
        EXPECT_EQ(record.minimum, c.minimum);
    }
    // A tray without a limit row leaves the spin its option range.
    ItmSetRawValue(ctx(), ITM_zdmPaperFreeSizeTray, 1);
    spin.controlId = 2692;
    RangeRecord none{&spin, -1, -1, 0};
    CtxFireModuleEvent(ctx(), 46, &none);
    EXPECT_EQ(none.answered, 0);
}

TEST_P(UiLessCustomPaperTest, AConfirmedFreeSizeListReachesTheSizesOwnItemsOutsideTheGraphicsLibrary) {
    struct ActionsRecord {
        PageRecord* page;
        const void* node;
    };
    PageRecord list{};
    list.pageId = 1017;
    // The third free size edited on the list: 300 x 450 mm on roll 1.
    ItmSetRawValue(ctx(), ITM_wdmFreeSizeWidth, 14173);
    ItmSetRawValue(ctx(), ITM_wdmFreeSizeLength, 21260);
    ItmSetRawValue(ctx(), ITM_wdmFreeSizeTray, 287);
    ItmSetRawValue(ctx(), ITM_wdmFreeSizeOrient, 1);
    UlistFreeSizeFromCurrent(ctx(), 2);
    ItmSetRawValue(ctx(), kFreeSizeItemTable[2].width, 1);
    ActionsRecord record{&list, nullptr};
    // Not confirmed: nothing is written.
    ctx()->work->frame.applied = 0;
    CtxFireModuleEvent(ctx(), 47, &record);
    EXPECT_EQ(ItmGetRawValue(ctx(), kFreeSizeItemTable[2].width), 1u);
    ctx()->work->frame.applied = 1;
    CtxFireModuleEvent(ctx(), 47, &record);
    const std::uint64_t expected = GetParam() == LibraryKind::Graphics ? 1u : 14173u;
    EXPECT_EQ(ItmGetRawValue(ctx(), kFreeSizeItemTable[2].width), expected);
}

INSTANTIATE_TEST_SUITE_P(Libraries, UiLessCustomPaperTest,
                         ::testing::Values(LibraryKind::Service, LibraryKind::Graphics),
                         [](const auto& info) { return info.param == LibraryKind::Service ? "Service" : "Graphics"; });

}  // namespace
}  // namespace zunt::test
