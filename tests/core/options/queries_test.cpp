// The node in force under its conditions, paper geometry and extents (free and custom
// sizes in each library's build), and the font lists of the description.
#include "core/library_kind.h"
#include "core/sys_memory.h"
#include "description/font_queries.h"
#include "description/option_nodes.h"
#include "description_fixture.h"
#include "items/item_access.h"
#include "items/item_ids.h"
#include "rules/active_option_node.h"
#include "userlists/paper_queries.h"

#include <gtest/gtest.h>
#include <string>

namespace zunt::test {
namespace {

using QueryTest = DescriptionTest;

// Item 13 has two option nodes: the input tray and the preset's tray choice, each
// with its own Exclusive entry.
constexpr std::string_view kTwoNodes = R"(*OpenUI *ZUD_InputTray: PickOne
*ZUD_InputTray: IDList { IDS_PAPERSOURCE_AUTO IDS_PAPERSOURCE_UPPER }
*CloseUI
*OpenUI *ZUD_IDC_PRESET_CHOICE_SOURCETRAY: PickOne
*ZUD_IDC_PRESET_CHOICE_SOURCETRAY: IDList { IDS_PAPERSOURCE_MIDDLE }
*CloseUI
*OpenUI *ZUD_Copies: Numeric
*NumericValue: 210 "3 1 1 999 1 10"
*CloseUI
*Judge 1=Many: ZUD_Copies > 99
*Judge 2=Huge: ZUD_Copies > 500
*Exclusive: {
  ZUD_InputTray Many NULL NULL NULL NULL NULL NULL
  ZUD_IDC_PRESET_CHOICE_SOURCETRAY Huge Many NULL NULL NULL NULL NULL
}
)";

// Bit 1 of the tests asks for the first Exclusive column and bit 2 for the second; a node is
// passed over when a tested condition holds. With 100 copies Many holds and Huge does not. Tests 1
// rules out the slot node but not the preset, tests 2 finds nothing in the slot node's second
// column, and tests 3 rules out both. With 600 copies Huge holds as well, so tests 1 alone leaves
// no node.
TEST_F(QueryTest, TheFirstNodeWhoseTestedConditionsDoNotHoldApplies) {
    DriverContext* ctx = Open(kTwoNodes);
    ASSERT_TRUE(ctx && ctx->description);
    const std::uint16_t tray = ItemOf("ZUD_InputTray");
    const OptionNode* slot = DescFindOptionNode(tray, ctx);
    // The preset node shares its item id with the tray, so a lookup by item gives the tray's node;
    // the preset is reached by its UI number, 2007.
    const OptionNode* preset = DescFindListNode(2007, ctx);
    ASSERT_TRUE(slot && preset && slot != preset);
    const struct { std::uint64_t copies; std::uint32_t tests; const OptionNode* node; } cases[] = {
        {1, 1, slot},      {1, 3, slot},      {100, 0, slot},       // no test asked: the slot node
        {100, 1, preset},  {100, 2, slot},    {100, 3, nullptr},    // preset disabled by Many
        {600, 1, nullptr},
    };
    for (const auto& c : cases) {
        ItmSetValue(ctx, ItemOf("ZUD_Copies"), c.copies);
        EXPECT_EQ(DescFindConditionedNode(tray, ctx, c.tests), c.node) << c.copies << "/" << c.tests;
    }
    // ZUD_Color has no node in this text, so there is nothing to choose from.
    EXPECT_EQ(DescFindConditionedNode(ItemOf("ZUD_Color"), ctx, 1), nullptr);
    // The active node of other items is the slot node, whatever the conditions.
    EXPECT_EQ(DescFindActiveOptionNode(tray, ctx), slot);
}

TEST_F(QueryTest, TheCustomSizeNodeIsLookedUpOnTheInputSideAndTheSideIsPutBack) {
    DriverContext* ctx = Open(kTwoNodes);
    ASSERT_TRUE(ctx);
    // The value is set beforehand and read back after the lookup. The text declares no custom size
    // option, so the lookup ends without a node, and the side must be restored on that path too.
    ItmSetRawValue(ctx, ITM_wdmInputFreeSizeType, 2);
    EXPECT_EQ(DescFindActiveOptionNode(ITM_zdmPaperFreeSizeWidth, ctx), nullptr);
    EXPECT_EQ(ItmGetRawValue(ctx, ITM_wdmInputFreeSizeType), 2u);
    // Valid rows are 0 to count - 1, so -1 and count are the nearest indexes outside on either
    // end.
    EXPECT_EQ(DescGetNodeOfItemIndex(ctx, -1), nullptr);
    EXPECT_EQ(DescGetNodeOfItemIndex(ctx, ctx->items->count), nullptr);
    for (std::int64_t row = 0; row < ctx->items->count; ++row)
        if (ctx->items->rows[row].id == ItemOf("ZUD_Copies")) {
            // The index is a row of the context's item table, not an item id; the row's id then
            // leads to the same node as a direct lookup.
            EXPECT_EQ(DescGetNodeOfItemIndex(ctx, row), DescFindOptionNode(ItemOf("ZUD_Copies"), ctx));
        }
}

constexpr std::string_view kPapers = R"(*OpenUI *ZUD_PaperSize: PickPage
*ZUD_PaperSize IDS_PAPERSIZE_A0: "A0"
*ZUD_PaperSize IDS_PAPERSIZE_A1: "A1"
*ZUD_PaperSize IDS_PAPERSIZE_A2: "A2"
*PageMMValue Size IDS_PAPERSIZE_A0: "8410 11890"
*PageMMValue Size IDS_PAPERSIZE_A1: "5940 8410"
*PageValue Area IDS_PAPERSIZE_A0: 253 DMORIENT_PORTRAIT ZUD_TonerSave True "236 472 19394 27143 19866 28087"
*PageValue Area IDS_PAPERSIZE_A0: 253 DMORIENT_PORTRAIT "118 118 19630 27851 19866 28087"
*PageValue Area IDS_PAPERSIZE_A1: 253 DMORIENT_LANDSCAPE "10 20 300 400 19866 14031"
*CloseUI
*OpenUI *ZUD_TonerSave: Boolean
*CloseUI
)";

