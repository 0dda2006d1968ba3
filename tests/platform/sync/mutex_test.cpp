// Mutex semantics within one process: ownership, recursion, names, access, abandonment
// by an exiting thread.
#include "support/machine_fixture.h"

#include "windows.h"

#include <atomic>
#include <functional>
#include <gtest/gtest.h>
#include <thread>

namespace {

class Mutex : public zunt::test::MachineTest {};

// Reports how a wait ends for a thread that is not the caller, because an owner's own wait would
// succeed by recursion. If the new thread gets the mutex it releases it before exiting; otherwise
// the probe itself would leave the mutex abandoned. The join makes the plain result variable ready
// to read.
DWORD WaitOnOtherThread(HANDLE h, DWORD ms) {
  DWORD result = 0;
  std::thread([&] {
    result = WaitForSingleObject(h, ms);
    if (result == WAIT_OBJECT_0 || result == WAIT_ABANDONED) ReleaseMutex(h);
  }).join();
  return result;
}

TEST_F(Mutex, OwnerRecursesAndOnlyTheOwnerReleases) {
  // Unnamed and named mutexes must behave alike. The cast gives both list elements the same
  // pointer type.
  for (const WCHAR* name : {static_cast<const WCHAR*>(nullptr), u"Global\\ZuntTestRecursion"}) {
    SCOPED_TRACE(name ? "named" : "unnamed");
    HANDLE h = CreateMutexW(nullptr, TRUE, name);
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SUCCESS));
    EXPECT_EQ(WaitForSingleObject(h, INFINITE), WAIT_OBJECT_0);  // count 2

    DWORD otherRelease = 0, otherError = 0;
    std::thread([&] {
      otherRelease = ReleaseMutex(h);
      // The last error belongs to the thread that made the call, so it is read here and not after
      // the join.
      otherError = GetLastError();
    }).join();
    EXPECT_FALSE(otherRelease);
    EXPECT_EQ(otherError, static_cast<DWORD>(ERROR_NOT_OWNER));
    EXPECT_EQ(WaitOnOtherThread(h, 0), WAIT_TIMEOUT);

    // Brings the count from 2 to 1, so the mutex stays closed to other threads until the second
    // release.
    EXPECT_TRUE(ReleaseMutex(h));
    EXPECT_EQ(WaitOnOtherThread(h, 20), WAIT_TIMEOUT);  // still owned once
    EXPECT_TRUE(ReleaseMutex(h));
    EXPECT_FALSE(ReleaseMutex(h));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NOT_OWNER));
    EXPECT_EQ(WaitOnOtherThread(h, 0), WAIT_OBJECT_0);
    EXPECT_TRUE(CloseHandle(h));
  }
}

TEST_F(Mutex, WaiterGetsItWhenTheOwnerReleases) {
  HANDLE h = CreateMutexW(nullptr, TRUE, u"Global\\ZuntTestHandOver");
  ASSERT_NE(h, nullptr);
  std::atomic<bool> released{false};
  // A marker that differs from the expected wait result, so it shows that the waiter has not
  // returned yet.
  std::atomic<DWORD> result{0xDEAD};
  std::thread waiter([&] {
    result = WaitForSingleObject(h, INFINITE);
    EXPECT_TRUE(released.load());
    ReleaseMutex(h);
  });
  // Gives the waiter time to start and block; without it the check below could pass before the
  // wait had begun.
  Sleep(50);
  EXPECT_EQ(result.load(), 0xDEADu);
  // Set before the release, because the waiter may run as soon as the mutex is free and checks
  // this flag at once.
  released = true;
  ReleaseMutex(h);
  waiter.join();
  EXPECT_EQ(result.load(), WAIT_OBJECT_0);
  CloseHandle(h);
}

