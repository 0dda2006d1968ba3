// The settings interface of zuntexc.dll as an outside application drives it: the library
// is loaded by name and reached only through its exports, on the sample printer of a
// fresh machine installed by the host program. This program includes only the public
// header of the interface and the stand-in's Windows headers.
#include <gtest/gtest.h>
#include <unistd.h>

#include <array>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "base/machine.h"  // ZuntMachineCreate: the stand-in's own administration call
#include "windows.h"
#include "zunt/api/zuntdrv_api.h"

namespace {

constexpr char kPrinter[] = "ZUNT Sample";
constexpr char16_t kModelIni[] = u"C:\\Windows\\System32\\spool\\drivers\\x64\\3\\zuntmodel.ini";

int RunHost(const std::string& args) {
    const std::string command = std::string("'") + ZUNTHOST_PATH + "' " + args + " >/dev/null 2>&1";
    return std::system(command.c_str());
}

struct Api {
    PFN_ZUNTDrvCheckAPIVer CheckAPIVer;
    PFN_ZUNTDrvInit Init;
    PFN_ZUNTDrvEnable Enable;
    PFN_ZUNTDrvDisable Disable;
    PFN_ZUNTDrvGetLastError GetLastError;
    PFN_ZUNTDrvGetCaps GetCaps;
    PFN_ZUNTDrvSetStatus SetStatus;
    PFN_ZUNTDrvGetStatus GetStatus;
    PFN_ZUNTDrvGetDevmode GetDevmode;
    PFN_ZUNTDrvGetDevmodeEx GetDevmodeEx;
    PFN_ZUNTDrvSaveQualityData SaveQualityData;
    PFN_ZUNTDrvRestoreQualityData RestoreQualityData;
};

class SettingsApiTest : public ::testing::Test {
 protected:
    void SetUp() override {
        static int counter = 0;
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        machine_ = std::filesystem::path(ZUNT_TEST_MACHINES_DIR) /
                   (std::string("e2e-api-") + info->name() + "-" + std::to_string(getpid()) + "-" + std::to_string(counter++));
        std::filesystem::remove_all(machine_);
        std::filesystem::create_directories(machine_);
        setenv("ZUNT_MACHINE", machine_.c_str(), 1);
        ASSERT_TRUE(ZuntMachineCreate(machine_.c_str()));
        ASSERT_EQ(RunHost(std::string("install --package '") + ZUNT_TEST_PACKAGE_DIR + "'"), 0);
        module_ = LoadLibraryW(u"zuntexc.dll");
        ASSERT_NE(module_, nullptr);
        // Through void*: an export is a plain address until it is given its type.
        auto get = [&](const char* name) {
            void* p = reinterpret_cast<void*>(GetProcAddress(module_, name));
            EXPECT_NE(p, nullptr) << name;
            return p;
        };
        api_.CheckAPIVer = reinterpret_cast<PFN_ZUNTDrvCheckAPIVer>(get("ZUNTDrvCheckAPIVer"));
        api_.Init = reinterpret_cast<PFN_ZUNTDrvInit>(get("ZUNTDrvInit"));
        api_.Enable = reinterpret_cast<PFN_ZUNTDrvEnable>(get("ZUNTDrvEnable"));
        api_.Disable = reinterpret_cast<PFN_ZUNTDrvDisable>(get("ZUNTDrvDisable"));
        api_.GetLastError = reinterpret_cast<PFN_ZUNTDrvGetLastError>(get("ZUNTDrvGetLastError"));
        api_.GetCaps = reinterpret_cast<PFN_ZUNTDrvGetCaps>(get("ZUNTDrvGetCaps"));
        api_.SetStatus = reinterpret_cast<PFN_ZUNTDrvSetStatus>(get("ZUNTDrvSetStatus"));
        api_.GetStatus = reinterpret_cast<PFN_ZUNTDrvGetStatus>(get("ZUNTDrvGetStatus"));
        api_.GetDevmode = reinterpret_cast<PFN_ZUNTDrvGetDevmode>(get("ZUNTDrvGetDevmode"));
        api_.GetDevmodeEx = reinterpret_cast<PFN_ZUNTDrvGetDevmodeEx>(get("ZUNTDrvGetDevmodeEx"));
        api_.SaveQualityData = reinterpret_cast<PFN_ZUNTDrvSaveQualityData>(get("ZUNTDrvSaveQualityData"));
        api_.RestoreQualityData = reinterpret_cast<PFN_ZUNTDrvRestoreQualityData>(get("ZUNTDrvRestoreQualityData"));
    }
    void TearDown() override {
        if (module_) FreeLibrary(module_);
    }

