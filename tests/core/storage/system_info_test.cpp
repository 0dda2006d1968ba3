// Windows version tests, the terminal-server test with the helper module in the driver
// directory, the administrator test and the renamed-printer test.
#include "context_test_support.h"
#include "core/sys_memory.h"
#include "lifecycle/context_life.h"
#include "printer/printer_info.h"
#include "storage/system_info.h"

#include "base/machine.h"
#include "windows.h"
#include "winspool.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <string>

namespace zunt::test {
namespace {

// Lets a test pose as another Windows installation: the simulated machine's settings are changed,
// then the answers the driver code has kept are dropped so that it asks again.
class SystemInfoTest : public FreshSystemAnswersTest {
 protected:
  static void Machine(const char* version, const char* productType, const char* servicePack = "0") {
    ZuntMachineSetSetting("version", version);
    ZuntMachineSetSetting("product_type", productType);
    ZuntMachineSetSetting("service_pack", servicePack);
    // This has to come after the settings; answers kept from the previous version would otherwise
    // be returned for the new one.
    SysForgetSystemAnswers();
  }
  void PutTerminalHelper() {
    // The path under MachineRoot() is the simulated C: drive's driver directory. Overwriting is
    // allowed because copy_file would otherwise throw if the module were already there.
    std::filesystem::copy_file(ZUNT_TEST_TSE_MODULE,
                               MachineRoot() + "/drives/c/Windows/System32/spool/drivers/x64/3/zunttse.dll",
                               std::filesystem::copy_options::overwrite_existing);
  }
};

TEST_F(SystemInfoTest, VersionTests) {
  struct Case {
    const char *version, *product, *sp;
    bool nt5, vista, before4, sp4, server52;
  };
  // Product type 1 is a workstation and 3 a server. The type decides the last column only at 5.2:
  // the 5.2 workstation fails, while the 6.0 workstation passes on its version alone. Service
  // packs 3 and 4 separate the two Windows 2000 answers. The 10.0 row needs the major version
  // compared as a number, since as text "10" sorts before "5".
  const Case cases[] = {
      {"4.0.1381", "1", "6", false, false, false, false, false},
      {"5.0.2195", "1", "3", true, false, true, false, false},
      {"5.0.2195", "3", "4", true, false, false, true, false},
      {"5.1.2600", "3", "0", true, false, false, false, false},
      {"5.2.3790", "1", "0", true, false, false, false, false},
      {"5.2.3790", "3", "0", true, false, false, false, true},
      {"6.0.6000", "1", "0", true, true, false, false, true},
      {"10.0.19045", "1", "0", true, true, false, false, true},
  };
  for (const Case& c : cases) {
    Machine(c.version, c.product, c.sp);
    SCOPED_TRACE(std::string(c.version) + " product " + c.product);
    EXPECT_EQ(SysIsNt5OrLater(), c.nt5);
    EXPECT_EQ(SysIsVistaOrLater(), c.vista);
    EXPECT_EQ(SysIsWin2000BeforeSp4(), c.before4);
    EXPECT_EQ(SysIsWin2000Sp4(), c.sp4);
    EXPECT_EQ(SysIsNt52ServerOrLater(), c.server52);
    EXPECT_FALSE(SysIsWin9x());
  }
}

TEST_F(SystemInfoTest, TerminalServerFromTheHelperOrTheSuite) {
  struct Case {
    const char *version, *product;
    bool helper, terminal, expect;
  };
  // With the helper present, its answer follows the machine's setting. Without it, 5.2 servers and
  // later versions answer no even when the setting is on, while the older systems and the 5.2
  // workstation follow the setting.
  const Case cases[] = {
      {"10.0.19045", "1", true, true, true},
      {"10.0.19045", "1", true, false, false},
      {"10.0.19045", "1", false, true, false},  // the helper answers on 5.2 servers and later: missing is no
      {"5.2.3790", "3", false, true, false},
      {"5.2.3790", "1", false, true, true},     // a 5.2 workstation asks the suite
      {"5.1.2600", "1", false, true, true},
      {"5.0.2195", "3", false, false, false},
  };
  for (const Case& c : cases) {
    // Removing a file that is not there is no error, so this also works before the first copy.
    std::filesystem::remove(MachineRoot() + "/drives/c/Windows/System32/spool/drivers/x64/3/zunttse.dll");
    if (c.helper) PutTerminalHelper();
    // Set before Machine() runs, because that call drops the kept answer and the next question
    // must see this value.
    ZuntMachineSetSetting("terminal_server", c.terminal ? "1" : "0");
    Machine(c.version, c.product);
    EXPECT_EQ(SysIsTerminalServer(Printer()), c.expect) << c.version << " helper " << c.helper;
  }
  // Asked once per process: a later change of the machine is not seen.
  ZuntMachineSetSetting("terminal_server", "1");
  // Version 5.1 does not need the helper, which the last case left absent, so the first answer
  // comes from the setting alone.
  Machine("5.1.2600", "1");
  EXPECT_TRUE(SysIsTerminalServer(Printer()));
  ZuntMachineSetSetting("terminal_server", "0");
  // The setting changed without a call to SysForgetSystemAnswers(), so the kept answer is
  // returned.
  EXPECT_TRUE(SysIsTerminalServer(Printer()));
}

TEST_F(SystemInfoTest, AdministratorFromTheTokenUnlessTheContextSkipsTheCheck) {
  ContextPtr skip(CtxCreate(Printer(), Printer(), nullptr, CTX_OPEN_BARE | CTX_OPEN_NO_ADMIN_CHECK,
                            CTX_KIND_GENERAL, 0, nullptr));
  ContextPtr check(CtxCreate(Printer(), Printer(), nullptr, CTX_OPEN_BARE, CTX_KIND_GENERAL, 0, nullptr));
  EXPECT_TRUE(SysIsAdministrator(check.get()));
  // No kept answers are dropped after this change, yet the next calls see it: the administrator
  // check looks at the token again each time.
  ZuntMachineSetSetting("administrator", "0");
  EXPECT_FALSE(SysCheckAdminToken());
  EXPECT_FALSE(SysIsAdministrator(check.get()));
  // Without a context there is no flag to skip the check, so the token decides.
  EXPECT_FALSE(SysIsAdministrator(nullptr));
  // The flag gives true without regard to the token, which at this point says no.
  EXPECT_TRUE(SysIsAdministrator(skip.get()));
}

TEST_F(SystemInfoTest, PrinterFacts) {
  SysMemoryPtr<PRINTER_INFO_2W> info(static_cast<PRINTER_INFO_2W*>(PrnGetPrinterInfo(Printer(), 2)));
  ASSERT_NE(info, nullptr);
  // The install stored the printer's name; without a stored name the printer counts as renamed.
  WCHAR name[] = u"ZUNTPrinterName";
  EXPECT_FALSE(PrnIsRenamed(Printer(), info.get()));
  ASSERT_EQ(DeletePrinterDataW(Printer(), name), static_cast<DWORD>(ERROR_SUCCESS));
  EXPECT_TRUE(PrnIsRenamed(Printer(), info.get()));
  // The stored name differs from the printer's only in case, and the printer does not count as
  // renamed.
  std::u16string stored = u"zunt SAMPLE";
  // The size is in bytes and includes the terminator: 11 characters and one more, times 2, is 24.
  ASSERT_EQ(SetPrinterDataW(Printer(), name, REG_SZ, reinterpret_cast<BYTE*>(stored.data()),
                            static_cast<DWORD>((stored.size() + 1) * 2)),
            ERROR_SUCCESS);
  EXPECT_FALSE(PrnIsRenamed(Printer(), info.get()));
  // This copies the structure but not its strings, so info must stay alive while the copy is used.
  // Only the server name is replaced, and it points into the local string.
  PRINTER_INFO_2W connection = *info;
  std::u16string server = u"\\\\SERVER";
  connection.pServerName = server.data();
  EXPECT_FALSE(PrnIsRenamed(Printer(), &connection));
  EXPECT_FALSE(PrnIsConnectionOfHandle(Printer()));

  std::uint32_t change = 0;
  // Nothing has been stored under AdminChange yet, so there is no value to report.
  EXPECT_FALSE(PrnGetAdminChange(Printer(), &change));
  WCHAR admin[] = u"AdminChange";
  std::uint32_t one = 1;
  // The value is stored as four binary bytes, the size of the 32-bit number that PrnGetAdminChange
  // fills in.
  SetPrinterDataW(Printer(), admin, REG_BINARY, reinterpret_cast<BYTE*>(&one), 4);
  EXPECT_TRUE(PrnGetAdminChange(Printer(), &change));
}

}  // namespace
}  // namespace zunt::test
