// Opening printers with access rights, and reading and changing their records with the
// two-call size protocol.
#include "spooler_fixture.h"

#include <cstring>

namespace zunt::test {
namespace {

// A device mode with driver-private bytes behind the public part.
struct StoredDevMode {
  // The private bytes must follow dm directly, because dmSize and dmDriverExtra describe the two
  // as one run of bytes.
  DEVMODEW dm{};
  BYTE extra[16];
};

StoredDevMode MakeDevMode() {
  StoredDevMode s{};
  std::memcpy(s.dm.dmDeviceName, u"Plotter", 16);
  s.dm.dmSpecVersion = DM_SPECVERSION;
  s.dm.dmSize = sizeof(DEVMODEW);
  s.dm.dmDriverExtra = sizeof s.extra;
  s.dm.dmFields = DM_ORIENTATION | DM_PAPERSIZE;
  s.dm.dmOrientation = DMORIENT_LANDSCAPE;
  s.dm.dmPaperSize = DMPAPER_A2;
  // The bytes run from 0xA0 to 0xAF, all different and none zero, so a lost, cleared or shifted
  // private part fails the memcmp in the level 2 test.
  for (int i = 0; i < 16; ++i) s.extra[i] = static_cast<BYTE>(0xA0 + i);
  return s;
}

class PrinterInfoTest : public SpoolerTest {
 protected:
  void SetUp() override {
    // The order matters: the base class writes the driver's files, AddDriver registers a driver
    // that names them, and the printer then names that driver.
    SpoolerTest::SetUp();
    ASSERT_TRUE(AddDriver());
    devMode_ = MakeDevMode();
    // The returned handle is a temporary and closes at the end of this statement; the printer
    // stays for the tests to find by name. devMode_ must be filled by now, since AddPrinter gets a
    // pointer to it.
    ASSERT_TRUE(AddPrinter(u"Plotter", kDriver, &devMode_.dm));
  }
  StoredDevMode devMode_;
};

TEST_F(PrinterInfoTest, OpenChecksNameAndAccess) {
  // Starting from a non-null value shows that the failed open itself clears the handle.
  HANDLE h = reinterpret_cast<HANDLE>(1);
  EXPECT_FALSE(OpenPrinterW(W(u"No Such Printer"), &h, nullptr));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PRINTER_NAME));
  EXPECT_EQ(h, nullptr);

  EXPECT_TRUE(Open(u"pLOTTER"));                    // names ignore case
  EXPECT_TRUE(Open(u"\\\\ZUNTHOST\\Plotter"));      // this computer's UNC name
  SetAdministrator(false);
  EXPECT_TRUE(Open(u"Plotter"));                    // default access: use
  EXPECT_TRUE(Open(u"Plotter", PRINTER_ACCESS_USE));
  for (ACCESS_MASK admin : {PRINTER_ALL_ACCESS, PRINTER_ACCESS_ADMINISTER, GENERIC_ALL}) {
    EXPECT_FALSE(Open(u"Plotter", admin)) << admin;
    // A failed Open yields an empty PrinterHandle, whose destructor makes no ClosePrinter call, so
    // the error read here is still the one OpenPrinterW set.
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
  }
  SetAdministrator(true);
  EXPECT_TRUE(Open(u"Plotter", PRINTER_ALL_ACCESS));
}

