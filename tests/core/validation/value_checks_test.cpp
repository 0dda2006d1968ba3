// Judging and repairing item values against in-memory options and rules.
#include "core/library_kind.h"
#include "fake_options.h"
#include "items/item_access.h"
#include "items/item_ids.h"
#include "validation/item_actions.h"
#include "validation/public_field_tests.h"
#include "validation/value_checks.h"

#include <gtest/gtest.h>
#include <memory>
#include <tuple>

namespace zunt::test {
namespace {

class ValueChecksTest : public SamplePrinterTest {
protected:
    void SetUp() override {
        SamplePrinterTest::SetUp();
        ctx_ = OpenWithRecord();
        ASSERT_NE(ctx_, nullptr);
        options_ = std::make_unique<FakeOptions>(ctx_.get());
    }
    void TearDown() override {
        CoreSetLibraryKind(LibraryKind::Interface);
        options_.reset();
        ctx_.reset();
        SamplePrinterTest::TearDown();
    }
    DriverContext* Ctx() { return ctx_.get(); }
    // The option value that the item's map gives a stored value.
    std::uint16_t OptionOf(std::uint16_t item, std::uint64_t stored) {
        return static_cast<std::uint16_t>(ItmToOptionValue(Ctx(), ItmFindDescriptor(Ctx(), item), stored));
    }
    std::uint64_t Raw(std::uint16_t item) { return ItmGetRawValue(Ctx(), item); }
    void Set(std::uint16_t item, std::uint64_t value) { ItmSetRawValue(Ctx(), item, value); }
    std::int32_t Judge(std::uint16_t item, std::uint64_t value) {
        return ItmJudgeValue(ItmFindDescriptor(Ctx(), item), item, value, Ctx(), DescFindOptionNode(item, Ctx()));
    }

