// The new user's settings stored through the settings-file dialog at the end of
// samples/new-user.script, and read back in a new sheet by samples/new-user-read.script:
// the device mode that sheet gives the application is the one the first kept.
#include "run_host.h"
#include "support/machine_fixture.h"

#include "windows.h"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <string>

namespace zunt::test {
namespace {

std::string FileBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

class SettingsFileScriptTest : public MachineTest {
 protected:
  std::string Sheet(const std::string& script, const std::string& devmode) {
    const HostResult r = RunHost("sheet --out '" + MachineRoot() + "/pictures' --devmode '" + devmode + "' --script '" +
                                 std::string(ZUNT_SOURCE_DIR) + "/samples/" + script + "'");
    EXPECT_EQ(r.code, 0) << r.out;
    return r.out;
  }
};

TEST_F(SettingsFileScriptTest, SettingsStoredInOneSheetComeBackWholeInTheNext) {
  ASSERT_EQ(RunHost("install").code, 0);
  const std::string stored = MachineRoot() + "/stored.dm", read = MachineRoot() + "/read.dm";
  const std::string first = Sheet("new-user.script", stored);
  EXPECT_NE(first.find("  dialog \"Store or read printer settings\": "), std::string::npos) << first;
  // The file went where the dialog opened, the user's Documents folder.
  bool found = false;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(MachineRoot() + "/drives"))
    found |= entry.path().filename() == "first-job.zst" && entry.path().parent_path().filename() == "Documents";
  EXPECT_TRUE(found);

  // The new sheet starts from the printer's own settings, not from the kept device mode.
  const std::string second = Sheet("new-user-read.script", read);
  EXPECT_NE(second.find("  dialog \"Store or read printer settings\": "), std::string::npos) << second;
  EXPECT_NE(second.find("  dmPaperSize (item 8): 1 -> 66\n"), std::string::npos) << second;
  const std::string a = FileBytes(stored), b = FileBytes(read);
  ASSERT_FALSE(a.empty());
  EXPECT_EQ(a, b);
}

// A store the file system refuses (a drive that is not there, a folder that is not there)
// says why in the system's words, and its name is no folder to offer next time; a store
// that succeeds is remembered.
TEST_F(SettingsFileScriptTest, AStoreThatFailsSaysWhyAndIsNotRemembered) {
  ASSERT_EQ(RunHost("install").code, 0);
  const auto remembered = [] {
    WCHAR folder[MAX_PATH] = {};
    GetPrivateProfileStringW(u"ZUNT Sample", u"SaveFilePath", u"<none>", folder, MAX_PATH, u"C:\\_zunt\\zuntuser.ini");
    return std::u16string(folder);
  };
  const std::string script = MachineRoot() + "/store.script";
  std::ofstream(script) << "page 1005\n"
                           "click 2119\nname a:b\nstore\nanswer ok\n"
                           "click 2119\nname /x/first-job\nstore\nanswer ok\n"
                           "ok\n";
  const HostResult failed = RunHost("sheet --out '" + MachineRoot() + "/pictures' --script '" + script + "'");
  ASSERT_EQ(failed.code, 0) << failed.out;
  std::size_t boxes = 0;
  for (std::size_t at = failed.out.find("  message box \"The system cannot find the path specified.");
       at != std::string::npos; at = failed.out.find("  message box \"The system cannot find the path specified.", at + 1))
    ++boxes;
  EXPECT_EQ(boxes, 2u) << failed.out;
  EXPECT_EQ(remembered(), u"<none>");

  Sheet("new-user.script", MachineRoot() + "/stored.dm");
  EXPECT_EQ(remembered(), u"C:\\Users\\User\\Documents");
}

}  // namespace
}  // namespace zunt::test
