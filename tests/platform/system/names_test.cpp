// User and computer names and their size protocols.
#include "support/machine_fixture.h"

#include "base/machine.h"
#include "windows.h"

#include <gtest/gtest.h>
#include <string>
#include <thread>
#include <unistd.h>

namespace {

class NamesTest : public zunt::test::MachineTest {};

TEST_F(NamesTest, UserNameSizeProtocol) {
  ASSERT_TRUE(ZuntMachineSetSetting("user", "Operator"));
  DWORD size = 0;
  SetLastError(0);
  EXPECT_FALSE(GetUserNameW(nullptr, &size));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER));
  EXPECT_EQ(size, 9u);  // the terminator counts

  WCHAR small[8];
  // Eight characters hold the letters of "Operator" but not the terminator, so this is the largest
  // size that still fails. The call overwrites size with 9, which is why size is set again before
  // each new call.
  size = 8;
  EXPECT_FALSE(GetUserNameW(small, &size));
  EXPECT_EQ(size, 9u);

  WCHAR buf[257];
  size = 256;
  ASSERT_TRUE(GetUserNameW(buf, &size));
  EXPECT_EQ(std::u16string(buf), u"Operator");
  EXPECT_EQ(size, 9u);

  char narrow[16];
  size = 16;
  // The narrow form counts its size in chars and follows the same protocol.
  ASSERT_TRUE(GetUserNameA(narrow, &size));
  EXPECT_STREQ(narrow, "Operator");

  EXPECT_FALSE(GetUserNameW(buf, nullptr));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
}

TEST_F(NamesTest, ComputerNameSizeProtocol) {
  ASSERT_TRUE(ZuntMachineSetSetting("computer", "PRINTSRV"));
  WCHAR buf[16];
  DWORD size = 4;
  // Unlike the user name, a short buffer here gives ERROR_BUFFER_OVERFLOW. The size also changes
  // meaning: 9 with the terminator on failure, 8 without it on success.
  EXPECT_FALSE(GetComputerNameW(buf, &size));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_BUFFER_OVERFLOW));
  EXPECT_EQ(size, 9u);
  size = 16;
  ASSERT_TRUE(GetComputerNameW(buf, &size));
  EXPECT_EQ(std::u16string(buf), u"PRINTSRV");
  EXPECT_EQ(size, 8u);  // on success without the terminator
}

TEST_F(NamesTest, ProcessAndThreadIds) {
  DWORD thread = GetCurrentThreadId();
  DWORD other = 0;
  // The join finishes the write to other before it is compared, and the calling thread is still
  // alive, so the two ids belong to threads that exist together.
  std::thread([&] { other = GetCurrentThreadId(); }).join();
  EXPECT_NE(thread, other);
  EXPECT_EQ(GetCurrentProcessId(), static_cast<DWORD>(getpid()));
}

}  // namespace
