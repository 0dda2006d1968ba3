// The paper items in dots from the sample description's papers and from free sizes,
// and the public fields taken from the items.
#include "core/library_kind.h"
#include "items/model_predicates.h"
#include "paper/paper_items.h"
#include "paper/public_fields.h"
#include "paper_test_support.h"
#include "validation/item_actions.h"

#include <gtest/gtest.h>

namespace zunt::test {
namespace {

constexpr std::uint16_t kCustom = 256;       // the custom size of items 340-343
constexpr std::uint16_t kA0 = 267, kA1 = 268, kA4 = 9;
constexpr std::uint64_t kExtentBits = DM_PAPERLENGTH | DM_PAPERWIDTH;

class PaperItemsTest : public PaperTest {
protected:
    // The custom size (1/1200 inch) as the source paper.
    void SourceCustom(std::uint32_t width, std::uint32_t length) {
        Set({{ITM_dmPaperSize, kCustom}, {ITM_zdmPaperFreeSizeWidth, width}, {ITM_zdmPaperFreeSizeLength, length}});
        DmSetSrcPaperAsGiven(kCustom, ITM_dmPaperSize, Ctx(), Ctx()->devmode);
    }
};

TEST_F(PaperItemsTest, StandardPapersTakeThePageGeometry) {
    // paper, dpi, length, width, printable length, printable width, left, top (the
    // description's PageValue rows: left top printable-width printable-length width length)
    const std::array<std::uint64_t, 8> cases[] = {
        {kA0, 600, 28087, 19866, 27851, 19630, 118, 118},
        {kA0, 300, 14043, 9933, 13925, 9815, 59, 59},
        {kA1, 600, 19866, 14031, 19630, 13795, 118, 118},
        {kA1, 300, 9933, 7016, 9815, 6898, 59, 59},
        {kA4, 600, 7016, 4961, 6780, 4725, 118, 118},
        {548, 300, 14400, 10800, 14282, 10682, 59, 59},   // 36 x 48 in
        {562, 600, 28800, 21600, 28564, 21364, 118, 118},  // the 36 in roll at 48 in
    };
    for (const auto& c : cases) {
        Set({{ITM_zdmDstResolutionW, c[1]}, {ITM_zdmDstResolutionH, c[1]}, {ITM_dmPaperSize, c[0]},
             {ITM_zdmOutPaperSize, c[0]}, {ITM_dmFields, 0}});
        DmSetSrcPaperAsGiven(static_cast<std::uint32_t>(c[0]), ITM_dmPaperSize, Ctx(), Ctx()->devmode);
        DmSetDstPaperAsGiven(static_cast<std::uint32_t>(c[0]), ITM_zdmOutPaperSize, Ctx(), Ctx()->devmode);
        const std::array<std::uint64_t, 6> want{c[2], c[3], c[4], c[5], c[6], c[7]};
        EXPECT_EQ(Six(ITM_zdmSrcPaperLengthDot), want) << c[0] << " at " << c[1];
        EXPECT_EQ(Six(ITM_zdmDstPaperLengthDot), want) << c[0] << " at " << c[1];
        EXPECT_EQ(Raw(ITM_dmFields) & (DM_PAPERSIZE | kExtentBits), DM_PAPERSIZE);
    }
    // A0 in landscape: the portrait row turned.
    Set({{ITM_zdmDstResolutionW, 600}, {ITM_dmOrientation, 2}});
    DmSetSrcPaperAsGiven(kA0, ITM_dmPaperSize, Ctx(), Ctx()->devmode);
    EXPECT_EQ(Six(ITM_zdmSrcPaperLengthDot), (std::array<std::uint64_t, 6>{19866, 28087, 19630, 27851, 118, 118}));
}

TEST_F(PaperItemsTest, BuiltInRefreshSetsThePaperItems) {
    Set({{ITM_dmPaperSize, kA1}, {ITM_zdmOutPaperSize, kA0}});
    ItmRefreshPaperItems(Ctx(), 1);
    EXPECT_EQ(Raw(ITM_zdmSrcPaperLengthDot), 19866u);
    EXPECT_EQ(Raw(ITM_zdmDstPaperLengthDot), 28087u);
}

TEST_F(PaperItemsTest, ARejectedPaperChangesNothingButTheOverFlag) {
    Set({{ITM_zdmDstResolutionW, 600}, {ITM_dmPaperSize, kA0}});
    DmSetSrcPaperAsGiven(kA0, ITM_dmPaperSize, Ctx(), Ctx()->devmode);
    Set({{ITM_zdmFuncSelectFreeShortOver, 1}, {ITM_dmPaperLength, 1234}, {ITM_dmPaperWidth, 567},
         {ITM_dmFields, kExtentBits}});
    const auto before = Six(ITM_zdmSrcPaperLengthDot);
    // A paper the option does not offer (A5).
    DmSetSrcPaperAsGiven(11, ITM_dmPaperSize, Ctx(), Ctx()->devmode);
    EXPECT_EQ(Six(ITM_zdmSrcPaperLengthDot), before);
    EXPECT_EQ(Raw(ITM_zdmFuncSelectFreeShortOver), 0u);
    EXPECT_EQ(Raw(ITM_dmPaperLength), 1234u);
    EXPECT_EQ(Raw(ITM_dmPaperWidth), 567u);
    EXPECT_EQ(Raw(ITM_dmFields), kExtentBits);
}

// A paper without a record at the resolution is never left with the paper before it:
// A2 at 720 dpi takes its 600-dpi record scaled (within the dot the truncation of a
// record at yet another resolution may move), in the orientation asked for.
TEST_F(PaperItemsTest, APaperWithoutARecordAtTheResolutionTakesAnotherOneScaled) {
    constexpr std::uint16_t kA2 = 66;
    // The 600-dpi record: length, width, printable length, printable width, left, top.
    const std::array<double, 6> at600{14031, 9921, 13795, 9685, 118, 118};
    for (const std::uint64_t orientation : {1, 2}) {
        SCOPED_TRACE(orientation);
        Set({{ITM_zdmDstResolutionW, 600}, {ITM_dmOrientation, 1}});
        DmSetSrcPaperAsGiven(kA0, ITM_dmPaperSize, Ctx(), Ctx()->devmode);
        Set({{ITM_zdmDstResolutionW, 720}, {ITM_zdmDstResolutionH, 720}, {ITM_dmPaperSize, kA2},
             {ITM_dmOrientation, orientation}});
        DmSetSrcPaperAsGiven(kA2, ITM_dmPaperSize, Ctx(), Ctx()->devmode);
        const auto six = Six(ITM_zdmSrcPaperLengthDot);
        const bool turned = orientation == 2;
        const std::array<double, 6> want{at600[turned ? 1 : 0], at600[turned ? 0 : 1], at600[turned ? 3 : 2],
                                         at600[turned ? 2 : 3], at600[turned ? 5 : 4], at600[turned ? 4 : 5]};
        for (int i = 0; i < 6; ++i) EXPECT_NEAR(static_cast<double>(six[i]), want[i] * 720 / 600, 1.5) << i;
    }
}

TEST_F(PaperItemsTest, FreeSizeInDots) {
    SourceCustom(12000, 24000);
    EXPECT_EQ(Raw(ITM_zdmSrcPaperWidthDot), 6000u);
    EXPECT_EQ(Raw(ITM_zdmSrcPaperLengthDot), 12000u);
    EXPECT_EQ(Raw(ITM_zdmFuncSelectFreeShortOver), 0u);
    EXPECT_EQ(Raw(ITM_dmFields) & (DM_PAPERSIZE | kExtentBits), DM_PAPERSIZE | kExtentBits);
    // 12000 and 24000 in 1/1200 inch are 254 mm and 508 mm.
    EXPECT_EQ(Raw(ITM_dmPaperWidth), 2540u);
    EXPECT_EQ(Raw(ITM_dmPaperLength), 5080u);
    // At 1200 dpi the dots are the stored units.
    Set({{ITM_zdmDstResolutionW, 1200}});
    SourceCustom(12000, 24000);
    EXPECT_EQ(Raw(ITM_zdmSrcPaperWidthDot), 12000u);
    EXPECT_EQ(Raw(ITM_zdmSrcPaperLengthDot), 24000u);
    // Turned in landscape only when asked.
    Set({{ITM_zdmDstResolutionW, 600}, {ITM_dmOrientation, 2}});
    DmSetSrcPaperOriented(kCustom, ITM_dmPaperSize, Ctx(), Ctx()->devmode);
    EXPECT_EQ(Raw(ITM_zdmSrcPaperWidthDot), 12000u);
    EXPECT_EQ(Raw(ITM_zdmSrcPaperLengthDot), 6000u);
}

TEST_F(PaperItemsTest, FreeSizeTurnsInTheServiceAndGraphicsBuilds) {
    Set({{ITM_dmOrientation, 2}});
    // The service library turns the dot items but keeps the size's own public extent.
    CoreSetLibraryKind(LibraryKind::Service);
    Set({{ITM_zdmPaperFreeSizeWidth, 12000}, {ITM_zdmPaperFreeSizeLength, 24000}});
    DmSetSrcPaperOriented(kCustom, ITM_dmPaperSize, Ctx(), Ctx()->devmode);
    EXPECT_EQ(Raw(ITM_zdmSrcPaperWidthDot), 12000u);
    EXPECT_EQ(Raw(ITM_zdmSrcPaperLengthDot), 6000u);
    EXPECT_EQ(Raw(ITM_dmPaperWidth), 2540u);
    EXPECT_EQ(Raw(ITM_dmPaperLength), 5080u);
    // The graphics library turns a free size in landscape from either entry, and the
    // output side by the size's own orientation.
    CoreSetLibraryKind(LibraryKind::Graphics);
    SourceCustom(12000, 24000);
    EXPECT_EQ(Raw(ITM_zdmSrcPaperWidthDot), 12000u);
    Set({{ITM_zdmOutPaperSize, kCustom}, {ITM_dmOrientation, 1}, {ITM_zdmPaperFreeSizeOrient, 2}});
    DmSetDstPaperAsGiven(kCustom, ITM_zdmOutPaperSize, Ctx(), Ctx()->devmode);
    EXPECT_EQ(Raw(ITM_zdmDstPaperWidthDot), 12000u);
    EXPECT_EQ(Raw(ITM_zdmDstPaperLengthDot), 6000u);
}

// A side beyond the public fields' 16 bits is left out; the side that fits keeps its value.
TEST_F(PaperItemsTest, FreeSizeBeyondTheShortLimit) {
    SourceCustom(12000, 160000);
    EXPECT_EQ(Raw(ITM_zdmFuncSelectFreeShortOver), 1u);
    EXPECT_EQ(Raw(ITM_dmPaperLength), 0u);
    EXPECT_EQ(Raw(ITM_dmPaperWidth), 2540u);
    EXPECT_EQ(Raw(ITM_dmFields) & kExtentBits, static_cast<std::uint64_t>(DM_PAPERWIDTH));
    EXPECT_EQ(Raw(ITM_zdmSrcPaperLengthDot), 80000u);
    SourceCustom(12000, 154771);
    EXPECT_EQ(Raw(ITM_zdmFuncSelectFreeShortOver), 0u);
    EXPECT_EQ(Raw(ITM_dmFields) & kExtentBits, kExtentBits);
}

TEST_F(PaperItemsTest, SourceClampedOutputNot) {
    // 1000/1200 inch is far narrower than the model's narrowest free size (A4 width).
    SourceCustom(1000, 24000);
    EXPECT_GT(Raw(ITM_zdmSrcPaperWidthDot), 4900u);
    Set({{ITM_zdmOutPaperSize, kCustom}});
    DmSetDstPaperAsGiven(kCustom, ITM_zdmOutPaperSize, Ctx(), Ctx()->devmode);
    EXPECT_EQ(Raw(ITM_zdmDstPaperWidthDot), 500u);
    EXPECT_EQ(Raw(ITM_zdmDstPaperLengthDot), 12000u);
}

TEST_F(PaperItemsTest, MarginsWiderThanTheSizeGiveNoWrap) {
    // The custom paper's row (margins of 118 dots at 600 dpi) applies with toner saving on.
    Set({{ITM_zdmFuncSelectTonerSave, 1}, {ITM_zdmOutPaperSize, kCustom}, {ITM_zdmPaperFreeSizeWidth, 0},
         {ITM_zdmPaperFreeSizeLength, 200}});
    DmSetDstPaperAsGiven(kCustom, ITM_zdmOutPaperSize, Ctx(), Ctx()->devmode);
    EXPECT_EQ(Raw(ITM_zdmDstXOffset), 118u);
    EXPECT_EQ(Raw(ITM_zdmDstPaperPrnWidthDot), 0u);
    EXPECT_EQ(Raw(ITM_zdmDstPaperPrnLengthDot), 0u);
    // The public extent as the source: 1 mm by 1 mm.
    Set({{ITM_dmPaperLength, 10}, {ITM_dmPaperWidth, 10}});
    DmSrcPaperFromExtent(Ctx()->devmode, Ctx());
    EXPECT_EQ(Raw(ITM_zdmSrcXOffset), 118u);
    EXPECT_EQ(Raw(ITM_zdmSrcPaperPrnWidthDot), 0u);
    EXPECT_EQ(Raw(ITM_zdmSrcPaperPrnLengthDot), 0u);
    // A negative public extent is no size.
    Set({{ITM_dmPaperLength, static_cast<std::uint16_t>(-10)}});
    DmSrcPaperFromExtent(Ctx()->devmode, Ctx());
    EXPECT_EQ(Raw(ITM_zdmSrcPaperLengthDot), 0u);
}

std::int32_t KeepPublicExtent(DriverContext*, std::uint32_t event, void* data, void*) {
    if (event != kEventSourceFreeSize) return 0;
    static_cast<SourceFreeSizeEvent*>(data)->handled = 1;
    return 1;
}

TEST_F(PaperItemsTest, AModuleMayKeepThePublicExtent) {
    InstallModule(KeepPublicExtent);
    Set({{ITM_dmPaperLength, 1111}, {ITM_dmPaperWidth, 2222}, {ITM_dmFields, 0}});
    SourceCustom(12000, 24000);
    EXPECT_EQ(Raw(ITM_dmPaperLength), 1111u);
    EXPECT_EQ(Raw(ITM_dmPaperWidth), 2222u);
    EXPECT_EQ(Raw(ITM_dmFields) & kExtentBits, kExtentBits);
}

TEST_F(PaperItemsTest, SameAsInputCopiesAUserSourcePaper) {
    SourceCustom(12000, 24000);
    const auto source = Six(ITM_zdmSrcPaperLengthDot);
    DmSetDstPaperAsGiven(1024, ITM_zdmOutPaperSize, Ctx(), Ctx()->devmode);
    EXPECT_EQ(Six(ITM_zdmDstPaperLengthDot), source);
}

TEST_F(PaperItemsTest, UserPaperTray) {
    Set({{ITM_zdmPaperFreeSizeTray, 4}});
    EXPECT_EQ(DmGetUserPaperTray(Ctx(), kCustom, 0), 4);
    EXPECT_EQ(DmGetUserPaperTray(Ctx(), kCustom, 1), 1);
    EXPECT_EQ(Raw(ITM_dmDefaultSource), 4u);
    EXPECT_EQ(DmGetUserPaperTray(Ctx(), kCustom, 2), 0);
    EXPECT_EQ(DmGetUserPaperTray(Ctx(), kA4, 0), 0);
    EXPECT_EQ(DmGetForcedResolution(Ctx()), 0);
}

TEST_F(PaperItemsTest, PublicFieldsFromTheItems) {
    // Orientation and paper governed by the description and valid: kept; the rest
    // takes the model's constants.
    Set({{ITM_dmOrientation, 2}, {ITM_dmPaperSize, kA1}, {ITM_dmPrintQuality, 300}, {ITM_dmColor, 0},
         {ITM_dmCopies, 5}, {ITM_dmScale, 0}, {ITM_dmYResolution, 0}, {ITM_dmDuplex, 9}});
    DmPublicFromItems(Ctx());
    EXPECT_EQ(Raw(ITM_dmOrientation), 2u);
    EXPECT_EQ(Raw(ITM_dmPaperSize), kA1);
    EXPECT_EQ(Raw(ITM_dmPrintQuality), 300u);
    EXPECT_EQ(Raw(ITM_dmYResolution), 300u);  // follows dmPrintQuality, which has an option
    EXPECT_EQ(Raw(ITM_dmCopies), 5u);
    EXPECT_EQ(Raw(ITM_dmScale), 100u);         // below the option's range
    EXPECT_EQ(Raw(ITM_dmColor), 1u);
    EXPECT_EQ(Raw(ITM_dmDuplex), 1u);          // no duplex option
    EXPECT_EQ(Raw(ITM_dmSpecVersion), 0x401u);
    EXPECT_EQ(Raw(ITM_dmSize), 220u);
    EXPECT_EQ(Raw(ITM_dmDriverExtra), 1016u);
    const auto fields = static_cast<std::uint32_t>(Raw(ITM_dmFields));
    for (std::uint32_t bit : {DM_ORIENTATION, DM_PAPERSIZE, DM_COPIES, DM_PRINTQUALITY, DM_DUPLEX, DM_TTOPTION})
        EXPECT_TRUE(fields & bit) << bit;
    EXPECT_TRUE(fields & DM_COLLATE);  // COLLATE permits sorting: dmCollate follows zdmFuncSelectSort
    EXPECT_EQ(Raw(ITM_dmCollate), 0u);
    EXPECT_FALSE(fields & DM_PAPERLENGTH);
    WCHAR form[33] = {};
    ItmGetString(Ctx(), ItmFindDescriptor(Ctx(), ITM_dmFormName), form, 33);
    EXPECT_EQ(std::u16string(form), u"A4");
}

}  // namespace
}  // namespace zunt::test
