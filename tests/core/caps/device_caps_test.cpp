// The device-capability lists on contexts of the sample printer, with its description
// or a variant of it.
#include "caps/device_caps.h"
#include "context/feature_modules.h"
#include "core/library_kind.h"
#include "description_fixture.h"
#include "items/item_access.h"
#include "items/item_ids.h"
#include "language/resource_strings.h"
#include "userlists/free_sizes.h"

#include "winspool.h"

#include <cstring>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace zunt::test {
namespace {

// The sample description with one part of it replaced.
std::string Variant(const std::string& from, const std::string& to) {
    std::string text = SampleDescriptionText();
    const std::size_t at = text.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    if (at != std::string::npos) text.replace(at, from.size(), to);
    return text;
}

class CapsTest : public DescriptionTest {
protected:
    void TearDown() override {
        CoreSetLibraryKind(LibraryKind::Interface);
        RestoreModules();
        DescriptionTest::TearDown();
    }
    // The context's own modules back, before it is freed.
    void RestoreModules() {
        if (ctx_ && ctx_->work) ctx_->work->modules = saved_;
    }
    DriverContext* OpenText(const std::string& text) {
        DriverContext* ctx = Open(text);
        if (!ctx) return nullptr;
        saved_ = ctx->work->modules;
        // English strings (a zeroed record would ask for the Japanese library).
        Set({{ITM_dmOrientation, DMORIENT_PORTRAIT}, {ITM_zdmDstResolutionW, 600}, {ITM_zdmDstResolutionH, 600},
             {ITM_dmPrintQuality, 600}, {ITM_zdmLanguageID, 1}});
        return ctx;
    }
    DriverContext* Ctx() { return ctx_.get(); }
    void Set(std::initializer_list<std::pair<std::uint16_t, std::uint64_t>> values) {
        for (const auto& [item, value] : values) ItmSetRawValue(Ctx(), item, value);
    }
    // One module whose event hook answers `event` by setting the 64-bit slot.
    void AnswerEvent(std::uint32_t event) {
        answered_ = event;
        entry_.event = [](DriverContext*, std::uint32_t e, void* data, void*) -> std::int32_t {
            if (e == answered_ && data) *static_cast<std::uint64_t*>(data) = 1;
            return 0;
        };
        holder_ = {&entry_, 1};
        ctx_->work->modules = &holder_;
    }

