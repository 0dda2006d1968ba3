// The names and paths of a context: printer and driver names, the driver directory and
// the files in it, the INIs, the resource libraries and the help file, DriverID.
#include "context_test_support.h"
#include "core/driver_record.h"
#include "core/sys_memory.h"
#include "items/item_access.h"
#include "items/item_ids.h"
#include "printer/printer_info.h"
#include "storage/data_folders.h"
#include "storage/path_compose.h"
#include "storage/printer_paths.h"
#include "storage/system_info.h"
#include "zunt/model/model_constants.h"

#include "base/machine.h"
#include "windows.h"

#include <fstream>
#include <gtest/gtest.h>
#include <map>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace zunt::test {
namespace {

// Opens contexts on a sample printer and compares the names and paths they give with literal
// strings, many of them built on this directory. Several paths are checked twice, once through a
// getter on an open context and once through a function that fills a caller's buffer from a
// printer handle. Functions that only compose text are tested without a context, on tables where
// an empty expected string means that composing must fail. Buffers often start with a leftover
// word, so that a cleared buffer can be told from an untouched one.
constexpr char16_t kDriverDir[] = u"C:\\Windows\\System32\\spool\\drivers\\x64\\3\\";

// A null result becomes a visible text, so a comparison fails with a message; building a string
// from a null pointer would be undefined.
std::u16string Str(const WCHAR* text) { return text ? std::u16string(text) : std::u16string(u"(null)"); }
// Test messages: the text with every unit above 127 as '?'.
std::string Narrow(const std::u16string& text) {
  std::string out;
  for (char16_t c : text) out += c < 128 ? static_cast<char>(c) : '?';
  return out;
}
// No separator is added, because kDriverDir already ends with a backslash.
std::u16string InDriverDir(const char16_t* name) { return std::u16string(kDriverDir) + name; }

class PrinterPathsTest : public FreshSystemAnswersTest {
 protected:
  // Each call opens another context, so a test can hold two of different kinds side by side, as
  // the terminal server test does.
  ContextPtr Open(std::uint32_t kind = CTX_KIND_GENERAL) { return OpenWithRecord(kind); }
};

TEST_F(PrinterPathsTest, NamesOfThePrinter) {
  ContextPtr ctx = Open();
  ASSERT_NE(ctx, nullptr);
  EXPECT_EQ(Str(CtxGetPrinterName(ctx.get())), kSamplePrinter);
  EXPECT_EQ(Str(CtxGetDriverName(ctx.get())), kSampleDriver);

  const std::u16string printer = kSamplePrinter;
  WCHAR buffer[64] = u"old";
  // Copied only when shorter than the capacity.
  CtxQueryPrinterName(Printer(), buffer, static_cast<std::uint32_t>(printer.size()));
  EXPECT_EQ(Str(buffer), u"old");
  EXPECT_EQ(CtxQueryPrinterName(Printer(), buffer, static_cast<std::uint32_t>(printer.size() + 1)), buffer);
  EXPECT_EQ(Str(buffer), printer);
  EXPECT_EQ(CtxQueryPrinterName(Printer(), nullptr, 64), nullptr);
  EXPECT_EQ(Str(CtxCopyPrinterName(buffer, 64, nullptr)), printer);

  WCHAR driver[260];
  EXPECT_EQ(Str(CtxQueryDriverName(Printer(), driver)), kSampleDriver);
  // Without a printer the answer is US, the text that the model constants hold in slot 49.
  EXPECT_EQ(Str(CtxQueryDriverName(nullptr, driver)), u"US");
  EXPECT_EQ(CtxQueryDriverName(Printer(), nullptr), nullptr);

  CtxSetLastError(ctx.get(), 3);
  EXPECT_EQ(CtxGetLastError(ctx.get()), 3);
}

TEST_F(PrinterPathsTest, DriverDirectoryAndItsFiles) {
  ContextPtr ctx = Open();
  ASSERT_NE(ctx, nullptr);
  EXPECT_EQ(Str(CtxGetDriverDirectory(ctx.get())), kDriverDir);
  // Str copies the text at once. That matters because a later call on the same context may reuse
  // the field behind the returned pointer.
  EXPECT_EQ(Str(CtxGetDriverFilePath(ctx.get(), u"zunt510.zpd")), InDriverDir(u"zunt510.zpd"));
  // The directory is found again after a file path used the same field.
  EXPECT_EQ(Str(CtxGetDriverDirectory(ctx.get())), kDriverDir);
  EXPECT_EQ(Str(CtxGetModelIniPath(ctx.get())), InDriverDir(u"zuntmodel.ini"));
  EXPECT_EQ(Str(CtxGetInstallIniPath(ctx.get())), InDriverDir(u"zuntsetup.ini"));

  WCHAR buffer[260];
  EXPECT_EQ(Str(CtxQueryDriverDirectory(Printer(), buffer)), kDriverDir);
  EXPECT_EQ(Str(CtxMakeDriverFilePath(Printer(), buffer, u"zuntexc.dll")), InDriverDir(u"zuntexc.dll"));
  EXPECT_EQ(Str(CtxBuildModelIniPath(Printer(), buffer)), InDriverDir(u"zuntmodel.ini"));
  EXPECT_EQ(CtxQueryDriverDirectory(Printer(), nullptr), nullptr);
  EXPECT_EQ(CtxMakeDriverFilePath(Printer(), nullptr, u"x"), nullptr);
  // Without a printer: the spooler's driver folder under the system directory.
  EXPECT_EQ(Str(CtxQueryDriverDirectory(nullptr, buffer)), kDriverDir);
  // A result that does not fit is empty, not cut.
  WCHAR small[20] = u"stale";
  // The directory alone has 40 characters and the buffer takes 20 units, so nothing useful would
  // fit even before the file name is added.
  EXPECT_EQ(Str(CtxMakeDriverFilePath(Printer(), small, u"zuntexc.dll", std::size(small))), u"");
  const std::u16string longName(300, u'a');
  // The field inside the context follows the same rule: 40 characters of directory and 300 of name
  // do not fit and leave an empty path.
  EXPECT_EQ(Str(CtxGetDriverFilePath(ctx.get(), longName.c_str())), u"");
}

TEST_F(PrinterPathsTest, AbsoluteModelIniNameIsUsedAsItIs) {
  ContextPtr ctx = Open();
  ASSERT_NE(ctx, nullptr);
  // A text slot stores an address as an integer. The literal has static storage, so the address
  // stays valid for as long as the context uses it.
  ctx->model->slot[kModelIniName] = reinterpret_cast<std::uintptr_t>(u"D:\\models\\zuntmodel.ini");
  EXPECT_EQ(Str(CtxGetModelIniPath(ctx.get())), u"D:\\models\\zuntmodel.ini");
  EXPECT_TRUE(PathIsAbsolute(u"D:"));
  // Absolute means beginning with a drive letter and a colon, for which D: is already enough. A
  // network name does not count, nor does a letter without the colon.
  EXPECT_FALSE(PathIsAbsolute(u"\\\\server\\x"));
  EXPECT_FALSE(PathIsAbsolute(u"D"));
  EXPECT_FALSE(PathIsAbsolute(nullptr));
}

// A model of the family that keeps its own language sections names its model INI in the
// family's; only a file of the driver directory is taken.
TEST_F(PrinterPathsTest, AModelNamesItsOwnModelIniInTheDriverDirectory) {
  const std::u16string family = InDriverDir(u"zuntmodel.ini");
  struct Case {
    const char16_t* named;
    std::u16string expected;
  };
  const Case cases[] = {
      {u"zunt3045.ini", InDriverDir(u"zunt3045.ini")},
      {nullptr, family},  // no key: the family's
      {u"", family},
      {u"..\\..\\win.ini", family},
      {u"C:\\Windows\\win.ini", family},
      {u"sub/zunt.ini", family},
      {u"zunt.ini:stream", family},
      {u"..", family},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.named ? Narrow(c.named) : "(none)");
    // A null value deletes the key. The case without a key depends on this, since the case before
    // it has written one into the same file.
    ASSERT_TRUE(WritePrivateProfileStringW(kSampleDriver, u"ModelIni", c.named, family.c_str()));
    // A context keeps its model INI path in a field, so a new one is opened after the key has been
    // written and no earlier case can supply the answer.
    ContextPtr ctx = Open();
    ASSERT_NE(ctx, nullptr);
    EXPECT_EQ(Str(CtxGetModelIniPath(ctx.get())), c.expected);
    WCHAR buffer[260];
    // The function that works from the printer handle has to accept and refuse the same names as
    // the getter on the context.
    EXPECT_EQ(Str(CtxBuildModelIniPath(Printer(), buffer)), c.expected);
  }
}