TEST_F(PrinterInfoTest, GetPrinterLevel2PacksStringsAndDevModeIntoTheCallersBuffer) {
  auto printer = Open(u"Plotter");
  ASSERT_TRUE(printer);
  DWORD needed = 0;
  ASSERT_FALSE(GetPrinterW(printer.get(), 2, nullptr, 0, &needed));
  ASSERT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER));
  ASSERT_GT(needed, sizeof(PRINTER_INFO_2W) + sizeof(StoredDevMode));
  // One byte short is the closest failing size; the call must refuse it and still report the full
  // size, not the missing part.
  std::vector<BYTE> small(needed - 1);
  DWORD again = 0;
  EXPECT_FALSE(GetPrinterW(printer.get(), 2, small.data(), needed - 1, &again));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER));
  EXPECT_EQ(again, needed);

  std::vector<BYTE> buffer(needed);
  ASSERT_TRUE(GetPrinterW(printer.get(), 2, buffer.data(), needed, &again));
  const auto* p = reinterpret_cast<const PRINTER_INFO_2W*>(buffer.data());
  EXPECT_EQ(p->pServerName, nullptr);  // a local printer
  // Info2 sets no share name, separator file or parameters, yet these too must come back as
  // pointers into the buffer, not as null.
  for (const WCHAR* s : {p->pPrinterName, p->pShareName, p->pPortName, p->pDriverName, p->pComment, p->pLocation,
                         p->pSepFile, p->pPrintProcessor, p->pDatatype, p->pParameters})
    EXPECT_TRUE(Inside(buffer, s));
  EXPECT_EQ(std::u16string(p->pPrinterName), u"Plotter");
  EXPECT_EQ(std::u16string(p->pDriverName), kDriver);
  EXPECT_EQ(std::u16string(p->pPortName), u"FILE:");
  EXPECT_EQ(std::u16string(p->pLocation), u"Room 2");
  EXPECT_EQ(std::u16string(p->pPrintProcessor), u"winprint");
  EXPECT_EQ(std::u16string(p->pDatatype), u"RAW");
  // AddPrinter passed only ENABLE_BIDI; the spooler adds LOCAL itself.
  EXPECT_EQ(p->Attributes, PRINTER_ATTRIBUTE_ENABLE_BIDI | PRINTER_ATTRIBUTE_LOCAL);
  ASSERT_TRUE(Inside(buffer, p->pDevMode));
  EXPECT_EQ(reinterpret_cast<uintptr_t>(p->pDevMode) % 8, 0u);
  // Compares the whole StoredDevMode, so the 16 private bytes must survive too.
  EXPECT_EQ(std::memcmp(p->pDevMode, &devMode_, sizeof devMode_), 0);
}

TEST_F(PrinterInfoTest, GetPrinterDriverLevels2And3PackIntoTheCallersBuffer) {
  auto printer = Open(u"Plotter");
  // Level 2's structure has the same leading members as level 3's, so one cast serves both as long
  // as the level 3 members are read only under the check below.
  for (DWORD level : {2u, 3u}) {
    std::vector<BYTE> buffer = FetchTwoCall([&](LPBYTE b, DWORD cb, LPDWORD n) {
      return GetPrinterDriverW(printer.get(), nullptr, level, b, cb, n);
    });
    const auto* d = reinterpret_cast<const DRIVER_INFO_3W*>(buffer.data());
    EXPECT_EQ(d->cVersion, 3u);
    EXPECT_EQ(std::u16string(d->pName), kDriver);
    EXPECT_EQ(std::u16string(d->pEnvironment), u"Windows x64");
    EXPECT_TRUE(Inside(buffer, d->pDataFile));
    EXPECT_EQ(std::u16string(d->pDataFile), u"C:\\Windows\\System32\\spool\\drivers\\x64\\3\\zunt510.zpd");
    if (level == 3) {
      EXPECT_EQ(std::u16string(d->pHelpFile), u"C:\\Windows\\System32\\spool\\drivers\\x64\\3\\zunthpus.hlp");
      ASSERT_TRUE(Inside(buffer, d->pDependentFiles));
      // The list holds null-terminated names back to back. Adding the first name's length plus one
      // steps over its null to the second entry.
      const WCHAR* second = d->pDependentFiles + std::char_traits<char16_t>::length(d->pDependentFiles) + 1;
      EXPECT_EQ(std::u16string(second), u"C:\\Windows\\System32\\spool\\drivers\\x64\\3\\zuntmodel.ini");
      EXPECT_EQ(second[std::char_traits<char16_t>::length(second) + 1], 0);  // the list's end
      EXPECT_EQ(std::u16string(d->pDefaultDataType), u"RAW");
    }
  }
  DWORD needed = 0;
  // The driver is installed for Windows x64 only, so another environment has none, and this error
  // comes in place of the size answer.
  EXPECT_FALSE(GetPrinterDriverW(printer.get(), W(u"Windows NT x86"), 3, nullptr, 0, &needed));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_UNKNOWN_PRINTER_DRIVER));
  EXPECT_FALSE(GetPrinterDriverW(printer.get(), nullptr, 4, nullptr, 0, &needed));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_LEVEL));
}

