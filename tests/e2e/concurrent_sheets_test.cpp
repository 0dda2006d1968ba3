// Two people adding to the sample printer's lists at the same moment, each in a sheet of
// their own program: the new text and image watermarks of the layout page and the presets
// kept through the save dialog all stay, each under a number of its own.
#include "run_host.h"
#include "sheet_machine_test.h"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace zunt::test {
namespace {

class ConcurrentSheetsTest : public SheetMachineTest {
 protected:
  ConcurrentSheetsTest() : SheetMachineTest(false) {}
  void SetUp() override {
    SheetMachineTest::SetUp();
    if (HasFatalFailure()) return;
    // The printer used once, as its user lists stand after a first sheet.
    ASSERT_EQ(RunHost("sheet --out '" + MachineRoot() + "/first' --script /dev/null").code, 0);
  }
  std::string ScriptFile(const std::string& name, const std::string& script) {
    const std::string path = MachineRoot() + "/" + name + ".script";
    std::ofstream(path, std::ios::binary) << script;
    return path;
  }
  HostResult SheetWith(const std::string& name, const std::string& script) {
    return RunHost("sheet --out '" + MachineRoot() + "/" + name + "' --script '" + ScriptFile(name, script) + "'");
  }
  // The settings INI by section: key = value of each.
  std::map<std::string, std::map<std::string, std::string>> Sections() {
    std::ifstream in(MachineRoot() + "/drives/c/_zunt/zuntuser.ini", std::ios::binary);
    std::map<std::string, std::map<std::string, std::string>> sections;
    std::string section;
    for (std::string line; std::getline(in, line);) {
      if (!line.empty() && line.back() == '\r') line.pop_back();
      if (!line.empty() && line[0] == '[') section = line.substr(1, line.find(']') - 1);
      else if (const std::size_t at = line.find('='); at != std::string::npos && !section.empty())
        sections[section].emplace(line.substr(0, at), line.substr(at + 1));
    }
    return sections;
  }
};

std::multiset<std::string> Names(const std::vector<std::string>& fixed, int each) {
  std::multiset<std::string> names(fixed.begin(), fixed.end());
  for (const char* who : {"A", "B"})
    for (int i = 0; i < each; ++i) names.insert(who + std::to_string(i));
  return names;
}

TEST_F(ConcurrentSheetsTest, TwoSheetsAddingWatermarksAtOnceKeepEveryOne) {
  std::filesystem::create_directories(MachineRoot() + "/drives/c/Plans");
  std::filesystem::copy_file(PackageDir() + "/pictures/colour_colour.bmp", MachineRoot() + "/drives/c/Plans/logo.bmp");
  std::string scripts[2];
  for (int child = 0; child < 2; ++child) {
    const std::string who(1, static_cast<char>('A' + child));
    std::string& script = scripts[child];
    script = "page 1003\n";
    for (int i = 0; i < 12; ++i) {
      const std::string name = who + std::to_string(i);
      script += i % 2 ? "click 2092\ntype 2339 " + name + "\ntype 2341 C:\\Plans\\logo.bmp\nok\n"
                      : "click 2091\ntype 2310 " + name + "\ntype 2312 TEXT " + name + "\nok\n";
    }
    script += "ok\n";
  }
  const std::vector<int> codes = ExitCodesOfChildrenAtOnce(
      2, [&](int child) { return SheetWith(child ? "b" : "a", scripts[child]).code; });
  ASSERT_EQ(codes, (std::vector<int>{0, 0}));
  auto sections = Sections();
  ASSERT_EQ(sections["us"]["StampCount"], "29");
  // Each stamp by its name: a text stamp's text name, an image stamp's image name.
  std::multiset<std::string> names;
  for (int n = 0; n < 29; ++n) {
    auto& stamp = sections["Stamp" + std::to_string(n) + "us"];
    names.insert(stamp["zdmWmKind"] == "2" ? stamp["wdmWmImageName"] : stamp["wdmWmCharName"]);
  }
  EXPECT_EQ(names, Names({"Confidential", "Draft", "Not for construction", "Preliminary", "As built"}, 12));
}

TEST_F(ConcurrentSheetsTest, TwoProgramsSavingPresetsAtOnceKeepEveryOne) {
  const std::vector<int> codes = ExitCodesOfChildrenAtOnce(2, [&](int child) {
    const std::string who(1, static_cast<char>('A' + child));
    for (int i = 0; i < 3; ++i) {
      const std::string name = who + std::to_string(i);
      if (SheetWith(name, "page 1002\nclick 2038\ntype 2452 " + name + "\nok\nok\n").code != 0) return 1;
    }
    return 0;
  });
  ASSERT_EQ(codes, (std::vector<int>{0, 0}));
  auto sections = Sections();
  auto& printer = sections["ZUNT Sample"];
  ASSERT_EQ(printer["Count"], "11");
  std::multiset<std::string> names;
  for (int n = 0; n < 11; ++n) names.insert(printer["PresetList" + std::to_string(n) + "Name"]);
  EXPECT_EQ(names, Names({"Standard", "CAD drawing", "Poster photo", "Check plot draft", "Tracing paper"}, 3));
}

}  // namespace
}  // namespace zunt::test