TEST_F(PrinterPathsTest, SettingsIniLiesInTheDataFolder) {
  ContextPtr ctx = Open();
  ASSERT_NE(ctx, nullptr);
  EXPECT_EQ(Str(CtxGetSettingsIniPath(ctx.get())), u"C:\\_zunt\\zuntuser.ini");
  WCHAR buffer[260];
  // The third argument chooses between the machine's folder with 0 and the user's with 1; the
  // terminal server test passes 1.
  EXPECT_EQ(CtxBuildSettingsIniPath(buffer, std::size(buffer), 0, Printer()), 1);
  EXPECT_EQ(Str(buffer), u"C:\\_zunt\\zuntuser.ini");
  // The printer record is owned by the smart pointer and stays valid for the call that reads it,
  // which takes it as its last argument.
  SysMemoryPtr<PRINTER_INFO_2W> info(static_cast<PRINTER_INFO_2W*>(PrnGetPrinterInfo(Printer(), 2)));
  EXPECT_EQ(CtxBuildSettingsIniPathFromInfo(buffer, std::size(buffer), 0, Printer(), info.get()), 1);
  EXPECT_EQ(Str(buffer), u"C:\\_zunt\\zuntuser.ini");
  WCHAR tiny[8] = u"stale";
  // The full path has 21 characters and needs 22 units with its terminating null, so 8 units must
  // give 0 and an emptied buffer.
  EXPECT_EQ(CtxBuildSettingsIniPath(tiny, std::size(tiny), 0, Printer()), 0);
  EXPECT_EQ(Str(tiny), u"");
}