// The six numbers of a PageValue record are left, top, width, height and the page's two sides,
// while the result holds edges. For A0 without toner saving, right is 118 + 19630 = 19748 and
// bottom is 118 + 27851 = 27969. With toner saving on, both A0 records fit and the one with the
// condition, written first, is expected.
TEST_F(QueryTest, PaperGeometryByResolutionOrientationAndCondition) {
    DriverContext* ctx = Open(kPapers);
    ASSERT_TRUE(ctx && ctx->description);
    ItmSetValue(ctx, ITM_dmOrientation, ValueOf("DMORIENT_PORTRAIT"));
    // Records name the destination resolution by its option value (253 is 600 dpi).
    const struct {
        const char* paper;
        std::uint64_t dpi, toner;
        int found;
        DescPaperArea area;
        DescPaperExtent extent;
    } cases[] = {
        {"IDS_PAPERSIZE_A0", 253, 0, 1, {118, 118, 19748, 27969}, {19866, 28087}},
        {"IDS_PAPERSIZE_A0", 253, 1, 1, {236, 472, 19630, 27615}, {19866, 28087}},
        {"IDS_PAPERSIZE_A1", 253, 0, 1, {20, 10, 420, 310}, {14031, 19866}},  // turned
        {"IDS_PAPERSIZE_A0", 251, 0, 0, {}, {}},
        {"IDS_PAPERSIZE_A2", 253, 0, 0, {}, {}},
        {"IDS_PAPERSIZE_A3", 253, 0, 0, {}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.paper) + " " + std::to_string(c.dpi) + " " + std::to_string(c.toner));
        ItmSetValue(ctx, ITM_zdmDstResolutionW, c.dpi);
        ItmSetValue(ctx, ItemOf("ZUD_TonerSave"), c.toner);
        // The -1 fill makes a field that the call leaves unwritten fail the comparisons below.
        DescPaperArea area{-1, -1, -1, -1};
        DescPaperExtent extent{-1, -1};
        ASSERT_EQ(DescGetPaperGeometry(ctx, &area, &extent, ValueOf(c.paper)), c.found);
        // When nothing is found, only the return value is checked; the expected area and extent of
        // those cases are empty.
        if (!c.found) continue;
        EXPECT_EQ(area.left, c.area.left);
        EXPECT_EQ(area.top, c.area.top);
        EXPECT_EQ(area.right, c.area.right);
        EXPECT_EQ(area.bottom, c.area.bottom);
        EXPECT_EQ(extent.width, c.extent.width);
        EXPECT_EQ(extent.length, c.extent.length);
    }
}

