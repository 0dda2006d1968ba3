// The settings lock as an administrator uses it: the printer properties' "Lock..." button
// opens the lock dialog, a checked lock is confirmed and applied with the properties, and
// from then on a preset that names another paper source prints with the printer's default
// one, in another program, until the lock is lifted the same way.
#include "run_host.h"
#include "support/machine_fixture.h"

#include "windows.h"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <string>
#include <vector>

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

  // The preferences an application shows with its device mode kept in `devmode`.
  HostResult Sheet(const std::string& script, const std::string& devmode) {
    const std::string path = MachineRoot() + "/user-script.txt";
    std::ofstream(path, std::ios::binary) << script;
    return RunHost("sheet --out '" + MachineRoot() + "/user-pictures' --script '" + path + "' --devmode '" + devmode +
                   "'");
  }

  // The TRAY, MEDIATYPE and COLORSELECT words of the job printed with a device mode, or
  // with the one an application gets by default for an empty name ("-" for no word).
  std::string JobWords(const std::string& devmode) {
    const HostResult printed = RunHost(devmode.empty() ? "print" : "print --devmode '" + devmode + "'");
    EXPECT_EQ(printed.code, 0) << printed.out;
    const HostResult decoded = RunHost("decode '" + JobFileOf(printed.out) + "'");
    const auto word = [&](const std::string& head) -> std::string {
      const std::size_t at = decoded.out.find(head);
      if (at == std::string::npos) return "-";
      const std::size_t from = at + head.size();
      return decoded.out.substr(from, decoded.out.find(' ', from) - from);
    };
    return word("@PJL SET TRAY = ") + " " + word("@PJL SET MEDIATYPE = ") + " " + word("@PJL SET COLORSELECT = ");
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

// The paper source, the media type and the colour locked in the printer properties: the
// preferences show the printer's defaults greyed, a user's choice of another one is
// refused, and a device mode made before the lock (roll 2, film, grey) prints with the
// defaults, straight from the application, through the preferences and through the
// settings interface.
TEST_F(LockSheetTest, ALockedPaperSourceMediaAndColourPrintAsThePrintersDefaults) {
  ASSERT_EQ(RunHost("install").code, 0);
  const std::string before = MachineRoot() + "/before.devmode";
  const HostResult chosen = Sheet("page 1002\nchoose 2007 Roll 2\nchoose 2064 Film\npage 1006\nclick 22\nok\n", before);
  ASSERT_EQ(chosen.code, 0) << chosen.out;
  ASSERT_EQ(JobWords(before), "ROLL2 FILM MONO");

  const HostResult locked = DeviceSheet("page 1010\nclick 2169\nclick 3141\nclick 3145\nclick 3153\nok\nanswer ok\nok\n");
  ASSERT_EQ(locked.code, 0) << locked.out;

  // The locked controls refuse the user's choice.
  const std::string fresh = MachineRoot() + "/fresh.devmode";
  for (const char* script : {"page 1002\nchoose 2007 Roll 2\nok\n", "page 1002\nchoose 2064 Film\nok\n", "page 1006\nclick 22\nok\n"}) {
    const HostResult refused = Sheet(script, fresh);
    EXPECT_NE(refused.code, 0) << script;
    EXPECT_NE(refused.out.find("is hidden or greyed"), std::string::npos) << refused.out;
  }
  ASSERT_EQ(Sheet("page 1002\nok\n", fresh).code, 0);
  EXPECT_EQ(JobWords(fresh), "ALL PLAIN -");

  // An application's device mode made before the lock, printed as it is.
  EXPECT_EQ(JobWords(before), "ALL PLAIN -");
  // The same device mode through the preferences: the sheet shows the defaults and OK
  // hands them back.
  const std::string through = MachineRoot() + "/through.devmode";
  std::filesystem::copy_file(before, through);
  const HostResult shown = Sheet("page 1002\nok\n", through);
  ASSERT_EQ(shown.code, 0) << shown.out;
  EXPECT_NE(shown.out.find("dmDefaultSource (item 13): 288 -> 7"), std::string::npos) << shown.out;
  EXPECT_NE(shown.out.find("dmColor (item 15): 1 -> 2"), std::string::npos) << shown.out;
  EXPECT_NE(shown.out.find("zdmMediaType (item 54): 294 -> 1"), std::string::npos) << shown.out;
  EXPECT_EQ(JobWords(through), "ALL PLAIN -");

  // The settings interface refuses another source, medium or grey for the locked printer.
  for (const char* set : {"settings set 2 288", "settings set 3 294", "settings set 5 1"}) {
    const HostResult r = RunHost(set);
    EXPECT_NE(r.out.find(": -1\n  last error 7"), std::string::npos) << set << "\n" << r.out;
  }
}

// Pages per sheet locked at the printer's one page a sheet: a device mode made before the
// lock with two pages a sheet prints one, the sheet opened on it switches it off, and the
// switch cannot be turned on again.
TEST_F(LockSheetTest, ALockedOnePageASheetHoldsForAnOlderDeviceMode) {
  ASSERT_EQ(RunHost("install").code, 0);
  const std::string before = MachineRoot() + "/before.devmode";
  ASSERT_EQ(Sheet("page 1003\nclick 2084\nchoose 2085 #1\nok\n", before).code, 0);
  const auto nupWord = [&](const std::string& devmode) {
    const HostResult printed = RunHost("print --devmode '" + devmode + "'");
    const HostResult decoded = RunHost("decode '" + JobFileOf(printed.out) + "'");
    return OutputAfter(decoded.out, "@PJL SET NUP = ", " ");
  };
  ASSERT_EQ(nupWord(before), "2IN1P1");

  ASSERT_EQ(DeviceSheet("page 1010\nclick 2169\nclick 3149\nok\nanswer ok\nok\n").code, 0);
  EXPECT_EQ(nupWord(before), "");
  const HostResult shown = Sheet("page 1003\nok\n", before);
  ASSERT_EQ(shown.code, 0) << shown.out;
  EXPECT_NE(shown.out.find("zdmFuncSelectNup (item 56): 1 -> 0"), std::string::npos) << shown.out;
  const HostResult refused = Sheet("page 1003\nclick 2084\nok\n", before);
  EXPECT_NE(refused.out.find("control 2084 on page 1003 is hidden or greyed"), std::string::npos) << refused.out;
}

// The lock dialog names each setting's locked value, the N-up kind among them, and its
// status lists the colour by name.
TEST_F(LockSheetTest, TheLockDialogAndItsStatusNameTheLockedValues) {
  ASSERT_EQ(RunHost("install").code, 0);
  const HostResult r = DeviceSheet("page 1010\nclick 2169\nlook 3150\nlook 3154\nlook 3148\nclick 3157\nlook 3164\nok\ncancel\ncancel\n");
  ASSERT_EQ(r.code, 0) << r.out;
  EXPECT_NE(r.out.find("control 3150 in \"Lock settings\" shows:\n    1 page per sheet\n"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("control 3154 in \"Lock settings\" shows:\n    Colour\n"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("control 3148 in \"Lock settings\" shows:\n    600 x 600 dpi\n"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("    Colour: Colour\n"), std::string::npos) << r.out;
  EXPECT_EQ(r.out.find("is not string-ID"), std::string::npos) << r.out;
}

// The resolution locked at 300 dpi in the lock dialog: the quality page's resolution is
// greyed, and a device mode made at 600 dpi before the lock prints at 300 through the
// preferences.
TEST_F(LockSheetTest, ALockedResolutionHoldsInTheSheetAndTheJob) {
  ASSERT_EQ(RunHost("install").code, 0);
  const std::string before = MachineRoot() + "/before.devmode";
  ASSERT_EQ(Sheet("page 1006\nchoose 2120 1200 dpi\nok\n", before).code, 0);
  const HostResult locked = DeviceSheet("page 1010\nclick 2169\nclick 3147\nchoose 3148 300 x 300 dpi\nok\nanswer ok\nok\n");
  ASSERT_EQ(locked.code, 0) << locked.out;
  const HostResult refused = Sheet("page 1006\nchoose 2120 600 dpi\nok\n", before);
  EXPECT_NE(refused.out.find("control 2120 on page 1006 is hidden or greyed"), std::string::npos) << refused.out;
  const HostResult shown = Sheet("page 1006\nok\n", before);
  ASSERT_EQ(shown.code, 0) << shown.out;
  EXPECT_NE(shown.out.find("dmPrintQuality (item 14): 1200 -> 300"), std::string::npos) << shown.out;
  const HostResult printed = RunHost("print --devmode '" + before + "'");
  const HostResult decoded = RunHost("decode '" + JobFileOf(printed.out) + "'");
  EXPECT_NE(decoded.out.find("@PJL SET RESOLUTION=300"), std::string::npos) << decoded.out;
}

// The print method locked at the printer's plain printing: the print-method dialog's
// method is greyed for every user.
TEST_F(LockSheetTest, ALockedPrintMethodIsGreyedInThePrintMethodDialog) {
  ASSERT_EQ(RunHost("install").code, 0);
  const std::string devmode = MachineRoot() + "/user.devmode";
  ASSERT_EQ(DeviceSheet("page 1010\nclick 2169\nclick 3143\nok\nanswer ok\nok\n").code, 0);
  const HostResult refused = Sheet("page 1005\nclick 2110\nchoose 2240 #1\nok\nok\n", devmode);
  EXPECT_NE(refused.out.find("control 2240 in \"Print method\" is hidden or greyed"), std::string::npos) << refused.out;
}

// The print method locked at plain printing, while the settings INI keeps the locked print
// a user stored in it before the lock: the preferences read plain printing back, and jobs
// printed with the user's settings or with the device mode the preferences hand out are
// plain jobs.
TEST_F(LockSheetTest, ALockedPrintMethodHoldsOverTheMethodTheUsersSettingsKeep) {
  ASSERT_EQ(RunHost("install").code, 0);
  ASSERT_EQ(DeviceSheet("page 1010\nclick 2169\nclick 3143\nok\nanswer ok\nok\n").code, 0);
  ASSERT_TRUE(WritePrivateProfileStringW(u"ZUNT Sample", u"PrnMethod", u"1", u"C:\\_zunt\\zuntuser.ini"));

  const auto methodOf = [&](const std::string& args) {
    const HostResult printed = RunHost("print" + args);
    EXPECT_EQ(printed.code, 0) << printed.out;
    return OutputAfter(RunHost("decode '" + JobFileOf(printed.out) + "'").out, "@PJL SET PRINTMETHOD = ", " ");
  };
  // A plain job names no print method.
  EXPECT_EQ(methodOf(""), "");
  const std::string devmode = MachineRoot() + "/user.devmode";
  const HostResult shown = Sheet("page 1005\nclick 2110\nlook 2240\ncancel\nok\n", devmode);
  ASSERT_EQ(shown.code, 0) << shown.out;
  EXPECT_NE(shown.out.find("control 2240 in \"Print method\" shows:\n    Normal print\n"), std::string::npos) << shown.out;
  EXPECT_EQ(shown.out.find("zdmPrnMethod (item 209)"), std::string::npos) << shown.out;
  EXPECT_EQ(methodOf(" --devmode '" + devmode + "'"), "");
}

// The lock of all default settings: collating, the medium and pages per sheet chosen
// before the lock go back to the printer's defaults when the preferences open on that
// device mode and when it is printed straight, and the collate switch is greyed.
TEST_F(LockSheetTest, TheDefaultLockPutsTheSettingsBackToThePrintersDefaults) {
  ASSERT_EQ(RunHost("install").code, 0);
  const std::string before = MachineRoot() + "/before.devmode";
  ASSERT_EQ(Sheet("page 1002\nclick 2035\nchoose 2064 Film\npage 1003\nclick 2084\nchoose 2085 #1\nok\n", before).code,
            0);
  ASSERT_EQ(JobWords(before), "ALL FILM -");
  ASSERT_EQ(DeviceSheet("page 1010\nclick 2169\nclick 3156\nok\nanswer ok\nok\n").code, 0);
  const HostResult refused = Sheet("page 1002\nclick 2035\nok\n", before);
  EXPECT_NE(refused.out.find("control 2035 on page 1002 is hidden or greyed"), std::string::npos) << refused.out;
  const HostResult shown = Sheet("page 1002\nok\n", before);
  ASSERT_EQ(shown.code, 0) << shown.out;
  EXPECT_NE(shown.out.find("zdmFuncSelectSort (item 61): 1 -> 0"), std::string::npos) << shown.out;
  EXPECT_NE(shown.out.find("zdmFuncSelectNup (item 56): 1 -> 0"), std::string::npos) << shown.out;
  EXPECT_NE(shown.out.find("zdmMediaType (item 54): 294 -> 1"), std::string::npos) << shown.out;
  EXPECT_EQ(JobWords(before), "ALL PLAIN -");
  const HostResult printed = RunHost("print --devmode '" + before + "'");
  const HostResult decoded = RunHost("decode '" + JobFileOf(printed.out) + "'");
  EXPECT_NE(decoded.out.find("@PJL SET COLLATE = OFF"), std::string::npos) << decoded.out;
  EXPECT_EQ(decoded.out.find("@PJL SET NUP = "), std::string::npos) << decoded.out;
}

// The printing defaults an administrator sets on the printer's advanced page are where an
// application without a device mode of its own starts; a user's own choice prints as made
// until the default lock is on, which then holds every job at the administrator's choice.
TEST_F(LockSheetTest, TheDefaultLockHoldsTheAdministratorsPrintingDefaults) {
  ASSERT_EQ(RunHost("install").code, 0);
  const std::string script = MachineRoot() + "/defaults-script.txt";
  std::ofstream(script, std::ios::binary) << "page 1002\nchoose 2064 Film\nok\n";
  const HostResult set = RunHost("sheet --printing-defaults --out '" + MachineRoot() + "/defaults' --script '" + script + "'");
  ASSERT_EQ(set.code, 0) << set.out;
  EXPECT_NE(set.out.find("The printer's default settings are kept for every user\n"), std::string::npos) << set.out;
  EXPECT_EQ(JobWords(""), "ALL FILM -");

  const std::string mine = MachineRoot() + "/mine.devmode";
  ASSERT_EQ(Sheet("page 1002\nchoose 2064 Tracing paper\nok\n", mine).code, 0);
  EXPECT_EQ(JobWords(mine), "ALL TRANSLUCENT -");
  ASSERT_EQ(DeviceSheet("page 1010\nclick 2169\nclick 3156\nok\nanswer ok\nok\n").code, 0);
  EXPECT_EQ(JobWords(mine), "ALL FILM -");
  EXPECT_EQ(JobWords(""), "ALL FILM -");
}

// The default lock holds for a device mode an application hands straight to print: the
// graphics library's own rules put the resolution chosen before the lock back to the
// printer's default.
TEST_F(LockSheetTest, TheDefaultLockHoldsForADeviceModePrintedStraight) {
  ASSERT_EQ(RunHost("install").code, 0);
  const std::string before = MachineRoot() + "/before.devmode";
  ASSERT_EQ(Sheet("page 1006\nchoose 2120 1200 dpi\nok\n", before).code, 0);
  const auto resolutionOf = [&] {
    const HostResult printed = RunHost("print --devmode '" + before + "'");
    EXPECT_EQ(printed.code, 0) << printed.out;
    return OutputAfter(RunHost("decode '" + JobFileOf(printed.out) + "'").out, "@PJL SET RESOLUTION=", "\n");
  };
  ASSERT_EQ(resolutionOf(), "1200");
  ASSERT_EQ(DeviceSheet("page 1010\nclick 2169\nclick 3156\nok\nanswer ok\nok\n").code, 0);
  EXPECT_EQ(resolutionOf(), "600");
}

// The default lock holds for an application that sets the resolution through the settings
// interface: taken before the lock (status 34, code 4: 1200 dpi), refused with code 7 under
// it, the handle keeping the printer's default, which the job prints.
TEST_F(LockSheetTest, TheDefaultLockHoldsThroughTheSettingsInterface) {
  ASSERT_EQ(RunHost("install").code, 0);
  const std::string devmode = MachineRoot() + "/api.devmode";
  const auto setAndPrint = [&](std::string& answer) {
    answer = RunHost("settings set 34 4 --devmode '" + devmode + "'").out;
    const HostResult printed = RunHost("print --devmode '" + devmode + "'");
    EXPECT_EQ(printed.code, 0) << printed.out;
    return OutputAfter(RunHost("decode '" + JobFileOf(printed.out) + "'").out, "@PJL SET RESOLUTION=", "\n");
  };
  std::string answer;
  EXPECT_EQ(setAndPrint(answer), "1200");
  EXPECT_NE(answer.find("set status 34 to 4: 0\n"), std::string::npos) << answer;
  ASSERT_EQ(DeviceSheet("page 1010\nclick 2169\nclick 3156\nok\nanswer ok\nok\n").code, 0);
  EXPECT_EQ(setAndPrint(answer), "600");
  EXPECT_NE(answer.find("set status 34 to 4: -1\n  last error 7 "), std::string::npos) << answer;
  EXPECT_NE(answer.find("now 3 in this handle's settings"), std::string::npos) << answer;
}

// The lock module's built-in functions as a person reaches them: the lock dialog's
// "Printer defaults" takes the printer's default settings again (323) and their snapshot
// (312), which the dialog's texts then name; the method chosen in the print-method dialog
// becomes the method a print-method lock would hold (326), a sample print excepted.
TEST_F(LockSheetTest, TheLockModulesFunctionsReachedThroughTheSheets) {
  ASSERT_EQ(RunHost("install").code, 0);
  struct Row {
    const char* numbers;
    bool device;
    const char* script;
    std::vector<const char*> shown;  // pieces of the report, in order
    const char* absent;              // a piece the report must not hold, or null
  };
  const Row rows[] = {
      {"323, 312", true,
       "page 1010\nclick 2169\nclick 3141\nclick 3158\nlook 3142\nlook 3144\nlook 3150\ncancel\ncancel\n",
       {"    Auto select\n", "    Normal print\n", "    1 page per sheet\n"}, nullptr},
      {"326, sample print", false, "page 1005\nclick 2110\nchoose 2240 Sample print\nok\nok\n",
       {"  zdmPrnMethod (item 209): 0 -> 2\n"}, "zdmLockPrnMethod"},
      {"326", false, "page 1005\nclick 2110\nchoose 2240 Hold print\nok\nok\n",
       {"  zdmPrnMethod (item 209): 0 -> 8\n", "  zdmLockPrnMethod (item 689): 0 -> 8\n"}, nullptr},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.numbers);
    const HostResult r = row.device ? DeviceSheet(row.script) : Sheet(row.script, MachineRoot() + "/row.devmode");
    std::filesystem::remove(MachineRoot() + "/row.devmode");
    ASSERT_EQ(r.code, 0) << r.out;
    std::size_t at = 0;
    for (const char* piece : row.shown) {
      at = r.out.find(piece, at);
      ASSERT_NE(at, std::string::npos) << piece << "\n" << r.out;
    }
    if (row.absent) {
      EXPECT_EQ(r.out.find(row.absent), std::string::npos) << r.out;
    }
  }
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
