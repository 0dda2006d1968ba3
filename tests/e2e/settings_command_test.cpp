// `zunthost settings` as a new user tries it from the README: the versions, the trays,
// the copies set and read back, and a set kept as the device mode a job is printed with.
#include "run_host.h"
#include "support/machine_fixture.h"

#include "base/machine.h"

#include <cstdio>
#include <string>
#include <utility>
#include <vector>

namespace zunt::test {
namespace {

// A printer installed on a British machine starts in millimetres (a US one in inches), the
// unit the custom-paper figures below are given in.
class SettingsCommandTest : public MachineTest {
 protected:
  void SetUp() override {
    MachineTest::SetUp();
    ASSERT_TRUE(win::SetMachineSetting("lcid", "2057"));
  }
};

TEST_F(SettingsCommandTest, VersionsTraysAndCopies) {
  ASSERT_EQ(RunHost("install").code, 0);

  HostResult versions = RunHostAsNewUser("settings versions");
  ASSERT_EQ(versions.code, 0) << versions.out;
  for (const char* expected : {"Printer \"ZUNT Sample\"", "offered version          16", "in force                 16",
                               "supported statuses       1-36, 38-43, 45-79, 257-262, 264-269"})
    EXPECT_NE(versions.out.find(expected), std::string::npos) << expected << "\n" << versions.out;

  // The input trays (capability 2) and their names (3).
  HostResult trays = RunHostAsNewUser("settings caps 2");
  ASSERT_EQ(trays.code, 0) << trays.out;
  EXPECT_EQ(trays.out.rfind("capability 2: ", 0), 0u) << trays.out;
  EXPECT_EQ(trays.out.find("failed"), std::string::npos) << trays.out;
  HostResult names = RunHostAsNewUser("settings caps 3");
  ASSERT_EQ(names.code, 0) << names.out;
  EXPECT_NE(names.out.find("  \""), std::string::npos) << names.out;

  // The custom-paper limits in millimetres: the 16-bit pair holds the length at 3,276.7 mm,
  // the 32-bit one the printer's 15 m.
  for (const auto& [id, expected] : {std::pair{"13", "largest custom paper 914.4 x 3276.7 mm"},
                                     std::pair{"124", "largest custom paper 914.4 x 15000.0 mm"},
                                     std::pair{"14", "smallest custom paper 210.0 x 257.0 mm"}}) {
    HostResult limit = RunHostAsNewUser(std::string("settings caps ") + id);
    EXPECT_NE(limit.out.find(expected), std::string::npos) << limit.out;
  }

  // A set changes the run's handle, and says so: the next run reads the stored copies.
  HostResult set = RunHostAsNewUser("settings set 9 3");
  ASSERT_EQ(set.code, 0) << set.out;
  for (const char* expected : {"set status 9 to 3: 0", "last error 0", "changed statuses         none\n",
                               "now 3 in this handle's settings", "the next run reads them again",
                               "--devmode FILE after the value writes it"})
    EXPECT_NE(set.out.find(expected), std::string::npos) << expected << "\n" << set.out;

  HostResult get = RunHostAsNewUser("settings get 9");
  ASSERT_EQ(get.code, 0) << get.out;
  EXPECT_NE(get.out.find("status 9: 32"), std::string::npos) << get.out;
  EXPECT_NE(get.out.find("value 1\n"), std::string::npos) << get.out;

  // An older application sees the statuses of its own version.
  HostResult old = RunHostAsNewUser("settings --version 3 versions");
  EXPECT_NE(old.out.find("in force                 3"), std::string::npos) << old.out;
  EXPECT_NE(old.out.find("supported statuses       1-35\n"), std::string::npos) << old.out;

  HostResult wrong = RunHostAsNewUser("settings set 9");
  EXPECT_NE(wrong.code, 0);
}

// What a set keeps is the handle's device mode, taken in the same run: a job printed with
// it is laid out as set, while the printer's own settings stay.
TEST_F(SettingsCommandTest, TheDeviceModeTakenInTheRunKeepsTheSet) {
  ASSERT_EQ(RunHost("install").code, 0);
  const std::string kept = MachineRoot() + "/landscape.devmode";
  HostResult set = RunHostAsNewUser("settings set 6 2 --devmode " + kept);
  ASSERT_EQ(set.code, 0) << set.out;
  EXPECT_NE(set.out.find("the device mode (1236 bytes) is written to " + kept), std::string::npos) << set.out;

  // The page's orientation as its begin-page record lays it out: wider than long or not.
  const auto orientationOf = [](const HostResult& printed) {
    const std::size_t at = printed.out.find("Job file: ");
    if (at == std::string::npos) return "no job file in: " + printed.out;
    const std::string path = printed.out.substr(at + 10, printed.out.find(" (", at) - at - 10);
    const HostResult decoded = RunHost("decode " + path);
    unsigned width = 0, length = 0;
    const std::size_t record = decoded.out.find("begin-page ");
    if (record == std::string::npos ||
        std::sscanf(decoded.out.c_str() + record, "begin-page %ux%u", &width, &length) != 2)
      return "no begin-page record in: " + decoded.out;
    return std::string(width > length ? "landscape" : "portrait");
  };
  HostResult printed = RunHostAsNewUser("print --devmode " + kept);
  ASSERT_EQ(printed.code, 0) << printed.out;
  EXPECT_EQ(orientationOf(printed), "landscape");
  HostResult plain = RunHostAsNewUser("print");
  ASSERT_EQ(plain.code, 0) << plain.out;
  EXPECT_EQ(orientationOf(plain), "portrait");

  // A file that is no device mode is refused before anything is printed.
  const std::string bad = MachineRoot() + "/short.devmode";
  std::FILE* file = std::fopen(bad.c_str(), "wb");
  ASSERT_TRUE(file);
  std::fputs("xx", file);
  std::fclose(file);
  HostResult refused = RunHostAsNewUser("print --devmode " + bad);
  EXPECT_NE(refused.code, 0);
  EXPECT_NE(refused.out.find("is not a device mode"), std::string::npos) << refused.out;
}

// A record filled by field names, as the README shows it, and read back in words.
TEST_F(SettingsCommandTest, AWatermarkByFieldNames) {
  ASSERT_EQ(RunHost("install").code, 0);
  HostResult set = RunHostAsNewUser(
      "settings set 16 kind=1 text=CONFIDENTIAL font=Arial size=72 angle=45 position=64 pages=1 density=50");
  ASSERT_EQ(set.code, 0) << set.out;
  EXPECT_NE(set.out.find("set status 16: 0"), std::string::npos) << set.out;
  // Another run reads the working watermark back from the settings INI, field by field.
  HostResult get = RunHostAsNewUser("settings get 16");
  ASSERT_EQ(get.code, 0) << get.out;
  for (const char* expected : {"status 16: 420", "  kind 1\n", "  text \"CONFIDENTIAL\"", "  font \"Arial\"",
                               "  angle 45\n", "  size 72\n"})
    EXPECT_NE(get.out.find(expected), std::string::npos) << expected << "\n" << get.out;
  HostResult missing = RunHostAsNewUser("settings set 16 kind=1 text=X font=NoSuchFace size=72");
  EXPECT_NE(missing.out.find("last error 8 (the font is not installed)"), std::string::npos) << missing.out;
}

TEST_F(SettingsCommandTest, ACustomPaperByFieldNames) {
  ASSERT_EQ(RunHost("install").code, 0);
  HostResult set = RunHostAsNewUser("settings set 7 paper=256 width=3000 length=2800");
  ASSERT_EQ(set.code, 0) << set.out;
  for (const char* expected : {"set status 7: 0", "last error 0 (none)", "now in this handle's settings:",
                               "  paper 256\n", "  width 2800\n", "  length 3000\n"})
    EXPECT_NE(set.out.find(expected), std::string::npos) << expected << "\n" << set.out;

  HostResult get = RunHostAsNewUser("settings get 7");
  ASSERT_EQ(get.code, 0) << get.out;
  for (const char* expected : {"status 7: 32", "structure version 2", "  paper ", "  width ", "  length ", "  orientation "})
    EXPECT_NE(get.out.find(expected), std::string::npos) << expected << "\n" << get.out;

  // A refusal says why; a field the record lacks or a word that is no number stops the run.
  HostResult narrow = RunHostAsNewUser("settings set 7 paper=256 width=100 length=3000");
  ASSERT_EQ(narrow.code, 0) << narrow.out;
  EXPECT_NE(narrow.out.find("set status 7: -1\n  last error 7 (the option rules or the status refused the change)"),
            std::string::npos) << narrow.out;
  HostResult missing = RunHostAsNewUser("settings get 1 path=relative.zpo");
  EXPECT_NE(missing.out.find("last error 10 (the settings file's path is not absolute or the file is missing)"),
            std::string::npos) << missing.out;
  EXPECT_NE(RunHostAsNewUser("settings set 7 colour=3").code, 0);
  EXPECT_NE(RunHostAsNewUser("settings set 10 method=5 flags=0x20 merge-file=" + std::string(65, 'a')).code, 0);
  EXPECT_NE(RunHostAsNewUser("settings set 7 width=wide").code, 0);
}

// A custom size as an application sets it through the settings interface, in the unit of
// the printer's settings (millimetres on a British machine, inches on a US one): every
// size is taken whatever tenth of a millimetre it falls on, the shorter side becomes the
// width, it reads back as typed, and a job printed in another run with the device mode the
// set kept is laid out on that size (the page is the printable area and the sample's
// margins; the device mode's fields hold the size to 0.1 mm, the page to a dot).
struct CustomSizeRow {
  int width, length;               // as typed, in the settings' unit
  int shownWidth, shownLength;     // as read back
  double widthMm, lengthMm;        // of the page the job lays out; 0: not printed
};

// `rounding`: what the device mode's fields add to a size of the settings' unit (a size in
// 1/100 inch is held at the least 0.1 mm not below it).
void ExpectCustomSizesTakenAndPrinted(const std::string& machineRoot, const std::vector<CustomSizeRow>& rows,
                                      double rounding = 0) {
  constexpr int kMarginDots = 2 * 118;  // each side 59 dots at 300 dpi, as the sample's printable area gives it
  for (const CustomSizeRow& row : rows) {
    const std::string typed = std::to_string(row.width) + " x " + std::to_string(row.length);
    const std::string kept = machineRoot + "/custom.devmode";
    const HostResult set = RunHostAsNewUser("settings set 7 paper=256 width=" + std::to_string(row.width) +
                                            " length=" + std::to_string(row.length) + " --devmode " + kept);
    ASSERT_EQ(set.code, 0) << typed << "\n" << set.out;
    for (const std::string& expected : {std::string("set status 7: 0\n  last error 0 (none)"),
                                        "  paper 256\n  width " + std::to_string(row.shownWidth) + "\n  length " +
                                            std::to_string(row.shownLength) + "\n"})
      EXPECT_NE(set.out.find(expected), std::string::npos) << typed << ": " << expected << "\n" << set.out;
    if (row.widthMm == 0) continue;
    const HostResult printed = RunHostAsNewUser("print --devmode " + kept);
    ASSERT_EQ(printed.code, 0) << typed << "\n" << printed.out;
    const HostResult decoded = RunHost("decode '" + JobFileOf(printed.out) + "'");
    unsigned width = 0, length = 0, dpi = 0;
    const std::size_t record = decoded.out.find("begin-page ");
    ASSERT_NE(record, std::string::npos) << typed << "\n" << decoded.out;
    ASSERT_EQ(std::sscanf(decoded.out.c_str() + record, "begin-page %ux%u dots %u", &width, &length, &dpi), 3);
    ASSERT_EQ(dpi, 600u);
    // Within a dot of the device mode's size: the page is that size in whole dots of the job.
    const double dot = 25.4 / dpi;
    EXPECT_NEAR((width + kMarginDots) * dot, row.widthMm, dot + rounding) << typed;
    EXPECT_NEAR((length + kMarginDots) * dot, row.lengthMm, dot + rounding) << typed;
  }
}

TEST_F(SettingsCommandTest, CustomSizesInMillimetresAreTakenReadBackAndPrinted) {
  ASSERT_EQ(RunHost("install").code, 0);
  ExpectCustomSizesTakenAndPrinted(MachineRoot(), {
      {2100, 2970, 2100, 2970, 210.0, 297.0},   // A4
      {2970, 2100, 2100, 2970, 210.0, 297.0},   // landscape A4: the sides swap
      {5941, 8410, 5941, 8410, 594.1, 841.0},   // A1
      {6101, 9143, 6101, 9143, 0, 0},
      {3000, 40000, 3000, 40000, 0, 0},         // a 4 m banner, past the device mode's fields
  });
}

TEST_F(SettingsCommandTest, CustomSizesInInchesAreTakenReadBackAndPrinted) {
  ASSERT_TRUE(win::SetMachineSetting("lcid", "1033"));
  ASSERT_EQ(RunHost("install").code, 0);
  ExpectCustomSizesTakenAndPrinted(MachineRoot(), {
      {827, 1169, 827, 1169, 210.058, 296.926},  // A4 in inches
      {1480, 2100, 1480, 2100, 375.92, 533.4},
      {2100, 1480, 1480, 2100, 0, 0},           // the sides swap
      {2999, 4500, 2999, 4500, 0, 0},
      {1001, 1333, 1001, 1333, 254.254, 338.582},
      {3600, 57600, 3600, 57600, 0, 0},          // a 48 ft banner, past the device mode's fields
  }, 0.1);
}

// A print method with its text: the method is kept in the settings INI, so the next run
// reads it back; the merge file stays with the run's handle.
TEST_F(SettingsCommandTest, APrintMethodByFieldNames) {
  ASSERT_EQ(RunHost("install").code, 0);
  HostResult set = RunHostAsNewUser("settings set 10 method=5 flags=0x20 merge-file=invoice");
  ASSERT_EQ(set.code, 0) << set.out;
  for (const char* expected : {"set status 10: 0", "  method 5\n", "  merge-file \"invoice\"\n"})
    EXPECT_NE(set.out.find(expected), std::string::npos) << expected << "\n" << set.out;
  HostResult get = RunHostAsNewUser("settings get 10");
  ASSERT_EQ(get.code, 0) << get.out;
  for (const char* expected : {"status 10: 484", "structure version 3", "  method 5\n", "  flags 32761\n"})
    EXPECT_NE(get.out.find(expected), std::string::npos) << expected << "\n" << get.out;
  HostResult quoted = RunHostAsNewUser("settings set 10 method=8 flags=0x1 user-id=ann-1");
  EXPECT_NE(quoted.out.find("last error 11 (a name or password holds a character it may not hold)"), std::string::npos)
      << quoted.out;
}

// The user, service, login and tray records by field name: what each prints, what it
// never shows (the secrets given to a login), and the words refused before the driver is
// asked (a field the record lacks, one only the driver fills, one of another selector, a
// character the driver's code page lacks).
TEST_F(SettingsCommandTest, RecordsOfUserLoginAndTraysByFieldNames) {
  ASSERT_EQ(RunHost("install").code, 0);
  struct Row {
    std::string args;
    int code;
    std::vector<std::string> shown, hidden;
  };
  const Row rows[] = {
      // Status 26: the user ID goes to the job-control library installed with the driver,
      // which keeps it for the next program.
      {"set 26 user-id=ann1", 0, {"set status 26: 0", "  user-id \"ann1\"\n"}, {}},
      {"get 26", 0, {"status 26: 392", "  user-id \"ann1\"\n"}, {}},
      {"set 26 user-id=ann-1", 0, {"set status 26: -1", "last error 7 ("}, {}},
      {"set 26 flags=1", 1, {"flags of status 26 is filled by the driver, not given"}, {}},
      // Status 50: each selector's own fields; the version texts of selector 0.
      {"get 50", 0, {"status 50: 300", "  selector 0\n", "  driver-version \"", "  core-version \"6.641\"\n"},
       {"  value ", "tracking-id"}},
      {"set 50 selector=256 tracking-id=Zürich", 0, {"set status 50: 0", "  selector 256\n", "  tracking-id \"Zürich\"\n"},
       {"driver-version"}},
      {"set 50 selector=256 tracking-id=ABCDEFGHIJKLMNOPQRSTUVWXYZ", 0, {"  tracking-id \"ABCDEFGHIJKLMNOPQRST\"\n"}, {}},
      {"get 50 selector=249", 0, {"  selector 249\n", "  value 0\n"}, {"tracking-id", "  mode "}},
      {"set 50 selector=246 tracking-id=7", 1, {"tracking-id of status 50 goes with selector=256, not 246"}, {}},
      {"set 50 selector=256 tracking-id=Ω1", 1, {"tracking-id holds a character that code page 1252"}, {}},
      // A field given twice is refused: the second value would lie over part of the first.
      {"set 16 kind=1 text=ABCDEFGHIJ text=xy", 1, {"text of status 16 is given twice"}, {"set status 16"}},
      // Status 59: the login's user and password are given, never printed.
      {"set 59 user-name=alice password=s3cret", 0, {"set status 59: -1", "  mode 0\n"}, {"alice", "s3cret"}},
      {"get 59", 0, {"status 59: 524", "  mode 0\n"}, {"user-name", "password"}},
      {"set 59 mode=1", 1, {"mode of status 59 is filled by the driver, not given"}, {}},
      {"set 59 alice", 0, {"set status 59 to alice: -1"}, {"filled by the driver"}},
      // Status 60: the mode, and the network key given with the secure mode (the printer
      // offers the secured login); the key is never printed.
      {"set 60 mode=2 network-key=k3y-0f-the-net", 0, {"set status 60: 0", "  mode 2\n"}, {"k3y-0f-the-net", "network-key"}},
      {"get 60", 0, {"status 60: 44", "  mode 2\n"}, {}},
      {"set 60 key=abc", 1, {"status 60 has the fields mode, network-key, as name=value: key=abc"}, {}},
      // Status 55 (copy protection) by its fields: switched off.
      {"set 55 mode=0", 0, {"set status 55: 0", "changed statuses"}, {}},
      // Status 47: a part switched on needs its place, a font and a size; a refusal says so.
      {"set 47 value=1", 1, {"status 47 has the fields flags, font, font-size, date-position, date-form,"}, {}},
      {"set 47 1", 0, {"set status 47 to 1: -1", "last error 7 (", "each part switched on\n  needs its position"}, {}},
      {"set 47 flags=1 font=Arial font-size=10 date-position=2", 0,
       {"set status 47: 0", "  flags 1\n", "  font \"Arial\"\n", "  font-size 10\n", "  date-position 2\n"},
       {"needs its position"}},
      // Status 63: the manual tray takes custom sizes from 210 x 257 mm to 914.4 x 1219.2 mm.
      {"get 63 tray=4", 0,
       {"status 63: 56", "  tray 4\n", "  kind1-max-length 12192\n", "  kind1-min-length 2570\n",
        "  kind1-max-width 9144\n", "  kind1-min-width 2100\n"},
       {}},
      {"get 63 tray=1", 0, {"status 63: -1", "last error 7 ("}, {}},
      {"get 63 paper=9", 1, {"paper of status 63 is filled by the driver, not given"}, {}},
  };
  for (const Row& row : rows) {
    const HostResult run = RunHostAsNewUser("settings " + row.args);
    EXPECT_EQ(run.code, row.code) << row.args << "\n" << run.out;
    for (const std::string& expected : row.shown)
      EXPECT_NE(run.out.find(expected), std::string::npos) << row.args << ": " << expected << "\n" << run.out;
    for (const std::string& secret : row.hidden)
      EXPECT_EQ(run.out.find(secret), std::string::npos) << row.args << ": " << secret << "\n" << run.out;
  }
}

// A printer whose name is not ASCII is opened by its name in the driver's code page, as
// the field texts are; a name that code page cannot hold is refused with the reason.
TEST_F(SettingsCommandTest, APrinterNameIsGivenInTheDriversCodePage) {
  for (const char* name : {"Plotter Büro €", "Plotter Ω"}) ASSERT_EQ(RunHost(std::string("install --name '") + name + "'").code, 0);
  const HostResult german = RunHostAsNewUser("settings --printer 'Plotter Büro €' versions");
  ASSERT_EQ(german.code, 0) << german.out;
  EXPECT_NE(german.out.find("Printer \"Plotter Büro €\"\n  offered version          16"), std::string::npos) << german.out;
  const HostResult greek = RunHostAsNewUser("settings --printer 'Plotter Ω' versions");
  EXPECT_NE(greek.code, 0);
  EXPECT_NE(greek.out.find("the printer name holds a character that code page 1252 of the driver's texts lacks: Plotter Ω"),
            std::string::npos)
      << greek.out;
}

}  // namespace
}  // namespace zunt::test
