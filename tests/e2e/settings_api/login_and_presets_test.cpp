// The printer login (statuses 54, 59, 60) on a sister model that offers it, and the presets
// of status 56: a preset kept in the printing preferences chosen and its name read, names
// in a double-byte code page. A second application reads back what the sets stored.
#include "settings_api_fixture.h"

#include "base/machine.h"  // ZuntMachineSetSetting: the administrator switch and the code page

#include <cstdio>
#include <fstream>
#include <memory>
#include <sstream>

namespace zunt::e2e {
namespace {

// A preset record asking for preset `number` (0 the current one).
StatusPresetRecord PresetRecord(std::uint32_t number) {
  StatusPresetRecord r{};
  r.version = 2;
  r.number = number;
  return r;
}

using LoginStatusTest = SettingsApiTest;

TEST_F(LoginStatusTest, ModeIsStoredAtOnceAndReadBackByASecondApplication) {
  ZuntDrvHandle h = Open();
  // The sample offers the login on its advanced page, with the secure mode.
  ASSERT_EQ(api_.GetCaps(h, 82, nullptr), 2);
  EXPECT_EQ(Value(h, 54), 0);

  StatusAuthModeRecord on{1, 1, {}, {}};
  ASSERT_TRUE(ZuntMachineSetSetting("administrator", "0"));
  ExpectRefusedSet(h, 60, &on, kZuntDrvErrorNotAdministrator);
  ASSERT_TRUE(ZuntMachineSetSetting("administrator", "1"));

  std::vector<std::uint8_t> changed(64, 0xFF);
  ASSERT_EQ(api_.SetStatus(h, 60, &on, changed.data(), 0), 0) << api_.GetLastError(h);
  StatusAuthModeRecord got{1, 9, {}, {}};
  ASSERT_EQ(api_.GetStatus(h, 60, &got, 0), static_cast<std::int32_t>(sizeof got));
  EXPECT_EQ(got.mode, kZuntDrvAuthOn);
  EXPECT_EQ(Value(h, 54), 1);
  // The mode is the printer's: a second application reads it from printer data before
  // this handle gives its device mode away.
  SecondRead second = ReadInSecondProcess("60 0=1");
  EXPECT_EQ(second.result, static_cast<std::int32_t>(sizeof(StatusAuthModeRecord)));
  EXPECT_EQ(second.U32(offsetof(StatusAuthModeRecord, mode)), kZuntDrvAuthOn);
  second = ReadInSecondProcess("54 0=1");
  EXPECT_EQ(second.U32(offsetof(StatusValueRecord, value)), kZuntDrvAuthOn);

  StatusAuthModeRecord off{1, 0, {}, {}};
  ASSERT_EQ(api_.SetStatus(h, 60, &off, nullptr, 0), 0) << api_.GetLastError(h);
  second = ReadInSecondProcess("60 0=1");
  EXPECT_EQ(second.result, static_cast<std::int32_t>(sizeof(StatusAuthModeRecord)));
  EXPECT_EQ(second.U32(offsetof(StatusAuthModeRecord, mode)), kZuntDrvAuthOff);
  api_.Disable(h);
}

TEST_F(LoginStatusTest, TheLoginUserGoesToTheJobControlLibrary) {
  ZuntDrvHandle h = Open();
  StatusAuthUserRecord user{1, 0, "alice", "secret", {}};
  // With the login off the printer asks no user.
  ExpectRefusedSet(h, 59, &user, kZuntDrvErrorRefused);
  StatusAuthModeRecord on{1, 1, {}, {}};
  ASSERT_EQ(api_.SetStatus(h, 60, &on, nullptr, 0), 0) << api_.GetLastError(h);
  StatusAuthUserRecord accented{1, 0, "al\xe9", "secret", {}};
  ExpectRefusedSet(h, 59, &accented, kZuntDrvErrorPrintMethodText);
  // A name and password the checks take go to the job-control library, which keeps them
  // outside the driver (its stand-in in the machine's registry) for every application.
  ASSERT_EQ(api_.SetStatus(h, 59, &user, nullptr, 0), 0) << api_.GetLastError(h);
  auto held = [](const char16_t* kind) {
    HKEY key = nullptr;
    char16_t text[300] = {};
    DWORD type = 0, size = sizeof text - 2;
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, u"SOFTWARE\\TAVIK\\JobControl\\ZUNT Sample", 0, KEY_READ, &key) ==
        ERROR_SUCCESS) {
      RegQueryValueExW(key, kind, nullptr, &type, reinterpret_cast<BYTE*>(text), &size);
      RegCloseKey(key);
    }
    return std::u16string(text);
  };
  EXPECT_EQ(held(u"Kind9"), u"alice");
  EXPECT_EQ(held(u"Kind10"), u"secret");
  // The get reports the mode; the user's name and password are never read back.
  StatusAuthUserRecord mode{1, 9, {}, {}, {}};
  ASSERT_EQ(api_.GetStatus(h, 59, &mode, 0), static_cast<std::int32_t>(sizeof mode));
  EXPECT_EQ(mode.mode, kZuntDrvAuthOn);
  EXPECT_EQ(mode.userName[0], '\0');
  EXPECT_EQ(mode.password[0], '\0');
  api_.Disable(h);
}

