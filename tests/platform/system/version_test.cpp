// GetVersionExW and VerifyVersionInfoW across the versions and products the driver tells apart.
#include "support/machine_fixture.h"

#include "base/machine.h"
#include "windows.h"

#include <gtest/gtest.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

namespace {

class VersionTest : public zunt::test::MachineTest {
 protected:
  // Sets the four settings together so that a case inherits nothing from the one before it. The
  // product type is "1" for a workstation and "3" for a server, as the cases below pair them.
  // ASSERT_TRUE needs a function that returns void, so this helper has no result.
  void SetMachine(const char* version, const char* productType, const char* terminal, const char* servicePack = "0") {
    ASSERT_TRUE(ZuntMachineSetSetting("version", version));
    ASSERT_TRUE(ZuntMachineSetSetting("product_type", productType));
    ASSERT_TRUE(ZuntMachineSetSetting("terminal_server", terminal));
    ASSERT_TRUE(ZuntMachineSetSetting("service_pack", servicePack));
  }
  // VER_AND asks that each suite bit in want be present on the machine. With the terminal bit
  // alone in want, other bits the machine has do not matter.
  static BOOL IsTerminalServer() {
    OSVERSIONINFOEXW want{};
    want.dwOSVersionInfoSize = sizeof(want);
    want.wSuiteMask = VER_SUITE_TERMINAL;
    return VerifyVersionInfoW(&want, VER_SUITENAME, VerSetConditionMask(0, VER_SUITENAME, VER_AND));
  }
  // Builds one condition mask step by step; VerSetConditionMask returns the extended mask, so each
  // result is passed to the next call. The type mask given to VerifyVersionInfoW has to name the
  // same three fields. They are compared as one version, major first: a 5.1 machine without a
  // service pack is at least 5.0 with service pack 4.
  static BOOL AtLeast(DWORD major, DWORD minor, WORD servicePack) {
    OSVERSIONINFOEXW want{};
    want.dwOSVersionInfoSize = sizeof(want);
    want.dwMajorVersion = major;
    want.dwMinorVersion = minor;
    want.wServicePackMajor = servicePack;
    ULONGLONG mask = VerSetConditionMask(0, VER_MAJORVERSION, VER_GREATER_EQUAL);
    mask = VerSetConditionMask(mask, VER_MINORVERSION, VER_GREATER_EQUAL);
    mask = VerSetConditionMask(mask, VER_SERVICEPACKMAJOR, VER_GREATER_EQUAL);
    return VerifyVersionInfoW(&want, VER_MAJORVERSION | VER_MINORVERSION | VER_SERVICEPACKMAJOR, mask);
  }
};

TEST_F(VersionTest, ReportsMachineVersion) {
  struct Case {
    const char* version;
    const char* product;
    const char* terminal;
    DWORD major, minor, build;
    BYTE productType;
    WORD suite;
  };
  // The suite follows from the other settings: workstations 5.1 and 6.1 report
  // VER_SUITE_SINGLEUSERTS, 5.0 reports no suite, and the servers report VER_SUITE_TERMINAL when
  // the terminal setting is "1".
  const Case cases[] = {
      {"5.0.2195", "1", "0", 5, 0, 2195, VER_NT_WORKSTATION, 0},
      {"5.1.2600", "1", "0", 5, 1, 2600, VER_NT_WORKSTATION, VER_SUITE_SINGLEUSERTS},
      {"5.2.3790", "3", "0", 5, 2, 3790, VER_NT_SERVER, 0},
      {"5.2.3790", "3", "1", 5, 2, 3790, VER_NT_SERVER, VER_SUITE_TERMINAL},
      {"6.1.7601", "1", "0", 6, 1, 7601, VER_NT_WORKSTATION, VER_SUITE_SINGLEUSERTS},
      {"6.3.9600", "3", "1", 6, 3, 9600, VER_NT_SERVER, VER_SUITE_TERMINAL},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.version) + " type " + c.product + " ts " + c.terminal);
    SetMachine(c.version, c.product, c.terminal);
    OSVERSIONINFOEXW ex{};
    ex.dwOSVersionInfoSize = sizeof(ex);
    // The longer record begins with the fields of the shorter one, so the cast is valid, and the
    // size set above tells the call that the extra fields may be filled.
    ASSERT_TRUE(GetVersionExW(reinterpret_cast<LPOSVERSIONINFOW>(&ex)));
    EXPECT_EQ(ex.dwMajorVersion, c.major);
    EXPECT_EQ(ex.dwMinorVersion, c.minor);
    EXPECT_EQ(ex.dwBuildNumber, c.build);
    EXPECT_EQ(ex.dwPlatformId, static_cast<DWORD>(VER_PLATFORM_WIN32_NT));
    EXPECT_EQ(ex.wProductType, c.productType);
    EXPECT_EQ(ex.wSuiteMask, c.suite);
    // VER_SUITE_SINGLEUSERTS is a separate bit, so the workstations that carry it must still
    // answer FALSE.
    EXPECT_EQ(IsTerminalServer(), (c.suite & VER_SUITE_TERMINAL) ? TRUE : FALSE);
  }
}

