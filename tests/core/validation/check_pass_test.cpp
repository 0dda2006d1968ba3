// The check pass over items 35-634: the validator table in both modes, governed items
// judged against their options instead, and a pass on the sample printer's settings.
#include "fake_options.h"
#include "items/item_access.h"
#include "items/item_ids.h"
#include "rules/active_option_node.h"
#include "validation/validator_table.h"
#include "zunt/model/model_tables.h"

#include <gtest/gtest.h>
#include <memory>
#include <set>
#include <tuple>
#include <vector>

namespace zunt::test {
namespace {

constexpr std::uint64_t kModelCode = 89;

// Items whose validator writes its value in every pass, with that value. (The chapter and
// back-cover switches are governed by the sample's options, so no validator reaches them;
// so are the back cover's kind and feed, which leave the tested items below.)
const std::tuple<std::uint16_t, std::uint64_t> kAlwaysWritten[] = {
    {ITM_zdmFuncSelectPoster, 0}, {ITM_zdmFuncSelectBooklet, 0}, {ITM_zdmFuncSelectPunch, 0},
    {ITM_zdmFuncSelectStaple, 0},
    {ITM_zdmHFFuncSelect4, 0},    {ITM_zdmHFFuncSelect5, 0},     {ITM_zdmHFFuncSelect6, 0},
    {ITM_zdmHFFuncSelect7, 0},    {ITM_zdmZUNTVer, 16},          {ITM_zdmSkipCount, 2},
    {ITM_zdmPrintSpeed, 3},       {ITM_zdmDitherEDType, 0},      {ITM_zdmTonerSaveDensityType, 1},
    {ITM_zdmPaperFitType, 1027},  {ITM_zdmSpoolType, 1},
};

// Items with a test, a value that passes it, and the value written otherwise.
const std::tuple<std::uint16_t, std::int64_t, std::int64_t> kTested[] = {
    {ITM_zdmPunchType, 1, 0},         {ITM_zdmStapleType, 33, 0},
    {ITM_zdmColorMatching, 1, 0},     {ITM_zdmICMType, 1, 0},           {ITM_zdmColorMode, 2, 0},
    {ITM_zdmAutoCorrectPhoto, 1, 0},  {ITM_zdmCosmeticLine, 1, 0},      {ITM_zdmRemotePrint, 1, 0},
    {ITM_zdmAddressType, 2, 0},       {ITM_zdmPassMode, 3, 0},          {ITM_zdmICMIntent, 3, 1},
    {ITM_zdmColorMatchingMode, 2, 1}, {ITM_zdmTelLine, 2, 1},
    {ITM_zdmSaturation, -50, 0},      {ITM_zdmColorBalanceR, 50, 0},    {ITM_zdmColorBalanceG, -1, 0},
    {ITM_zdmColorBalanceB, 7, 0},     {ITM_zdmGammaC, 9, 5},            {ITM_zdmGammaM, 1, 5},
    {ITM_zdmGammaY, 2, 5},            {ITM_zdmGammaK, 8, 5},            {ITM_zdmSeparationSheetCycle, 99, 1},
    // The media types of the covers and inserts are options of the sample's description:
    // its rules check them, no validator does.
};

class CheckPassTest : public SamplePrinterTest {
protected:
    void SetUp() override {
        SamplePrinterTest::SetUp();
        ctx_ = OpenWithRecord();
        ASSERT_NE(ctx_, nullptr);
        options_ = std::make_unique<FakeOptions>(ctx_.get());
        // The sample's colour-balance and colour-quality options and its header-and-footer
        // check list (on the spare switch zdmHFFuncSelect4) govern these items; the validator
        // rows are about a description without those options.
        for (std::uint16_t item : {ITM_zdmSaturation, ITM_zdmColorBalanceR, ITM_zdmColorBalanceG, ITM_zdmColorBalanceB,
                                   ITM_zdmHFFuncSelect4, ITM_zdmColorMode, ITM_zdmICMIntent, ITM_zdmColorMatchingMode})
            options_->Ungovern(item);
    }
    void TearDown() override {
        options_.reset();
        ctx_.reset();
        SamplePrinterTest::TearDown();
    }
    DriverContext* Ctx() { return ctx_.get(); }
    std::int64_t Value(std::uint16_t item) {
        return static_cast<std::int32_t>(ItmGetRawValue(Ctx(), item));
    }
    void Set(std::uint16_t item, std::int64_t value) { ItmSetRawValue(Ctx(), item, static_cast<std::uint64_t>(value)); }
    void Pass(std::int32_t mode) { ItmCheckAllItems(Ctx()->devmode, Ctx(), mode); }