TEST_F(Mutex, NamesOpenTheSameObject) {
  HANDLE created = CreateMutexW(nullptr, FALSE, u"Global\\ZuntTestName");
  ASSERT_NE(created, nullptr);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SUCCESS));

  // A second create opens it, ignores the ownership request and reports it.
  HANDLE again = CreateMutexW(nullptr, TRUE, u"Local\\ZuntTestName");
  // The Global and Local prefixes and the bare name used further down all reach one object here.
  ASSERT_NE(again, nullptr);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ALREADY_EXISTS));
  // Another thread can take the mutex, which proves that the TRUE passed to the second create gave
  // this thread no ownership.
  EXPECT_EQ(WaitOnOtherThread(created, 0), WAIT_OBJECT_0);

  HANDLE opened = OpenMutexW(SYNCHRONIZE | MUTEX_MODIFY_STATE, FALSE, u"ZuntTestName");
  ASSERT_NE(opened, nullptr);
  EXPECT_EQ(WaitForSingleObject(opened, 0), WAIT_OBJECT_0);
  EXPECT_EQ(WaitOnOtherThread(created, 0), WAIT_TIMEOUT);  // one object behind all handles
  // Acquired through one handle and released through another: ownership belongs to the thread, not
  // to the handle.
  EXPECT_TRUE(ReleaseMutex(created));

  // Names are case-sensitive.
  SetLastError(0);
  EXPECT_EQ(OpenMutexW(SYNCHRONIZE, FALSE, u"Global\\zunttestname"), nullptr);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));

  // The object goes away with its last handle.
  for (HANDLE h : {created, again, opened}) EXPECT_TRUE(CloseHandle(h));
  // The name was found earlier in this test, so failing now shows that closing the three handles
  // removed the object.
  EXPECT_EQ(OpenMutexW(SYNCHRONIZE, FALSE, u"Global\\ZuntTestName"), nullptr);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
}

TEST_F(Mutex, BadArgumentsFail) {
  struct Case {
    const char* what;
    // Stored as a function so that the call runs inside the loop, after the last error is cleared,
    // and not while the table is built.
    std::function<HANDLE()> call;
    DWORD error;
  } cases[] = {
      {"unknown namespace", [] { return CreateMutexW(nullptr, FALSE, u"Session\\ZuntTest"); }, ERROR_PATH_NOT_FOUND},
      {"open without a name", [] { return OpenMutexW(SYNCHRONIZE, FALSE, nullptr); }, ERROR_INVALID_PARAMETER},
      {"open of an empty name", [] { return OpenMutexW(SYNCHRONIZE, FALSE, u""); }, ERROR_INVALID_PARAMETER},
      {"bad flags", [] { return CreateMutexExW(nullptr, u"ZuntTest", 2, MUTEX_ALL_ACCESS); }, ERROR_INVALID_PARAMETER},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    SetLastError(0);
    EXPECT_EQ(c.call(), nullptr);
    EXPECT_EQ(GetLastError(), c.error);
  }
  // This value was not returned by any create or open call, so the wait must fail at once instead
  // of treating it as an object.
  EXPECT_EQ(WaitForSingleObject(reinterpret_cast<HANDLE>(uintptr_t{0x7777770}), 0), WAIT_FAILED);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
  EXPECT_FALSE(ReleaseMutex(nullptr));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
}

TEST_F(Mutex, WaitNeedsSynchronizeAccess) {
  HANDLE h = CreateMutexW(nullptr, FALSE, u"Global\\ZuntTestAccess");
  // Opened with the right to release but without SYNCHRONIZE, so the wait is denied even though
  // the mutex is free.
  HANDLE queryOnly = OpenMutexW(MUTEX_MODIFY_STATE, FALSE, u"Global\\ZuntTestAccess");
  ASSERT_NE(queryOnly, nullptr);
  EXPECT_EQ(WaitForSingleObject(queryOnly, 0), WAIT_FAILED);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
  // The generic right has to map to rights that cover both waiting and releasing, as the next two
  // checks use each.
  HANDLE generic = OpenMutexW(GENERIC_EXECUTE, FALSE, u"Global\\ZuntTestAccess");
  EXPECT_EQ(WaitForSingleObject(generic, 0), WAIT_OBJECT_0);
  EXPECT_TRUE(ReleaseMutex(generic));
  for (HANDLE x : {h, queryOnly, generic}) CloseHandle(x);
}