TEST_F(VersionTest, RecordSizeDecidesWhatIsWritten) {
  SetMachine("5.0.2195", "1", "0", "3");
  // The guard lies directly behind the record: five DWORDs and 128 WCHARs make 276 bytes. That is
  // where the longer record keeps wServicePackMajor, so writing the extra fields would put 3 over
  // the first 0xAAAA.
  struct {
    OSVERSIONINFOW info;
    WORD guard[4];
  } plain;
  std::fill(std::begin(plain.guard), std::end(plain.guard), WORD{0xAAAA});
  plain.info.dwOSVersionInfoSize = sizeof(OSVERSIONINFOW);
  ASSERT_TRUE(GetVersionExW(&plain.info));
  EXPECT_EQ(std::u16string(plain.info.szCSDVersion), u"Service Pack 3");
  EXPECT_EQ(plain.guard[0], 0xAAAA);  // a 276-byte record gets nothing past its end

  // The same machine read through the longer record now gives the service pack as a number as
  // well.
  OSVERSIONINFOEXW ex{};
  ex.dwOSVersionInfoSize = sizeof(ex);
  ASSERT_TRUE(GetVersionExW(reinterpret_cast<LPOSVERSIONINFOW>(&ex)));
  EXPECT_EQ(ex.wServicePackMajor, 3);

  OSVERSIONINFOW bad{};
  // 100 matches neither record size, so the call has to refuse before it can know which fields to
  // fill.
  bad.dwOSVersionInfoSize = 100;
  SetLastError(0);
  EXPECT_FALSE(GetVersionExW(&bad));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER));
}

TEST_F(VersionTest, VersionComparisonsAreHierarchical) {
  struct Case {
    const char* version;
    const char* servicePack;
    DWORD major, minor;
    WORD sp;
    BOOL expected;
  };
  // The 6.0 row passes against 5.2 although its minor 0 is below 2, because the major already
  // decides. The last row fails on the minor, 1 against 2, and its service pack 2 cannot make up
  // for that.
  const Case cases[] = {
      {"5.0.2195", "3", 5, 0, 4, FALSE},  // Windows 2000 before SP4
      {"5.0.2195", "4", 5, 0, 4, TRUE},
      {"5.1.2600", "0", 5, 0, 4, TRUE},   // a later minor needs no service pack
      {"6.0.6000", "0", 5, 2, 0, TRUE},
      {"5.1.2600", "2", 5, 2, 0, FALSE},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.version) + " sp " + c.servicePack);
    SetMachine(c.version, "1", "0", c.servicePack);
    SetLastError(0);
    EXPECT_EQ(AtLeast(c.major, c.minor, c.sp), c.expected);
    if (!c.expected) {
      // This error means that the machine does not meet the condition, as opposed to a call with
      // bad arguments. The last error is reset before each comparison so that an older value
      // cannot pass.
      EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_OLD_WIN_VERSION));
    }
  }
}

TEST_F(VersionTest, ProductTypeAndSuiteConditions) {
  SetMachine("5.2.3790", "3", "1");
  OSVERSIONINFOEXW want{};
  want.dwOSVersionInfoSize = sizeof(want);
  want.wProductType = VER_NT_WORKSTATION;
  // The machine's value is on the left of the comparison: 3 for the server against the wanted 1.
  // Equality therefore fails and VER_GREATER holds.
  EXPECT_FALSE(VerifyVersionInfoW(&want, VER_PRODUCT_TYPE, VerSetConditionMask(0, VER_PRODUCT_TYPE, VER_EQUAL)));
  EXPECT_TRUE(VerifyVersionInfoW(&want, VER_PRODUCT_TYPE, VerSetConditionMask(0, VER_PRODUCT_TYPE, VER_GREATER)));

  // The machine has the terminal suite but not the enterprise one. VER_AND needs both bits and
  // fails; VER_OR is content with one.
  want.wSuiteMask = VER_SUITE_TERMINAL | VER_SUITE_ENTERPRISE;
  EXPECT_FALSE(VerifyVersionInfoW(&want, VER_SUITENAME, VerSetConditionMask(0, VER_SUITENAME, VER_AND)));
  EXPECT_TRUE(VerifyVersionInfoW(&want, VER_SUITENAME, VerSetConditionMask(0, VER_SUITENAME, VER_OR)));

  SetLastError(0);
  // The type mask picks the fields to compare. With 0 nothing is picked, and the call is refused
  // even though the condition mask holds a condition.
  EXPECT_FALSE(VerifyVersionInfoW(&want, 0, VerSetConditionMask(0, VER_SUITENAME, VER_OR)));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_BAD_ARGUMENTS));
}

// The version is kept per process between changes of the machine's settings; another
// process's change is seen at the next call.
TEST_F(VersionTest, AnotherProcessesChangeIsSeenAtTheNextCall) {
  SetMachine("6.1.7601", "1", "0");
  OSVERSIONINFOEXW ex{};
  ex.dwOSVersionInfoSize = sizeof(ex);
  // This first read has to come before the fork: it makes the parent hold version 6.1, so that the
  // later read can show the held value being replaced.
  ASSERT_TRUE(GetVersionExW(reinterpret_cast<OSVERSIONINFOW*>(&ex)));
  ASSERT_EQ(ex.dwMajorVersion, 6u);
  pid_t pid = fork();
  ASSERT_GE(pid, 0);
  // The child leaves through _exit, which skips exit handlers and the flushing of copied stdio
  // buffers, so the test program's own shutdown does not run twice. The exit status carries the
  // result of the setting back to the parent.
  if (pid == 0) _exit(ZuntMachineSetSetting("version", "5.2.3790") ? 0 : 1);
  int status = 0;
  // Waiting for the child guarantees that the change has been made before the parent reads the
  // version again.
  ASSERT_EQ(waitpid(pid, &status, 0), pid);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  ASSERT_TRUE(GetVersionExW(reinterpret_cast<OSVERSIONINFOW*>(&ex)));
  EXPECT_EQ(ex.dwMajorVersion, 5u);
  EXPECT_EQ(ex.dwMinorVersion, 2u);
  EXPECT_EQ(ex.dwBuildNumber, 3790u);
}

}  // namespace