TEST_F(PrinterInfoTest, SetPrinterNeedsAdministerAccessAndChangesWhatOthersSee) {
  auto user = Open(u"Plotter");
  std::vector<BYTE> buffer = FetchTwoCall([&](LPBYTE b, DWORD cb, LPDWORD n) { return GetPrinterW(user.get(), 2, b, cb, n); });
  auto* info = reinterpret_cast<PRINTER_INFO_2W*>(buffer.data());
  // The pointer now leads outside the buffer, to a literal; the strings handed to SetPrinterW need
  // not be packed.
  info->pComment = W(u"moved");
  // The rights of the handle decide here, not those of the account, which opens one with full
  // access just below.
  EXPECT_FALSE(SetPrinterW(user.get(), 2, buffer.data(), 0));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));

  auto admin = Open(u"Plotter", PRINTER_ALL_ACCESS);
  info->pPrinterName = W(u"Plotter 2");
  info->pDevMode->dmPaperSize = DMPAPER_A3;
  // The comment set before the refused call is still in info, so this call carries three changes:
  // name, comment and paper size, A2 to A3.
  ASSERT_TRUE(SetPrinterW(admin.get(), 2, buffer.data(), 0)) << GetLastError();

  // The first handle follows the renamed printer and sees the change at once.
  std::vector<BYTE> seen = FetchTwoCall([&](LPBYTE b, DWORD cb, LPDWORD n) { return GetPrinterW(user.get(), 2, b, cb, n); });
  const auto* now = reinterpret_cast<const PRINTER_INFO_2W*>(seen.data());
  EXPECT_EQ(std::u16string(now->pPrinterName), u"Plotter 2");
  EXPECT_EQ(std::u16string(now->pComment), u"moved");
  EXPECT_EQ(now->pDevMode->dmPaperSize, DMPAPER_A3);
  EXPECT_FALSE(Open(u"Plotter"));

  ASSERT_TRUE(AddPrinter(u"Other"));
  // The new name differs from the existing printer's only in case, which is enough to clash.
  info->pPrinterName = W(u"other");
  EXPECT_FALSE(SetPrinterW(admin.get(), 2, buffer.data(), 0));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_PRINTER_ALREADY_EXISTS));
}

TEST_F(PrinterInfoTest, EnumPrintersSeparatesLocalPrintersAndConnections) {
  PRINTER_INFO_2W remote = Info2(u"Big Plotter");
  ASSERT_TRUE(ZuntAddPrinterConnection(u"\\\\PRINTSRV", &remote));
  // Lists printers as text: level 4 gives name|server, with nothing after the bar for a null
  // server, and level 1 gives the description. The first call only fetches the size; count is
  // taken from the second.
  auto names = [](DWORD flags, DWORD level) {
    DWORD needed = 0, count = 0;
    EnumPrintersW(flags, nullptr, level, nullptr, 0, &needed, &count);
    std::vector<BYTE> buffer(needed);
    EXPECT_TRUE(EnumPrintersW(flags, nullptr, level, buffer.data(), needed, &needed, &count));
    std::vector<std::u16string> out;
    for (DWORD i = 0; i < count; ++i) {
      if (level == 4) {
        const auto& p = reinterpret_cast<const PRINTER_INFO_4W*>(buffer.data())[i];
        out.push_back(std::u16string(p.pPrinterName) + u"|" + (p.pServerName ? p.pServerName : u""));
      } else {
        out.push_back(reinterpret_cast<const PRINTER_INFO_1W*>(buffer.data())[i].pDescription);
      }
    }
    return out;
  };
  using V = std::vector<std::u16string>;
  EXPECT_EQ(names(PRINTER_ENUM_LOCAL, 4), V{u"Plotter|"});
  EXPECT_EQ(names(PRINTER_ENUM_CONNECTIONS, 4), V{u"\\\\PRINTSRV\\Big Plotter|\\\\PRINTSRV"});
  // Level 1's description joins name, driver and location with commas.
  EXPECT_EQ(names(PRINTER_ENUM_LOCAL, 1), V{u"Plotter," + std::u16string(kDriver) + u",Room 2"});

  auto connection = Open(u"\\\\printsrv\\big plotter");
  ASSERT_TRUE(connection);
  std::vector<BYTE> buffer =
      FetchTwoCall([&](LPBYTE b, DWORD cb, LPDWORD n) { return GetPrinterW(connection.get(), 2, b, cb, n); });
  EXPECT_EQ(std::u16string(reinterpret_cast<const PRINTER_INFO_2W*>(buffer.data())->pServerName), u"\\\\PRINTSRV");
}

}  // namespace
}  // namespace zunt::test