TEST_F(Mutex, ThreadExitingWhileOwningAbandonsIt) {
  for (const WCHAR* name : {static_cast<const WCHAR*>(nullptr), u"Global\\ZuntTestThreadExit"}) {
    SCOPED_TRACE(name ? "named" : "unnamed");
    HANDLE h = CreateMutexW(nullptr, FALSE, name);
    ASSERT_NE(h, nullptr);
    // The thread takes the mutex twice and ends without releasing, so it dies with a count of 2.
    std::thread([&] {
      EXPECT_EQ(WaitForSingleObject(h, INFINITE), WAIT_OBJECT_0);
      EXPECT_EQ(WaitForSingleObject(h, INFINITE), WAIT_OBJECT_0);
    }).join();
    EXPECT_EQ(WaitForSingleObject(h, 1000), WAIT_ABANDONED);
    // The dead thread's count is not inherited: one release frees the mutex and the next one
    // fails.
    EXPECT_TRUE(ReleaseMutex(h));  // the abandoned-report owner holds it once
    EXPECT_FALSE(ReleaseMutex(h));
    EXPECT_EQ(WaitForSingleObject(h, 0), WAIT_OBJECT_0);  // reported once only
    EXPECT_TRUE(ReleaseMutex(h));
    CloseHandle(h);
  }
}


TEST_F(Mutex, HandleCountFollowsOpensAndClosesAndTheWaitSwitchFailsWaits) {
  DWORD before = 0, now = 0;
  // Taken as a baseline after the fixture is set up, so only the handles opened in this test make
  // a difference.
  ASSERT_TRUE(GetProcessHandleCount(GetCurrentProcess(), &before));
  HANDLE h = CreateMutexW(nullptr, FALSE, u"Global\\ZuntTestCount");
  ASSERT_NE(h, nullptr);
  HANDLE again = OpenMutexW(SYNCHRONIZE | MUTEX_MODIFY_STATE, FALSE, u"Global\\ZuntTestCount");
  ASSERT_NE(again, nullptr);
  ASSERT_TRUE(GetProcessHandleCount(GetCurrentProcess(), &now));
  // Both handles refer to one mutex, yet each counts.
  EXPECT_EQ(now, before + 2);
  EXPECT_FALSE(GetProcessHandleCount(h, &now));  // not a process
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));

  // Makes the next two waits fail with the given error, whichever handle they use. The loop spends
  // one on each handle, and the third wait works normally.
  ZuntFailNextWaits(2, ERROR_ACCESS_DENIED);
  for (HANDLE each : {h, again}) {
    EXPECT_EQ(WaitForSingleObject(each, INFINITE), WAIT_FAILED);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
  }
  EXPECT_EQ(WaitForSingleObject(h, INFINITE), WAIT_OBJECT_0);  // the switch is spent
  EXPECT_TRUE(ReleaseMutex(h));
  ZuntFailNextWaits(1, ERROR_INVALID_HANDLE);
  // Without this cancellation the pending failure would hit the wait below.
  ZuntFailNextWaits(0, 0);  // ends it
  EXPECT_EQ(WaitForSingleObject(h, 0), WAIT_OBJECT_0);
  EXPECT_TRUE(ReleaseMutex(h));

  CloseHandle(again);
  CloseHandle(h);
  ASSERT_TRUE(GetProcessHandleCount(GetCurrentProcess(), &now));
  // Closing both handles must bring the count back to the baseline; a higher number would mean a
  // leaked handle.
  EXPECT_EQ(now, before);
}

}  // namespace