    ContextPtr ctx_;
    std::unique_ptr<FakeOptions> options_;
};

TEST_F(CheckPassTest, ValidValuesSurviveTheCheckMode) {
    for (const auto& [item, valid, fallback] : kTested) Set(item, valid);
    Set(ITM_zdmMachineID, kModelCode);
    Pass(kCheckPassKeepValid);
    for (const auto& [item, valid, fallback] : kTested) EXPECT_EQ(Value(item), valid) << item;
    EXPECT_EQ(Value(ITM_zdmMachineID), 89);
}

TEST_F(CheckPassTest, ResetModeWritesEveryDefault) {
    for (const auto& [item, valid, fallback] : kTested) Set(item, valid);
    Set(ITM_zdmMachineID, 3);
    Set(ITM_zdmTelNo, 0);
    ItmSetString(Ctx(), ItmFindDescriptor(Ctx(), ITM_zdmTelNo), u"0123 456");
    Pass(kCheckPassReset);
    for (const auto& [item, valid, fallback] : kTested) EXPECT_EQ(Value(item), fallback) << item;
    EXPECT_EQ(Value(ITM_zdmMachineID), 89);
    WCHAR text[65] = {};
    ItmGetString(Ctx(), ItmFindDescriptor(Ctx(), ITM_zdmTelNo), text, 65);
    EXPECT_EQ(std::u16string(text), u"0123 456");
}

TEST_F(CheckPassTest, OutOfRangeValuesTakeTheDefaultInCheckMode) {
    // item, value outside the test, value written
    const std::tuple<std::uint16_t, std::int64_t, std::int64_t> cases[] = {
        {ITM_zdmGammaC, 0, 5},           {ITM_zdmGammaK, 10, 5},        {ITM_zdmSaturation, -51, 0},
        {ITM_zdmColorBalanceR, 51, 0},   {ITM_zdmSeparationSheetCycle, 0, 1},
        {ITM_zdmSeparationSheetCycle + 0, 100, 1},
        {ITM_zdmICMIntent, 77, 1},       {ITM_zdmPunchType, 200, 0},
        {ITM_zdmMachineID, 12, 89},
    };
    for (const auto& [item, value, written] : cases) {
        Set(item, value);
        Pass(kCheckPassKeepValid);
        EXPECT_EQ(Value(item), written) << item << " " << value;
    }
}

TEST_F(CheckPassTest, AlwaysWrittenInBothModes) {
    for (std::int32_t mode : {kCheckPassKeepValid, kCheckPassReset}) {
        for (const auto& [item, value] : kAlwaysWritten) Set(item, 1);
        Set(ITM_zdmPaperFitType, 1024);
        Pass(mode);
        for (const auto& [item, value] : kAlwaysWritten) EXPECT_EQ(Value(item), static_cast<std::int64_t>(value)) << item;
    }
}

TEST_F(CheckPassTest, GovernedItemsNeverReachAValidator) {
    // A gamma governed by a Numeric option 0-20 keeps 15 (its validator would write 5).
    options_->Numeric(ITM_zdmGammaC, 0, 20, 3);
    Set(ITM_zdmGammaC, 15);
    Pass(kCheckPassReset);
    EXPECT_EQ(Value(ITM_zdmGammaC), 15);
    // Out of the option's range it takes the option's default, not the row's.
    Set(ITM_zdmGammaC, 30);
    Pass(kCheckPassKeepValid);
    EXPECT_EQ(Value(ITM_zdmGammaC), 3);
    // Governed, but the description lacks the option: unchanged.
    options_->Govern(ITM_zdmGammaM);
    Set(ITM_zdmGammaM, 0);
    Pass(kCheckPassKeepValid);
    EXPECT_EQ(Value(ITM_zdmGammaM), 0);
}

TEST_F(CheckPassTest, WorksOnTheRecordItIsGiven) {
    Set(ITM_zdmGammaC, 0);
    DevmodeRecord* own = Ctx()->devmode;
    auto other = std::make_unique<DevmodeRecord>(*own);
    ItmCheckAllItems(other.get(), Ctx(), kCheckPassKeepValid);
    EXPECT_EQ(Ctx()->devmode, own);
    EXPECT_EQ(Value(ITM_zdmGammaC), 0);
    Ctx()->devmode = other.get();
    EXPECT_EQ(Value(ITM_zdmGammaC), 5);
    Ctx()->devmode = own;
}

// The sample printer with its own description and settings.
using SampleCheckPassTest = RulesTest;

TEST_F(SampleCheckPassTest, RepairsTheSampleSettings) {
    ContextPtr ctx = OpenFull();
    ASSERT_NE(ctx, nullptr);
    DriverContext* c = ctx.get();
    const auto set = [&](std::uint16_t item, std::int64_t v) { ItmSetRawValue(c, item, static_cast<std::uint64_t>(v)); };
    const auto get = [&](std::uint16_t item) { return static_cast<std::int32_t>(ItmGetRawValue(c, item)); };
    set(ITM_zdmGammaY, 12);                 // out of range
    set(ITM_zdmSaturation, -80);            // out of range
    set(ITM_zdmBackCoverInputTray, 4000);   // unmapped tray: its option's default
    set(ITM_zdmICMType, 9);                 // not a supported value
    set(ITM_zdmMachineID, 1);
    set(ITM_zdmFuncSelectPunch, 1);
    set(ITM_zdmGammaC, 7);                  // valid: kept
    set(ITM_zdmColorBalanceG, -50);         // valid: kept

    // Every item that no validator writes and no option governs stays as it is.
    std::set<std::uint16_t> touched{ITM_zdmMachineID};
    for (const auto& [item, value] : kAlwaysWritten) touched.insert(item);
    for (const auto& [item, valid, fallback] : kTested) touched.insert(item);
    for (std::uint16_t item : {ITM_zdmPlaneUseCMYKCyan, ITM_zdmPlaneUseCMYKMagenta, ITM_zdmPlaneUseCMYKYellow,
                               ITM_zdmPlaneUseCMYKBlack, ITM_zdmActionStoredPrn})
        touched.insert(item);
    std::vector<std::pair<std::uint16_t, std::uint64_t>> before;
    for (std::uint16_t id = 35; id <= 634; ++id) {
        const ItemDescriptor* d = ItmFindDescriptor(c, id);
        if (!d || touched.count(id) || DescFindActiveOptionNode(id, c)) continue;
        before.emplace_back(id, ItmReadMember(c, d));
    }

    ItmCheckAllItems(c->devmode, c, kCheckPassKeepValid);
    EXPECT_EQ(get(ITM_zdmGammaY), 5);
    EXPECT_EQ(get(ITM_zdmSaturation), 0);
    EXPECT_EQ(get(ITM_zdmBackCoverInputTray), 4);
    EXPECT_EQ(get(ITM_zdmICMType), 0);
    EXPECT_EQ(get(ITM_zdmMachineID), 89);
    EXPECT_EQ(get(ITM_zdmFuncSelectPunch), 0);
    EXPECT_EQ(get(ITM_zdmGammaC), 7);
    EXPECT_EQ(get(ITM_zdmColorBalanceG), -50);
    for (const auto& [id, value] : before) EXPECT_EQ(ItmReadMember(c, ItmFindDescriptor(c, id)), value) << id;
}

}  // namespace
}  // namespace zunt::test
