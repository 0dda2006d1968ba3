// Statuses of colour and quality on the sample: the adjustments of the page, the colour
// balance and the toner save are set and read back; what the sample does not offer is refused
// with nothing changed.
#include "settings_api_fixture.h"

#include <cstdio>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace zunt::e2e {
namespace {

using ColourStatusTest = SettingsApiTest;

TEST_F(ColourStatusTest, AdjustmentsForThePageAndPerObject) {
    ZuntDrvHandle h = Open();
    for (std::uint32_t id : {40u, 41u, 42u}) {
        SCOPED_TRACE(id);
        StatusAdjustRecord r{1, {}, -20, 0, 0, 0, {}};
        ASSERT_EQ(api_.SetStatus(h, id, &r, nullptr, 0), 0) << api_.GetLastError(h);
        StatusAdjustRecord got{};
        ASSERT_EQ(api_.GetStatus(h, id, &got, 0), 32);
        EXPECT_EQ(got.value, -20);
    }
    // The colour mode (CAD drawings) and the colour correction of the page.
    for (const auto& [id, value] : {std::pair<std::uint32_t, std::int16_t>{39, 2}, {46, 1}}) {
        SCOPED_TRACE(id);
        StatusAdjustRecord r{1, {}, value, 0, 0, 0, {}};
        ASSERT_EQ(api_.SetStatus(h, id, &r, nullptr, 0), 0) << api_.GetLastError(h);
        StatusAdjustRecord got{};
        ASSERT_EQ(api_.GetStatus(h, id, &got, 0), 32);
        EXPECT_EQ(got.value, value);
    }
    StatusColorBalanceRecord balance{1, {}, 10, -10, 5, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    ASSERT_EQ(api_.SetStatus(h, 43, &balance, nullptr, 0), 0) << api_.GetLastError(h);
    StatusColorBalanceRecord gotBalance{};
    ASSERT_EQ(api_.GetStatus(h, 43, &gotBalance, 0), 32);
    EXPECT_EQ(gotBalance.red, 10);
    EXPECT_EQ(gotBalance.green, -10);
    EXPECT_EQ(gotBalance.blue, 5);

    api_.Disable(h);
}

TEST_F(ColourStatusTest, TonerSaveWithOneValue) {
    ZuntDrvHandle h = Open();
    // The sample's toner save is on or off: the value must be the one it keeps.
    StatusSwitchRecord on{1, 0, {}, 1};
    ASSERT_EQ(api_.SetStatus(h, 264, &on, nullptr, 0), 0) << api_.GetLastError(h);
    StatusSwitchRecord got{};
    ASSERT_EQ(api_.GetStatus(h, 264, &got, 0), 32);
    EXPECT_EQ(got.switchOn, 1u);
    // Switched off, the value is not looked at.
    StatusSwitchRecord off{1, 77, {}, 0};
    ASSERT_EQ(api_.SetStatus(h, 264, &off, nullptr, 0), 0) << api_.GetLastError(h);
    ASSERT_EQ(api_.GetStatus(h, 264, &got, 0), 32);
    EXPECT_EQ(got.switchOn, 0u);
    api_.Disable(h);
}

// The machine path of a file the settings INI names as C:\\_zunt\\LEAF.
std::string DataFile(const std::filesystem::path& machine, const std::u16string& path) {
    std::string leaf;
    for (char16_t c : path.substr(path.rfind(u'\\') + 1)) leaf += static_cast<char>(c);
    std::ifstream in(machine / "drives" / "c" / "_zunt" / leaf, std::ios::binary);
    std::stringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

// The files of the stores whose bytes differ between two looks, by path (host paths).
std::vector<std::string> ChangedFiles(const std::map<std::string, std::string>& before,
                                      const std::map<std::string, std::string>& after) {
    std::vector<std::string> changed;
    for (const auto& [path, bytes] : after)
        if (auto found = before.find(path); found == before.end() || found->second != bytes) changed.push_back(path);
    for (const auto& [path, bytes] : before)
        if (!after.count(path)) changed.push_back(path);
    return changed;
}

TEST_F(ColourStatusTest, UserQualitiesFromTheList) {
    // The package installs four user qualities; a set of macro 32 + n applies entry n and
    // stays in the handle.
    ASSERT_EQ(ReadSetting(u"QualityCount"), u"4");
    ASSERT_EQ(ReadSetting(u"QualityList1Name"), u"Poster");
    ZuntDrvHandle h = Open();
    const auto before = Devmode(h);
    const auto stores = Stores();
    std::vector<std::uint8_t> changed(64, 0);
    StatusMacroRecord poster{1, 0, 0, 33, {}, 1};
    ASSERT_EQ(api_.SetStatus(h, 262, &poster, changed.data(), 0), 0) << api_.GetLastError(h);
    // Applying the quality stores nothing: the print method every set writes (0, as the
    // printer stands) is in the settings INI since the installation, and no file changes.
    const auto after = Stores();
    const std::string ini = (machine_ / "drives" / "c" / "_zunt" / "zuntuser.ini").string();
    EXPECT_NE(stores.at(ini).find("\r\nPrnMethod=0\r\n"), std::string::npos);
    EXPECT_EQ(ChangedFiles(stores, after), std::vector<std::string>{});
    // The bitmap names the statuses the applied quality changed along: its brightness and
    // contrast.
    EXPECT_EQ(Ids(changed), (std::vector<std::uint32_t>{40, 41}));
    EXPECT_FALSE(Devmode(h) == before);
    StatusMacroRecord got{};
    ASSERT_EQ(api_.GetStatus(h, 262, &got, 0), 32);
    EXPECT_EQ(got.userPrintMacro, 33u);
    EXPECT_EQ(got.switchOn, 1u);
    // The Poster quality's brightness and contrast (5, 5) are in force.
    StatusAdjustRecord brightness{};
    ASSERT_EQ(api_.GetStatus(h, 40, &brightness, 0), 32);
    EXPECT_EQ(brightness.value, 5);
    api_.Disable(h);
}

TEST_F(ColourStatusTest, TheUsersOwnQualityIsKeptAsEntry128) {
    // Macro 160 keeps the current quality settings in quality entry 128's file, named at
    // enable time after entry 0's, and applies nothing.
    ZuntDrvHandle h = Open();
    const std::u16string file = ReadSetting(u"QualityList128");
    ASSERT_EQ(file, u"C:\\_zunt\\ZUNTQLIy.zsr");
    StatusAdjustRecord darker{1, {}, -20, 0, 0, 0, {}};
    ASSERT_EQ(api_.SetStatus(h, 40, &darker, nullptr, 0), 0) << api_.GetLastError(h);
    const auto stores = Stores();
    std::vector<std::uint8_t> changed(64, 0);
    StatusMacroRecord own{1, 0, 0, 160, {}, 1};
    ASSERT_EQ(api_.SetStatus(h, 262, &own, changed.data(), 0), 0) << api_.GetLastError(h);
    // The set stores entry 128's file and nothing else (the print method was written by the
    // set before).
    const auto kept = (machine_ / "drives" / "c" / "_zunt" / "ZUNTQLIy.zsr").string();
    EXPECT_EQ(ChangedFiles(stores, Stores()), std::vector<std::string>{kept});
    // Nothing is applied, so no other status changed along.
    EXPECT_EQ(Ids(changed), std::vector<std::uint32_t>{});
    StatusMacroRecord got{};
    ASSERT_EQ(api_.GetStatus(h, 262, &got, 0), 32);
    EXPECT_EQ(got.userPrintMacro, 160u);
    EXPECT_EQ(got.switchOn, 1u);
    StatusAdjustRecord brightness{};
    ASSERT_EQ(api_.GetStatus(h, 40, &brightness, 0), 32);
    EXPECT_EQ(brightness.value, -20);
    // The file holds the quality items as they stood, the brightness among them.
    const std::string stored = DataFile(machine_, file);
    EXPECT_NE(stored.find("zdmBrightness=-20"), std::string::npos) << stored;
    EXPECT_NE(stored.find("zdmDstResolutionW=600"), std::string::npos) << stored;
    // A second application describes the file as a settings file of this printer.
    std::string path;
    for (char16_t c : file) path += static_cast<char>(c);
    const std::string command = std::string("'") + STATUS_READER_PATH + "' 1 0=1 '4=s:" + path + "'";
    std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen(command.c_str(), "r"), pclose);
    ASSERT_TRUE(pipe);
    std::string out;
    char chunk[4096];
    while (std::size_t n = std::fread(chunk, 1, sizeof chunk, pipe.get())) out.append(chunk, n);
    EXPECT_EQ(out.rfind("result 824\nerror 0\n", 0), 0u) << out;
    api_.Disable(h);
}

TEST_F(ColourStatusTest, AUserQualityInForceFixesTheColourSettings) {
    // The quality page's check box offers the user quality (capability 270). While it is
    // off, or on with the user's own quality, the colour settings are the user's; a listed
    // quality in force fixes them.
    ZuntDrvHandle h = Open();
    ASSERT_EQ(api_.GetCaps(h, 270, nullptr), 1);
    StatusAdjustRecord darker{1, {}, -10, 0, 0, 0, {}};
    EXPECT_EQ(api_.SetStatus(h, 40, &darker, nullptr, 0), 0) << api_.GetLastError(h);
    StatusMacroRecord poster{1, 0, 0, 33, {}, 1};
    ASSERT_EQ(api_.SetStatus(h, 262, &poster, nullptr, 0), 0) << api_.GetLastError(h);
    for (std::uint32_t id : {40u, 41u, 43u}) {
        SCOPED_TRACE(id);
        StatusColorBalanceRecord record{1, {}, 10, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
        StatusAdjustRecord adjust{1, {}, 10, 0, 0, 0, {}};
        ExpectRefusedSet(h, id, id == 43 ? static_cast<void*>(&record) : &adjust, kZuntDrvErrorMacroFixed);
    }
    StatusMacroRecord own{1, 0, 0, 160, {}, 1};
    ASSERT_EQ(api_.SetStatus(h, 262, &own, nullptr, 0), 0) << api_.GetLastError(h);
    EXPECT_EQ(api_.SetStatus(h, 40, &darker, nullptr, 0), 0) << api_.GetLastError(h);
    StatusMacroRecord off{1, 0, 0, 0, {}, 0};
    ASSERT_EQ(api_.SetStatus(h, 262, &off, nullptr, 0), 0) << api_.GetLastError(h);
    StatusMacroRecord got{};
    ASSERT_EQ(api_.GetStatus(h, 262, &got, 0), 32);
    EXPECT_EQ(got.switchOn, 0u);
    StatusAdjustRecord lighter{1, {}, 15, 0, 0, 0, {}};
    EXPECT_EQ(api_.SetStatus(h, 40, &lighter, nullptr, 0), 0) << api_.GetLastError(h);
    StatusAdjustRecord brightness{};
    ASSERT_EQ(api_.GetStatus(h, 40, &brightness, 0), 32);
    EXPECT_EQ(brightness.value, 15);
    api_.Disable(h);
}

TEST_F(ColourStatusTest, RefusalsChangeNothing) {
    struct Case {
        const char* what;
        std::uint32_t id;
        std::uint32_t record[8];
        std::int32_t code;
    } cases[] = {
        // Items that no page shows yet are unavailable: the engine answers code 2.
        {"all four planes off", 35, {1, 0, 0, 0, 0}, kZuntDrvErrorUnsupported},
        {"planes the sample shows on no page", 35, {1, 1, 1, 1, 1}, kZuntDrvErrorUnsupported},
        {"a colour mode the printer does not list", 39, {1, 0, 9}, kZuntDrvErrorRefused},
        {"a brightness past its range", 40, {1, 0, 60}, kZuntDrvErrorRefused},
        {"a blue balance past its range", 43, {1, 0, 10 | (160u << 16)}, kZuntDrvErrorRefused},
        {"an ICM intent without colour matching", 267, {1, 0, 1}, kZuntDrvErrorRefused},
        {"a colour-matching mode the printer does not offer", 269, {1, 0, 4}, kZuntDrvErrorRefused},
        // The quality page lists user qualities 1-8 (macros 32-39).
        {"a user print macro the sample does not list", 262, {1, 0, 0, 40, 0, 0, 0, 1}, kZuntDrvErrorRefused},
        {"a toner-save value other than the one kept", 264, {1, 1, 0, 0, 0, 0, 0, 1}, kZuntDrvErrorRefused},
    };
    ZuntDrvHandle h = Open();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::uint32_t record[8];
        std::memcpy(record, c.record, sizeof record);
        ExpectRefusedSet(h, c.id, record, c.code);
    }
    // The intent's capability does not answer (the sample has no colour-matching switch),
    // so neither does its get; the matching mode's does, with the standard matching.
    StatusAdjustRecord r{};
    EXPECT_EQ(api_.GetStatus(h, 267, &r, 0), -1);
    ASSERT_EQ(api_.GetStatus(h, 269, &r, 0), 32);
    EXPECT_EQ(r.value, 0);
    api_.Disable(h);
}

}  // namespace
}  // namespace zunt::e2e
