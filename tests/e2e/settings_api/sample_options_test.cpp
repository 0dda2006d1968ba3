// What the sample's layout, header-and-footer and colour-adjustment options make settable:
// each status is set (its verify inside), read back through the interface, and the
// setting reaches the device mode the handle hands out.
#include "settings_api_fixture.h"

#include <cstdio>
#include <memory>
#include <sstream>
#include <string>

namespace zunt::e2e {
namespace {

using SampleOptionsTest = SettingsApiTest;

// A field of a 32-byte record: its offset in u32 words and its value.
struct Field {
    std::size_t word;
    std::uint32_t value;
};

TEST_F(SampleOptionsTest, RecordsSetAndReadBack) {
    struct Case {
        const char* what;
        std::uint32_t id;
        std::uint32_t record[8];      // {version, fields at 4 ... 24, switch at 28}
        std::vector<Field> expected;  // what the get reports
    } cases[] = {
        {"scaling by a percentage, centred (both axes alike)", 11, {2, 1, 150, 0, 1, 0, 0, 1},
         {{1, 1}, {2, 150}, {3, 150}, {4, 1}, {7, 1}}},
        {"scaling to the printed size", 11, {1, 2, 0, 0, 0, 0, 0, 1}, {{1, 2}, {7, 1}}},
        {"two pages a sheet with frames", 14, {2, 1, 1, 0, 0, 0, 0, 1}, {{1, 1}, {2, 1}, {7, 1}}},
        {"four pages a sheet, down then left", 14, {2, 38, 0, 0, 0, 0, 0, 1}, {{1, 38}, {2, 0}, {7, 1}}},
        // 25.4 mm and 12.7 mm are whole dots at 1200 dpi, so they read back as given.
        {"the image shifted left, 25.4 mm by 12.7 mm", 18, {1, 2, 254, 127}, {{1, 2}, {2, 254}, {3, 127}}},
        {"the page turned on the roll", 28, {1, 1}, {{1, 1}}},
        // The margin switch's option opens the margin family.
        {"crop marks, on the first page too", 70, {1, 1, 1}, {{1, 1}, {2, 1}}},
        {"edge corner off", 68, {1, 1, 0, 0, 0, 0, 0, 0}, {{7, 0}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ZuntDrvHandle h = Open();
        std::uint32_t record[8];
        std::memcpy(record, c.record, sizeof record);
        const std::int32_t set = api_.SetStatus(h, c.id, record, nullptr, 0);
        EXPECT_EQ(set, 0) << api_.GetLastError(h);
        std::uint32_t got[8] = {};
        if (set == 0) {
            EXPECT_EQ(api_.GetStatus(h, c.id, got, c.record[0]), 32);
            for (const Field& f : c.expected) EXPECT_EQ(got[f.word], f.value) << "word " << f.word;
        }
        api_.Disable(h);
    }
}

// The switch at offset 28 of status `id` as a second application reads it (status_reader),
// or -1 when it cannot be read.
std::int64_t SwitchInSecondProcess(std::uint32_t id, std::uint32_t version) {
    const std::string command =
        std::string("'") + STATUS_READER_PATH + "' " + std::to_string(id) + " 0=" + std::to_string(version);
    std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen(command.c_str(), "r"), pclose);
    if (!pipe) return -1;
    std::string out;
    char chunk[4096];
    while (std::size_t n = std::fread(chunk, 1, sizeof chunk, pipe.get())) out.append(chunk, n);
    std::istringstream words(out);
    std::string word, hex;
    std::int32_t result = -1, error = 0;
    words >> word >> result >> word >> error >> word >> hex;
    if (result != 32 || hex.size() < 64) return -1;
    std::uint32_t value = 0;
    for (int i = 3; i >= 0; --i) value = value << 8 | static_cast<std::uint32_t>(std::stoul(hex.substr(56 + 2 * i, 2), nullptr, 16));
    return value;
}

TEST_F(SampleOptionsTest, SetsStayInTheHandleUntilItsDevmodeIsTaken) {
    ZuntDrvHandle h = Open();
    const auto before = Devmode(h);
    std::uint32_t scale[8] = {2, 1, 150, 0, 1, 0, 0, 1};
    ASSERT_EQ(api_.SetStatus(h, 11, scale, nullptr, 0), 0) << api_.GetLastError(h);
    EXPECT_FALSE(Devmode(h) == before);
    // A second application starts from the stored settings: scaling is still off there.
    EXPECT_EQ(SwitchInSecondProcess(11, 2), 0);
    api_.Disable(h);
}

TEST_F(SampleOptionsTest, PagesPerSheetOnALandscapePage) {
    // On a landscape page the layouts go by their landscape names, which the sample lists
    // beside the portrait ones.
    ZuntDrvHandle h = Open();
    ASSERT_EQ(Set(h, 6, DMORIENT_LANDSCAPE), 0) << api_.GetLastError(h);
    std::uint32_t nup[8] = {2, 2, 0, 0, 0, 0, 0, 1};
    EXPECT_EQ(api_.SetStatus(h, 14, nup, nullptr, 0), 0) << api_.GetLastError(h);
    std::uint32_t got[8] = {};
    EXPECT_EQ(api_.GetStatus(h, 14, got, 2), 32);
    EXPECT_EQ(got[1], 2u);
    EXPECT_EQ(got[7], 1u);
    api_.Disable(h);
}

TEST_F(SampleOptionsTest, HeaderAndFooter) {
    ZuntDrvHandle h = Open();
    StatusHeaderFooterRecord r{};
    r.version = 2;
    r.flags = 6;  // the page number and the text
    std::strcpy(r.fontName, "Arial");
    r.fontSize = 12;
    r.pagePosition = 4;
    r.pageForm = 1;
    r.textPosition = 0;
    r.textForm = 2;
    std::strcpy(r.text, "Sheet 3 of the plan");
    EXPECT_EQ(api_.SetStatus(h, 47, &r, nullptr, 0), 0) << api_.GetLastError(h);
    StatusHeaderFooterRecord got{};
    EXPECT_EQ(api_.GetStatus(h, 47, &got, 0), 108);
    EXPECT_EQ(got.flags, 6u);
    EXPECT_STREQ(got.fontName, "Arial");
    EXPECT_EQ(got.fontSize, 12u);
    EXPECT_EQ(got.pagePosition, 4u);
    EXPECT_EQ(got.pageForm, 1u);
    EXPECT_EQ(got.textPosition, 0u);
    EXPECT_EQ(got.textForm, 2u);
    EXPECT_STREQ(got.text, "Sheet 3 of the plan");
    // A font size past the option's 72 points is refused with nothing changed.
    r.fontSize = 73;
    ExpectRefusedSet(h, 47, &r, kZuntDrvErrorRefused);
    api_.Disable(h);
}

TEST_F(SampleOptionsTest, AdjustmentsPerObjectClass) {
    ZuntDrvHandle h = Open();
    // Per object, on line art: the brightness goes to the line art's own item, the page's
    // stays.
    ASSERT_EQ(Set(h, 38, 1), 0) << api_.GetLastError(h);
    ASSERT_EQ(Set(h, 257, 1), 0) << api_.GetLastError(h);
    EXPECT_EQ(Value(h, 38), 1);
    EXPECT_EQ(Value(h, 257), 1);
    StatusAdjustRecord brightness{1, {}, -20, 0, 0, 0, {}};
    ASSERT_EQ(api_.SetStatus(h, 40, &brightness, nullptr, 0), 0) << api_.GetLastError(h);
    StatusAdjustRecord got{};
    ASSERT_EQ(api_.GetStatus(h, 40, &got, 0), 32);
    EXPECT_EQ(got.value, 0);
    EXPECT_EQ(got.line, -20);
    EXPECT_EQ(got.text, 0);
    // Object classes past images and modes past per-object are not offered.
    std::uint32_t object[8] = {1, 3};
    ExpectRefusedSet(h, 257, object, kZuntDrvErrorRefused);
    std::uint32_t mode[8] = {1, 2};
    ExpectRefusedSet(h, 38, mode, kZuntDrvErrorRefused);
    api_.Disable(h);
}

}  // namespace
}  // namespace zunt::e2e
