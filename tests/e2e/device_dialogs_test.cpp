// The device controls and dialogs of the sample printer as its manager and its users meet
// them: the trays page asks the device and warns when it cannot, warns of a changed output
// tray, names the output trays; the
// printer versions read the user code back from the job-control library; a user code
// entered is confirmed before it is taken; the service gesture on the about dialog's version
// opens the service functions of the printer's defaults and, behind them, the disk limit.
#include "job_control_registry.h"
#include "run_host.h"
#include "sheet_machine_test.h"

#include "windows.h"

#include <fstream>
#include <gtest/gtest.h>
#include <string>

namespace zunt::test {
namespace {

class DeviceDialogsTest : public SheetMachineTest {
 protected:
  DeviceDialogsTest() : SheetMachineTest(false) {}
  // A printer-data value of the sample printer as a second program lists it ("absent"
  // when it is not there): its type and bytes as `show` prints them.
  std::string Stored(const std::string& name) {
    const std::string shown = RunHost("show 'ZUNT Sample'").out;
    const std::size_t at = shown.find("\n  " + name + " ");
    if (at == std::string::npos) return "absent";
    const std::size_t from = shown.find("REG_", at), end = shown.find('\n', from);
    return shown.substr(from, end - from);
  }
};

// Without a bidirectional link the device query warns and the sheet stays usable; a
// different output tray is warned of; the region's note names the sizes listed first.
TEST_F(DeviceDialogsTest, TheTraysPageAsksTheDeviceAndWarnsOfAChangedOutputTray) {
  const HostResult r = DeviceSheet(
      "page 1010\nlook 2877\nclick 2160\nanswer ok\nchoose 2152 #2\nanswer ok\nchoose 2152 #2\npicture trays\nok\n");
  ASSERT_EQ(r.code, 0) << r.out;
  EXPECT_EQ(Look(r.out, 0), "Inch sizes (Letter and ANSI) are listed first.\n") << r.out;
  EXPECT_NE(r.out.find("  message box \"The device information could not be read from the printer."), std::string::npos)
      << r.out;
  // Once, for the change; choosing the same entry again warns of nothing.
  const std::string warning = "  message box \"The output tray of the printer was changed.";
  const std::size_t first = r.out.find(warning);
  ASSERT_NE(first, std::string::npos) << r.out;
  EXPECT_EQ(r.out.find(warning, first + 1), std::string::npos) << r.out;
}

// The output trays' names typed in their dialog are stored where the printer's bins are
// named; Cancel on the sheet stores none.
TEST_F(DeviceDialogsTest, TheOutputTrayNamesAreStoredWithThePrinter) {
  const HostResult r =
      DeviceSheet("page 1010\nclick 2161\ntype 2193 Front stacker\ntype 2195 Plans\npicture names\nok\nok\n");
  ASSERT_EQ(r.code, 0) << r.out;
  EXPECT_NE(r.out.find("  dialog \"Output tray names\": "), std::string::npos) << r.out;
  EXPECT_EQ(Stored("Tray1"), "REG_BINARY 46 72 6f 6e 74 20 73 74 61 63 6b 65 72 00 00 00 00 (17 bytes)");
  EXPECT_EQ(Stored("Tray2"), "REG_BINARY 50 6c 61 6e 73 00 00 00 00 00 00 00 00 00 00 00 00 (17 bytes)");

  ASSERT_EQ(DeviceSheet("page 1010\nclick 2161\ntype 2193 Other\nok\ncancel\n").code, 0);
  EXPECT_EQ(Stored("Tray1"), "REG_BINARY 46 72 6f 6e 74 20 73 74 61 63 6b 65 72 00 00 00 00 (17 bytes)");
}

// The printer versions list the driver's version and notices and the user code typed;
// "Read from the printer" asks the job-control library again (one more open of it than a
// look at the versions alone).
TEST_F(DeviceDialogsTest, ThePrinterVersionsListTheUserCodeAndAskTheLibraryAgain) {
  auto opens = [] {
    const std::string log = JobControlLog();
    std::size_t n = 0;
    for (std::size_t at = log.find("open"); at != std::string::npos; at = log.find("open", at + 1)) ++n;
    return n;
  };
  const std::string look = "page 1005\ntype 2116 1111\nclick 2118\nclick 2362\nlook 3086\n";
  SetJobControlText(kJobControlKey, u"TestLog", u"start");
  const HostResult r = Sheet(look + "picture versions\nok\nok\ncancel\n");
  ASSERT_EQ(r.code, 0) << r.out;
  const std::size_t alone = opens();
  SetJobControlText(kJobControlKey, u"TestLog", u"start");
  const HostResult read = Sheet(look + "click 3087\nok\nok\ncancel\n");
  ASSERT_EQ(read.code, 0) << read.out;
  EXPECT_GT(opens(), alone) << JobControlLog();

  EXPECT_NE(r.out.find("  dialog \"Printer versions\": "), std::string::npos) << r.out;
  EXPECT_EQ(Look(r.out, 0),
            "Driver and printer\nDriver version: 8.61\n\n"
            "Printer driver for the TAVIK Vornel TX 510 ZUNT and its sister models.\n"
            "Copyright (C) TAVIK. All rights reserved.\n\n\n\n\nUser code: 1111\n")
      << r.out;
}

// A user code entered is confirmed first: No keeps the entry dialog open, Yes takes it,
// and the job is counted under it.
TEST_F(DeviceDialogsTest, AnEnteredUserCodeIsConfirmedBeforeItIsTaken) {
  const std::string devmode = MachineRoot() + "/app.devmode";
  const std::string path = MachineRoot() + "/script.txt";
  std::ofstream(path, std::ios::binary)
      << "page 1005\nclick 2580\ntype 2578 4711\nok\npicture confirm\nclick 7\npicture again\nok\nclick 6\nlook 2116\nok\n";
  const HostResult r =
      RunHost("sheet --out '" + MachineRoot() + "/pictures' --script '" + path + "' --devmode '" + devmode + "'");
  ASSERT_EQ(r.code, 0) << r.out;
  EXPECT_NE(r.out.find("  picture \"again\" in \"User code\": "), std::string::npos) << r.out;
  EXPECT_EQ(Look(r.out, 0), "4711\n") << r.out;
  const HostResult printed = RunHost("print --devmode '" + devmode + "'");
  ASSERT_EQ(printed.code, 0) << printed.out;
  EXPECT_NE(ReadTestFile(JobFileOf(printed.out)).find("@PJL SET USERCODE = 4711 \r\n"), std::string::npos);
}

// Ctrl and Shift with a right double-click on the about dialog's version text, in the
// printer's own preferences (the user's defaults): the service functions, and the disk limit
// behind them, are stored with the printer. The limit starts as none given (-1), which its
// OK refuses until a limit is typed; cancelling the limit keeps the service functions open;
// a function switched off again is removed.
TEST_F(DeviceDialogsTest, TheServiceGestureStoresTheServiceFunctionsAndTheDiskLimit) {
  const std::string gesture = "page 1005\nclick 2118\nservice 2361\n";
  const HostResult r = DefaultsSheet(gesture + "picture service\nclick 2781\nclick 2783\nok\npicture limit\n"
                                       "look 3110\nok\npicture none\ntype 3110 2048\nok\nok\nok\n");
  ASSERT_EQ(r.code, 0) << r.out;
  EXPECT_NE(r.out.find("  dialog \"Service functions\": "), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("  picture \"limit\" in \"Disk limit\": "), std::string::npos) << r.out;
  EXPECT_EQ(Look(r.out, 0), "-1\n") << r.out;
  EXPECT_NE(r.out.find("  picture \"none\" in \"Disk limit\": "), std::string::npos) << r.out;
  EXPECT_EQ(Stored("ZMFSave"), "REG_DWORD  0x00000001 (1)");
  EXPECT_EQ(Stored("ZDFSave"), "absent");
  EXPECT_EQ(Stored("DiskLimit"), "REG_DWORD  0x00000800 (2048)");

  const HostResult kept = DefaultsSheet(gesture + "ok\ncancel\npicture still\ncancel\nok\nok\n");
  ASSERT_EQ(kept.code, 0) << kept.out;
  EXPECT_NE(kept.out.find("  picture \"still\" in \"Service functions\": "), std::string::npos) << kept.out;
  EXPECT_EQ(Stored("ZMFSave"), "REG_DWORD  0x00000001 (1)");

  ASSERT_EQ(DefaultsSheet(gesture + "click 2781\nclick 2783\nok\nok\nok\n").code, 0);
  EXPECT_EQ(Stored("ZMFSave"), "absent");
}

// An application's document is no printer default: the gesture opens nothing there.
TEST_F(DeviceDialogsTest, TheServiceGestureOpensNothingInAnApplicationsDocument) {
  const std::string path = MachineRoot() + "/script.txt";
  std::ofstream(path, std::ios::binary) << "page 1005\nclick 2118\nservice 2361\nok\nok\n";
  const HostResult r = RunHost("sheet --out '" + MachineRoot() + "/pictures' --script '" + path + "'");
  ASSERT_EQ(r.code, 0) << r.out;
  EXPECT_EQ(r.out.find("Service functions"), std::string::npos) << r.out;
}

// The about dialog names the printer's driver and the driver's version, or the model's dummy
// version while the model INI gives one.
TEST_F(DeviceDialogsTest, TheAboutDialogNamesTheDriverAndItsVersion) {
  const std::string path = MachineRoot() + "/script.txt";
  std::ofstream(path, std::ios::binary) << "page 1005\nclick 2118\nlook 2360\nlook 2361\nok\nok\n";
  const auto shown = [&] {
    const HostResult r = RunHost("sheet --out '" + MachineRoot() + "/pictures' --script '" + path + "'");
    EXPECT_EQ(r.code, 0) << r.out;
    EXPECT_NE(r.out.find("  control 2360 in \"About\" shows:\n    TAVIK Vornel TX 510 ZUNT\n"), std::string::npos)
        << r.out;
    return OutputAfter(r.out, "  control 2361 in \"About\" shows:\n    ", "\n");
  };
  EXPECT_EQ(shown(), "8.61");
  ASSERT_TRUE(WritePrivateProfileStringW(u"common", u"DummyVersion", u"9.00",
                                         u"C:\\Windows\\System32\\spool\\drivers\\x64\\3\\zuntmodel.ini"));
  EXPECT_EQ(shown(), "9.00");
}

}  // namespace
}  // namespace zunt::test