TEST_F(PrinterPathsTest, TerminalServerKeepsSettingsPerUser) {
  // A 5.1 workstation answers the terminal test from its suite bits.
  ZuntMachineSetSetting("version", "5.1.2600");
  ZuntMachineSetSetting("terminal_server", "1");
  ContextPtr user = Open();
  ContextPtr machine = Open(CTX_KIND_GENERAL | CTX_KIND_MACHINE_SETTINGS);
  ASSERT_NE(user, nullptr);
  ASSERT_NE(machine, nullptr);
  // Fatal because the checks below mean something only if the machine really answers as a terminal
  // server.
  ASSERT_TRUE(SysIsTerminalServer(Printer()));
  WCHAR folder[260];
  // The user's folder is asked for and not written out, since it depends on the account that runs
  // the test.
  ASSERT_GT(PathGetUserDataDirOfHandle(folder, 260, Printer()), 0u);
  const std::u16string perUser = Str(folder) + u"\\zuntuser.ini";
  // If both folders were the same, the comparisons below could not tell the per-user path from the
  // machine's.
  EXPECT_NE(perUser, u"C:\\_zunt\\zuntuser.ini");
  EXPECT_EQ(Str(CtxGetSettingsIniPath(user.get())), perUser);
  // The machine-settings flag outweighs the terminal server: this context stays with the common
  // folder although the other one moves to the user's.
  EXPECT_EQ(Str(CtxGetSettingsIniPath(machine.get())), u"C:\\_zunt\\zuntuser.ini");
  WCHAR buffer[260];
  EXPECT_EQ(CtxBuildSettingsIniPath(buffer, std::size(buffer), 1, Printer()), 1);
  EXPECT_EQ(Str(buffer), perUser);
}

