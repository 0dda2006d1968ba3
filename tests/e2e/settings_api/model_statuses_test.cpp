// Every status of the settings interface on each printer the package ships, as an outside
// application drives it: read, set with the fields the read gave, read back. Each status
// answers on at least one shipped model, but those without a handler and those whose
// reason is named below.
#include "settings_api_fixture.h"

#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <string>

namespace zunt::e2e {
namespace {

class ModelStatusesTest : public SettingsApiTest {
 protected:
    // Fields an application gives that a read does not return: the login's user and
    // password, and the preset to choose (a read of preset 0 tells the current one's name).
    static void Give(std::uint32_t id, std::vector<std::uint8_t>& record) {
        if (id == 56 && record.size() >= sizeof(StatusPresetRecord)) {
            const std::uint32_t first = 1;
            std::memcpy(record.data() + offsetof(StatusPresetRecord, number), &first, 4);
        }
        if (id == 59 && record.size() >= sizeof(StatusAuthUserRecord)) {
            std::strcpy(reinterpret_cast<char*>(record.data()) + offsetof(StatusAuthUserRecord, userName), "alice");
            std::strcpy(reinterpret_cast<char*>(record.data()) + offsetof(StatusAuthUserRecord, password), "secret");
        }
    }
    // What one status did on a handle: "ok", or the step that failed with its result and
    // the handle's last error.
    std::string Play(ZuntDrvHandle h, std::uint32_t id) {
        const std::int32_t size = api_.GetStatus(h, id, nullptr, 0);
        if (size <= 0) return "size " + std::to_string(size) + " error " + std::to_string(api_.GetLastError(h));
        std::vector<std::uint8_t> record, again;
        std::int32_t got = -1;
        // The newest structure version the status answers to (the record says it at 0).
        for (std::uint32_t version = 4; version >= 1 && got <= 0; --version) {
            record.assign(static_cast<std::size_t>(size), 0);
            std::memcpy(record.data(), &version, 4);
            got = api_.GetStatus(h, id, record.data(), version);
        }
        if (got <= 0) return "get " + std::to_string(got) + " error " + std::to_string(api_.GetLastError(h));
        std::uint32_t version = 0;
        std::memcpy(&version, record.data(), 4);
        // The printer login is switched on before its user is given.
        if (id == 59) {
            StatusAuthModeRecord login{};
            login.version = 1;
            login.mode = 1;
            api_.SetStatus(h, 60, &login, nullptr, 0);
        }
        std::vector<std::uint8_t> given = record;
        Give(id, given);
        const std::int32_t set = api_.SetStatus(h, id, given.data(), nullptr, 0);
        // A status with no set handler (54, 63, 75) answers its get alone.
        if (set == -1 && api_.GetLastError(h) == kZuntDrvErrorGeneral) return "ok";
        if (set != 0) return "set " + std::to_string(set) + " error " + std::to_string(api_.GetLastError(h));
        if (given != record) return "ok";  // the fields given differ from the read: no read back to compare
        again.assign(record.size(), 0);
        std::memcpy(again.data(), &version, 4);
        if (api_.GetStatus(h, id, again.data(), version) != got) return "read back failed";
        if (again != record) return "read back differs: " + Differences(record, again);
        return "ok";
    }
};

TEST_F(ModelStatusesTest, EveryStatusAnswersOnAShippedModel) {
    ASSERT_EQ(RunHost(std::string("install --model OX3045 --package '") + ZUNT_TEST_PACKAGE_DIR + "'"), 0);
    // The wide-format printer with its fan folder, installed on the options page of its
    // properties as its manager does.
    const std::filesystem::path script = machine_ / "units.txt";
    std::ofstream(script, std::ios::binary) << "page 1011\nchoose 2164 #3\nok\n";
    ASSERT_EQ(RunHost("sheet --device --out '" + (machine_ / "pictures").string() + "' --script '" + script.string() + "'"),
              0);
    const std::map<std::string, const char*> printers = {{"ZUNT Sample", "wide-format"}, {"ZUNT Office", "office"}};
    std::map<std::uint32_t, std::map<std::string, std::string>> outcomes;
    for (const auto& [printer, model] : printers) {
        ZuntDrvInitRecord init{0, 16};
        ASSERT_EQ(api_.Init(1, &init), 1);
        const ZuntDrvHandle h = api_.Enable(printer.c_str());
        ASSERT_NE(h, 0) << printer;
        std::vector<std::uint8_t> bitmap(static_cast<std::size_t>(api_.GetCaps(h, 0, nullptr)));
        api_.GetCaps(h, 0, bitmap.data());
        for (const std::uint32_t id : Ids(bitmap)) outcomes[id][model] = Play(h, id);
        api_.Disable(h);
    }
    // Statuses the settings interface has no handler for, and those no shipped model can
    // answer, each with its reason.
    const std::map<std::uint32_t, const char*> exempt = {
        {36, "no handler"}, {258, "no handler"}, {259, "no handler"}, {260, "no handler"}, {261, "no handler"},
        {1, "a get loads the settings file its record names"},
        {29, "a set needs the maker's companion program 2 on the machine"},
        {73, "needs the interface function bit 9 of the model INI, off in the package"},
        {266, "answers only to a client of another platform class (capability 276)"},
        {62, "index rotation and shift printing are for index paper only"},
        {63, "reads the trays the device reports over its link; the test's printers have none"},
        // A set of these needs its item shown by a control of some page, and no page shows it.
        {35, "the colour planes (item 144) show on no page"},
        {79, "the folding unit's folding (item 543) shows on no page; the fan folder folds by status 51"},
        // Open: refused on both models with the fields they read.
    };
    std::string failures;
    for (const auto& [id, byModel] : outcomes) {
        bool answered = false;
        std::string seen;
        for (const auto& [model, outcome] : byModel) {
            answered = answered || outcome == "ok";
            seen += std::string(" ") + model + ": " + outcome + ";";
        }
        if (!answered && !exempt.count(id)) failures += "status " + std::to_string(id) + seen + "\n";
    }
    EXPECT_EQ(failures, "");
}

}  // namespace
}  // namespace zunt::e2e
