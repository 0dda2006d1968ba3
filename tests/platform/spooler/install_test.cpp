// Installing drivers and printers: AddPrinterDriverW level 3, AddPrinterW level 2 and
// their refusals, which must leave nothing behind.
#include "spooler_fixture.h"

#include "base/machine.h"

#include <cstdio>
#include <sys/stat.h>

namespace zunt::test {
namespace {

// Drives the spooler's install calls through their Win32 entry points and checks the records they
// leave. Successful installs are read back with the two-call size protocol. Refused ones are
// judged by the last error and by a count of printers or drivers taken at the end, so a
// half-finished install shows up as an extra record. The refusal tests vary one fault at a time,
// and withdraw administrator rights last because the earlier cases need them to reach their own
// error.
class InstallTest : public SpoolerTest {
 protected:
  // The first call fails for lack of room and only fills in needed. The extra byte keeps data()
  // non-null when nothing is installed and needed is 0.
  DWORD CountPrinters() {
    DWORD needed = 0, count = 0;
    EnumPrintersW(PRINTER_ENUM_LOCAL, nullptr, 4, nullptr, 0, &needed, &count);
    std::vector<BYTE> buffer(needed + 1);
    EXPECT_TRUE(EnumPrintersW(PRINTER_ENUM_LOCAL, nullptr, 4, buffer.data(), needed, &needed, &count));
    return count;
  }
  DWORD CountDrivers() {
    DWORD needed = 0, count = 0;
    EnumPrinterDriversW(nullptr, nullptr, 1, nullptr, 0, &needed, &count);
    std::vector<BYTE> buffer(needed + 1);
    EXPECT_TRUE(EnumPrinterDriversW(nullptr, nullptr, 1, buffer.data(), needed, &needed, &count));
    return count;
  }
};

TEST_F(InstallTest, DriverFilesAreRecordedWithFullPathsInTheDriverDirectory) {
  // An installer may leave a file in the environment folder; the spooler moves it into
  // the version folder.
  std::vector<BYTE> dir = FetchTwoCall([&](LPBYTE b, DWORD cb, LPDWORD n) {
    return GetPrinterDriverDirectoryW(nullptr, nullptr, 1, b, cb, n);
  });
  std::u16string envDir(reinterpret_cast<const WCHAR*>(dir.data()));
  EXPECT_EQ(envDir, u"C:\\Windows\\System32\\spool\\drivers\\x64");
  WriteMachineFile(envDir + u"\\zuntsetup.ini", "[Install]\r\n");

  DRIVER_INFO_3W info{};
  info.pName = W(kDriver);
  info.pDriverPath = W(u"ZUNTGR.DLL");
  info.pDataFile = W(u"zunt510.zpd");
  // The three names arrive in different forms: wrong case, bare, and a full path into the version
  // folder. The record must hold the same kind of full path for all of them.
  info.pConfigFile = W(u"C:\\Windows\\System32\\spool\\drivers\\x64\\3\\zuntui.dll");
  // The field is a list of null-terminated strings closed by an empty one, so the literal spells
  // out one null and its own terminator supplies the second.
  info.pDependentFiles = W(u"zuntsetup.ini\0");
  ASSERT_TRUE(AddPrinterDriverW(nullptr, 3, reinterpret_cast<LPBYTE>(&info))) << GetLastError();
  auto printer = AddPrinter(u"Plotter");
  ASSERT_TRUE(printer);

  std::vector<BYTE> buffer = FetchTwoCall([&](LPBYTE b, DWORD cb, LPDWORD n) {
    return GetPrinterDriverW(printer.get(), nullptr, 3, b, cb, n);
  });
  const auto* d = reinterpret_cast<const DRIVER_INFO_3W*>(buffer.data());
  const std::u16string dir3 = win::DriverDirectory() + u"\\";
  EXPECT_EQ(std::u16string(d->pDriverPath), dir3 + u"zuntgr.dll");  // the file's own case
  EXPECT_EQ(std::u16string(d->pDataFile), dir3 + u"zunt510.zpd");
  EXPECT_EQ(std::u16string(d->pConfigFile), dir3 + u"zuntui.dll");
  EXPECT_EQ(d->pHelpFile, nullptr);
  ASSERT_NE(d->pDependentFiles, nullptr);
  // Building a string from the pointer stops at the first null, so this compares the first entry
  // of the list.
  EXPECT_EQ(std::u16string(d->pDependentFiles), dir3 + u"zuntsetup.ini");
  EXPECT_EQ(ReadMachineFile(dir3 + u"zuntsetup.ini"), "[Install]\r\n");
}

TEST_F(InstallTest, RefusedDriversAreNotRecorded) {
  DRIVER_INFO_3W info{};
  info.pName = W(kDriver);
  info.pDriverPath = W(u"zuntgr.dll");
  info.pDataFile = W(u"missing.zpd");
  info.pConfigFile = W(u"zuntui.dll");
  EXPECT_FALSE(AddPrinterDriverW(nullptr, 3, reinterpret_cast<LPBYTE>(&info)));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));

