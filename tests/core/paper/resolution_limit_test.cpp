// The resolution limit of large pages and condition 835, on a bare context whose paper
// items a test sets in dots (without a description the limit keeps them).
#include "context_test_support.h"
#include "items/item_access.h"
#include "items/item_ids.h"
#include "judges/judge_evaluate.h"
#include "judges/judge_seams.h"
#include "paper/resolution_limit.h"
#include "storage/system_info.h"
#include "zunt/model/model_tables.h"

#include "base/machine.h"
#include "windows.h"

#include <gtest/gtest.h>
#include <tuple>

namespace zunt::test {
namespace {

class ResolutionLimitTest : public FreshSystemAnswersTest {
protected:
    void SetUp() override {
        FreshSystemAnswersTest::SetUp();
        ctx_ = OpenWithRecord();
        ASSERT_NE(ctx_, nullptr);
        // An output paper of its own (not "same as the input").
        Set({{ITM_zdmOutPaperSize, 9}, {ITM_dmPrintQuality, 1200}});
    }
    void TearDown() override {
        ctx_.reset();
        FreshSystemAnswersTest::TearDown();
    }
    void Set(std::initializer_list<std::pair<std::uint16_t, std::uint64_t>> values) {
        for (const auto& [item, value] : values) ItmSetRawValue(ctx_.get(), item, value);
    }
    std::uint64_t Raw(std::uint16_t item) { return ItmGetRawValue(ctx_.get(), item); }
    std::uint16_t Limit() { return JudgeGetResolutionLimit(ctx_.get(), 0); }
    void Dst(std::uint32_t width, std::uint32_t length) {
        Set({{ITM_zdmDstPaperWidthDot, width}, {ITM_zdmDstPaperLengthDot, length}});
    }
    void Src(std::uint32_t width, std::uint32_t length) {
        Set({{ITM_zdmSrcPaperWidthDot, width}, {ITM_zdmSrcPaperLengthDot, length}});
    }
    void Lock(std::uint16_t code) { Set({{ITM_zdmLock000InfoBitResolution, 1}, {ITM_zdmLockDstResolutionBoth, code}}); }