TEST(SettingsIniComposition, EmptyUnlessAFolderIsFound) {
  auto folder = [](const char16_t* text) {
    return [text](WCHAR* buffer, std::size_t capacity) -> std::size_t {
      const std::u16string value = text;
      // The comma expression empties the buffer first and then yields 0. The extra 1 in the size
      // test is the terminating null.
      if (value.empty() || value.size() + 1 > capacity) return buffer[0] = 0, 0;
      std::copy(value.c_str(), value.c_str() + value.size() + 1, buffer);
      return value.size();
    };
  };
  // The folder has 253 characters and fits 260 units by itself. With the backslash and the 12
  // characters of the file name it reaches 266, so the failure comes from joining and not from the
  // folder lookup.
  const std::u16string longFolder = u"C:\\" + std::u16string(250, u'f');
  const struct {
    const char16_t* name;
    bool perUser;
    const char16_t* user;
    const char16_t* machine;
    std::u16string expected;
  } cases[] = {
      {u"zuntuser.ini", false, u"U:\\me", u"C:\\_zunt", u"C:\\_zunt\\zuntuser.ini"},
      {u"zuntuser.ini", true, u"U:\\me", u"C:\\_zunt", u"U:\\me\\zuntuser.ini"},
      {u"zuntuser.ini", true, u"", u"C:\\_zunt", u"C:\\_zunt\\zuntuser.ini"},  // no user folder: the machine's
      {u"zuntuser.ini", true, u"", u"", u""},                                  // nothing half-built
      {u"zuntuser.ini", false, u"", longFolder.c_str(), u""},                  // does not fit
      {u"E:\\conf\\user.ini", true, u"", u"", u"E:\\conf\\user.ini"},          // absolute: as it is
      {u"", false, u"U:\\me", u"C:\\_zunt", u""},
  };
  for (const auto& c : cases) {
    WCHAR out[260] = u"stale";
    const bool built = PathComposeSettingsIni(out, std::size(out), c.name, c.perUser, folder(c.user), folder(c.machine));
    // The return value and the text must agree: true goes with a composed path, false with an
    // emptied buffer.
    EXPECT_EQ(built, !c.expected.empty()) << Narrow(Str(c.name));
    EXPECT_EQ(Str(out), c.expected) << Narrow(Str(c.name)) << " " << c.perUser;
  }
}