using PresetStatusTest = SettingsApiTest;

TEST_F(PresetStatusTest, DoubleByteNamesStayWholeInTheirField) {
  ASSERT_TRUE(ZuntMachineSetSetting("acp", "932"));
  const std::u16string ini = SettingsIni();
  const std::string a = "\x82\xa0";  // hiragana a in code page 932
  auto times = [](const std::string& s, int n) {
    std::string out;
    for (int i = 0; i < n; ++i) out += s;
    return out;
  };
  struct Case {
    const char* what;
    std::u16string name;
    std::string expected;
  } cases[] = {
      {"18 characters fill the 36 bytes: read back as the user set them", std::u16string(18, u'\u3042'), times(a, 18)},
      {"36 characters keep the first 18", std::u16string(36, u'\u3042'), times(a, 18)},
      {"a character that would end past the field stays out", u"A" + std::u16string(20, u'\u3042'), "A" + times(a, 17)},
  };
  WritePrivateProfileStringW(kPrinterW, u"Count", u"1", ini.c_str());
  WritePrivateProfileStringW(kPrinterW, u"PresetList0Comment", u"first\\nsecond", ini.c_str());
  ZuntDrvHandle h = Open();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    WritePrivateProfileStringW(kPrinterW, u"PresetList0Name", c.name.c_str(), ini.c_str());
    StatusPresetRecord record;
    std::memset(&record, 0xEE, sizeof record);
    record.version = 2;
    record.number = 1;
    ASSERT_EQ(api_.GetStatus(h, 56, &record, 2), static_cast<std::int32_t>(sizeof record)) << api_.GetLastError(h);
    const std::string name(record.name);
    EXPECT_EQ(name, c.expected);
    // The rest of the 37-byte field is cleared; the comment starts after it.
    for (std::size_t i = name.size(); i < sizeof record.name; ++i) EXPECT_EQ(record.name[i], 0) << i;
    EXPECT_STREQ(record.comment, "first\r\nsecond");
    EXPECT_EQ(record.reserved2[0], 0xEE);
    EXPECT_EQ(record.reserved3[0], 0xEE);
  }
  api_.Disable(h);
}

// A preset the user kept in the printing preferences: chosen through status 56, taken into
// the handle's settings, and its name read back by a second application.
TEST_F(PresetStatusTest, APresetKeptInThePreferencesIsChosenAndReadBack) {
  const std::filesystem::path script = machine_ / "keep-preset.script";
  {
    std::ofstream out(script);
    out << "page 1002\nchoose 2007 Roll 2\nclick 2038\ntype 2452 Check prints\n"
           "type 2453 Roll 2 for the check\nok\nok\n";
  }
  ASSERT_EQ(RunHost("sheet --out '" + (machine_ / "pictures").string() + "' --script '" + script.string() + "'"), 0);
  ZuntDrvHandle h = Open();
  // The printer's five default presets, then the one kept.
  ASSERT_EQ(List(h, 85), (std::vector<std::uint32_t>{1, 2, 3, 4, 5, 6}));
  // The tray the preset keeps, as its file holds it.
  const std::u16string file = ReadSetting(u"PresetList5");
  const std::u16string kept = ReadIni(file.c_str(), kPrinterW, u"dmDefaultSource");
  ASSERT_NE(kept, u"<none>");
  const std::int64_t tray = std::stoll(std::string(kept.begin(), kept.end()));
  ASSERT_NE(Value(h, 2), tray);

  StatusPresetRecord choose = PresetRecord(6);
  ASSERT_EQ(api_.SetStatus(h, 56, &choose, nullptr, 0), 0) << api_.GetLastError(h);
  EXPECT_EQ(Value(h, 2), tray);
  // Number 0 asks for the current preset.
  StatusPresetRecord current = PresetRecord(0);
  ASSERT_EQ(api_.GetStatus(h, 56, &current, 2), static_cast<std::int32_t>(sizeof current)) << api_.GetLastError(h);
  EXPECT_STREQ(current.name, "Check prints");
  EXPECT_STREQ(current.comment, "Roll 2 for the check");
  // A number past the presets kept is refused.
  StatusPresetRecord past = PresetRecord(7);
  ExpectRefusedSet(h, 56, &past, kZuntDrvErrorRefused);

  const SecondRead second = ReadInSecondProcess("56 0=2 " + std::to_string(offsetof(StatusPresetRecord, number)) + "=6");
  ASSERT_EQ(second.result, static_cast<std::int32_t>(sizeof(StatusPresetRecord)));
  ASSERT_EQ(second.record.size(), sizeof(StatusPresetRecord));
  StatusPresetRecord read;
  std::memcpy(&read, second.record.data(), sizeof read);
  EXPECT_STREQ(read.name, "Check prints");
  api_.Disable(h);
}

}  // namespace
}  // namespace zunt::e2e
