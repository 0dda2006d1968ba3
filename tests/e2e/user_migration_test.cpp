// A terminal server where every user keeps settings of their own: the printer installed by
// the administrator, a second user's first program (one that asks the printer's
// capabilities, or one that opens the settings interface, which asks the printer's
// document properties first) prepares that user's settings (the default presets listed for
// them, their install stamp written), and their later programs find them current.
#include "run_host.h"
#include "support/machine_fixture.h"

#include "base/machine.h"
#include "windows.h"

#include <gtest/gtest.h>
#include <string>

namespace zunt::test {
namespace {

class UserMigrationTest : public MachineTest {
 protected:
  // The printer installed on a terminal server by the administrator, then a second user,
  // Dana, logged on for the first time (the system gives her a profile).
  void InstallThenLogOnDana() {
    // A terminal server of the 5.1 family answers from its suite bits.
    ASSERT_TRUE(ZuntMachineSetSetting("version", "5.1.2600"));
    ASSERT_TRUE(ZuntMachineSetSetting("terminal_server", "1"));
    ASSERT_TRUE(ZuntMachineSetSetting("local_time", "2026-03-02 09:00:00"));
    const HostResult installed = RunHost("install");
    ASSERT_EQ(installed.code, 0) << installed.out;
    ASSERT_TRUE(ZuntMachineSetSetting("user", "Dana"));
    ASSERT_TRUE(CreateDirectoryW(u"C:\\Users\\Dana", nullptr));
    ASSERT_TRUE(ZuntMachineSetSetting("local_time", "2026-03-02 10:15:30"));
  }
  // The Windows path of the user's settings INI, found where the migration put it.
  std::u16string UserIni(const std::string& user) const {
    const std::string drives = MachineRoot() + "/drives/c/";
    for (const std::string& file : FilesUnder(drives + "Users/" + user))
      if (file.ends_with("/zuntuser.ini")) {
        std::string windows = "C:\\" + file.substr(drives.size());
        for (char& c : windows)
          if (c == '/') c = '\\';
        return std::u16string(windows.begin(), windows.end());
      }
    return {};
  }
  static std::u16string Read(const std::u16string& ini, const char16_t* key) {
    WCHAR out[64] = {};
    GetPrivateProfileStringW(u"ZUNT Sample", key, u"", out, 64, ini.c_str());
    return out;
  }
};

TEST_F(UserMigrationTest, ASecondUsersFirstProgramPreparesTheirSettingsOnce) {
  ASSERT_NO_FATAL_FAILURE(InstallThenLogOnDana());
  const HostResult asked = RunHost("capabilities");
  ASSERT_EQ(asked.code, 0) << asked.out;
  const std::u16string ini = UserIni("Dana");
  ASSERT_FALSE(ini.empty());
  EXPECT_EQ(Read(ini, u"DrvInstTime"), u"20260302101530");
  EXPECT_EQ(Read(ini, u"Count"), u"5");
  const HostResult listed = RunHost("settings get 56 number=5");
  EXPECT_NE(listed.out.find("  name \"Tracing paper\"\n"), std::string::npos) << listed.out;

  // Current now: a later program stamps nothing again.
  ASSERT_TRUE(ZuntMachineSetSetting("local_time", "2026-03-02 11:00:00"));
  ASSERT_EQ(RunHost("capabilities").code, 0);
  EXPECT_EQ(Read(ini, u"DrvInstTime"), u"20260302101530");
}

TEST_F(UserMigrationTest, TheSettingsInterfaceAsAUsersFirstProgramFindsTheirSettingsPrepared) {
  ASSERT_NO_FATAL_FAILURE(InstallThenLogOnDana());
  // The interface's open asks the printer's document properties before it reads anything.
  const HostResult listed = RunHost("settings get 56 number=5");
  ASSERT_EQ(listed.code, 0) << listed.out;
  EXPECT_NE(listed.out.find("  name \"Tracing paper\"\n"), std::string::npos) << listed.out;
  const std::u16string ini = UserIni("Dana");
  ASSERT_FALSE(ini.empty());
  EXPECT_EQ(Read(ini, u"DrvInstTime"), u"20260302101530");
}

}  // namespace
}  // namespace zunt::test
