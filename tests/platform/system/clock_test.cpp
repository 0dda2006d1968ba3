// System and local time, frozen by the machine's setting.
#include "support/machine_fixture.h"

#include "base/machine.h"
#include "windows.h"

#include <cstring>
#include <gtest/gtest.h>

namespace {

class ClockTest : public zunt::test::MachineTest {};

TEST_F(ClockTest, FixedTimeFromMachine) {
  ASSERT_TRUE(ZuntMachineSetSetting("local_time", "2024-02-29 13:45:07.250"));
  SYSTEMTIME local{}, system{};
  GetLocalTime(&local);
  GetSystemTime(&system);
  EXPECT_EQ(local.wYear, 2024);
  EXPECT_EQ(local.wMonth, 2);
  EXPECT_EQ(local.wDay, 29);
  EXPECT_EQ(local.wDayOfWeek, 4);  // a Thursday
  EXPECT_EQ(local.wHour, 13);
  EXPECT_EQ(local.wMinute, 45);
  EXPECT_EQ(local.wSecond, 7);
  EXPECT_EQ(local.wMilliseconds, 250);
  // Local and system time match byte for byte: the fixed time is used for both, with no zone
  // offset.
  EXPECT_EQ(std::memcmp(&local, &system, sizeof(local)), 0);

  FILETIME ft{};
  GetSystemTimeAsFileTime(&ft);
  // The two 32-bit halves are joined by shifts, which avoids reading the FILETIME through a 64-bit
  // pointer with stricter alignment.
  ULONGLONG ticks = (ULONGLONG{ft.dwHighDateTime} << 32) | ft.dwLowDateTime;
  // 2024-02-29 13:45:07.250 UTC in 100 ns since 1601.
  EXPECT_EQ(ticks, 133536879072500000ull);
}

TEST_F(ClockTest, RealClockWhenUnsetOrMalformed) {
  ASSERT_TRUE(ZuntMachineSetSetting("local_time", "2023-02-30 10:00:00"));  // no such day
  SYSTEMTIME now{};
  GetLocalTime(&now);
  // The rejected text names 2023, so a year of 2024 or later can only come from the real clock.
  // February 2023 ends on the 28th.
  EXPECT_GE(now.wYear, 2024);
  EXPECT_GE(now.wMonth, 1);
  EXPECT_LE(now.wMonth, 12);
}

}  // namespace
