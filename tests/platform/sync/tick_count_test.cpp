/*
 * Checks the 32-bit and 64-bit tick counts against a fixed override, a machine setting and the
 * real clock. The override wins over the setting, and -1 removes it, after which the setting or
 * the real clock applies.
 */
#include "support/machine_fixture.h"

#include "base/machine.h"
#include "windows.h"

#include <gtest/gtest.h>

namespace {

class TickCount : public zunt::test::MachineTest {
 protected:
  // The override is set by a plain call and not through the machine's settings, so it is removed
  // here to keep it from reaching the next test.
  void TearDown() override { ZuntSetTickCountOverride(-1); }
};

TEST_F(TickCount, OverrideFixesBothFormsAndThe32BitFormWraps) {
  ZuntSetTickCountOverride(1000);
  EXPECT_EQ(GetTickCount(), 1000u);
  EXPECT_EQ(GetTickCount64(), 1000u);

  ZuntSetTickCountOverride(0xFFFFFFFFll);
  EXPECT_EQ(GetTickCount(), 0xFFFFFFFFu);
  ZuntSetTickCountOverride(0x100000000ll + 499);
  EXPECT_EQ(GetTickCount(), 499u);  // wrapped, as after 49.7 days
  EXPECT_EQ(GetTickCount64(), 0x100000000ull + 499);
  // Unsigned differences across the wrap still give the elapsed time.
  EXPECT_EQ(static_cast<DWORD>(GetTickCount() - 0xFFFFFFFFu), 500u);
}

TEST_F(TickCount, MachineSettingFixesItUnlessOverridden) {
  // 4294967396 is 2^32 + 100, so the 32-bit form shows 100.
  ASSERT_TRUE(ZuntMachineSetSetting("tick_count", "4294967396"));
  EXPECT_EQ(GetTickCount(), 100u);
  EXPECT_EQ(GetTickCount64(), 4294967396ull);
  ZuntSetTickCountOverride(7);
  EXPECT_EQ(GetTickCount(), 7u);
  ZuntSetTickCountOverride(-1);
  ASSERT_TRUE(ZuntMachineSetSetting("tick_count", "garbage"));  // ignored: the real clock runs
  ULONGLONG before = GetTickCount64();
  Sleep(30);
  EXPECT_GE(GetTickCount64() - before, 29u);
}

TEST_F(TickCount, RealClockIsMonotonic) {
  ULONGLONG a = GetTickCount64();
  Sleep(0);
  ULONGLONG b = GetTickCount64();
  EXPECT_GE(b, a);
  DWORD low = GetTickCount();
  // Read after the 32-bit value, so the unsigned difference is the small time between the two
  // calls, even across a wrap.
  ULONGLONG full = GetTickCount64();
  EXPECT_LE(static_cast<DWORD>(static_cast<DWORD>(full) - low), 100u);  // same clock, low 32 bits
}

}  // namespace