    std::vector<std::uint16_t> Papers(std::uint16_t item = ITM_dmPaperSize) {
        const std::int32_t n = CapGetPapers(Ctx(), nullptr, item);
        if (n < 0) return {};
        std::vector<std::uint16_t> out(static_cast<std::size_t>(n));
        EXPECT_EQ(CapGetPapers(Ctx(), out.data(), item), n);
        return out;
    }
    std::vector<std::u16string> PaperNames(std::uint16_t item = ITM_dmPaperSize) {
        const std::int32_t n = CapGetPaperNames(Ctx(), nullptr, kCapPaperNameChars, item);
        std::vector<WCHAR> buffer(static_cast<std::size_t>(std::max(n, 0)) * kCapPaperNameChars, u'#');
        EXPECT_EQ(CapGetPaperNames(Ctx(), buffer.data(), kCapPaperNameChars, item), n);
        std::vector<std::u16string> names;
        for (std::int32_t i = 0; i < n; ++i) names.emplace_back(buffer.data() + i * kCapPaperNameChars);
        return names;
    }
    std::vector<std::pair<std::int32_t, std::int32_t>> PaperSizes(std::uint16_t item = ITM_dmPaperSize) {
        const std::int32_t n = CapGetPaperSizes(Ctx(), nullptr, item);
        std::vector<POINTL> points(static_cast<std::size_t>(std::max(n, 0)));
        EXPECT_EQ(CapGetPaperSizes(Ctx(), points.data(), item), n);
        std::vector<std::pair<std::int32_t, std::int32_t>> sizes;
        for (const POINTL& p : points) sizes.push_back({p.x, p.y});
        return sizes;
    }
    std::vector<std::uint16_t> Bins() {
        const std::int32_t n = CapGetBins(Ctx(), nullptr);
        if (n < 0) return {};
        std::vector<std::uint16_t> out(static_cast<std::size_t>(n));
        EXPECT_EQ(CapGetBins(Ctx(), out.data()), n);
        return out;
    }
    std::vector<std::int32_t> Resolutions(std::int32_t mode) {
        std::vector<std::int32_t> out(32, -1);
        const std::int32_t n = CapListResolutions(Ctx(), out.data(), mode);
        out.resize(static_cast<std::size_t>(n) * (mode == 1 ? 1 : 2));
        return out;
    }
    std::u16string StringOf(std::uint16_t id) {
        WCHAR text[kCapPaperNameChars] = {};
        ResLoadString(Ctx(), id, text, kCapPaperNameChars, 1);
        return text;
    }

private:
    static inline std::uint32_t answered_ = 0;
    UcfModuleEntry entry_{};
    UcfModuleHolder holder_{};
    UcfModuleHolder* saved_ = nullptr;
};

// The sample's papers: the sheets, the roll papers, the custom size and the ten free sizes.
const std::vector<std::uint16_t> kSamplePapers = {
    267, 268, 66,  8,   9,   270, 271, 269, 12,  1,   5,   3,   14,  541, 512, 518, 542, 543, 544, 545, 546,
    547, 548, 529, 533, 570, 538, 571, 559, 562, 256, 384, 385, 386, 387, 388, 389, 390, 391, 392, 393};

TEST_F(CapsTest, PaperListsStayParallelUnderAnExclusion) {
    ASSERT_NE(OpenText(SampleDescriptionText()), nullptr);
    EXPECT_EQ(Papers(), kSamplePapers);
    std::vector<std::u16string> names = PaperNames();
    ASSERT_EQ(names.size(), kSamplePapers.size());
    EXPECT_EQ(names[4], StringOf(41));  // A4 by its string
    EXPECT_FALSE(names[4].empty());
    auto sizes = PaperSizes();
    ASSERT_EQ(sizes.size(), kSamplePapers.size());
    EXPECT_EQ(sizes[4], (std::pair<std::int32_t, std::int32_t>{2100, 2970}));

    // A0 on the sheet feed: the rules exclude the sheets wider than it takes and the roll
    // papers from all three lists alike.
    Set({{ITM_dmDefaultSource, DMBIN_MANUAL}, {ITM_dmPaperSize, 267}});
    const std::vector<std::uint16_t> sheetFeed = {66,  8,   9,   269, 12,  1,   5,   3,   14,  541, 512, 518, 542,
                                                  256, 384, 385, 386, 387, 388, 389, 390, 391, 392, 393};
    EXPECT_EQ(Papers(), sheetFeed);
    names = PaperNames();
    ASSERT_EQ(names.size(), sheetFeed.size());
    EXPECT_EQ(names[0], StringOf(39));
    sizes = PaperSizes();
    ASSERT_EQ(sizes.size(), sheetFeed.size());
    EXPECT_EQ(sizes[0], (std::pair<std::int32_t, std::int32_t>{4200, 5940}));
}

TEST_F(CapsTest, AValueWithoutANameRowFailsTheCodesButKeepsItsName) {
    // Option value 2 is a tray's, so paper has no value-name row for it.
    ASSERT_NE(OpenText(Variant("*ZUD_PaperSize IDS_PAPERSIZE_A0:",
                               "*ZUD_PaperSize IDS_PAPERSOURCE_UPPER: \"\"\n*ZUD_PaperSize IDS_PAPERSIZE_A0:")),
              nullptr);
    EXPECT_EQ(CapGetPapers(Ctx(), nullptr, ITM_dmPaperSize), -1);
    const std::vector<std::u16string> names = PaperNames();
    ASSERT_EQ(names.size(), kSamplePapers.size() + 1);
    EXPECT_EQ(names[0], StringOf(2));
    EXPECT_EQ(PaperSizes().size(), kSamplePapers.size() + 1);
}

TEST_F(CapsTest, FreeAndCustomSizesShowTheirOwnNameAndSize) {
    ASSERT_NE(OpenText(SampleDescriptionText()), nullptr);
    UlistLoadAllFreeSizes(Ctx());
    // Free size 1 (row 0): its list name and 18 x 36 in.
    std::uint8_t* row = Ctx()->work->freeSizes[0].bytes;
    std::memset(row, 0, 64);
    std::memcpy(row, "Site plan", 9);
    const std::uint32_t width = 21600, length = 43200;
    std::memcpy(row + kFreeSizeRowWidthAt, &width, 4);
    std::memcpy(row + kFreeSizeRowLengthAt, &length, 4);
    // The custom size from its items: 10 x 20 in.
    Set({{ITM_zdmPaperFreeSizeWidth, 12000}, {ITM_zdmPaperFreeSizeLength, 24000}});
    const std::size_t custom = 30, free1 = 31;  // positions in the sample's paper list
    ASSERT_EQ(kSamplePapers[custom], 256);
    ASSERT_EQ(kSamplePapers[free1], 384);
    const std::vector<std::u16string> names = PaperNames();
    ASSERT_EQ(names.size(), kSamplePapers.size());
    EXPECT_EQ(names[free1], u"Site plan");
    const auto sizes = PaperSizes();
    ASSERT_EQ(sizes.size(), kSamplePapers.size());
    EXPECT_EQ(sizes[custom], (std::pair<std::int32_t, std::int32_t>{2540, 5080}));
    EXPECT_EQ(sizes[free1], (std::pair<std::int32_t, std::int32_t>{4572, 9144}));
    // A list name that fills its 64 bytes is cut, never read past.
    std::memset(row, 'x', 64);
    EXPECT_EQ(PaperNames()[free1], std::u16string(63, u'x'));
}

// The roll feeds' bin codes.
constexpr std::uint16_t kRoll1 = 287, kRoll2 = 288;

TEST_F(CapsTest, BinsAndModuleEvent33) {
    // The sample's four trays, the automatic choice first, each with its code and name.
    ASSERT_NE(OpenText(SampleDescriptionText()), nullptr);
    ASSERT_EQ(CapGetBins(Ctx(), nullptr), 4);
    EXPECT_EQ(Bins().front(), DMBIN_AUTO);
    EXPECT_EQ(CapGetBinNames(Ctx(), nullptr, kCapBinNameChars), 4);
    ctx_.reset();

    // Without it, and with the second roll excluded for large paper.
    std::string text = Variant("*ZUD_InputTray IDS_PAPERSOURCE_AUTO: \"ALL\"\n", "");
    const std::string tray = "  ZUD_InputTray NULL TrayLocked TrayConditions Alert2 LockedTray NULL TrayLocked";
    ASSERT_NE(text.find(tray), std::string::npos);
    text.replace(text.find(tray), tray.size(), "  ZUD_InputTray NULL TrayLocked RollTwoSmallOnly Alert2 LockedTray NULL TrayLocked");
    text.replace(text.find("*Action 1="), 0, "*Item 90=RollTwoSmallOnly: {\n  IDS_PAPERSOURCE_ROLL2 LargePaper NULL NULL\n}\n\n");
    text.replace(text.find("*DefaultZUD_InputTray: IDS_PAPERSOURCE_AUTO"), 43, "*DefaultZUD_InputTray: IDS_PAPERSOURCE_ROLL1");
    ASSERT_NE(OpenText(text), nullptr);
    Set({{ITM_dmPaperSize, DMPAPER_A4}});
    EXPECT_EQ(Bins(), (std::vector<std::uint16_t>{kRoll1, kRoll2, DMBIN_MANUAL}));
    Set({{ITM_dmPaperSize, 267}});  // A0
    EXPECT_EQ(Bins(), (std::vector<std::uint16_t>{kRoll1, DMBIN_MANUAL}));
    std::vector<WCHAR> names(3 * kCapBinNameChars, u'#');
    ASSERT_EQ(CapGetBinNames(Ctx(), names.data(), kCapBinNameChars), 2);
    EXPECT_EQ(std::u16string(names.data() + kCapBinNameChars), StringOf(4).substr(0, kCapBinNameChars - 1));
    EXPECT_EQ(names[2 * kCapBinNameChars], u'#');  // nothing past the listed names
    // A module asks for every bin.
    AnswerEvent(kEventListAllBins);
    EXPECT_EQ(Bins(), (std::vector<std::uint16_t>{kRoll1, kRoll2, DMBIN_MANUAL}));
    EXPECT_EQ(CapGetBinNames(Ctx(), nullptr, kCapBinNameChars), 3);
}

TEST_F(CapsTest, ResolutionsInTheirOptionShapes) {
    // A list of dpi values: pairs, or codes in mode 1 and in the service library.
    ASSERT_NE(OpenText(SampleDescriptionText()), nullptr);
    EXPECT_EQ(Resolutions(0), (std::vector<std::int32_t>{600, 600, 300, 300, 1200, 1200}));
    EXPECT_EQ(Resolutions(1), (std::vector<std::int32_t>{3, 1, 4}));
    std::int32_t codes[6] = {};
    CoreSetLibraryKind(LibraryKind::Service);
    EXPECT_EQ(CapGetResolutions(Ctx(), codes), 3);
    EXPECT_EQ(codes[0], 3);
    CoreSetLibraryKind(LibraryKind::Interface);
    ctx_.reset();

    // 300 dpi excluded for large paper, unless a module asks for every resolution.
    std::string excluding = Variant("*Action 1=", "*Item 91=ResolutionConditions: {\n  IDS_RESO_300DPI LargePaper NULL NULL\n}\n\n*Action 1=");
    excluding.replace(excluding.find("  ZUD_Copies NULL"), 0, "  ZUD_Resolution NULL NULL ResolutionConditions NULL NULL NULL NULL\n");
    ASSERT_NE(OpenText(excluding), nullptr);
    Set({{ITM_dmPaperSize, 267}});  // A0
    EXPECT_EQ(Resolutions(0), (std::vector<std::int32_t>{600, 600, 1200, 1200}));
    AnswerEvent(kEventListAllResolutions);
    EXPECT_EQ(Resolutions(0), (std::vector<std::int32_t>{600, 600, 300, 300, 1200, 1200}));
    RestoreModules();
    ctx_.reset();

    // A number: the current resolution alone.
    const std::string list = "*ZUD_Resolution IDS_RESO_600DPI: \"\"\n*ZUD_Resolution IDS_RESO_300DPI: \"\"\n"
                             "*ZUD_Resolution IDS_RESO_1200DPI: \"\"\n*DefaultZUD_Resolution: IDS_RESO_600DPI\n";
    const std::string from = "*OpenUI *ZUD_Resolution: PickOne\n" + list;
    ASSERT_NE(OpenText(Variant(from, "*OpenUI *ZUD_Resolution: Numeric\n*NumericValue: \"3 600 300 1200 1 1\"\n")),
              nullptr);
    Set({{ITM_zdmDstResolutionW, 400}});
    EXPECT_EQ(Resolutions(0), (std::vector<std::int32_t>{400, 400}));
    std::int32_t pair[2] = {};
    EXPECT_EQ(CapListResolutions(Ctx(), pair, 1), 1);  // still a pair in mode 1
    EXPECT_EQ(pair[1], 400);
    Set({{ITM_zdmDstResolutionW, 0}});
    EXPECT_EQ(Resolutions(0), (std::vector<std::int32_t>{600, 600}));  // not offered: the default
    ctx_.reset();

    // A number without values hands over to the combined resolution, which this model's
    // description does not declare: the model's default.
    ASSERT_NE(OpenText(Variant(from, "*OpenUI *ZUD_Resolution: Numeric\n")), nullptr);
    Set({{ITM_zdmDstResolutionW, 400}});
    EXPECT_EQ(Resolutions(0), (std::vector<std::int32_t>{600, 600}));
}

TEST(CapSquareRunFilterTest, OnePairPerRunOfSquareRows) {
    CapSquareRunFilter filter;
    const ResolutionRow rows[] = {{3, 600, 600}, {17, 600, 600}, {90, 600, 300}, {1, 300, 300}, {36, 600, 600}};
    const bool taken[] = {true, false, false, true, true};
    for (std::size_t i = 0; i < std::size(rows); ++i) EXPECT_EQ(filter.Take(rows[i]), taken[i]) << i;
}

TEST_F(CapsTest, ExtentsOrientationDuplexAndColour) {
    // Through the template: the built-in limits in 0.1 mm; the maximum length (150,000)
    // held at the largest value its half holds.
    std::int16_t extent[2] = {};
    EXPECT_EQ(CapGetExtent(&CtxGetTemplate(), extent, DC_MINEXTENT), (2570 << 16) | 2100);
    EXPECT_EQ(extent[0], 2100);
    EXPECT_EQ(extent[1], 2570);
    EXPECT_EQ(CapGetExtent(nullptr, extent, DC_MAXEXTENT), (32767 << 16) | 9144);
    EXPECT_EQ(extent[1], 32767);
    EXPECT_EQ(CapGetOrientationAngle(&CtxGetTemplate()), 90);

    // A printer's context showing inches answers the same.
    ASSERT_NE(OpenText(SampleDescriptionText()), nullptr);
    Set({{ITM_zdmDspUnit, 1}});
    EXPECT_EQ(CapGetExtent(Ctx(), nullptr, DC_MINEXTENT), (2570 << 16) | 2100);
    EXPECT_EQ(CapGetExtent(Ctx(), nullptr, DC_MAXEXTENT), (32767 << 16) | 9144);

    EXPECT_EQ(CapHasDuplex(Ctx()), 0);
    Set({{ITM_zdmSourceOptionTypeDuplex, 1}});
    EXPECT_EQ(CapHasDuplex(Ctx()), 1);

    struct Case {
        bool colourMachine;
        std::uint32_t lockBits;
        std::int16_t dmColor;
        int answer;
    };
    const Case cases[] = {
        {true, 1, DMCOLOR_MONOCHROME, 0}, {true, 0, DMCOLOR_MONOCHROME, 1}, {true, 1, DMCOLOR_COLOR, 1},
        {false, 0, DMCOLOR_COLOR, 0},     {true, 2, DMCOLOR_MONOCHROME, 1},
    };
    for (const Case& c : cases) {
        Set({{ITM_zdmMachineTypeColor, c.colourMachine ? 1u : 0u}, {ITM_dmColor, static_cast<std::uint16_t>(c.dmColor)}});
        EXPECT_EQ(CapIsColorDevice(c.lockBits, Ctx()->devmode), c.answer)
            << c.colourMachine << " " << c.lockBits << " " << c.dmColor;
    }
    EXPECT_EQ(CapIsColorDevice(0, nullptr), 0);
}

}  // namespace
}  // namespace zunt::test
