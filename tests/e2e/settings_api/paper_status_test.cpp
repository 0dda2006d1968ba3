// The settings-file, paper and output-paper statuses (1, 7, 8): what a set stores in the
// device mode, what a get reads back in the settings' units, and refusals that leave the
// device mode, the settings INI and printer data as they were.
#include "settings_api_fixture.h"

#include <array>
#include <fstream>

namespace zunt::e2e {
namespace {

constexpr std::size_t kDmDisplayUnit = 580;  // zdmDspUnit in the stored device mode: 0 metric, 1 inch
constexpr std::uint32_t kDmPaperSizeField = 0x2, kDmPaperLengthField = 0x4, kDmPaperWidthField = 0x8;

class PaperStatusTest : public SettingsApiTest {
 protected:
    // The handle's settings in 1/100 inch (unit 1) or 1/10 mm (unit 0): its own device mode
    // with the unit switched, merged back as an application would.
    void UseUnit(ZuntDrvHandle h, std::uint8_t unit) {
        auto dm = Devmode(h);
        dm[kDmDisplayUnit] = unit;
        std::vector<std::uint8_t> out(kZuntDrvDevmodeSize);
        ASSERT_EQ(api_.GetDevmodeEx(h, kZuntDrvDevmodeMerge, out.data(), dm.data()), kZuntDrvDevmodeSize);
        ASSERT_EQ(Devmode(h)[kDmDisplayUnit], unit);
    }
    void UseInches(ZuntDrvHandle h) { UseUnit(h, 1); }
    StatusPaperRecord Paper(ZuntDrvHandle h, std::uint32_t version = 0) {
        StatusPaperRecord r{};
        EXPECT_EQ(api_.GetStatus(h, 7, &r, version), 32);
        return r;
    }
};

TEST_F(PaperStatusTest, CustomSizesInTheDeviceModeAndBack) {
    ZuntDrvHandle h = Open();
    UseUnit(h, 0);  // a printer installed on a US machine starts in inches
    std::int32_t smallest[2] = {}, largest[2] = {};
    ASSERT_EQ(api_.GetCaps(h, 125, smallest), 1);
    ASSERT_EQ(api_.GetCaps(h, 124, largest), 1);
    ASSERT_GE(largest[1], 40000) << "the sample's banner length";

    // The sample takes roll widths from 210 mm and lengths from 257 mm.
    EXPECT_EQ(smallest[0], 2100);
    EXPECT_EQ(smallest[1], 2570);

    // The shorter side becomes the width, in the caller's record too.
    StatusPaperRecord r{1, kZuntDrvPaperCustom, 3000, 2800, 0, {}};
    ASSERT_EQ(api_.SetStatus(h, 7, &r, nullptr, 0), 0) << api_.GetLastError(h);
    EXPECT_EQ(r.width, 2800);
    EXPECT_EQ(r.length, 3000);
    auto dm = Devmode(h);
    EXPECT_EQ(DmShort(dm, kDmPaperSize), 256);
    EXPECT_EQ(DmShort(dm, kDmPaperWidth), 2800);
    EXPECT_EQ(DmShort(dm, kDmPaperLength), 3000);
    EXPECT_EQ(DmFields(dm) & (kDmPaperSizeField | kDmPaperLengthField | kDmPaperWidthField),
              kDmPaperLengthField | kDmPaperWidthField);
    StatusPaperRecord got = Paper(h);
    EXPECT_EQ(got.version, 2u);
    EXPECT_EQ(got.paper, 256u);
    EXPECT_EQ(got.width, 2800);
    EXPECT_EQ(got.length, 3000);

    // A side past the device mode's 16-bit fields: that field is zero and the paper size
    // stands for it, the side that fits keeps its field; the get reads the size kept in
    // 1/1200 inch.
    StatusPaperRecord banner{1, kZuntDrvPaperCustom, 2100, 40000, 0, {}};
    ASSERT_EQ(api_.SetStatus(h, 7, &banner, nullptr, 0), 0) << api_.GetLastError(h);
    dm = Devmode(h);
    EXPECT_EQ(DmShort(dm, kDmPaperWidth), 2100);
    EXPECT_EQ(DmShort(dm, kDmPaperLength), 0);
    EXPECT_EQ(DmFields(dm) & (kDmPaperSizeField | kDmPaperLengthField | kDmPaperWidthField),
              kDmPaperSizeField | kDmPaperWidthField);
    got = Paper(h);
    EXPECT_EQ(got.width, 2100);
    EXPECT_EQ(got.length, 40000);

    // A standard paper hands the size back to dmPaperSize.
    StatusPaperRecord a4{1, 9, 0, 0, 0, {}};
    ASSERT_EQ(api_.SetStatus(h, 7, &a4, nullptr, 0), 0) << api_.GetLastError(h);
    dm = Devmode(h);
    EXPECT_EQ(DmShort(dm, kDmPaperSize), 9);
    EXPECT_NE(DmFields(dm) & kDmPaperSizeField, 0u);
    api_.Disable(h);
}

TEST_F(PaperStatusTest, InchSettingsConvertAtTheRecordsEdge) {
    ZuntDrvHandle h = Open();
    UseInches(h);
    // Letter in 1/100 inch is stored in 0.1 mm and reads back as given.
    StatusPaperRecord letter{1, kZuntDrvPaperCustom, 850, 1100, 0, {}};
    ASSERT_EQ(api_.SetStatus(h, 7, &letter, nullptr, 0), 0) << api_.GetLastError(h);
    const auto dm = Devmode(h);
    EXPECT_EQ(DmShort(dm, kDmPaperWidth), 2159);
    EXPECT_EQ(DmShort(dm, kDmPaperLength), 2794);
    const StatusPaperRecord got = Paper(h);
    EXPECT_EQ(got.width, 850);
    EXPECT_EQ(got.length, 1100);
    // The output paper "as the input" reports the same size.
    StatusOutputPaperRecord out{};
    ASSERT_EQ(api_.GetStatus(h, 8, &out, 2), 32);
    EXPECT_EQ(out.paper, kZuntDrvOutputPaperSameAsInput);
    EXPECT_EQ(out.width, 850);
    EXPECT_EQ(out.length, 1100);
    api_.Disable(h);
}

// Every size typed in 1/100 inch is taken and reads back as typed. Fifty hundredths are
// 127 tenths of a millimetre, so fifty sizes in a row meet every way the two units fall
// against each other; the device mode holds each to the tenth at or above it.
TEST_F(PaperStatusTest, EverySizeTypedInInchesIsTakenAndReadsBackAsTyped) {
    ZuntDrvHandle h = Open();
    UseInches(h);
    for (std::int32_t width = 827; width < 877; ++width) {
        const std::int32_t length = width + 342;  // from 8.27 x 11.69 in (A4)
        StatusPaperRecord r{1, kZuntDrvPaperCustom, width, length, 0, {}};
        ASSERT_EQ(api_.SetStatus(h, 7, &r, nullptr, 0), 0) << width << " x " << length << ": " << api_.GetLastError(h);
        const auto dm = Devmode(h);
        EXPECT_GE(DmShort(dm, kDmPaperWidth) * 100, width * 254) << width;
        EXPECT_LT(DmShort(dm, kDmPaperWidth) * 100, width * 254 + 100) << width;
        const StatusPaperRecord got = Paper(h);
        EXPECT_EQ(got.width, width);
        EXPECT_EQ(got.length, length);
    }
    // The landscape pair of the edge case: 21 x 14.8 in comes back turned.
    StatusPaperRecord turned{1, kZuntDrvPaperCustom, 2100, 1480, 0, {}};
    ASSERT_EQ(api_.SetStatus(h, 7, &turned, nullptr, 0), 0) << api_.GetLastError(h);
    EXPECT_EQ(turned.width, 1480);
    EXPECT_EQ(turned.length, 2100);
    EXPECT_EQ(Paper(h).width, 1480);
    api_.Disable(h);
}

TEST_F(PaperStatusTest, RefusedPaperSetsChangeNothing) {
    struct Case {
        const char* what;
        std::int32_t api;
        StatusPaperRecord record;
    } cases[] = {
        {"a custom size without a width", 16, {1, kZuntDrvPaperCustom, 0, 2970, 0, {}}},
        {"a custom length past the printer's largest", 16, {1, kZuntDrvPaperCustom, 2100, 2000000, 0, {}}},
        // In 1/100 inch, the unit of a printer installed on a US machine: 8.26 in is 209.8 mm.
        {"a custom width below the printer's smallest", 16, {1, kZuntDrvPaperCustom, 826, 2970, 0, {}}},
        {"a paper the option lacks", 16, {1, 4000, 0, 0, 0, {}}},
        {"a custom orientation the option lacks", 16, {2, kZuntDrvPaperCustom, 2100, 2970, 77, {}}},
        {"a version 2 record before interface version 12", 11, {2, 9, 0, 0, 0, {}}},
        {"the version-16 limits below version 16 (16-bit)", 15, {1, kZuntDrvPaperCustom, 2100, 40000, 0, {}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ZuntDrvHandle h = Open(c.api);
        StatusPaperRecord record = c.record;
        ExpectRefusedSet(h, 7, &record, kZuntDrvErrorRefused);
        api_.Disable(h);
    }
}

TEST_F(PaperStatusTest, GetsAtEachVersion) {
    ZuntDrvHandle h = Open();
    // Version 0 reads the driver's layout and writes nothing past it.
    std::array<std::uint8_t, 64> buffer;
    for (std::uint32_t id : {7u, 8u}) {
        SCOPED_TRACE(id);
        buffer.fill(0xCC);
        ASSERT_EQ(api_.GetStatus(h, id, buffer.data(), 0), 32);
        for (std::size_t i = 32; i < buffer.size(); ++i) EXPECT_EQ(buffer[i], 0xCC) << i;
        EXPECT_EQ(buffer[0], id == 7 ? 2 : 3);
    }
    // Version 1 of the output paper has no size: the fields are left as given.
    StatusOutputPaperRecord v1{};
    v1.width = -5;
    ASSERT_EQ(api_.GetStatus(h, 8, &v1, 1), 32);
    EXPECT_EQ(v1.width, -5);
    api_.Disable(h);
    // Before interface version 12 a version 2 paper record is refused with code 6.
    h = Open(11);
    StatusPaperRecord r{};
    EXPECT_EQ(api_.GetStatus(h, 7, &r, 2), -1);
    EXPECT_EQ(api_.GetLastError(h), kZuntDrvErrorVersionTooNew);
    EXPECT_EQ(api_.GetStatus(h, 7, &r, 1), 32);
    api_.Disable(h);
}

TEST_F(PaperStatusTest, OutputCustomSizeNeedsItsVersion) {
    ZuntDrvHandle h = Open();
    StatusOutputPaperRecord v1{1, kZuntDrvOutputPaperCustom, 2100, 2970, 0, {}};
    ExpectRefusedSet(h, 8, &v1, kZuntDrvErrorRefused);
    api_.Disable(h);
}

TEST_F(PaperStatusTest, SettingsFileRefusals) {
    ZuntDrvHandle h = Open();
    const std::filesystem::path header = machine_ / "drives" / "c" / "headerless.zpo";
    { std::ofstream(header) << "[Nobody]\nzdmCopies=3\n"; }
    struct Case {
        const char* what;
        std::string path;
        std::int32_t code;
    } cases[] = {
        {"a relative path", "settings.zpo", kZuntDrvErrorSettingsFile},
        {"a missing file", "C:\\missing\\settings.zpo", kZuntDrvErrorSettingsFile},
        {"a path without its terminator", std::string(260, 'C'), kZuntDrvErrorSettingsFile},
        {"a file whose header is not this printer's", "C:\\headerless.zpo", kZuntDrvErrorLoadFailed},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        StatusSettingsFileRecord r{};
        std::memcpy(r.path, c.path.data(), std::min(c.path.size(), sizeof r.path));
        ExpectRefusedSet(h, 1, &r, c.code);
        std::memset(r.presetName, 'x', sizeof r.presetName);
        EXPECT_EQ(api_.GetStatus(h, 1, &r, 0), -1);
        EXPECT_EQ(api_.GetLastError(h), c.code);
        EXPECT_EQ(r.presetName[0], 'x');
    }
    EXPECT_EQ(api_.GetStatus(h, 1, nullptr, 0), 824);
    // A held job's print method keeps the settings: refused before the path is looked at.
    WritePrivateProfileStringW(kPrinterW, u"PrnMethod", u"3", SettingsIni().c_str());
    StatusSettingsFileRecord r{};
    std::strcpy(r.path, "settings.zpo");
    ExpectRefusedSet(h, 1, &r, kZuntDrvErrorRefused);
    api_.Disable(h);
}

}  // namespace
}  // namespace zunt::e2e
