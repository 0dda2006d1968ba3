// The print method and the printer login as a person sets them in the sample printer's
// sheets: a locked print with its user ID and password reaches the job's header and the
// job-control library (a second program reads it back); the password is confirmed in a
// second dialog, a merged job's form name is checked; the printer login's user and
// password, and the device's network key, are confirmed and handed to the library; the
// trays page's "User codes..." manages the user code the library keeps.
#include "job_control_registry.h"
#include "run_host.h"
#include "support/machine_fixture.h"

#include "base/machine.h"  // ZuntMachineSetSetting: modules the machine leaves out

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <string>

namespace zunt::test {
namespace {

class PrintMethodSheetTest : public MachineTest {
 protected:
  void SetUp() override {
    MachineTest::SetUp();
    ASSERT_EQ(RunHost("install").code, 0);
  }
  std::string DevmodeFile() const { return MachineRoot() + "/app.devmode"; }
  HostResult Sheet(const std::string& script, const std::string& extra = "") {
    const std::string path = MachineRoot() + "/script.txt";
    std::ofstream(path, std::ios::binary) << script;
    return RunHost("sheet --out '" + MachineRoot() + "/pictures' --script '" + path + "' " + extra);
  }
  // What the library keeps of a kind for the sample printer; "(none)" when nothing.
  static std::string Held(std::uint32_t kind) {
    HKEY key = nullptr;
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, kJobControlValuesKey, 0, KEY_READ, &key) != ERROR_SUCCESS) return "(none)";
    char16_t text[300] = {};
    DWORD type = 0, size = sizeof text - 2;
    const LONG r =
        RegQueryValueExW(key, JobControlKindName(kind).c_str(), nullptr, &type, reinterpret_cast<BYTE*>(text), &size);
    RegCloseKey(key);
    if (r != ERROR_SUCCESS || type != REG_SZ) return "(none)";
    std::string out;
    for (const char16_t* c = text; *c; ++c) out += static_cast<char>(*c);
    return out;
  }
  // Every file of the machine's data folders (the settings INI, presets, lists) as text.
  std::string DataFolderText() const {
    std::string all;
    for (const std::string& file : FilesUnder(MachineRoot() + "/drives/c/_zunt")) {
      std::ifstream in(file, std::ios::binary);
      all.append(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    return all;
  }
};

constexpr char kLockedPrint[] =
    "page 1005\nclick 2110\nchoose 2240 #1\ntype 2241 ALICE7\ntype 2245 4711\nok\n";

// Locked print: the confirmation dialog takes the password again; the job's header names
// the method, the user and the password the printer releases it with, and a second program
// reads the user ID from the job-control library. The password shows nowhere else: not in
// the host's output and not in the data folders.
TEST_F(PrintMethodSheetTest, ALockedPrintReachesTheJobHeaderAndTheLibrary) {
  const HostResult r = Sheet(std::string(kLockedPrint) + "type 2527 4711\nok\nok\n", "--devmode '" + DevmodeFile() + "'");
  ASSERT_EQ(r.code, 0) << r.out;
  EXPECT_NE(r.out.find("  dialog \"Confirm password\": "), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("  zdmPrnMethod (item 209): 0 -> 1\n"), std::string::npos) << r.out;
  EXPECT_EQ(r.out.find("4711"), std::string::npos) << r.out;

  EXPECT_EQ(Held(4), "ALICE7");
  const HostResult second = RunHost("settings get 26");
  EXPECT_NE(second.out.find("  user-id \"ALICE7\"\n"), std::string::npos) << second.out;

  const HostResult printed = RunHost("print --devmode '" + DevmodeFile() + "'");
  ASSERT_EQ(printed.code, 0) << printed.out;
  const std::string job = ReadTestFile(JobFileOf(printed.out));
  EXPECT_NE(job.find("@PJL SET PRINTMETHOD = LOCKED \r\n@PJL SET USERID = ALICE7 \r\n@PJL SET JOBPASSWORD = 4711 \r\n"),
            std::string::npos);
  EXPECT_EQ(printed.out.find("4711"), std::string::npos) << printed.out;
  EXPECT_EQ(DataFolderText().find("4711"), std::string::npos);
}

// A plain print's header names no method, user or password; pressing OK without touching
// a password asks for no confirmation.
TEST_F(PrintMethodSheetTest, APlainPrintAsksNothingAndSendsNoMethod) {
  const HostResult r = Sheet("page 1005\nclick 2110\nok\nok\n", "--devmode '" + DevmodeFile() + "'");
  ASSERT_EQ(r.code, 0) << r.out;
  EXPECT_EQ(r.out.find("Confirm password"), std::string::npos) << r.out;
  const HostResult printed = RunHost("print --devmode '" + DevmodeFile() + "'");
  const std::string job = ReadTestFile(JobFileOf(printed.out));
  ASSERT_FALSE(job.empty()) << printed.out;
  for (const char* word : {"PRINTMETHOD", "USERID", "JOBPASSWORD"}) EXPECT_EQ(job.find(word), std::string::npos) << word;
}

// A password typed differently the second time is refused with a warning, emptied, and
// the dialog stays open; cancelling it keeps the print as it was.
TEST_F(PrintMethodSheetTest, AMismatchedConfirmationKeepsTheDialogOpenAndEmptiesThePassword) {
  const HostResult r =
      Sheet(std::string(kLockedPrint) + "type 2527 9999\nok\nanswer ok\npicture emptied\ncancel\nok\n");
  ASSERT_EQ(r.code, 0) << r.out;
  EXPECT_NE(r.out.find("  message box \"The two passwords differ. Type the password again.\": "), std::string::npos)
      << r.out;
  EXPECT_NE(r.out.find("  picture \"emptied\" in \"Print method\": "), std::string::npos) << r.out;
  EXPECT_EQ(r.out.find("zdmPrnMethod"), std::string::npos) << r.out;
}

// A merged job's form name: a forbidden character is refused before any file is looked
// at, a form already in the merge folder (here the Windows directory's Temp\Qlp, the
// administrator's choice over the model's) is refused, and a new name is taken.
TEST_F(PrintMethodSheetTest, AMergedJobsFormNameIsChecked) {
  const std::u16string ini = u"C:\\_zunt\\zuntuser.ini";
  ASSERT_TRUE(WritePrivateProfileStringW(u"ZUNT Sample", u"DrvDefJobMergePath", u"<OS>\\Temp\\Qlp", ini.c_str()));
  ASSERT_TRUE(WritePrivateProfileStringW(u"ZUNT Sample", u"DrvDefJobMergeFileExt", u"qlp", ini.c_str()));
  const std::string folder = MachineRoot() + "/drives/c/Windows/Temp/Qlp";
  std::filesystem::create_directories(folder);
  std::ofstream(folder + "/plans.qlp") << "form";
  struct Case {
    const char* name;
    const char* warning;  // null: taken
  } const cases[] = {
      {"a:b", "The form file name may not contain any of the characters"},
      {"plans", "A form file of this name already exists in the merge folder."},
      {"elevations", nullptr},
  };
  for (const Case& c : cases) {
    const std::string script = "page 1005\nclick 2110\nchoose 2240 #4\ntype 2243 " + std::string(c.name) + "\nok\n" +
                               (c.warning ? "answer ok\ncancel\n" : "") + "ok\n";
    const HostResult r = Sheet(script);
    ASSERT_EQ(r.code, 0) << c.name << "\n" << r.out;
    if (c.warning) {
      EXPECT_NE(r.out.find(std::string("  message box \"") + c.warning), std::string::npos) << c.name << "\n" << r.out;
      EXPECT_EQ(r.out.find("zdmPrnMethod"), std::string::npos) << c.name << "\n" << r.out;
    } else {
      EXPECT_EQ(r.out.find("message box"), std::string::npos) << r.out;
      EXPECT_NE(r.out.find("  zdmPrnMethod (item 209): 0 -> 5\n"), std::string::npos) << r.out;
    }
  }
}

// The printer login with the device's login switched on (by the settings interface): the password is confirmed, then
// the user name and password go to the job-control library. With the login off, OK takes
// the user back out of the library and keeps no password.
TEST_F(PrintMethodSheetTest, ThePrinterLoginIsConfirmedAndHandedToTheLibrary) {
  ASSERT_EQ(RunHost("settings set 60 mode=1").code, 0);
  const HostResult r = Sheet(
      "page 1005\nclick 2111\ntype 3003 carol\ntype 3006 s3cret!\nok\ntype 2996 s3cret!\nok\nok\n");
  ASSERT_EQ(r.code, 0) << r.out;
  EXPECT_NE(r.out.find("  dialog \"Confirm password\": "), std::string::npos) << r.out;
  EXPECT_EQ(Held(9), "carol");
  EXPECT_NE(Held(10), "(none)");
  EXPECT_EQ(r.out.find("s3cret"), std::string::npos) << r.out;
  EXPECT_EQ(DataFolderText().find("s3cret"), std::string::npos);

  // The next job logs in: the name as typed, the password only as the library transformed
  // it (the stand-in's plain mode: each byte XOR 0x5A, then base 64).
  auto header = [&] {
    const HostResult printed = RunHost("print");
    EXPECT_EQ(printed.code, 0) << printed.out;
    return RunHost("decode '" + JobFileOf(printed.out) + "'").out;
  };
  const std::string loggedIn = header();
  EXPECT_NE(loggedIn.find("@PJL SET AUTHUSER = \"carol\" "), std::string::npos) << loggedIn;
  EXPECT_NE(loggedIn.find("@PJL SET AUTHPASSWORD = \"KWk5KD8uew==\" "), std::string::npos) << loggedIn;
  EXPECT_EQ(loggedIn.find("s3cret"), std::string::npos);

  ASSERT_EQ(RunHost("settings set 60 mode=0").code, 0);
  const HostResult again = Sheet("page 1005\nclick 2111\nok\nok\n");
  ASSERT_EQ(again.code, 0) << again.out;
  EXPECT_EQ(again.out.find("Confirm password"), std::string::npos) << again.out;
  EXPECT_EQ(Held(9), "(none)");
  EXPECT_EQ(header().find("AUTH"), std::string::npos);
}

// The network key of a secured login is confirmed before the device sheet applies it: a
// different second key is refused and emptied (the sheet stays), the same one is taken.
TEST_F(PrintMethodSheetTest, TheNetworkKeyIsConfirmedBeforeTheApply) {
  const HostResult refused = Sheet(
      "page 4019\nclick 2985\nclick 2986\ntype 2988 k3y\nok\ntype 2999 other\nok\nanswer ok\ncancel\n", "--device");
  ASSERT_EQ(refused.code, 0) << refused.out;
  EXPECT_NE(refused.out.find("  message box \"The two network keys differ. Type the network key again.\": "),
            std::string::npos)
      << refused.out;
  EXPECT_EQ(Held(11), "(none)");

  const HostResult taken =
      Sheet("page 4019\nclick 2985\nclick 2986\ntype 2988 k3y\nok\ntype 2999 k3y\nok\n", "--device");
  ASSERT_EQ(taken.code, 0) << taken.out;
  EXPECT_NE(taken.out.find("  dialog \"Confirm network key\": "), std::string::npos) << taken.out;
  EXPECT_NE(taken.out.find("OK: the printer's settings are stored\n"), std::string::npos) << taken.out;
  EXPECT_NE(Held(11), "(none)");
  EXPECT_EQ(taken.out.find("k3y"), std::string::npos) << taken.out;
}

// "User codes..." on the trays page: the settings interface first gives the library a
// user code; the button tells the library the display language (English: primary 9) and
// opens the user-code dialog on the code it holds; the confirmed new code goes back to it,
// and the next job, printed by another program, carries it. Cancel leaves it.
TEST_F(PrintMethodSheetTest, UserCodesManagesTheCodeTheLibraryKeeps) {
  const HostResult set = RunHost("settings set 50 selector=246 user-code=12345678");
  EXPECT_EQ(set.code, 0) << set.out;
  ASSERT_EQ(Held(1), "12345678");

  SetJobControlText(kJobControlKey, u"TestLog", u"start");
  const HostResult r =
      Sheet("page 1010\nclick 2570\nlook 2578\ntype 2578 4711\nok\nanswer yes\nok\n", "--device");
  ASSERT_EQ(r.code, 0) << r.out;
  EXPECT_NE(r.out.find("  control 2578 in \"User code\" shows:\n    12345678\n"), std::string::npos) << r.out;
  EXPECT_NE(JobControlLog().find("open language9/0"), std::string::npos) << JobControlLog();
  EXPECT_EQ(Held(1), "4711");
  const HostResult printed = RunHost("print");
  ASSERT_EQ(printed.code, 0) << printed.out;
  EXPECT_NE(RunHost("decode '" + JobFileOf(printed.out) + "'").out.find("@PJL SET USERCODE = 4711 "),
            std::string::npos);

  const HostResult cancelled = Sheet("page 1010\nclick 2570\ntype 2578 999\ncancel\ncancel\n", "--device");
  ASSERT_EQ(cancelled.code, 0) << cancelled.out;
  EXPECT_EQ(Held(1), "4711");
}

// Without the job-control library the button says where user codes went, and opens
// nothing it could not keep.
TEST_F(PrintMethodSheetTest, UserCodesWithoutTheLibraryTellsTheUser) {
  ASSERT_TRUE(ZuntMachineSetSetting("absent_modules", "QARJC64.DLL"));
  const HostResult r = Sheet("page 1010\nclick 2570\nanswer ok\ncancel\n", "--device");
  ASSERT_EQ(r.code, 0) << r.out;
  EXPECT_NE(r.out.find("job-control program, which is not installed"), std::string::npos) << r.out;
  EXPECT_EQ(r.out.find("  dialog \"User code\": "), std::string::npos) << r.out;
}

}  // namespace
}  // namespace zunt::test
