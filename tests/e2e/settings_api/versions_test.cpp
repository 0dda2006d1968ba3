// Versions, handles and the last error of the settings interface.
#include "settings_api_fixture.h"

#include <algorithm>

namespace zunt::e2e {
namespace {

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
    // Without Init, key absent: the current version is 3 (statuses 1-35); a value of 2
    // lowers it to 2.
    SetModelVersion(nullptr);
    api_.CheckAPIVer(kPrinter);
    ZuntDrvHandle h3 = api_.Enable(kPrinter);
    EXPECT_EQ(Ids(Bitmap(h3)), Range({{1, 35}}));
    api_.Disable(h3);

    SetModelVersion(u"16");
    EXPECT_EQ(api_.CheckAPIVer(kPrinter), 16);
    // The caller's version wins when lower: 10 has status 54, not 55.
    ZuntDrvInitRecord ten{0, 10};
    EXPECT_EQ(api_.Init(1, &ten), 1);
    ZuntDrvHandle h = api_.Enable(kPrinter);
    auto ids = Ids(Bitmap(h));
    EXPECT_NE(std::find(ids.begin(), ids.end(), 54u), ids.end());
    EXPECT_EQ(std::find(ids.begin(), ids.end(), 55u), ids.end());
    // Flag 0 or no record changes nothing.
    ZuntDrvInitRecord sixteen{0, 16};
    EXPECT_EQ(api_.Init(0, &sixteen), 0);
    EXPECT_EQ(api_.Init(1, nullptr), 0);
    ids = Ids(Bitmap(h));
    EXPECT_EQ(std::find(ids.begin(), ids.end(), 55u), ids.end());
    api_.Disable(h);

    // An offer of 5 caps the caller's 10 at 5 (32-byte bitmaps); 6 gives 64 bytes.
    SetModelVersion(u"5");
    EXPECT_EQ(api_.CheckAPIVer(kPrinter), 5);
    EXPECT_EQ(api_.Init(1, &ten), 1);
    h = api_.Enable(kPrinter);
    EXPECT_EQ(api_.GetCaps(h, 0, nullptr), 32);
    EXPECT_EQ(Ids(Bitmap(h)), Range({{1, 36}}));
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
    // Entry 0 with a dot: entry 128 is its name with "y" before the last dot, named by
    // string 922.
    WritePrivateProfileStringW(kPrinterW, u"QualityList0", u"C:\\q\\fine.zsq", ini.c_str());
    h = Open();
    EXPECT_EQ(ReadSetting(u"QualityList128"), u"C:\\q\\finy.zsq");
    const std::u16string name = ReadSetting(u"QualityList128Name");
    EXPECT_NE(name, u"<none>");
    EXPECT_NE(name, u"");
    EXPECT_NE(ReadIni(ini.c_str(), u"Stamp256us", u"zdmWmKind"), u"<none>");
    api_.Disable(h);
    // A dot in first place has nothing before it: entry 128 is left as it was.
    WritePrivateProfileStringW(kPrinterW, u"QualityList128", nullptr, ini.c_str());
    WritePrivateProfileStringW(kPrinterW, u"QualityList128Name", nullptr, ini.c_str());
    WritePrivateProfileStringW(kPrinterW, u"QualityList0", u".zsq", ini.c_str());
    h = Open();
    EXPECT_EQ(ReadSetting(u"QualityList128"), u"<none>");
    EXPECT_EQ(ReadSetting(u"QualityList128Name"), u"<none>");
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
    // Whatever a failed enable allocated is released (the leak checker runs at exit).
    EXPECT_EQ(api_.CheckAPIVer("No Such Printer"), 3);
    EXPECT_EQ(api_.Enable("No Such Printer"), 0);
    EXPECT_EQ(api_.Enable(""), 0);
    EXPECT_EQ(api_.Enable(nullptr), 0);
    EXPECT_EQ(api_.GetLastError(0), -1);
}

}  // namespace
}  // namespace zunt::e2e