    ContextPtr ctx_;
    std::unique_ptr<FakeOptions> options_;
};

TEST_F(ValueChecksTest, ListValuesGoThroughTheMapAndTheRules) {
    const std::uint16_t portrait = OptionOf(ITM_dmOrientation, 1);
    const std::uint16_t landscape = OptionOf(ITM_dmOrientation, 2);
    ASSERT_NE(portrait, 1);  // the map translates
    options_->List(ITM_dmOrientation, {portrait});
    EXPECT_EQ(Judge(ITM_dmOrientation, 77), kJudgeInvalid);  // no row of the map
    EXPECT_EQ(Judge(ITM_dmOrientation, 2), kJudgeInvalid);   // mapped, not offered
    EXPECT_EQ(Judge(ITM_dmOrientation, 1), kJudgeAcceptable);

    options_->List(ITM_dmOrientation, {portrait, landscape});
    options_->Disable(ITM_dmOrientation, landscape);
    EXPECT_EQ(Judge(ITM_dmOrientation, 2), kJudgeDisabled);
    options_->Exclude(ITM_dmOrientation, landscape);
    EXPECT_EQ(Judge(ITM_dmOrientation, 2), kJudgeExcluded);  // exclusion first
    EXPECT_EQ(ItmCheckValue(ITM_dmOrientation, 2, Ctx()), kCheckRejected);
    EXPECT_EQ(ItmCheckValueOnly(ITM_dmOrientation, 2, Ctx()), kCheckRejected);

    // Without a value list the mapped value decides.
    options_->Bare(ITM_dmOrientation);
    EXPECT_EQ(Judge(ITM_dmOrientation, 1), kJudgeAcceptable);
    EXPECT_EQ(Judge(ITM_dmOrientation, 77), kJudgeInvalid);
}

TEST_F(ValueChecksTest, BooleanNumericAndOtherTypes) {
    options_->Boolean(ITM_zdmFuncSelectTonerSave, false);
    options_->Numeric(ITM_zdmScaleH, 25, 400, 100);
    options_->Bare(ITM_zdmScaleV, 0x10);  // a String option accepts anything
    // item, value, judgement
    const std::tuple<std::uint16_t, std::uint64_t, std::int32_t> cases[] = {
        {ITM_zdmFuncSelectTonerSave, 0, 1}, {ITM_zdmFuncSelectTonerSave, 1, 1}, {ITM_zdmFuncSelectTonerSave, 2, 0},
        {ITM_zdmScaleH, 24, 0},             {ITM_zdmScaleH, 25, 1},             {ITM_zdmScaleH, 400, 1},
        {ITM_zdmScaleH, 401, 0},            {ITM_zdmScaleH, 0xFFFFFFFF, 0},     {ITM_zdmScaleV, 12345, 1},
    };
    for (const auto& [item, value, judgement] : cases) {
        EXPECT_EQ(Judge(item, value), judgement) << item << " " << value;
        EXPECT_EQ(ItmCheckValueOnly(item, value, Ctx()), judgement) << item << " " << value;
    }
}

TEST_F(ValueChecksTest, CheckCodesForUngovernedItems) {
    // No node named by the descriptor: 2; a node named but none in the description: 3.
    EXPECT_EQ(ItmCheckAndRepairValue(ITM_zdmGammaC, 0, Ctx()), kCheckNoOption);
    options_->Govern(ITM_zdmGammaC);
    EXPECT_EQ(ItmCheckAndRepairValue(ITM_zdmGammaC, 0, Ctx()), kCheckNoActiveNode);
    // An option of unknown type is no node for the checks without side effects.
    options_->Boolean(ITM_zdmFuncSelectTonerSave, false, 0x2000);
    EXPECT_EQ(ItmCheckValueOnly(ITM_zdmFuncSelectTonerSave, 7, Ctx()), kCheckRejected);
    options_->Boolean(ITM_zdmFuncSelectTonerSave, false, 0);
    const_cast<OptionNode*>(DescFindOptionNode(ITM_zdmFuncSelectTonerSave, Ctx()))->type = 0x2000;
    EXPECT_EQ(ItmCheckValueOnly(ITM_zdmFuncSelectTonerSave, 7, Ctx()), kCheckNoActiveNode);
    EXPECT_EQ(ItmCheckAndResetValue(ITM_zdmFuncSelectTonerSave, 7, Ctx()), kCheckNoActiveNode);
}

TEST_F(ValueChecksTest, RepairResetsKeepsOrClamps) {
    const std::uint16_t portrait = OptionOf(ITM_dmOrientation, 1);
    const std::uint16_t landscape = OptionOf(ITM_dmOrientation, 2);
    options_->List(ITM_dmOrientation, {portrait, landscape}, 0);
    options_->Exclude(ITM_dmOrientation, landscape);

    Set(ITM_dmOrientation, 2);
    EXPECT_EQ(ItmCheckAndRepairValue(ITM_dmOrientation, 2, Ctx()), kCheckAccepted);
    EXPECT_EQ(Raw(ITM_dmOrientation), 1u);  // the option's default, stored through the map

    Ctx()->work->mergeFlags = kMergeKeepExcluded;
    Set(ITM_dmOrientation, 2);
    EXPECT_EQ(ItmCheckAndRepairValue(ITM_dmOrientation, 2, Ctx()), kCheckAccepted);
    EXPECT_EQ(Raw(ITM_dmOrientation), 2u);
    // Kept only when excluded: an unknown value is still reset.
    Set(ITM_dmOrientation, 9);
    ItmCheckAndRepairValue(ITM_dmOrientation, 9, Ctx());
    EXPECT_EQ(Raw(ITM_dmOrientation), 1u);

    // Zoom values clamp to the nearer bound under 0x40000000.
    options_->Numeric(ITM_zdmScaleH, 25, 400, 100);
    options_->Numeric(ITM_zdmScaleV, 25, 400, 100);
    Ctx()->work->mergeFlags = kMergeClampScale;
    // item, value, result
    const std::tuple<std::uint16_t, std::uint64_t, std::uint64_t> clamps[] = {
        {ITM_zdmScaleH, 10, 25}, {ITM_zdmScaleH, 999, 400}, {ITM_zdmScaleV, 401, 400}, {ITM_zdmScaleV, 3, 25}};
    for (const auto& [item, value, result] : clamps) {
        Set(item, value);
        EXPECT_EQ(ItmCheckAndRepairValue(item, value, Ctx()), kCheckAccepted);
        EXPECT_EQ(Raw(item), result) << item << " " << value;
    }
    // Without the flag the zoom goes back to the default.
    Ctx()->work->mergeFlags = 0;
    Set(ITM_zdmScaleH, 999);
    ItmCheckAndRepairValue(ITM_zdmScaleH, 999, Ctx());
    EXPECT_EQ(Raw(ITM_zdmScaleH), 100u);
}

TEST_F(ValueChecksTest, DisabledIsAcceptedByEveryRepairingCheck) {
    const std::uint16_t landscape = OptionOf(ITM_dmOrientation, 2);
    options_->List(ITM_dmOrientation, {OptionOf(ITM_dmOrientation, 1), landscape});
    options_->Disable(ITM_dmOrientation, landscape);
    Set(ITM_dmOrientation, 2);
    EXPECT_EQ(ItmCheckValue(ITM_dmOrientation, 2, Ctx()), kCheckAccepted);
    EXPECT_EQ(ItmCheckAndRepairValue(ITM_dmOrientation, 2, Ctx()), kCheckAccepted);
    EXPECT_EQ(ItmCheckValueOnly(ITM_dmOrientation, 2, Ctx()), kCheckAccepted);
    EXPECT_EQ(ItmCheckAndResetValue(ITM_dmOrientation, 2, Ctx()), kCheckAccepted);
    EXPECT_EQ(Raw(ITM_dmOrientation), 2u);
}

TEST_F(ValueChecksTest, PresetNumberRule) {
    // An option that offers no value, so every stored value is rejected.
    options_->List(ITM_zdmPresetNo, {9999});
    // stored (signed 8-bit), value handed to the check, stored afterwards
    const std::tuple<std::int8_t, std::uint64_t, std::int8_t> cases[] = {
        {-100, static_cast<std::uint64_t>(-100), 0}, {-1, static_cast<std::uint64_t>(-1), -1},
        {0, 0, 0},                                 {127, 127, 127},
        {5, 130, 5},  // taken as preset 11: stays
    };
    for (const auto& [stored, value, after] : cases) {
        Set(ITM_zdmPresetNo, static_cast<std::uint8_t>(stored));
        EXPECT_EQ(ItmCheckAndRepairValue(ITM_zdmPresetNo, value, Ctx()), kCheckAccepted);
        EXPECT_EQ(static_cast<std::int8_t>(Raw(ITM_zdmPresetNo)), after) << int(stored) << " " << value;
    }
}

TEST_F(ValueChecksTest, DuplexTypeExcludedOnlyWhileDuplexIsOn) {
    const std::uint16_t type = OptionOf(ITM_zdmDuplexType, 1);
    options_->List(ITM_zdmDuplexType, {type});
    options_->Exclude(ITM_zdmDuplexType, type);
    options_->Boolean(ITM_zdmFuncSelectDuplex, false);
    Set(ITM_zdmFuncSelectDuplex, 0);
    EXPECT_EQ(Judge(ITM_zdmDuplexType, 1), kJudgeAcceptable);
    Set(ITM_zdmFuncSelectDuplex, 1);
    EXPECT_EQ(Judge(ITM_zdmDuplexType, 1), kJudgeExcluded);
    // A switch whose option is excluded is not in force.
    options_->Exclude(ITM_zdmFuncSelectDuplex, 0);
    EXPECT_EQ(Judge(ITM_zdmDuplexType, 1), kJudgeAcceptable);
}

TEST_F(ValueChecksTest, NupStepAlignsKindAndLayout) {
    options_->Boolean(ITM_zdmFuncSelectNup, false);
    Set(ITM_zdmFuncSelectNup, 1);
    Set(ITM_dmOrientation, 1);
    const std::uint16_t two = OptionOf(ITM_zdmNUPType, 2);
    const std::uint16_t four = OptionOf(ITM_zdmNUPType, 65);
    options_->List(ITM_zdmNUPType, {two, four});

    // Kind 2 set, a layout of kind 3 judged: the kind follows, the value is accepted.
    Set(ITM_zdmNUPPOSTKind, 2);
    Set(ITM_zdmNUPType, 65);
    EXPECT_EQ(Judge(ITM_zdmNUPType, 65), kJudgeAcceptable);
    EXPECT_EQ(Raw(ITM_zdmNUPPOSTKind), 3u);

    // Kind 1, portrait, an excluded layout 2 becomes 1 (landscape: 3).
    options_->Exclude(ITM_zdmNUPType, two);
    Set(ITM_zdmNUPPOSTKind, 1);
    Set(ITM_zdmNUPType, 2);
    EXPECT_EQ(Judge(ITM_zdmNUPType, 2), kJudgeAcceptable);
    EXPECT_EQ(Raw(ITM_zdmNUPType), 1u);
    // Landscape (the map's second list): 3.
    Set(ITM_dmOrientation, 2);
    const std::uint16_t turnedTwo = OptionOf(ITM_zdmNUPType, 2);
    options_->List(ITM_zdmNUPType, {turnedTwo});
    options_->Exclude(ITM_zdmNUPType, turnedTwo);
    Set(ITM_zdmNUPType, 2);
    EXPECT_EQ(Judge(ITM_zdmNUPType, 2), kJudgeAcceptable);
    EXPECT_EQ(Raw(ITM_zdmNUPType), 3u);

    // N-up off: nothing moves.
    Set(ITM_zdmFuncSelectNup, 0);
    Set(ITM_zdmNUPPOSTKind, 2);
    Judge(ITM_zdmNUPType, 65);
    EXPECT_EQ(Raw(ITM_zdmNUPPOSTKind), 2u);
}

TEST_F(ValueChecksTest, NupKinds) {
    const std::tuple<std::uint64_t, std::uint16_t> cases[] = {
        {1, 1},   {3, 1},   {33, 2},  {38, 2},  {65, 3},     {70, 3},     {97, 4},  {102, 4}, {161, 10},
        {164, 10}, {129, 11}, {130, 11}, {32769, 9}, {32771, 9}, {0, 0}, {4, 0}, {32772, 0},
    };
    for (const auto& [value, kind] : cases) {
        std::uint16_t out = 99;
        EXPECT_EQ(ItmGetNupKind(value, &out), kind) << value;
        EXPECT_EQ(out, kind);
    }
}

TEST_F(ValueChecksTest, QualityMacro160InTheServiceAndGraphicsBuilds) {
    options_->List(ITM_zdmUserPrintMacro, {9999});
    Set(ITM_zdmUserPrintMacro, 160);
    EXPECT_EQ(Judge(ITM_zdmUserPrintMacro, 160), kJudgeInvalid);
    for (LibraryKind kind : {LibraryKind::Service, LibraryKind::Graphics}) {
        CoreSetLibraryKind(kind);
        // The value judged counts, not what the item holds: 160 is taken while another
        // quality is chosen, and a held 160 does not pass another value.
        for (std::uint64_t held : {160u, 32u}) {
            Set(ITM_zdmUserPrintMacro, held);
            EXPECT_EQ(Judge(ITM_zdmUserPrintMacro, 160), kJudgeAcceptable) << held;
            EXPECT_EQ(ItmCheckValue(ITM_zdmUserPrintMacro, 160, Ctx()), kCheckAccepted) << held;
        }
        Set(ITM_zdmUserPrintMacro, 160);
        EXPECT_EQ(Judge(ITM_zdmUserPrintMacro, 33), kJudgeInvalid);
    }
}

TEST_F(ValueChecksTest, PublicFieldTestsAndFallbacks) {
    // No option governs the fields: the fallbacks.
    for (std::int32_t v : {-1, 0, 1, 9, 118, 256, 30000}) EXPECT_FALSE(DmIsValidPaperSize(Ctx(), v)) << v;
    for (std::int32_t v : {1, 2, 3}) EXPECT_TRUE(DmIsValidDuplex(Ctx(), v));
    for (std::int32_t v : {0, 4, -1}) EXPECT_FALSE(DmIsValidDuplex(Ctx(), v));
    EXPECT_TRUE(DmIsValidOrientation(Ctx(), 2));
    EXPECT_FALSE(DmIsValidOrientation(Ctx(), 3));
    EXPECT_TRUE(DmIsValidTTOption(Ctx(), 4));
    EXPECT_FALSE(DmIsValidTTOption(Ctx(), 5));
    EXPECT_TRUE(DmIsValidDitherType(Ctx(), 10));
    EXPECT_FALSE(DmIsValidDitherType(Ctx(), 9));
    EXPECT_TRUE(DmIsValidDefaultSource(Ctx(), 15));
    EXPECT_TRUE(DmIsValidFormName(Ctx(), 0));
    EXPECT_TRUE(DmIsStandardResolution(-4));
    EXPECT_FALSE(DmIsStandardResolution(-5));
    EXPECT_FALSE(DmIsStandardResolution(0));
    EXPECT_TRUE(DmIsKnownPaperSize(118));
    // An option that rejects a value makes the test false, no fallback.
    options_->List(ITM_dmDuplex, {9999});
    EXPECT_FALSE(DmIsValidDuplex(Ctx(), 2));
}

TEST_F(ValueChecksTest, ListIndexes) {
    EXPECT_EQ(ItmGetUserQualityIndex(Ctx()), -1);
    Set(ITM_dmPaperSize, 385);
    Set(ITM_zdmOutPaperSize, 393);
    EXPECT_EQ(ItmGetPaperFreeSizeIndex(Ctx()), 1);
    EXPECT_EQ(ItmGetOutputFreeSizeIndex(Ctx()), 9);
    Set(ITM_dmPaperSize, 256);
    EXPECT_EQ(ItmGetPaperFreeSizeIndex(Ctx()), -1);
    Set(ITM_zdmWmID, 3);
    EXPECT_EQ(ItmGetStampIndex(Ctx()), -1);
    Set(ITM_zdmFuncSelectWaterMark, 1);
    EXPECT_EQ(ItmGetStampIndex(Ctx()), 3);
    for (std::uint32_t code : {256u, 448u, 384u, 393u}) EXPECT_TRUE(ItmIsCustomPaperCode(code, Ctx())) << code;
    for (std::uint32_t code : {0u, 383u, 394u, 449u, 1024u}) EXPECT_FALSE(ItmIsUserPaperCode(code, Ctx())) << code;
    EXPECT_TRUE(ItmIsSameAsOriginal(1024, Ctx()));
}

TEST_F(ValueChecksTest, DuplexIntoThePublicField) {
    // duplex on, type, orientation -> dmDuplex
    const std::tuple<int, std::uint64_t, std::uint64_t, std::uint64_t> cases[] = {
        {0, 1, 2, DMDUP_SIMPLEX},   {1, 0, 1, DMDUP_SIMPLEX},     {1, 1, 2, DMDUP_VERTICAL},
        {1, 1, 1, DMDUP_HORIZONTAL}, {1, 2, 2, DMDUP_HORIZONTAL}, {1, 2, 1, DMDUP_VERTICAL},
    };
    for (const auto& [on, type, orientation, duplex] : cases) {
        Set(ITM_zdmFuncSelectDuplex, on);
        Set(ITM_zdmDuplexType, type);
        Set(ITM_dmOrientation, orientation);
        DmSetDuplexFromItems(Ctx()->devmode, Ctx());
        EXPECT_EQ(Raw(ITM_dmDuplex), duplex) << on << " " << type << " " << orientation;
    }
    // The custom function bit keeps a dmDuplex that is not a duplex kind.
    Set(ITM_wdmCustomFunc0, 1);
    Set(ITM_dmDuplex, 1);
    DmSetDuplexFromItems(Ctx()->devmode, Ctx());
    EXPECT_EQ(Raw(ITM_dmDuplex), 1u);
}

TEST_F(ValueChecksTest, ResolutionItemsFromThePublicQuality) {
    Set(ITM_dmPrintQuality, 1200);
    DmResolutionFromPrintQuality(Ctx()->devmode, Ctx());
    EXPECT_EQ(Raw(ITM_dmYResolution), 1200u);
    EXPECT_EQ(Raw(ITM_zdmDstResolutionW), 1200u);
    EXPECT_EQ(Raw(ITM_zdmDstResolutionH), 1200u);
    // A DMRES code is no dpi: the resolution of the option's default (else the model's).
    Set(ITM_dmPrintQuality, static_cast<std::uint16_t>(-4));
    DmResolutionFromPrintQuality(Ctx()->devmode, Ctx());
    EXPECT_EQ(Raw(ITM_zdmDstResolutionW), 600u);
    options_->List(ITM_dmPrintQuality, {OptionOf(ITM_dmPrintQuality, 600), OptionOf(ITM_dmPrintQuality, 300)}, 1);
    DmResolutionFromPrintQuality(Ctx()->devmode, Ctx());
    EXPECT_EQ(Raw(ITM_zdmDstResolutionW), 300u);
    EXPECT_EQ(Raw(ITM_dmYResolution), 300u);
    EXPECT_EQ(static_cast<std::int16_t>(Raw(ITM_dmPrintQuality)), -4);  // the code stays

    // The public extent in dots at that resolution, never at a DMRES code: 1 inch.
    Set(ITM_dmPaperLength, 254);
    Set(ITM_dmPaperWidth, 254);
    DmSrcPaperFromExtent(Ctx()->devmode, Ctx());
    EXPECT_EQ(Raw(ITM_zdmSrcPaperLengthDot), 300u);
    EXPECT_EQ(Raw(ITM_zdmSrcPaperWidthDot), 300u);

    Set(ITM_zdmDstResolutionW, 300);
    DmResolutionFromItem(Ctx()->devmode, Ctx());
    EXPECT_EQ(Raw(ITM_dmPrintQuality), 300u);
    EXPECT_EQ(Raw(ITM_zdmDstResolutionH), 300u);
}

}  // namespace
}  // namespace zunt::test