TEST_F(QueryTest, WithoutAPageOptionThereIsNoPaper) {
    // A paper option of another kind has no page records to read.
    for (std::string_view text : {std::string_view("*OpenUI *ZUD_Copies: Numeric\n*CloseUI\n"),
                                  std::string_view("*OpenUI *ZUD_PaperSize: PickOne\n*ZUD_PaperSize: IDList { IDS_PAPERSIZE_A0 }\n*CloseUI\n")}) {
        DriverContext* ctx = Open(text);
        ASSERT_TRUE(ctx);
        // A0 is selected in both rounds, so the zero results come from the kind of option and not
        // from a missing selection.
        ItmSetValue(ctx, ITM_dmPaperSize, ValueOf("IDS_PAPERSIZE_A0"));
        DescPaperExtent extent{};
        // The area pointer may be null here; only the extent is asked for.
        EXPECT_EQ(DescGetPaperGeometry(ctx, nullptr, &extent, ValueOf("IDS_PAPERSIZE_A0")), 0);
        EXPECT_EQ(DescGetPaperExtent(ctx, &extent, 0), 0);
        EXPECT_EQ(DescGetSelectedPaperExtent(ctx, &extent), 0);
    }
}

// An ASSERT cannot be used in a function that returns a value, so a failed call is reported by
// EXPECT and the -1 extent goes back to the caller, where the comparison fails as well.
DescPaperExtent Selected(DriverContext* ctx) {
    DescPaperExtent extent{-1, -1};
    EXPECT_EQ(DescGetSelectedPaperExtent(ctx, &extent), 1);
    return extent;
}
DescPaperExtent Output(DriverContext* ctx) {
    DescPaperExtent extent{-1, -1};
    EXPECT_EQ(DescGetOutputPaperExtent(ctx, &extent), 1);
    return extent;
}
bool Is(const DescPaperExtent& e, std::int32_t width, std::int32_t length) {
    return e.width == width && e.length == length;
}

TEST_F(QueryTest, StandardPaperExtentsTurnForLandscapeAndTheOutputPaperLeavesTheInputAsItWas) {
    DriverContext* ctx = Open(kPapers);
    ASSERT_TRUE(ctx);
    ItmSetValue(ctx, ITM_dmPaperSize, ValueOf("IDS_PAPERSIZE_A0"));
    // ItmSetValue takes the option's value, while the output paper item is set raw further down.
    // Reading the raw value back gives the code for A0 that can be used there.
    const std::uint64_t a0 = ItmGetRawValue(ctx, ITM_dmPaperSize);
    ItmSetValue(ctx, ITM_dmPaperSize, ValueOf("IDS_PAPERSIZE_A1"));
    const std::uint64_t a1 = ItmGetRawValue(ctx, ITM_dmPaperSize);
    // Raw orientation 1 is portrait and 2 is landscape, as in DEVMODE. The extents come from the
    // PageMMValue lines, in tenths of a millimetre.
    ItmSetRawValue(ctx, ITM_dmOrientation, 1);
    EXPECT_TRUE(Is(Selected(ctx), 5940, 8410));
    DescPaperExtent extent{};
    EXPECT_EQ(DescGetPaperExtent(ctx, &extent, ITM_dmPaperSize), 1);
    EXPECT_TRUE(Is(extent, 5940, 8410));
    ItmSetRawValue(ctx, ITM_dmOrientation, 2);
    EXPECT_TRUE(Is(Selected(ctx), 8410, 5940));

    // With 1024 the output takes the input paper, so the result equals the selected A1, turned for
    // landscape.
    ItmSetRawValue(ctx, ITM_zdmOutPaperSize, 1024);
    EXPECT_TRUE(Is(Output(ctx), 8410, 5940));
    ItmSetRawValue(ctx, ITM_zdmOutPaperSize, a0);
    EXPECT_TRUE(Is(Output(ctx), 11890, 8410));
    // The output lookup for A0 must leave the input paper at A1; the saved code shows that it
    // does.
    EXPECT_EQ(ItmGetRawValue(ctx, ITM_dmPaperSize), a1);
}

