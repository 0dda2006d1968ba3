/*
 * Drives one critical section per test from several threads to check repeated entry, exclusion and
 * what a leave by the wrong thread does. The owner may enter again, so whether the section is held
 * can only be seen from another thread; the short-lived threads that try it are joined before the
 * owner goes on. The section is deleted after they have finished.
 */
#include "windows.h"

#include <atomic>
#include <gtest/gtest.h>
#include <thread>
#include <vector>

namespace {

TEST(CriticalSection, RecursiveOwnerExcludesOtherThreads) {
  CRITICAL_SECTION cs;
  ASSERT_TRUE(InitializeCriticalSectionAndSpinCount(&cs, 4000));
  EXPECT_EQ(cs.SpinCount, 4000u);

  EnterCriticalSection(&cs);
  EnterCriticalSection(&cs);  // the owner may enter again
  EXPECT_EQ(cs.RecursionCount, 2);
  std::thread([&] { EXPECT_FALSE(TryEnterCriticalSection(&cs)); }).join();
  LeaveCriticalSection(&cs);
  std::thread([&] { EXPECT_FALSE(TryEnterCriticalSection(&cs)); }).join();
  LeaveCriticalSection(&cs);
  std::thread([&] {
    EXPECT_TRUE(TryEnterCriticalSection(&cs));
    LeaveCriticalSection(&cs);
  }).join();
  DeleteCriticalSection(&cs);
}

TEST(CriticalSection, SerialisesThreadsThatNestEntries) {
  CRITICAL_SECTION cs;
  InitializeCriticalSection(&cs);
  int counter = 0;  // deliberately not atomic: the section is what protects it
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t)
    threads.emplace_back([&] {
      for (int i = 0; i < 2000; ++i) {
        EnterCriticalSection(&cs);
        EnterCriticalSection(&cs);
        // The read and the write are split by a yield, so overlapping threads would lose
        // increments. Only with exclusion do 4 threads of 2000 rounds reach 8000.
        int seen = counter;
        std::this_thread::yield();
        counter = seen + 1;
        LeaveCriticalSection(&cs);
        LeaveCriticalSection(&cs);
      }
    });
  for (auto& t : threads) t.join();
  EXPECT_EQ(counter, 8000);
  DeleteCriticalSection(&cs);
}

TEST(CriticalSection, LeaveByNonOwnerDoesNotReleaseIt) {
  CRITICAL_SECTION cs;
  ASSERT_TRUE(InitializeCriticalSectionEx(&cs, 0, 0));
  EnterCriticalSection(&cs);
  std::thread([&] {
    LeaveCriticalSection(&cs);
    EXPECT_FALSE(TryEnterCriticalSection(&cs));
  }).join();
  LeaveCriticalSection(&cs);
  DeleteCriticalSection(&cs);
  EXPECT_FALSE(InitializeCriticalSectionEx(&cs, 0, 0x80000000u));
}

}  // namespace
