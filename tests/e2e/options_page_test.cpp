// The options page of the sample printer's properties as its manager uses it: each entry
// of the installed-units list toggles its unit and the settings its unit brings with it;
// the tray list shows the feeds of the units installed, and the paper, medium, feed
// direction and lock of the tray chosen in it; what OK stores a second program reads, and
// Cancel stores nothing.
#include "run_host.h"
#include "support/machine_fixture.h"

#include <fstream>
#include <gtest/gtest.h>
#include <string>

namespace zunt::test {
namespace {

class OptionsPageTest : public MachineTest {
 protected:
  HostResult DeviceSheet(const std::string& script, const std::string& printer = "") {
    const std::string path = MachineRoot() + "/script.txt";
    std::ofstream(path, std::ios::binary) << script;
    return RunHost("sheet " + printer + "--device --out '" + MachineRoot() + "/pictures' --script '" + path + "'");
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
  // The same value's first two bytes as a little-endian number; -1 when absent.
  long StoredNumber(const std::string& name) {
    const std::string shown = RunHost("show 'ZUNT Sample'").out;
    const std::size_t at = shown.find("  " + name + " ");
    const std::size_t bytes = at == std::string::npos ? at : shown.find("REG_BINARY ", at);
    if (bytes == std::string::npos) return -1;
    return std::stol(shown.substr(bytes + 11, 2), nullptr, 16) + 256 * std::stol(shown.substr(bytes + 14, 2), nullptr, 16);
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

// The fan-folding unit checked on the options page is the folder folding needs: before it,
// an application's folding is refused; after it, folding is set and read back.
TEST_F(OptionsPageTest, TheFanFolderOpensFolding) {
  ASSERT_EQ(RunHost("install").code, 0);
  const HostResult before = RunHost("settings set 51 value=1 switch=1");
  EXPECT_NE(before.out.find("set status 51: -1"), std::string::npos) << before.out;
  const HostResult r = DeviceSheet("page 1011\nchoose 2164 #3\nok\n");
  ASSERT_EQ(r.code, 0) << r.out;
  EXPECT_EQ(Stored("FoldingFan"), "01");
  const HostResult after = RunHost("settings set 51 value=1 switch=1");
  EXPECT_NE(after.out.find("set status 51: 0"), std::string::npos) << after.out;
  EXPECT_NE(after.out.find("  switch 1\n"), std::string::npos) << after.out;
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

// Roll 2 chosen in the tray list takes A0 coated paper fed long edge first and is locked;
// roll 1 keeps its own settings. The stored codes are the printer's: A0 267, coated 257.
TEST_F(OptionsPageTest, TheChosenTrayTakesThePaperMediaFeedAndLockSetBelowTheList) {
  ASSERT_EQ(RunHost("install").code, 0);
  const long roll1Paper = StoredNumber("Roll1Paper"), roll1Media = StoredNumber("Roll1Media");
  const HostResult r = DeviceSheet(
      "page 1011\nchoose 2166 #1\nchoose 2168 A0\nchoose 2170 Coated paper\nclick 2175\nclick 2551\nok\n");
  ASSERT_EQ(r.code, 0) << r.out;
  EXPECT_EQ(StoredNumber("Roll2Paper"), 267);
  EXPECT_EQ(StoredNumber("Roll2Media"), 257);
  EXPECT_EQ(Stored("Roll2Orient"), "01");
  EXPECT_EQ(Stored("Roll2Lock"), "01");
  EXPECT_EQ(StoredNumber("Roll1Paper"), roll1Paper);
  EXPECT_EQ(StoredNumber("Roll1Media"), roll1Media);
  // A program that asks the printer which papers are loaded now hears of the A0 roll
  // beside what roll 1 and the sheet feed hold as shipped.
  EXPECT_NE(RunHost("capabilities").out.find("Media ready: Roll 36 in, A0, A2\n"), std::string::npos);
  // Back on the short edge and unlocked, the sheet feed chosen after it keeps its own.
  const long manualPaper = StoredNumber("ManualPaper");
  ASSERT_EQ(DeviceSheet("page 1011\nchoose 2166 #1\nclick 2173\nclick 2551\nchoose 2166 #2\nok\n").code, 0);
  EXPECT_EQ(Stored("Roll2Orient"), "00");
  EXPECT_EQ(Stored("Roll2Lock"), "00");
  EXPECT_EQ(StoredNumber("Roll2Paper"), 267);
  EXPECT_EQ(StoredNumber("ManualPaper"), manualPaper);
}

// A new printer's feeds hold what the model ships with: the paper and media boxes show the
// chosen feed's, from the first one on, and the list names each feed's paper and medium.
TEST_F(OptionsPageTest, TheFeedsShowWhatTheyHoldAsShipped) {
  ASSERT_EQ(RunHost("install").code, 0);
  const HostResult r =
      DeviceSheet("page 1011\nlook 2168\nlook 2170\nlook 2166\nchoose 2166 #1\nlook 2168\nchoose 2166 #2\nlook 2168\ncancel\n");
  ASSERT_EQ(r.code, 0) << r.out;
  const auto shows = [&](int control, int nth) {
    std::size_t at = 0;
    for (int i = 0; i <= nth; ++i) {
      at = r.out.find("control " + std::to_string(control) + " on page 1011 shows:\n    ", at);
      if (at == std::string::npos) return std::string("(none)");
      at += 1;
    }
    const std::size_t from = r.out.find("\n    ", at) + 5;
    return r.out.substr(from, r.out.find('\n', from) - from);
  };
  EXPECT_EQ(shows(2168, 0), "Roll 36 in");
  EXPECT_EQ(shows(2170, 0), "Plain paper");
  EXPECT_EQ(shows(2168, 1), "Roll 841 mm (A0)");
  EXPECT_EQ(shows(2168, 2), "A2");
  EXPECT_NE(r.out.find("    Roll 1\n    Roll 36 in\n    Plain paper\n    Roll 2\n    Roll 841 mm (A0)\n    Plain paper\n"
                       "    Sheet feed\n    A2\n    Plain paper\n"),
            std::string::npos)
      << r.out;
}

// The office printer's trays as it ships (A4 above, A3 in the middle, A4 in the large-
// capacity tray and on the bypass, plain paper in each); a tray's paper changed on the page
// is kept with the printer.
TEST_F(OptionsPageTest, TheOfficeTraysShowWhatTheyHoldAsShipped) {
  ASSERT_EQ(RunHost("install --model OX3045").code, 0);
  const HostResult r = DeviceSheet("page 1011\nlook 2166\nchoose 2166 #2\nchoose 2168 Letter\nok\n", "'ZUNT Office' ");
  ASSERT_EQ(r.code, 0) << r.out;
  EXPECT_NE(r.out.find("    Upper tray\n    A4\n    Plain paper\n    Middle tray\n    A3\n    Plain paper\n"
                       "    Large-capacity tray 1\n    A4\n    Plain paper\n"),
            std::string::npos)
      << r.out;
  EXPECT_NE(r.out.find("OK: the printer's settings are stored\n"), std::string::npos) << r.out;
  const HostResult again = DeviceSheet("page 1011\nlook 2166\ncancel\n", "'ZUNT Office' ");
  ASSERT_EQ(again.code, 0) << again.out;
  EXPECT_NE(again.out.find("    Large-capacity tray 1\n    Letter\n    Plain paper\n"), std::string::npos) << again.out;
}

// The feeds the list shows are offered once the page has listed them. Taking the sheet
// feeder out leaves the list with roll 1 and roll 2: the sheet feed is no longer offered,
// and a third row is not there to choose. A script that stops stores nothing.
TEST_F(OptionsPageTest, AFeedWhoseUnitIsTakenOutLeavesTheTrayList) {
  ASSERT_EQ(RunHost("install").code, 0);
  EXPECT_EQ(Stored("ManualField"), "00");
  ASSERT_EQ(DeviceSheet("page 1011\nok\n").code, 0);
  ASSERT_EQ(Stored("ManualField"), "01");
  EXPECT_EQ(Stored("Roll1Field"), "01");
  HostResult r = DeviceSheet("page 1011\nchoose 2164 #1\nchoose 2166 #2\nok\n");
  EXPECT_NE(r.out.find("control 2166 is no list with an entry 2"), std::string::npos) << r.out;
  EXPECT_EQ(Stored("ManualField"), "01");
  r = DeviceSheet("page 1011\nchoose 2164 #1\nchoose 2166 #1\nchoose 2168 A1\nok\n");
  ASSERT_EQ(r.code, 0) << r.out;
  EXPECT_EQ(Stored("ManualField"), "00");
  EXPECT_EQ(Stored("Roll2Field"), "01");
  EXPECT_EQ(StoredNumber("Roll2Paper"), 268);
}

// The tray list's four columns carry their headings from the language library.
TEST_F(OptionsPageTest, TheTrayListIsHeadedByItsFourColumns) {
  ASSERT_EQ(RunHost("install").code, 0);
  const HostResult r = DeviceSheet("page 1011\nlook 2166\ncancel\n");
  ASSERT_EQ(r.code, 0) << r.out;
  EXPECT_NE(r.out.find("  control 2166 on page 1011 shows:\n    Tray\n    Paper size\n    Feed\n    Media type\n    Roll 1\n"),
            std::string::npos)
      << r.out;
}

}  // namespace
}  // namespace zunt::test