    // A handle at interface version `version` (the model offers 16).
    ZuntDrvHandle Open(std::int32_t version = 16) {
        EXPECT_EQ(api_.CheckAPIVer(kPrinter), 16);
        ZuntDrvInitRecord init{0, version};
        EXPECT_EQ(api_.Init(1, &init), 1);
        ZuntDrvHandle h = api_.Enable(kPrinter);
        EXPECT_NE(h, 0);
        return h;
    }

    static void SetModelVersion(const char16_t* value) {
        WritePrivateProfileStringW(u"ZUNTAPI", u"ZUNTAPIVer", value, kModelIni);
    }
    static std::u16string ReadIni(const char16_t* path, const char16_t* section, const char16_t* key) {
        char16_t text[512] = {};
        GetPrivateProfileStringW(section, key, u"<none>", text, 512, path);
        return text;
    }
    // The printer's settings INI in the machine data folder (which the printer's set-up
    // creates on a user's machine).
    static std::u16string SettingsIni() {
        CreateDirectoryW(u"C:\\_zunt", nullptr);
        return u"C:\\_zunt\\zuntuser.ini";
    }
    std::vector<std::uint8_t> Bitmap(ZuntDrvHandle h) {
        std::vector<std::uint8_t> bitmap(static_cast<std::size_t>(api_.GetCaps(h, 0, nullptr)));
        api_.GetCaps(h, 0, bitmap.data());
        return bitmap;
    }
    static std::vector<std::uint32_t> Ids(const std::vector<std::uint8_t>& bitmap) {
        std::vector<std::uint32_t> ids;
        for (std::uint32_t id = 1; id <= bitmap.size() * 8; ++id)
            if (ZuntDrvBitmapHas(bitmap.data(), id)) ids.push_back(id);
        return ids;
    }
    static std::vector<std::uint32_t> Range(std::initializer_list<std::pair<std::uint32_t, std::uint32_t>> runs) {
        std::vector<std::uint32_t> ids;
        for (auto [a, b] : runs)
            for (std::uint32_t i = a; i <= b; ++i) ids.push_back(i);
        return ids;
    }
    std::vector<std::uint8_t> Devmode(ZuntDrvHandle h, std::int32_t flags = kZuntDrvDevmodeRecompute) {
        std::vector<std::uint8_t> dm(kZuntDrvDevmodeSize);
        EXPECT_EQ(api_.GetDevmode(h, flags, dm.data()), kZuntDrvDevmodeSize);
        return dm;
    }