    ContextPtr ctx_;
};

TEST_F(ResolutionLimitTest, AtMost600DpiAlwaysStays) {
    Set({{ITM_dmPrintQuality, 600}, {ITM_zdmLoadShare, 16}});
    Dst(99999, 99999);
    Src(99999, 99999);
    EXPECT_EQ(Limit(), 0);
    // The resolution items follow dmPrintQuality.
    EXPECT_EQ(Raw(ITM_zdmDstResolutionW), 600u);
}

TEST_F(ResolutionLimitTest, PageLimitsByLoadSharing) {
    // load sharing, output paper, source width/length, output width/length, limit
    const std::tuple<std::uint8_t, std::uint16_t, std::uint32_t, std::uint32_t, std::uint16_t> cases[] = {
        {16, 9, 0, 30708, 0},     {16, 9, 0, 30709, 600},  {17, 9, 0, 30708, 0},
        {0, 9, 0, 32124, 0},      {0, 9, 0, 32125, 600},   {2, 9, 99999, 32124, 0},
        {0, 1024, 32124, 99999, 0}, {0, 1024, 32125, 0, 600}, {1, 1024, 32125, 0, 600},
    };
    for (const auto& [share, output, source, page, limit] : cases) {
        Set({{ITM_zdmLoadShare, share}, {ITM_zdmOutPaperSize, output}});
        Src(source, source);
        Dst(page, 100);
        EXPECT_EQ(Limit(), limit) << int(share) << " " << output << " " << source << " " << page;
        Dst(100, page);
        EXPECT_EQ(Limit(), limit) << int(share) << " " << output << " " << source << " " << page;
    }
}

TEST_F(ResolutionLimitTest, ZoomAndPosterEnlargeTheInputPage) {
    Set({{ITM_zdmLoadShare, 16}});
    Dst(100, 100);
    // Zoom 200 % for both sides (kind 1).
    Set({{ITM_zdmFuncSelectScale, 1}, {ITM_zdmScaleType, 1}, {ITM_zdmScaleH, 200}, {ITM_zdmScaleV, 50}});
    Src(15354, 15354);
    EXPECT_EQ(Limit(), 0);
    Src(15355, 100);
    EXPECT_EQ(Limit(), 600);
    Src(100, 15355);
    EXPECT_EQ(Limit(), 600);
    // Fit to paper (kind 2) does not enlarge.
    Set({{ITM_zdmScaleType, 2}});
    EXPECT_EQ(Limit(), 0);

    Set({{ITM_zdmFuncSelectScale, 0}, {ITM_zdmFuncSelectNup, 1}, {ITM_zdmNUPPOSTKind, 9}});
    // poster layout, width, length, limit
    const std::tuple<std::uint16_t, std::uint32_t, std::uint32_t, std::uint16_t> posters[] = {
        {0x8001, 20000, 15354, 0},   // only the shorter side doubles
        {0x8001, 16000, 16000, 600}, // equal sides: the length doubles
        {0x8001, 15354, 30708, 0},
        {0x8002, 15354, 15354, 0},   {0x8002, 15355, 100, 600},
        {0x8003, 10236, 10236, 0},   {0x8003, 100, 10237, 600},
    };
    for (const auto& [layout, width, length, limit] : posters) {
        Set({{ITM_zdmNUPType, layout}});
        Src(width, length);
        EXPECT_EQ(Limit(), limit) << std::hex << layout << std::dec << " " << width << " " << length;
    }
}

TEST_F(ResolutionLimitTest, ZoomProductsNeverWrapIntoFitting) {
    Set({{ITM_zdmLoadShare, 16}, {ITM_zdmFuncSelectScale, 1}, {ITM_zdmScaleType, 3}, {ITM_zdmScaleV, 100}});
    Dst(100, 100);
    // 100000 × 65535 passes 32 bits; 40000 % is not a negative zoom.
    for (const auto& [width, zoom] : {std::pair<std::uint32_t, std::uint16_t>{100000, 65535}, {1000, 40000}}) {
        Set({{ITM_zdmScaleH, zoom}});
        Src(width, 10);
        EXPECT_EQ(Limit(), 600) << width << " " << zoom;
    }
    // Posters: 32767 sheets on a side.
    Set({{ITM_zdmFuncSelectScale, 0}, {ITM_zdmFuncSelectNup, 1}, {ITM_zdmNUPPOSTKind, 9}, {ITM_zdmNUPType, 0xFFFF}});
    Src(70000, 70000);
    EXPECT_EQ(Limit(), 600);
}

TEST_F(ResolutionLimitTest, ResolutionLock) {
    const std::uint16_t code1200 = ItmFindResolutionCode(1200, 1200);
    const std::uint16_t code600 = ItmFindResolutionCode(600, 600);
    ASSERT_NE(code1200, 0);
    ASSERT_NE(code600, 0);
    Set({{ITM_zdmLoadShare, 16}});
    Dst(40000, 40000);  // too large above 600 dpi

    // Locked at 600: measured at 600, so it stays.
    Lock(code600);
    Set({{ITM_dmPrintQuality, 1200}});
    EXPECT_EQ(Limit(), 0);
    EXPECT_EQ(Raw(ITM_dmPrintQuality), 600u);

    // Locked at 1200, too large: 600, unless the resolution was 600 before the lock.
    Lock(code1200);
    Set({{ITM_dmPrintQuality, 1200}});
    EXPECT_EQ(Limit(), 600);
    EXPECT_EQ(Raw(ITM_dmPrintQuality), 1200u);
    Set({{ITM_dmPrintQuality, 600}});
    EXPECT_EQ(Limit(), 0);
    // The check variant: 0 when the earlier value was at most 600.
    Set({{ITM_zdmDstResolutionW, 300}});
    EXPECT_EQ(JudgeGetResolutionLimitForCheck(ctx_.get(), 1), 0);
    Set({{ITM_zdmDstResolutionW, 1200}});
    EXPECT_EQ(JudgeGetResolutionLimitForCheck(ctx_.get(), 1), 600);
    EXPECT_EQ(JudgeEvaluate(ctx_.get(), 835), 0u);
    Set({{ITM_zdmDstResolutionW, 600}});
    EXPECT_EQ(JudgeEvaluate(ctx_.get(), 835), 1u);

    // A locked code without a resolution row: no lock step, the item unchanged.
    Lock(9999);
    Set({{ITM_dmPrintQuality, 1200}});
    EXPECT_EQ(Limit(), 600);
    EXPECT_EQ(Raw(ITM_dmPrintQuality), 1200u);
}

TEST_F(ResolutionLimitTest, Windows9xChecksTheSourceInTheNarrowPath) {
    Set({{ITM_zdmLoadShare, 0}});
    Src(30709, 100);
    Dst(32000, 100);
    EXPECT_EQ(Limit(), 0);
    ZuntMachineSetSetting("platform_id", "1");
    SysForgetSystemAnswers();
    ASSERT_TRUE(SysIsWin9x());
    EXPECT_EQ(Limit(), 600);
    Src(30708, 100);
    EXPECT_EQ(Limit(), 0);
    Dst(32125, 100);
    EXPECT_EQ(Limit(), 600);
}

}  // namespace
}  // namespace zunt::test