TEST_F(QueryTest, FreeAndCustomSizesComeFromTheirItemsInEachLibrary) {
    DriverContext* ctx = Open(kPapers);
    ASSERT_TRUE(ctx);
    // The custom size 210 x 297 mm in 1/1200 inch; the print custom size 297 x 420 mm.
    ItmSetValue(ctx, ITM_zdmPaperFreeSizeWidth, 9921);
    ItmSetValue(ctx, ITM_zdmPaperFreeSizeLength, 14031);
    ItmSetValue(ctx, ITM_zdmPrintFreeSizeWidth, 14031);
    ItmSetValue(ctx, ITM_zdmPrintFreeSizeLength, 19842);
    // The public DEVMODE sizes are already in tenths of a millimetre and differ from the custom
    // size, so a result shows which pair was read.
    ItmSetRawValue(ctx, ITM_dmPaperWidth, 1000);
    ItmSetRawValue(ctx, ITM_dmPaperLength, 2000);
    ItmSetRawValue(ctx, ITM_dmOrientation, 2);
    // Orientation is landscape throughout. Paper 256 reads 1000 x 2000 from the public items, or
    // 2100 x 2970 from the custom items once shortOver is 1, which turned gives 2970 x 2100. Paper
    // 448 reads the print custom size, 2970 x 4200, turned to 4200 x 2970.
    const struct {
        LibraryKind library;
        std::uint64_t paper, fields, shortOver;
        std::int32_t width, length;
    } inputs[] = {
        // The public size as it stands: turned for landscape by the interface library only.
        {LibraryKind::Interface, 256, 0, 0, 2000, 1000},
        {LibraryKind::Service, 256, 0, 0, 1000, 2000},
        {LibraryKind::Graphics, 256, 0, 0, 1000, 2000},
        // The custom size's own items, turned in every library.
        {LibraryKind::Service, 256, 0, 1, 2970, 2100},
        // A custom code with the paper-size field set reads its cache row, not a free
        // size that does not exist.
        {LibraryKind::Interface, 448, 2, 0, 4200, 2970},
    };
    for (const auto& c : inputs) {
        SCOPED_TRACE(c.paper * 10 + static_cast<int>(c.library));
        // The library kind is set without a context, so it lasts beyond this loop and this test;
        // the last line sets it back to Interface.
        CoreSetLibraryKind(c.library);
        ItmSetRawValue(ctx, ITM_dmPaperSize, c.paper);
        ItmSetRawValue(ctx, ITM_dmFields, c.fields);
        ItmSetRawValue(ctx, ITM_zdmFuncSelectFreeShortOver, c.shortOver);
        EXPECT_TRUE(Is(Selected(ctx), c.width, c.length)) << Selected(ctx).width << "x" << Selected(ctx).length;
    }

    // The output side: no exchange, except in the graphics library for a row kept in
    // landscape.
    ItmSetRawValue(ctx, ITM_zdmOutPaperSize, 448);
    ItmSetRawValue(ctx, ITM_zdmPrintFreeSizeOrient, 2);
    CoreSetLibraryKind(LibraryKind::Interface);
    // The input orientation is still landscape here, yet the output size stays 2970 x 4200 in the
    // interface library.
    EXPECT_TRUE(Is(Output(ctx), 2970, 4200));
    CoreSetLibraryKind(LibraryKind::Graphics);
    EXPECT_TRUE(Is(Output(ctx), 4200, 2970));
    CoreSetLibraryKind(LibraryKind::Interface);
}

