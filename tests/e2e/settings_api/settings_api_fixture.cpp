#include "settings_api_fixture.h"

#include "package_copy.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <sstream>

namespace zunt::e2e {

void SettingsApiTest::SetUp() {
    OutsideAppTest::SetUp();
    if (HasFatalFailure()) return;
    api_.CheckAPIVer = Export<PFN_ZUNTDrvCheckAPIVer>("ZUNTDrvCheckAPIVer");
    api_.Init = Export<PFN_ZUNTDrvInit>("ZUNTDrvInit");
    api_.Enable = Export<PFN_ZUNTDrvEnable>("ZUNTDrvEnable");
    api_.Disable = Export<PFN_ZUNTDrvDisable>("ZUNTDrvDisable");
    api_.GetLastError = Export<PFN_ZUNTDrvGetLastError>("ZUNTDrvGetLastError");
    api_.GetCaps = Export<PFN_ZUNTDrvGetCaps>("ZUNTDrvGetCaps");
    api_.SetStatus = Export<PFN_ZUNTDrvSetStatus>("ZUNTDrvSetStatus");
    api_.GetStatus = Export<PFN_ZUNTDrvGetStatus>("ZUNTDrvGetStatus");
    api_.GetDevmode = Export<PFN_ZUNTDrvGetDevmode>("ZUNTDrvGetDevmode");
    api_.GetDevmodeEx = Export<PFN_ZUNTDrvGetDevmodeEx>("ZUNTDrvGetDevmodeEx");
    api_.SaveQualityData = Export<PFN_ZUNTDrvSaveQualityData>("ZUNTDrvSaveQualityData");
    api_.RestoreQualityData = Export<PFN_ZUNTDrvRestoreQualityData>("ZUNTDrvRestoreQualityData");
    closedCallsAtStart_ = ZuntClosedPrinterHandleCalls();
}

void SettingsApiTest::TearDown() {
    OutsideAppTest::TearDown();
    EXPECT_EQ(ZuntClosedPrinterHandleCalls(), closedCallsAtStart_) << "calls on closed printer handles";
}

ZuntDrvHandle SettingsApiTest::Open(std::int32_t version) {
    EXPECT_EQ(api_.CheckAPIVer(kPrinter), 16);
    ZuntDrvInitRecord init{0, version};
    EXPECT_EQ(api_.Init(1, &init), 1);
    ZuntDrvHandle h = api_.Enable(kPrinter);
    EXPECT_NE(h, 0);
    return h;
}

void SettingsApiTest::SetModelValue(const char16_t* key, const char16_t* value) {
    WritePrivateProfileStringW(u"ZUNTAPI", key, value, kModelIni);
}

std::u16string SettingsApiTest::ReadIni(const char16_t* path, const char16_t* section, const char16_t* key) {
    char16_t text[512] = {};
    GetPrivateProfileStringW(section, key, u"<none>", text, 512, path);
    return text;
}

std::u16string SettingsApiTest::SettingsIni() {
    CreateDirectoryW(u"C:\\_zunt", nullptr);
    return u"C:\\_zunt\\zuntuser.ini";
}

void SettingsApiTest::UseDescription(const std::function<void(std::string&)>& edit) {
    std::ifstream in(std::string(ZUNT_TEST_PACKAGE_DIR) + "/zunt510.zpd", std::ios::binary);
    std::stringstream whole;
    whole << in.rdbuf();
    std::string text = whole.str();
    ASSERT_FALSE(text.empty());
    edit(text);
    // The sister model is installed as its own package is: the sample printer goes, and
    // the printer comes again from a package with the edited description (its driver's
    // default device mode and stored options are the sister model's).
    HANDLE printer = nullptr;
    PRINTER_DEFAULTSW all{nullptr, nullptr, PRINTER_ALL_ACCESS};
    ASSERT_TRUE(OpenPrinterW(const_cast<LPWSTR>(kPrinterW), &printer, &all));
    EXPECT_TRUE(DeletePrinter(printer));
    ClosePrinter(printer);
    const std::filesystem::path package =
        zunt::test::CopyPackageWithDescription(std::filesystem::path(getenv("ZUNT_MACHINE")) / "package", text);
    ASSERT_EQ(RunHost("install --package '" + package.string() + "'"), 0);
}

void SettingsApiTest::ReplaceOnce(std::string& text, std::string_view from, std::string_view to) {
    const auto at = text.find(from);
    ASSERT_NE(at, std::string::npos) << from;
    text.replace(at, from.size(), to);
}

std::vector<std::uint8_t> SettingsApiTest::Bitmap(ZuntDrvHandle h) {
    std::vector<std::uint8_t> bitmap(static_cast<std::size_t>(api_.GetCaps(h, 0, nullptr)));
    api_.GetCaps(h, 0, bitmap.data());
    return bitmap;
}

std::vector<std::uint32_t> SettingsApiTest::Ids(const std::vector<std::uint8_t>& bitmap) {
    std::vector<std::uint32_t> ids;
    for (std::uint32_t id = 1; id <= bitmap.size() * 8; ++id)
        if (ZuntDrvBitmapHas(bitmap.data(), id)) ids.push_back(id);
    return ids;
}

std::vector<std::uint32_t> SettingsApiTest::Range(std::initializer_list<std::pair<std::uint32_t, std::uint32_t>> runs) {
    std::vector<std::uint32_t> ids;
    for (auto [a, b] : runs)
        for (std::uint32_t i = a; i <= b; ++i) ids.push_back(i);
    return ids;
}

std::vector<std::uint8_t> SettingsApiTest::Devmode(ZuntDrvHandle h, std::int32_t flags) {
    std::vector<std::uint8_t> dm(kZuntDrvDevmodeSize);
    EXPECT_EQ(api_.GetDevmode(h, flags, dm.data()), kZuntDrvDevmodeSize);
    return dm;
}

std::vector<std::uint32_t> SettingsApiTest::List(ZuntDrvHandle h, std::uint32_t id) {
    const auto n = api_.GetCaps(h, id, nullptr);
    if (n <= 0) return {};
    std::vector<std::uint32_t> values(static_cast<std::size_t>(n));
    EXPECT_EQ(api_.GetCaps(h, id, values.data()), n) << id;
    return values;
}

std::vector<std::string> SettingsApiTest::Names(ZuntDrvHandle h, std::uint32_t id, std::size_t slot) {
    const auto n = api_.GetCaps(h, id, nullptr);
    if (n <= 0) return {};
    std::vector<char> slots(static_cast<std::size_t>(n) * slot);
    EXPECT_EQ(api_.GetCaps(h, id, slots.data()), n) << id;
    std::vector<std::string> names;
    for (std::size_t i = 0; i < static_cast<std::size_t>(n); ++i)
        names.emplace_back(&slots[i * slot], strnlen(&slots[i * slot], slot));
    return names;
}

std::int64_t SettingsApiTest::Value(ZuntDrvHandle h, std::uint32_t id) {
    StatusValueRecord record{};
    if (api_.GetStatus(h, id, &record, 0) != static_cast<std::int32_t>(sizeof record)) return -1;
    return record.value;
}

std::int32_t SettingsApiTest::Set(ZuntDrvHandle h, std::uint32_t id, std::uint32_t value, std::uint8_t* changed) {
    StatusValueRecord record{1, value, {}};
    return api_.SetStatus(h, id, &record, changed, 0);
}

}  // namespace zunt::e2e

