#include <gtest/gtest.h>

#include <thread>

#include "windows.h"

namespace {

TEST(GlobalMemory, ZeroInitAndSize) {
  auto* p = static_cast<unsigned char*>(GlobalAlloc(GPTR, 100));
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(GlobalSize(p), 100u);
  for (int i = 0; i < 100; ++i) EXPECT_EQ(p[i], 0);
  p[99] = 7;
  p = static_cast<unsigned char*>(GlobalReAlloc(p, 200, GMEM_ZEROINIT));
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(p[99], 7);
  EXPECT_EQ(p[199], 0);
  EXPECT_EQ(GlobalFree(p), nullptr);
  EXPECT_EQ(GlobalFree(nullptr), nullptr);
}

TEST(LastError, IsPerThread) {
  SetLastError(ERROR_ACCESS_DENIED);
  std::thread([] {
    EXPECT_EQ(GetLastError(), 0u);
    SetLastError(ERROR_FILE_NOT_FOUND);
  }).join();
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
}

TEST(Handles, CloseUnknownHandleFails) {
  SetLastError(0);
  EXPECT_FALSE(CloseHandle(reinterpret_cast<HANDLE>(uintptr_t{0x7777770})));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
}

}  // namespace