TEST(ResourceLibraryPaths, NamesAreLeavesAndEditsStayInside) {
  const std::u16string dir = kDriverDir;
  // The two characters before the last '.' are replaced by the language code, so zuntres.dll with
  // us becomes zuntrus.dll. A name is refused if it holds a separator, a colon or two dots in a
  // row, or has fewer than two characters before the '.'. The three-letter code usa is refused as
  // well.
  const struct { const char16_t* name; const char16_t* code; std::u16string expected; } primary[] = {
      {u"zuntres.dll", u"us", dir + u"zuntrus.dll"},
      {u"zuntres.dll", u"jp", dir + u"zuntrjp.dll"},
      {u"ab.dll", u"fr", dir + u"fr.dll"},
      {u"zunt.res.dll", u"gm", dir + u"zunt.rgm.dll"},  // the last '.' counts
      {u"x.dll", u"us", u""},                         // one character before the '.'
      {u"zuntres", u"us", u""},                       // no '.'
      {u"..\\zuntres.dll", u"us", u""},
      {u"sub\\zuntres.dll", u"us", u""},
      {u"sub/zuntres.dll", u"us", u""},
      {u"C:zuntres.dll", u"us", u""},
      {u"zunt..res.dll", u"us", u""},
      {u"", u"us", u""},
      {u"zuntres.dll", u"usa", u""},
  };
  for (const auto& p : primary) {
    WCHAR out[260] = u"stale";
    EXPECT_EQ(PathBuildResourceLibraryPath(out, std::size(out), dir, p.name, p.code), !p.expected.empty()) << Narrow(Str(p.name));
    EXPECT_EQ(Str(out), p.expected) << Narrow(Str(p.name));
  }
  // Counted back from the '.', the two nearest characters become XX, the third stays and the
  // fourth becomes C: in zuntres.dll the es turns into XX, r is kept and t becomes C. A name with
  // three characters before the '.', such as res.dll, has no fourth one to replace.
  const struct { const char16_t* name; std::u16string expected; } neutral[] = {
      {u"zuntres.dll", dir + u"zunCrXX.dll"},
      {u"abcdefgh.dll", dir + u"abcdCfXX.dll"},
      {u"zuntrs.dll", dir + u"zuCtXX.dll"},
      {u"res.dll", u""},     // the edits would reach the directory
      {u"zuntres.dl", u""},  // not a three-letter extension
      {u"..\\..\\zuntres.dll", u""},
  };
  for (const auto& n : neutral) {
    WCHAR out[260] = u"stale";
    EXPECT_EQ(PathBuildNeutralResourceLibraryPath(out, std::size(out), dir, n.name), !n.expected.empty()) << Narrow(Str(n.name));
    EXPECT_EQ(Str(out), n.expected) << Narrow(Str(n.name));
  }
  WCHAR tooLong[16] = u"stale";
  EXPECT_FALSE(PathBuildResourceLibraryPath(tooLong, std::size(tooLong), dir, u"zuntres.dll", u"us"));
  EXPECT_EQ(Str(tooLong), u"");

  // The new extension is as long as the old one, so the edit in place cannot outgrow the buffer.
  WCHAR help[64] = u"C:\\d\\zuntrus.dll";
  EXPECT_TRUE(PathReplaceExtension(help, u"hlp"));
  EXPECT_EQ(Str(help), u"C:\\d\\zuntrus.hlp");
  WCHAR noDot[64] = u"C:\\d.x\\zuntrus";
  // The '.' in the directory part d.x does not count as the start of an extension; without one in
  // the file name the text stays as it was.
  EXPECT_FALSE(PathReplaceExtension(noDot, u"hlp"));
  EXPECT_EQ(Str(noDot), u"C:\\d.x\\zuntrus");
}

TEST_F(PrinterPathsTest, HelpFileAndResourceLibraryOfTheContext) {
  // The install stored "HelpFileName"; a printer without it (installed by an older driver)
  // has no help file.
  std::u16string valueName = u"HelpFileName", help = u"zunthpus.hlp";
  // Confirms that the value exists before it is deleted, so the empty help path below is known to
  // come from the deletion.
  ASSERT_EQ(PrnGetHelpFileName(Printer()), help);
  ASSERT_EQ(DeletePrinterDataW(Printer(), valueName.data()), static_cast<DWORD>(ERROR_SUCCESS));
  ContextPtr ctx = Open();
  ASSERT_NE(ctx, nullptr);
  // The description's resource library name is not available yet: no library path,
  // and no help file either.
  EXPECT_EQ(Str(CtxGetResourceDllPath(ctx.get())), u"");
  EXPECT_EQ(Str(CtxGetNeutralResourceDllPath(ctx.get())), u"");
  EXPECT_FALSE(CtxIsJapaneseResource(ctx.get()));
  EXPECT_EQ(Str(CtxGetHelpFilePath(ctx.get())), u"");

  // The size is given in bytes and includes the terminating null: 12 characters plus one, at two
  // bytes each, make 26.
  ASSERT_EQ(SetPrinterDataW(Printer(), valueName.data(), REG_SZ, reinterpret_cast<BYTE*>(help.data()),
                            static_cast<DWORD>((help.size() + 1) * sizeof(WCHAR))),
            static_cast<DWORD>(ERROR_SUCCESS));
  EXPECT_EQ(PrnGetHelpFileName(Printer()), help);
  // The same context answers with the new value, so the earlier empty result must not have been
  // kept.
  EXPECT_EQ(Str(CtxGetHelpFilePath(ctx.get())), InDriverDir(u"zunthpus.hlp"));
}

