// The options page of the sample printer's properties as its manager uses it: each entry
// of the installed-units list toggles its unit and the settings its unit brings with it;
// what OK stores a second program reads, and Cancel stores nothing.
#include "run_host.h"
#include "support/machine_fixture.h"

#include <fstream>
#include <gtest/gtest.h>
#include <string>

namespace zunt::test {
namespace {

class OptionsPageTest : public MachineTest {
 protected:
  HostResult DeviceSheet(const std::string& script) {
    const std::string path = MachineRoot() + "/script.txt";
    std::ofstream(path, std::ios::binary) << script;
    return RunHost("sheet --device --out '" + MachineRoot() + "/pictures' --script '" + path + "'");
  }
  // A 4-byte printer-data value of the sample printer as a second program reads it: its
  // first byte, or "absent".
  std::string Stored(const std::string& name) {
    const std::string shown = RunHost("show 'ZUNT Sample'").out;
    const std::size_t at = shown.find("  " + name + " ");
    if (at == std::string::npos) return "absent";
    const std::size_t bytes = shown.find("REG_BINARY ", at);
    return bytes == std::string::npos ? "absent" : shown.substr(bytes + 11, 2);
  }
};

TEST_F(OptionsPageTest, CheckingAUnitSetsItsSettingsAndASecondProgramReadsThem) {
  ASSERT_EQ(RunHost("install").code, 0);
  // Entries: roll unit, sheet feeder, cut-sheet unit, fan-folding unit. The sample has the
  // roll unit and the sheet feeder, neither the cut-sheet unit nor the folder.
  // Unchecking the sheet feeder leaves the roll unit; unchecking the roll unit brings the
  // sheet feeder back; the cut-sheet unit and the fan folder are checked.
  const HostResult r = DeviceSheet("page 1011\nchoose 2164 #1\nchoose 2164 #0\nchoose 2164 #2\nchoose 2164 #3\nok\n");
  ASSERT_EQ(r.code, 0) << r.out;
  EXPECT_NE(r.out.find("OK: the printer's settings are stored\n"), std::string::npos) << r.out;
  // The roll unit's value is "Roll", the sheet feeder's "Roll2".
  EXPECT_EQ(Stored("Roll"), "00");
  EXPECT_EQ(Stored("Roll2"), "01");
  EXPECT_EQ(Stored("Cut"), "01");
  EXPECT_EQ(Stored("FoldingFan"), "01");
  EXPECT_EQ(Stored("FoldingPunch"), "00");
}

// A space on the selected entry toggles it as a click does: a click and a space leave the
// cut-sheet unit out. Cancel keeps what was stored.
TEST_F(OptionsPageTest, ASpaceTogglesTheSelectedEntryAndCancelStoresNothing) {
  ASSERT_EQ(RunHost("install").code, 0);
  HostResult r = DeviceSheet("page 1011\nchoose 2164 #2\nkey space\nchoose 2164 #3\nok\n");
  ASSERT_EQ(r.code, 0) << r.out;
  EXPECT_EQ(Stored("Cut"), "00");
  EXPECT_EQ(Stored("FoldingFan"), "01");
  r = DeviceSheet("page 1011\nchoose 2164 #0\nchoose 2164 #3\ncancel\n");
  ASSERT_EQ(r.code, 0) << r.out;
  EXPECT_NE(r.out.find("Cancel: nothing stored\n"), std::string::npos) << r.out;
  EXPECT_EQ(Stored("Roll"), "01");
  EXPECT_EQ(Stored("FoldingFan"), "01");
}

}  // namespace
}  // namespace zunt::test
