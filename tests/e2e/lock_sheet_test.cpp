// The settings lock as an administrator uses it: the printer properties' "Lock..." button
// opens the lock dialog, a checked lock is confirmed and applied with the properties, and
// from then on a preset that names another paper source prints with the printer's default
// one, in another program, until the lock is lifted the same way.
#include "run_host.h"
#include "support/machine_fixture.h"

#include <fstream>
#include <gtest/gtest.h>
#include <string>

namespace zunt::test {
namespace {

class LockSheetTest : public MachineTest {
 protected:
  HostResult DeviceSheet(const std::string& script) {
    const std::string path = MachineRoot() + "/script.txt";
    std::ofstream(path, std::ios::binary) << script;
    return RunHost("sheet --device --out '" + MachineRoot() + "/pictures' --script '" + path + "'");
  }

  // The TRAY word of the job the second preset ("CAD drawing": roll 1) prints with.
  std::string TrayOfSecondPreset() {
    const std::string kept = MachineRoot() + "/preset.devmode";
    const HostResult chosen = RunHost("settings set 56 2 --devmode '" + kept + "'");
    EXPECT_NE(chosen.out.find("set status 56 to 2: 0\n"), std::string::npos) << chosen.out;
    const HostResult printed = RunHost("print --devmode '" + kept + "'");
    EXPECT_EQ(printed.code, 0) << printed.out;
    const HostResult decoded = RunHost("decode '" + JobFileOf(printed.out) + "'");
    const std::string head = "@PJL SET TRAY = ";
    const std::size_t at = decoded.out.find(head);
    if (at == std::string::npos) return "(none)";
    return decoded.out.substr(at + head.size(), decoded.out.find(' ', at + head.size()) - at - head.size());
  }

  // The lock dialog: the paper-source lock toggled, OK confirmed, the properties applied.
  HostResult ToggleTrayLock() { return DeviceSheet("page 1010\nclick 2169\nclick 3141\nok\nanswer ok\nok\n"); }
};

TEST_F(LockSheetTest, ALockedPaperSourceHoldsForThePresetsUntilLifted) {
  ASSERT_EQ(RunHost("install").code, 0);
  ASSERT_EQ(TrayOfSecondPreset(), "ROLL1");

  const HostResult locked = ToggleTrayLock();
  ASSERT_EQ(locked.code, 0) << locked.out;
  EXPECT_NE(locked.out.find("message box"), std::string::npos) << locked.out;
  EXPECT_EQ(TrayOfSecondPreset(), "ALL");
  // Locking the same way again keeps the preset's own source for the lift.
  ASSERT_EQ(DeviceSheet("page 1010\nclick 2169\nok\nanswer ok\nok\n").code, 0);
  EXPECT_EQ(TrayOfSecondPreset(), "ALL");

  const HostResult lifted = ToggleTrayLock();
  ASSERT_EQ(lifted.code, 0) << lifted.out;
  EXPECT_EQ(TrayOfSecondPreset(), "ROLL1");
}

// Cancel on the question keeps the dialog open and locks nothing.
TEST_F(LockSheetTest, CancelOnTheQuestionLocksNothing) {
  ASSERT_EQ(RunHost("install").code, 0);
  const HostResult r = DeviceSheet("page 1010\nclick 2169\nclick 3141\nok\nanswer cancel\ncancel\nok\n");
  ASSERT_EQ(r.code, 0) << r.out;
  EXPECT_EQ(TrayOfSecondPreset(), "ROLL1");
}

}  // namespace
}  // namespace zunt::test