// Within an open's scope the driver record is asked of the spooler once: each caller gets
// its own copy of the first answer, strings and all, even after another process changed
// the driver. Past the scope the change shows at the next call.
TEST_F(PrinterPathsTest, AnOpenAsksForTheDriverRecordOnce) {
  // Returns a copy of the monitor name, so it can still be compared after the record is freed. A
  // null record or name becomes a fixed text and does not crash the comparison.
  auto monitor = [](const void* record) {
    const auto* d = static_cast<const DRIVER_INFO_3W*>(record);
    return d && d->pMonitorName ? std::u16string(d->pMonitorName) : std::u16string(u"(none)");
  };
  SysMemoryPtr<void> outside(PrnGetDriverInfo(Printer(), 3));
  const std::u16string before = monitor(outside.get());
  // If the driver already used this monitor, the change made below would be invisible and the test
  // would prove nothing.
  ASSERT_NE(before, u"Plot Monitor");
  {
    // The scope lasts until the closing brace of this block; the last query stands after that
    // brace on purpose.
    const CoreDriverRecordScope scope(Printer());
    SysMemoryPtr<void> first(PrnGetDriverInfo(Printer(), 3));
    ASSERT_NE(first, nullptr);
    // Set before the fork so that it is already in place when the child adds the driver.
    ASSERT_TRUE(ZuntMachineSetSetting("administrator", "1"));
    // The child plays the other process. It has its own copy of memory, so nothing it does can
    // alter the record that the parent's scope holds.
    const pid_t installer = fork();
    if (installer == 0) {
      std::u16string name = kSamplePrinterName, other = u"Plot Monitor";
      HANDLE h = nullptr;
      // The child leaves with _exit so that it does not run the parent's cleanup or continue with
      // the test framework. The codes 1, 2 and 3 tell which step failed.
      if (!OpenPrinterW(name.data(), &h, nullptr)) _exit(1);
      DWORD needed = 0;
      // The first call passes no buffer and serves to learn the size; its failure is expected and
      // its result ignored.
      GetPrinterDriverW(h, nullptr, 3, nullptr, 0, &needed);
      std::vector<BYTE> info(needed);
      if (!GetPrinterDriverW(h, nullptr, 3, info.data(), needed, &needed)) _exit(2);
      ClosePrinter(h);
      // Points the record at a local string, which has to live until AddPrinterDriverW has
      // returned.
      reinterpret_cast<DRIVER_INFO_3W*>(info.data())->pMonitorName = other.data();
      _exit(AddPrinterDriverW(nullptr, 3, info.data()) ? 0 : 3);
    }
    int status = 0;
    // Waiting here makes sure the change is complete before the second query; otherwise an
    // unchanged answer could just mean that the child was late.
    ASSERT_EQ(waitpid(installer, &status, 0), installer);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << WEXITSTATUS(status);
    SysMemoryPtr<void> second(PrnGetDriverInfo(Printer(), 3));
    ASSERT_NE(second, nullptr);
    // Two different addresses show that each caller owns its record and can free it separately.
    EXPECT_NE(second.get(), first.get());
    first.reset();  // the second copy's strings are its own
    EXPECT_EQ(monitor(second.get()), before);
    // Other levels and printers are asked each time.
    SysMemoryPtr<void> level2(PrnGetDriverInfo(Printer(), 2));
    EXPECT_NE(level2, nullptr);
  }
  SysMemoryPtr<void> after(PrnGetDriverInfo(Printer(), 3));
  EXPECT_EQ(monitor(after.get()), u"Plot Monitor");
}