  // The same struct is repaired before the next fault is put in, so that only the environment can
  // be the cause of this refusal.
  info.pDataFile = W(u"zunt510.zpd");
  info.pEnvironment = W(u"Windows NT x86");
  EXPECT_FALSE(AddPrinterDriverW(nullptr, 3, reinterpret_cast<LPBYTE>(&info)));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_ENVIRONMENT));

  info.pEnvironment = nullptr;
  SetAdministrator(false);
  EXPECT_FALSE(AddPrinterDriverW(nullptr, 3, reinterpret_cast<LPBYTE>(&info)));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
  // One count covers all three refusals, and it also shows that listing drivers works without
  // administrator rights.
  EXPECT_EQ(CountDrivers(), 0u);
}

TEST_F(InstallTest, RefusedPrintersLeaveTheQueueUnchanged) {
  ASSERT_TRUE(AddDriver());
  ASSERT_TRUE(AddPrinter(u"Plotter"));

  struct Case {
    const char* what;
    PRINTER_INFO_2W info;
    DWORD level;
    DWORD error;
  };
  std::vector<Case> cases = {
      {"name taken in another case", Info2(u"PLOTTER"), 2, ERROR_PRINTER_ALREADY_EXISTS},
      {"unknown driver", Info2(u"Other", u"No Such Driver"), 2, ERROR_UNKNOWN_PRINTER_DRIVER},
      {"backslash in name", Info2(u"Room\\Plotter"), 2, ERROR_INVALID_PRINTER_NAME},
      {"empty name", Info2(u""), 2, ERROR_INVALID_PRINTER_NAME},
      {"unknown level", Info2(u"Other"), 1, ERROR_INVALID_LEVEL},
  };
  cases.push_back({"no port", Info2(u"Other"), 2, ERROR_UNKNOWN_PORT});
  // The case is changed after it is in the vector, because the loop passes the vector's own copy
  // to AddPrinterW.
  cases.back().info.pPortName = nullptr;
  cases.push_back({"device mode too small", Info2(u"Other"), 2, ERROR_INVALID_PARAMETER});
  // The case holds a pointer to this structure, so it has to live until the loop is done. A size
  // of 20 does not even cover the device name, which takes 64 bytes.
  DEVMODEW tiny{};
  tiny.dmSize = 20;
  cases.back().info.pDevMode = &tiny;
  for (auto& c : cases) {
    // Two neighbouring cases expect the same code, so an error left by the first could pass for
    // the second's if it were not cleared.
    SetLastError(0);
    EXPECT_EQ(AddPrinterW(nullptr, c.level, reinterpret_cast<LPBYTE>(&c.info)), nullptr) << c.what;
    EXPECT_EQ(GetLastError(), c.error) << c.what;
  }
  SetAdministrator(false);
  // This request has nothing else wrong with it, which leaves the missing rights as the reason for
  // refusal.
  PRINTER_INFO_2W info = Info2(u"Other");
  EXPECT_EQ(AddPrinterW(nullptr, 2, reinterpret_cast<LPBYTE>(&info)), nullptr);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
  EXPECT_EQ(CountPrinters(), 1u);
}

TEST_F(InstallTest, AnIdThatCannotBeKeptIsNotHandedOut) {
  ASSERT_TRUE(AddDriver());
  ASSERT_TRUE(AddPrinter(u"Plotter"));
  // The spooler's id counter cannot be written (a folder stands in its place): a new
  // printer is refused rather than given an id the next one would get again.
  const std::string counter = MachineRoot() + "/spooler/next-id";
  // The removal must succeed, which also proves that adding the first printer created the counter
  // file at this path.
  ASSERT_EQ(std::remove(counter.c_str()), 0);
  ASSERT_EQ(mkdir(counter.c_str(), 0700), 0);
  ASSERT_FALSE(AddPrinter(u"Second"));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_WRITE_FAULT));
  // A second attempt shows that the first refusal did not repair or step past the blocked counter.
  ASSERT_FALSE(AddPrinter(u"Third"));
  EXPECT_EQ(CountPrinters(), 1u);
  EXPECT_TRUE(Open(u"Plotter"));
}

TEST_F(InstallTest, DriverInUseCannotBeDeleted) {
  ASSERT_TRUE(AddDriver());
  {
    auto printer = AddPrinter(u"Plotter");
    ASSERT_TRUE(printer);
    EXPECT_FALSE(DeletePrinterDriverW(nullptr, nullptr, W(kDriver)));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_PRINTER_DRIVER_IN_USE));
    EXPECT_TRUE(DeletePrinter(printer.get()));
    // The handle outlives its printer, as on Windows, but finds nothing behind it.
    DWORD needed = 0;
    // A size query with no buffer fails for a live printer too, so the error code below is what
    // tells a deleted one apart.
    EXPECT_FALSE(GetPrinterW(printer.get(), 2, nullptr, 0, &needed));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_PRINTER_DELETED));
  }
  EXPECT_TRUE(DeletePrinterDriverW(nullptr, nullptr, W(kDriver)));
  EXPECT_EQ(CountDrivers(), 0u);
  EXPECT_FALSE(Open(u"Plotter"));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PRINTER_NAME));
}

}  // namespace
}  // namespace zunt::test
