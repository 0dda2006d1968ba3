// `zunthost sheet`: the sample printer's sheets opened as an application opens them, a
// person's script played in them, each page drawn as a PNG and the device mode's changes
// reported.
#include "run_host.h"
#include "support/machine_fixture.h"

#include <filesystem>
#include <fstream>
#include <string>

namespace zunt::test {
namespace {

class SheetCommandTest : public MachineTest {
 protected:
  std::string Dir() const { return MachineRoot() + "/pictures"; }
  std::string Script(const std::string& text) const {
    const std::string path = MachineRoot() + "/script.txt";
    std::ofstream(path, std::ios::binary) << text;
    return path;
  }
};

TEST_F(SheetCommandTest, ABrokenScriptOrCommandLineOpensNothing) {
  ASSERT_EQ(RunHost("install").code, 0);
  const struct {
    std::string args;
    std::string message;
  } cases[] = {
      {"sheet --script '" + Script("page 1002\nclick\n") + "' --out '" + Dir() + "'",
       "zunthost: sheet: " + MachineRoot() + "/script.txt: line 2: click needs a control id\n"},
      {"sheet --script '" + MachineRoot() + "/none.txt' --out '" + Dir() + "'",
       "zunthost: sheet: cannot read the script " + MachineRoot() + "/none.txt\n"},
      {"sheet", "zunthost: sheet: --out DIR is needed\n"},
      {"sheet --out '" + Dir() + "' --colour", "zunthost: sheet: bad argument --colour\n"},
      {"sheet 'No Such Printer' --out '" + Dir() + "'", "zunthost: no printer \"No Such Printer\"\n"},
  };
  for (const auto& c : cases) {
    const HostResult r = RunHost(c.args);
    EXPECT_EQ(r.code, 1) << c.args;
    EXPECT_EQ(r.out, c.message) << c.args;
  }
  EXPECT_FALSE(std::filesystem::exists(Dir()));  // refused before anything was made
}

}  // namespace
}  // namespace zunt::test