TEST_F(PrinterPathsTest, DriverIdComesFromTheDriversSection) {
  ContextPtr ctx = Open();
  ASSERT_NE(ctx, nullptr);
  const std::u16string ini = InDriverDir(u"zuntmodel.ini");
  // The 9 is a marker that none of the expected results equals, so a load that stores nothing is
  // noticed.
  ItmSetRawValue(ctx.get(), ITM_zdmDriverID, 9);
  CtxLoadDriverId(ctx.get());  // the installed package's model INI
  EXPECT_EQ(ItmGetRawValue(ctx.get(), ITM_zdmDriverID), 51u);
  // A null value removes the key from the INI, which prepares the case without a DriverID.
  ASSERT_TRUE(WritePrivateProfileStringW(kSampleDriver, u"DriverID", nullptr, ini.c_str()));
  CtxLoadDriverId(ctx.get());  // no such key: 0
  EXPECT_EQ(ItmGetRawValue(ctx.get(), ITM_zdmDriverID), 0u);
  ASSERT_TRUE(WritePrivateProfileStringW(kSampleDriver, u"DriverID", u"51", ini.c_str()));
  // A second section with another number shows that the section is chosen by the printer's driver
  // name: 51 has to come back and not 77.
  ASSERT_TRUE(WritePrivateProfileStringW(u"PELLO 5107KL ZUNT", u"DriverID", u"77", ini.c_str()));
  CtxLoadDriverId(ctx.get());
  EXPECT_EQ(ItmGetRawValue(ctx.get(), ITM_zdmDriverID), 51u);
  // A model INI name that is not absolute once built stays relative: 0.
  ContextPtr relative = Open();
  ASSERT_NE(relative, nullptr);
  ItmSetRawValue(relative.get(), ITM_zdmDriverID, 9);
  // Copies 13 characters and the terminating null into the field where the context keeps its path,
  // so the load meets a name without a directory.
  std::copy_n(u"zuntmodel.ini", 14, relative->work->modelIniPath);
  CtxLoadDriverId(relative.get());
  EXPECT_EQ(ItmGetRawValue(relative.get(), ITM_zdmDriverID), 0u);
}

// The sample package's model INI: every driver name of the model list has its section,
// and its DriverID fits the one-byte zdmDriverID.
TEST(SamplePackage, ModelIniServesEveryDriverName) {
  std::ifstream in(std::string(ZUNT_PACKAGE_DIR) + "/zuntmodel.ini");
  ASSERT_TRUE(in.good());
  std::map<std::string, int> driverIds;
  std::string line, section;
  while (std::getline(in, line)) {
    // getline removes the line feed but leaves the carriage return of a CRLF file, which would
    // otherwise stay behind the closing bracket of a section.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    // The length test demands at least one character between the brackets, and the substring drops
    // both of them. Later keys are stored under this name until the next section begins.
    if (line.size() > 2 && line.front() == '[') section = line.substr(1, line.size() - 2);
    else if (line.rfind("DriverID=", 0) == 0) driverIds[section] = std::stoi(line.substr(9));
  }
  const ModelList& list = CtxGetModelList();
  for (std::int64_t i = 0; i < list.count; ++i) {
    std::string name;
    // The cast narrows one unit at a time, which keeps a name intact only while it consists of
    // ASCII characters.
    for (const WCHAR* c = list.rows[i].driverName; *c; ++c) name += static_cast<char>(*c);
    // Must come before driverIds[name] is used, because that operator would add a missing name
    // with the value 0.
    ASSERT_TRUE(driverIds.count(name)) << name;
    // 0 is also what CtxLoadDriverId stores when the key is missing, so a real DriverID has to lie
    // above it.
    EXPECT_GT(driverIds[name], 0) << name;
    EXPECT_LE(driverIds[name], 255) << name;
  }
}

}  // namespace
}  // namespace zunt::test