namespace zunt::e2e {
namespace {

std::map<std::string, std::string> Files(const std::filesystem::path& folder) {
    std::map<std::string, std::string> files;
    if (!std::filesystem::exists(folder)) return files;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder)) {
        if (!entry.is_regular_file()) continue;
        std::ifstream in(entry.path(), std::ios::binary);
        std::stringstream bytes;
        bytes << in.rdbuf();
        files[entry.path().string()] = bytes.str();
    }
    return files;
}

}  // namespace

std::map<std::string, std::string> SettingsApiTest::Stores() const {
    auto files = Files(machine_ / "spooler");
    for (auto& [path, bytes] : Files(machine_ / "drives" / "c" / "_zunt")) files[path] = bytes;
    return files;
}

void SettingsApiTest::ExpectRefusedSet(ZuntDrvHandle h, std::uint32_t id, void* record, std::int32_t code) {
    const auto dm = Devmode(h);
    const auto stores = Stores();
    std::vector<std::uint8_t> changed(64, 0xFF);
    EXPECT_EQ(api_.SetStatus(h, id, record, changed.data(), 0), -1);
    EXPECT_EQ(api_.GetLastError(h), code);
    EXPECT_EQ(changed, std::vector<std::uint8_t>(64, 0));
    const auto after = Devmode(h);
    EXPECT_TRUE(after == dm) << Differences(dm, after);
    EXPECT_TRUE(Stores() == stores);
}

SecondRead ReadInSecondProcess(const std::string& args) {
    SecondRead read;
    std::unique_ptr<FILE, int (*)(FILE*)> pipe(
        popen((std::string("'") + STATUS_READER_PATH + "' " + args).c_str(), "r"), pclose);
    if (!pipe) return read;
    std::string out;
    char chunk[4096];
    while (std::size_t n = std::fread(chunk, 1, sizeof chunk, pipe.get())) out.append(chunk, n);
    std::istringstream lines(out);
    std::string word, hex;
    lines >> word >> read.result >> word >> read.error >> word >> hex;
    for (std::size_t i = 0; i + 1 < hex.size(); i += 2)
        read.record.push_back(static_cast<std::uint8_t>(std::stoul(hex.substr(i, 2), nullptr, 16)));
    return read;
}

}  // namespace zunt::e2e
