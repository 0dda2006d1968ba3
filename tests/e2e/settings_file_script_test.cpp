// The new user's settings stored through the settings-file dialog at the end of
// samples/new-user.script, and read back in a new sheet by samples/new-user-read.script:
// the device mode that sheet gives the application is the one the first kept.
#include "run_host.h"
#include "support/machine_fixture.h"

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

}  // namespace
}  // namespace zunt::test
