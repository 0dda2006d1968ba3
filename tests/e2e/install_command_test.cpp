// `zunthost install` with what an installer and an administrator leave for a new printer:
// the install options and the batch install are merged into the machine's files before
// the printer is added, and put back as they were when the install fails.
#include "run_host.h"
#include "support/machine_fixture.h"

#include "windows.h"

#include <fstream>
#include <string>

namespace zunt::test {
namespace {

constexpr WCHAR kOptions[] = u"C:\\_zunt\\zuntopt.ini";
constexpr WCHAR kBatch[] = u"C:\\Windows\\System32\\ZUNT.ini";
constexpr WCHAR kPrinter[] = u"ZUNT Sample";

std::u16string Get(const WCHAR* file, const WCHAR* key, const WCHAR* section = kPrinter) {
  WCHAR out[MAX_PATH] = {};
  GetPrivateProfileStringW(section, key, u"<none>", out, MAX_PATH, file);
  return out;
}

void WriteHostFile(const std::string& path, const std::string& text) { std::ofstream(path) << text; }

std::string Sample(const char* leaf) { return std::string(ZUNT_SOURCE_DIR) + "/samples/" + leaf; }

class InstallCommandTest : public MachineTest {};

TEST_F(InstallCommandTest, InstallersFilesAreMergedAndPutBackWhenTheInstallFails) {
  const std::string other = MachineRoot() + "/other-options.ini";
  WriteHostFile(other, "[ZUNT Sample]\nDefPaper=9\n[Office]\nZuntInstDone=0\nDispLang=4\n");
  const std::string broken = MachineRoot() + "/broken-options.ini";
  WriteHostFile(broken, "[ZUNT Sample]\nDefPaper\n");

  // The options are merged, then the batch file is found broken: the options go again.
  HostResult bad = RunHost("install --options '" + other + "' --batch '" + broken + "'");
  EXPECT_NE(bad.code, 0) << bad.out;
  EXPECT_NE(bad.out.find("line without '='"), std::string::npos) << bad.out;
  EXPECT_EQ(Get(kOptions, u"DefPaper"), u"<none>");
  EXPECT_EQ(Get(kOptions, u"DispLang", u"Office"), u"<none>");
  EXPECT_EQ(Get(kBatch, u"DefaultZst"), u"<none>");

  HostResult installed = RunHost("install --options '" + Sample("install-options.ini") + "' --batch '" +
                                 Sample("batch-install.ini") + "'");
  ASSERT_EQ(installed.code, 0) << installed.out;
  EXPECT_EQ(Get(kOptions, u"UserCodeString"), u"4711");
  EXPECT_EQ(Get(kOptions, u"DefUnit"), u"1");

  // The printer is there: a second install is refused before it changes anything.
  const std::u16string paper = Get(kOptions, u"DefPaper");
  HostResult again = RunHost("install --options '" + other + "'");
  EXPECT_NE(again.code, 0) << again.out;
  EXPECT_EQ(Get(kOptions, u"DefPaper"), paper);
  EXPECT_EQ(Get(kOptions, u"DispLang", u"Office"), u"<none>");
}

}  // namespace
}  // namespace zunt::test
