#include "base/allocation_limit.h"
#include "windows.h"

#include <gtest/gtest.h>
#include <thread>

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

// The count switch fails exactly the n-th allocation of either family (a reallocation
// included), keeps the block a failed reallocation was given, and reports whether an
// earlier setting was still waiting.
TEST(GlobalMemory, InjectedFailureByCountAndLiveBlocks) {
  const SIZE_T live = ZuntLiveAllocationCount();
  EXPECT_EQ(ZuntFailAllocationAt(3), 0u);
  HGLOBAL a = GlobalAlloc(GMEM_FIXED, 8);
  HLOCAL b = LocalAlloc(LPTR, 8);
  ASSERT_TRUE(a && b);
  EXPECT_EQ(ZuntLiveAllocationCount(), live + 2);
  SetLastError(0);
  EXPECT_EQ(GlobalReAlloc(a, 64, 0), nullptr);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NOT_ENOUGH_MEMORY));
  EXPECT_EQ(GlobalSize(a), 8u);  // the old block stays as it was
  EXPECT_EQ(ZuntLiveAllocationCount(), live + 2);
  HGLOBAL c = GlobalAlloc(GMEM_FIXED, 8);  // the switch fired once only
  ASSERT_NE(c, nullptr);
  EXPECT_EQ(ZuntFailAllocationAt(5), 0u);
  GlobalFree(c);
  GlobalFree(a);
  LocalFree(b);
  EXPECT_EQ(ZuntLiveAllocationCount(), live);
  // Nothing allocated since: the replaced setting was still 5 away; clearing leaves none.
  EXPECT_EQ(ZuntFailAllocationAt(0), 5u);
  EXPECT_EQ(ZuntFailAllocationAt(0), 0u);
}

// The size switch fails every allocation above its limit, of either family, until cleared.
TEST(GlobalMemory, InjectedFailureAboveASize) {
  EXPECT_EQ(ZuntFailAllocationsAbove(4096), 0u);
  HGLOBAL small = GlobalAlloc(GMEM_FIXED, 4096);
  EXPECT_NE(small, nullptr);
  for (int i = 0; i < 2; ++i) {
    SetLastError(0);
    EXPECT_EQ(LocalAlloc(LPTR, 4097), nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NOT_ENOUGH_MEMORY));
  }
  EXPECT_EQ(GlobalReAlloc(small, 8192, 0), nullptr);
  EXPECT_EQ(ZuntFailAllocationsAbove(0), 4096u);
  HGLOBAL large = GlobalAlloc(GMEM_FIXED, 8192);
  EXPECT_NE(large, nullptr);
  GlobalFree(large);
  GlobalFree(small);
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