    std::filesystem::path machine_;
    HMODULE module_ = nullptr;
    Api api_{};
};

TEST_F(SettingsApiTest, VersionsFollowTheModelIniAndTheCaller) {
    // The model INI's value, as offered and as it leaves the current version.
    struct Case {
        const char16_t* value;
        std::int32_t offered;
        std::size_t bitmapBytes;  // of the current version afterwards (after Init 16)
    } cases[] = {{nullptr, 3, 32}, {u"20", 16, 64}, {u"2", 2, 32}, {u"-7", 3, 32}, {u"16", 16, 64}};
    for (const Case& c : cases) {
        SetModelVersion(c.value);
        EXPECT_EQ(api_.CheckAPIVer(kPrinter), c.offered) << (c.value ? "set" : "absent");
        ZuntDrvInitRecord init{0, 16};
        ASSERT_EQ(api_.Init(1, &init), 1);
        ZuntDrvHandle h = api_.Enable(kPrinter);
        ASSERT_NE(h, 0);
        EXPECT_EQ(Bitmap(h).size(), c.bitmapBytes);
        api_.Disable(h);
    }
    // At version 3 (and 2) the supported statuses are 1-35.
    SetModelVersion(nullptr);
    api_.CheckAPIVer(kPrinter);
    ZuntDrvHandle h3 = api_.Enable(kPrinter);
    EXPECT_EQ(Ids(Bitmap(h3)), Range({{1, 35}}));
    api_.Disable(h3);

    SetModelVersion(u"16");
    EXPECT_EQ(api_.CheckAPIVer(kPrinter), 16);
    // The caller's version wins when lower; no record or flag 0 changes nothing.
    ZuntDrvInitRecord ten{0, 10};
    EXPECT_EQ(api_.Init(1, &ten), 1);
    ZuntDrvHandle h = api_.Enable(kPrinter);
    auto ids = Ids(Bitmap(h));
    EXPECT_NE(std::find(ids.begin(), ids.end(), 54u), ids.end());
    EXPECT_EQ(std::find(ids.begin(), ids.end(), 55u), ids.end());
    EXPECT_EQ(api_.Init(0, &ten), 0);
    EXPECT_EQ(api_.Init(1, nullptr), 0);
    api_.Disable(h);

    SetModelVersion(u"5");
    EXPECT_EQ(api_.CheckAPIVer(kPrinter), 5);
    EXPECT_EQ(api_.Init(1, &ten), 1);
    h = api_.Enable(kPrinter);
    EXPECT_EQ(api_.GetCaps(h, 0, nullptr), 32);
    api_.Disable(h);
    SetModelVersion(u"6");
    api_.CheckAPIVer(kPrinter);
    EXPECT_EQ(api_.Init(1, &ten), 1);
    h = api_.Enable(kPrinter);
    EXPECT_EQ(api_.GetCaps(h, 0, nullptr), 64);
    api_.Disable(h);

    // Null or empty names.
    EXPECT_EQ(api_.CheckAPIVer(nullptr), 0);
    EXPECT_EQ(api_.CheckAPIVer(""), 0);
}

TEST_F(SettingsApiTest, LastErrorIsKeptFromVersionNine) {
    ZuntDrvHandle h = Open(8);
    StatusValueRecord record{};
    EXPECT_EQ(api_.SetStatus(h, 37, &record, nullptr, 0), -1);  // unsupported
    EXPECT_EQ(api_.GetLastError(h), -1);
    api_.Disable(h);

    h = Open(9);
    EXPECT_EQ(api_.GetLastError(h), 0);
    EXPECT_EQ(api_.SetStatus(h, 37, &record, nullptr, 0), -1);
    EXPECT_EQ(api_.GetLastError(h), kZuntDrvErrorUnsupported);
    EXPECT_EQ(api_.SetStatus(h, 22, nullptr, nullptr, 0), -1);
    EXPECT_EQ(api_.GetLastError(h), kZuntDrvErrorMissingInput);
    api_.Disable(h);
    // Handle 0, and a handle already disabled, are no handles.
    EXPECT_EQ(api_.GetLastError(0), -1);
    EXPECT_EQ(api_.GetLastError(h), -1);
    EXPECT_EQ(api_.Disable(0), 1);
    EXPECT_EQ(api_.Disable(h), 1);
}

TEST_F(SettingsApiTest, EnablePreparesQualityEntry128AndStamp256) {
    ZuntDrvHandle h = Open();
    api_.Disable(h);
    const std::u16string ini = SettingsIni();
    ASSERT_FALSE(ini.empty());
    // Entry 0 with a dot: entry 128 is its name with "y" before the last dot.
    WritePrivateProfileStringW(u"ZUNT Sample", u"QualityList0", u"C:\\q\\fine.zsq", ini.c_str());
    h = Open();
    EXPECT_EQ(ReadIni(ini.c_str(), u"ZUNT Sample", u"QualityList128"), u"C:\\q\\finy.zsq");
    EXPECT_NE(ReadIni(ini.c_str(), u"ZUNT Sample", u"QualityList128Name"), u"<none>");
    EXPECT_NE(ReadIni(ini.c_str(), u"Stamp256us", u"zdmWmKind"), u"<none>");
    api_.Disable(h);
    // A dot in first place has nothing before it: entry 128 is left as it was.
    WritePrivateProfileStringW(u"ZUNT Sample", u"QualityList128", nullptr, ini.c_str());
    WritePrivateProfileStringW(u"ZUNT Sample", u"QualityList0", u".zsq", ini.c_str());
    h = Open();
    EXPECT_EQ(ReadIni(ini.c_str(), u"ZUNT Sample", u"QualityList128"), u"<none>");
    api_.Disable(h);
}

TEST_F(SettingsApiTest, EnableMakesStamp256AsANamelessCopyOfStamp0) {
    ZuntDrvHandle h = Open();
    api_.Disable(h);
    const std::u16string ini = SettingsIni();
    ASSERT_FALSE(ini.empty());
    WritePrivateProfileStringW(u"Stamp256us", nullptr, nullptr, ini.c_str());
    WritePrivateProfileStringW(u"us", u"StampCount", u"1", ini.c_str());
    WritePrivateProfileStringW(u"Stamp0us", u"zdmWmKind", u"1", ini.c_str());
    WritePrivateProfileStringW(u"Stamp0us", u"wdmWmChar", u"DRAFT", ini.c_str());
    WritePrivateProfileStringW(u"Stamp0us", u"wdmWmCharName", u"Draft", ini.c_str());
    WritePrivateProfileStringW(u"Stamp0us", u"wdmWmAngle", u"45", ini.c_str());
    h = Open();
    EXPECT_EQ(ReadIni(ini.c_str(), u"Stamp256us", u"wdmWmChar"), u"DRAFT");
    EXPECT_EQ(ReadIni(ini.c_str(), u"Stamp256us", u"wdmWmAngle"), u"45");
    EXPECT_EQ(ReadIni(ini.c_str(), u"Stamp256us", u"wdmWmCharName"), u"");
    EXPECT_EQ(ReadIni(ini.c_str(), u"us", u"StampCount"), u"1");
    // Present now: a later enable leaves it alone.
    WritePrivateProfileStringW(u"Stamp0us", u"wdmWmChar", u"FINAL", ini.c_str());
    api_.Disable(h);
    h = Open();
    EXPECT_EQ(ReadIni(ini.c_str(), u"Stamp256us", u"wdmWmChar"), u"DRAFT");
    api_.Disable(h);
}

TEST_F(SettingsApiTest, UnknownPrinterGivesNoHandle) {
    EXPECT_EQ(api_.CheckAPIVer("No Such Printer"), 3);
    EXPECT_EQ(api_.Enable("No Such Printer"), 0);
    EXPECT_EQ(api_.Enable(""), 0);
    EXPECT_EQ(api_.Enable(nullptr), 0);
}

TEST_F(SettingsApiTest, SupportedStatusesAtTheNewestVersion) {
    ZuntDrvHandle h = Open(16);
    EXPECT_EQ(Ids(Bitmap(h)), Range({{1, 36}, {38, 43}, {45, 79}, {257, 262}, {264, 269}}));
    api_.Disable(h);
}

TEST_F(SettingsApiTest, GetCompareVersionsAndRowsWithoutHandlers) {
    ZuntDrvHandle h = Open();
    StatusValueRecord record{};
    // Version 0 takes the row's version; a later one is refused before the handler runs.
    EXPECT_EQ(api_.GetStatus(h, 22, &record, 0), 32);
    EXPECT_EQ(record.version, 1u);
    record = StatusValueRecord{};
    record.value = 0xABCD;
    EXPECT_EQ(api_.GetStatus(h, 22, &record, 2), -1);
    EXPECT_EQ(api_.GetLastError(h), kZuntDrvErrorVersionTooNew);
    EXPECT_EQ(record.value, 0xABCDu);
    // Rows without handlers.
    for (std::uint32_t id : {36u, 258u, 259u, 260u, 261u}) {
        EXPECT_EQ(api_.SetStatus(h, id, &record, nullptr, 0), -1) << id;
        EXPECT_EQ(api_.GetLastError(h), kZuntDrvErrorGeneral) << id;
        api_.SetStatus(h, 37, &record, nullptr, 0);  // code 2
        EXPECT_EQ(api_.GetStatus(h, id, &record, 0), -1) << id;
        EXPECT_EQ(api_.GetLastError(h), kZuntDrvErrorUnsupported) << id;  // no code of its own
    }
    api_.Disable(h);
}

TEST_F(SettingsApiTest, RefusedSetChangesNothing) {
    ZuntDrvHandle h = Open();
    const std::u16string ini = SettingsIni();
    // The bytes that a plain repeat of the call keeps (the merge of the handle's own
    // device mode is not idempotent in every field) must survive a refused set too.
    const auto first = Devmode(h);
    const auto before = Devmode(h);
    auto same = [&](const std::vector<std::uint8_t>& after) {
        for (std::size_t i = 0; i < after.size(); ++i)
            if (first[i] == before[i] && after[i] != before[i]) return false;
        return true;
    };
    std::array<std::uint8_t, 64> changed;
    changed.fill(0xFF);
    // A value the output-direction option does not know.
    StatusValueRecord record{1, 77, {}};
    EXPECT_EQ(api_.SetStatus(h, 22, &record, changed.data(), 0), -1);
    EXPECT_EQ(api_.GetLastError(h), kZuntDrvErrorRefused);
    EXPECT_EQ(changed, (std::array<std::uint8_t, 64>{}));
    EXPECT_TRUE(same(Devmode(h)));
    EXPECT_EQ(ReadIni(ini.c_str(), u"ZUNT Sample", u"PrnMethod"), u"<none>");
    // A record newer than the row with mode 2: the row's version, nothing changed.
    StatusValueRecord current{};
    ASSERT_EQ(api_.GetStatus(h, 22, &current, 0), 32);
    StatusValueRecord newer{5, current.value ? 0u : 1u, {}};
    EXPECT_EQ(api_.SetStatus(h, 22, &newer, nullptr, 2), 1);
    StatusValueRecord after{};
    ASSERT_EQ(api_.GetStatus(h, 22, &after, 0), 32);
    EXPECT_EQ(after.value, current.value);
    api_.Disable(h);
}

TEST_F(SettingsApiTest, SingleValueStatusesSetVerifyAndGet) {
    ZuntDrvHandle h = Open();
    struct Member {
        std::uint32_t status;
        bool settable;
    };
    const Member members[] = {{22, true}, {23, true}, {24, true}, {25, true}, {27, true}, {30, true}, {31, true},
                              {32, true}, {33, true}, {38, true}, {45, true}, {48, true}, {49, true}, {72, true},
                              {74, true}, {76, true}, {77, true}, {78, true}, {257, true}};
    for (const Member& m : members) {
        SCOPED_TRACE(m.status);
        StatusValueRecord record{};
        const std::int32_t size = api_.GetStatus(h, m.status, &record, 0);
        if (size == -1) continue;  // gated off on this model
        EXPECT_EQ(size, 32);
        EXPECT_EQ(api_.GetStatus(h, m.status, nullptr, 0), 32);
        // Setting the value it holds succeeds unless the rules gate the item.
        std::array<std::uint8_t, 64> changed{};
        const std::int32_t r = api_.SetStatus(h, m.status, &record, changed.data(), 0);
        if (r == -1) {
            // The rules forbid it (7), or the option behind it is not shown (2).
            const std::int32_t code = api_.GetLastError(h);
            EXPECT_TRUE(code == kZuntDrvErrorRefused || code == kZuntDrvErrorUnsupported) << code;
            continue;
        }
        EXPECT_EQ(r, 0);
        StatusValueRecord again{};
        EXPECT_EQ(api_.GetStatus(h, m.status, &again, 0), 32);
        EXPECT_EQ(again.value, record.value);
    }
    api_.Disable(h);
}

TEST_F(SettingsApiTest, JobActionStatusWithoutItsOptionStoresNothing) {
    // The sample has no proof-print option: the set is refused and the action word, which
    // a set stores only when it succeeds, keeps what it held.
    ZuntDrvHandle h = Open();
    const std::u16string ini = SettingsIni();
    StatusValueRecord record{};
    ASSERT_EQ(api_.GetStatus(h, 30, &record, 0), 32);
    // The first reload of the stored items writes the action group from its single
    // values (the store's own migration); what a set must not touch is measured after it.
    EXPECT_EQ(api_.SetStatus(h, 30, &record, nullptr, 0), -1);
    const std::u16string word = ReadIni(ini.c_str(), u"ZUNT Sample", u"zdmAction");
    const std::u16string method = ReadIni(ini.c_str(), u"ZUNT Sample", u"PrnMethod");
    record.value = 1;
    EXPECT_EQ(api_.SetStatus(h, 30, &record, nullptr, 0), -1);
    EXPECT_EQ(api_.GetLastError(h), kZuntDrvErrorRefused);
    EXPECT_EQ(ReadIni(ini.c_str(), u"ZUNT Sample", u"zdmAction"), word);
    EXPECT_EQ(ReadIni(ini.c_str(), u"ZUNT Sample", u"PrnMethod"), method);
    api_.Disable(h);
}

TEST_F(SettingsApiTest, CapabilitiesAndTheAllCapabilitiesRecord) {
    ZuntDrvHandle h = Open();
    EXPECT_EQ(api_.GetCaps(h, 1, nullptr), 1);
    EXPECT_EQ(api_.GetCaps(h, 24, nullptr), 1);
    // The model's variant leaves the emulation list out.
    EXPECT_EQ(api_.GetCaps(h, 45, nullptr), -1);
    EXPECT_EQ(api_.GetLastError(h), kZuntDrvErrorNotOffered);
    // Disabled rows and ids outside the model answer 0.
    for (std::uint32_t id : {58u, 59u, 68u, 273u, 999u}) EXPECT_EQ(api_.GetCaps(h, id, nullptr), 0) << id;
    EXPECT_EQ(api_.GetCaps(h, 74, nullptr), 1);
    EXPECT_EQ(api_.GetCaps(h, 95, nullptr), 1);
    EXPECT_EQ(api_.GetCaps(h, kZuntDrvCapsFreeAll, nullptr), 1);

    // The gather holds every capability as its own call answers it, or, when one list
    // of a supported status cannot be built (its names, say), nothing at all and code 100.
    auto* record = reinterpret_cast<AllCapsRecord*>(api_.GetCaps(h, kZuntDrvCapsGatherAll, nullptr));
    if (!record) {
        EXPECT_EQ(api_.GetLastError(h), kZuntDrvErrorGeneral);
        bool aListFails = false;
        for (std::uint32_t id : {3u, 5u, 7u, 11u, 16u}) {
            const auto n = api_.GetCaps(h, id, nullptr);
            std::vector<char> names(static_cast<std::size_t>(n > 0 ? n + 1 : 1) * 64);
            aListFails |= n < 0 || (n > 0 && api_.GetCaps(h, id, names.data()) < 1);
        }
        EXPECT_TRUE(aListFails);
    } else {
        ASSERT_NE(record->supportedStatus, nullptr);
        EXPECT_EQ(record->caps1, 1);
        EXPECT_EQ(record->caps8, api_.GetCaps(h, 8, nullptr));
        EXPECT_EQ(record->caps17, api_.GetCaps(h, 17, nullptr));
        EXPECT_EQ(record->caps34, api_.GetCaps(h, 34, nullptr));
        EXPECT_EQ(record->caps74, api_.GetCaps(h, 74, nullptr));
        EXPECT_EQ(record->caps45Count, 0);
        EXPECT_EQ(api_.GetCaps(h, kZuntDrvCapsFreeAll, record), 1);
    }
    api_.Disable(h);
}

TEST_F(SettingsApiTest, DeviceModeCalls) {
    ZuntDrvHandle h = Open();
    // The first of 1, 2 and 4 acts; 0x10 alone is no action.
    EXPECT_EQ(api_.GetDevmode(h, 3, nullptr), kZuntDrvDevmodeSize);
    EXPECT_EQ(api_.GetDevmode(h, 6, nullptr), kZuntDrvDevmodeSize);
    EXPECT_EQ(api_.GetDevmode(h, 0x10, nullptr), -1);
    EXPECT_EQ(api_.GetLastError(h), kZuntDrvErrorNoAction);
    const auto dm = Devmode(h, kZuntDrvDevmodeReload);
    EXPECT_EQ(Devmode(h, kZuntDrvDevmodeReset).size(), dm.size());
    // The Ex form merges only a device mode whose own sizes are the driver's.
    std::vector<std::uint8_t> out(kZuntDrvDevmodeSize);
    EXPECT_EQ(api_.GetDevmodeEx(h, 8 | 0x10, out.data(), dm.data()), -1);
    EXPECT_EQ(api_.GetLastError(h), kZuntDrvErrorNoAction);
    EXPECT_EQ(api_.GetDevmodeEx(h, 8, out.data(), nullptr), -1);
    EXPECT_EQ(api_.GetLastError(h), kZuntDrvErrorMissingInput);
    auto bad = dm;
    bad[70] = 0xFF;  // dmDriverExtra far past the record
    bad[71] = 0x7F;
    EXPECT_EQ(api_.GetDevmodeEx(h, 8, out.data(), bad.data()), -1);
    EXPECT_EQ(api_.GetLastError(h), kZuntDrvErrorMissingInput);
    EXPECT_EQ(api_.GetDevmodeEx(h, 8, out.data(), dm.data()), kZuntDrvDevmodeSize);
    // Quality copy.
    EXPECT_EQ(api_.SaveQualityData(h), 1);
    EXPECT_EQ(api_.RestoreQualityData(h), 1);
    EXPECT_EQ(api_.SaveQualityData(0), 0);
    EXPECT_EQ(api_.RestoreQualityData(0), 0);
    api_.Disable(h);
    EXPECT_EQ(api_.GetDevmode(h, 1, nullptr), -1);
}

}  // namespace