constexpr std::string_view kFonts = R"(*DeviceFonts: IDList {
  { "Courier" 1 }
  { "Helvetica" 2 }
  { "A font name longer than thirty-one characters" 3 }
}
*FontCartridge: IDList { { "OCR-B" 102 } }
*OpenUI *ZUD_FontTable: FontTbl
*ZUD_FontTable IDS_FONTTABLE_STANDARD: "S"
*ZUD_FontTable IDS_FONTTABLE_SUBSTITUTE: "T"
*TTFS Fonts IDS_FONTTABLE_SUBSTITUTE: IDList {
  { "Arial" "Helvetica" }
  { "Times New Roman" "Times" }
}
*CloseUI
)";

TEST_F(QueryTest, FontListsCarryTheirOwnCountsAndNamesCutToTheRecord) {
    DriverContext* ctx = Open(kFonts);
    ASSERT_TRUE(ctx && ctx->description);
    std::int32_t count = -1;
    // The caller owns each returned array, so it goes straight into a SysMemoryPtr that frees it.
    // The count arrives separately, since the array carries no end mark that the test relies on.
    SysMemoryPtr<DescDeviceFont> fonts(DescGetDeviceFonts(ctx, &count));
    ASSERT_TRUE(fonts);
    ASSERT_EQ(count, 3);
    EXPECT_EQ(fonts.get()[1].id, 2u);
    EXPECT_EQ(std::u16string(fonts.get()[1].name), u"Helvetica");
    // The name is cut to 31 characters, which leaves room for the terminating zero; reading it as
    // a string depends on that zero.
    EXPECT_EQ(std::u16string(fonts.get()[2].name), u"A font name longer than thirty-");
    SysMemoryPtr<DescDeviceFont> cartridges(DescGetFontCartridges(ctx, &count));
    ASSERT_TRUE(cartridges);
    EXPECT_EQ(count, 1);
    EXPECT_EQ(cartridges.get()[0].id, 102u);
    EXPECT_EQ(std::u16string(cartridges.get()[0].name), u"OCR-B");

    // The substitution pairs come from the first table entry that has any.
    SysMemoryPtr<DescFontSubstitute> pairs(DescGetFontSubstitutes(ctx, &count));
    ASSERT_TRUE(pairs);
    EXPECT_EQ(count, 2);
    // In each pair the first string is the font to replace and the second is its substitute.
    // IDS_FONTTABLE_STANDARD has no pairs, so the lookup must go past it.
    EXPECT_EQ(std::u16string(pairs.get()[1].fontName), u"Times New Roman");
    EXPECT_EQ(std::u16string(pairs.get()[1].substituteName), u"Times");
}

TEST_F(QueryTest, MissingFontListsGiveNullAndTellTheCountOnlyWhenThereIsADescription) {
    DriverContext* ctx = Open("*OpenUI *ZUD_Copies: Numeric\n*CloseUI\n");
    ASSERT_TRUE(ctx);
    std::int32_t count = -1;
    EXPECT_EQ(DescGetDeviceFonts(ctx, &count), nullptr);
    // With a description present, a missing device font list writes a count of 0 over the -1.
    EXPECT_EQ(count, 0);
    count = -1;
    EXPECT_EQ(DescGetFontSubstitutes(ctx, &count), nullptr);
    // Without a font table option the substitution lookup leaves the count alone, unlike the
    // device font lookup, so callers should set it beforehand.
    EXPECT_EQ(count, -1);
    ctx->description = nullptr;
    EXPECT_EQ(DescGetFontCartridges(ctx, &count), nullptr);
    EXPECT_EQ(count, -1);
    // The count pointer may be null when there is no description.
    EXPECT_EQ(DescGetDeviceFonts(ctx, nullptr), nullptr);
}

}  // namespace
}  // namespace zunt::test
