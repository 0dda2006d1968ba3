// Named mutexes shared between processes: contention, an owner process that dies while
// owning, and existence while any process holds a handle.
#include "support/machine_fixture.h"

#include "windows.h"

#include <functional>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

constexpr const WCHAR* kName = u"Global\\ZuntTestShared";

class MutexAcrossProcesses : public zunt::test::MachineTest {
 protected:
  void SetUp() override {
    MachineTest::SetUp();
    ASSERT_EQ(pipe(toParent_), 0);
    ASSERT_EQ(pipe(toChild_), 0);
  }
  void TearDown() override {
    for (int fd : {toParent_[0], toParent_[1], toChild_[0], toChild_[1]}) close(fd);
  }

  // Runs body in a forked child; its result is the child's exit code.
  pid_t Spawn(const std::function<int()>& body) {
    pid_t pid = fork();
    if (pid == 0) _exit(body());
    return pid;
  }
  static int ExitCode(pid_t pid) {
    int status = 0;
    if (waitpid(pid, &status, 0) != pid || !WIFEXITED(status)) return -1;
    return WEXITSTATUS(status);
  }
  // One byte messages; Receive returns 0 when nothing came within the time limit.
  static void Send(int fd, char c) { ASSERT_EQ(write(fd, &c, 1), 1); }
  static char Receive(int fd, int ms) {
    pollfd p{fd, POLLIN, 0};
    char c = 0;
    if (poll(&p, 1, ms) == 1 && read(fd, &c, 1) == 1) return c;
    return 0;
  }

  int toParent_[2] = {-1, -1};
  int toChild_[2] = {-1, -1};
};

TEST_F(MutexAcrossProcesses, SecondProcessWaitsUntilTheFirstReleases) {
  HANDLE h = CreateMutexW(nullptr, TRUE, kName);
  ASSERT_NE(h, nullptr);
  pid_t child = Spawn([&] {
    HANDLE mine = CreateMutexW(nullptr, FALSE, kName);
    if (!mine || GetLastError() != ERROR_ALREADY_EXISTS) return 1;
    if (WaitForSingleObject(mine, 50) != WAIT_TIMEOUT) return 2;
    Send(toParent_[1], 'w');
    if (WaitForSingleObject(mine, INFINITE) != WAIT_OBJECT_0) return 3;
    Send(toParent_[1], 'a');
    if (Receive(toChild_[0], 5000) != 'r') return 4;
    return ReleaseMutex(mine) ? 0 : 5;
  });
  ASSERT_EQ(Receive(toParent_[0], 5000), 'w');
  EXPECT_EQ(Receive(toParent_[0], 150), 0) << "the child got the mutex while this process owned it";
  EXPECT_TRUE(ReleaseMutex(h));
  EXPECT_EQ(Receive(toParent_[0], 5000), 'a');
  EXPECT_EQ(WaitForSingleObject(h, 0), WAIT_TIMEOUT);  // the child owns it now
  Send(toChild_[1], 'r');
  EXPECT_EQ(ExitCode(child), 0);
  EXPECT_EQ(WaitForSingleObject(h, 1000), WAIT_OBJECT_0);  // released properly: not abandoned
  EXPECT_TRUE(ReleaseMutex(h));
  CloseHandle(h);
}

TEST_F(MutexAcrossProcesses, OwnerDyingHandsItOverAbandoned) {
  HANDLE h = CreateMutexW(nullptr, FALSE, kName);
  ASSERT_NE(h, nullptr);
  pid_t child = Spawn([&] {
    HANDLE mine = OpenMutexW(SYNCHRONIZE, FALSE, kName);
    if (!mine || WaitForSingleObject(mine, INFINITE) != WAIT_OBJECT_0) return 1;
    if (WaitForSingleObject(mine, INFINITE) != WAIT_OBJECT_0) return 2;  // owned twice
    Send(toParent_[1], 'o');
    Sleep(100);
    return 0;  // exits without releasing
  });
  ASSERT_EQ(Receive(toParent_[0], 5000), 'o');
  EXPECT_EQ(WaitForSingleObject(h, 0), WAIT_TIMEOUT);
  EXPECT_EQ(WaitForSingleObject(h, INFINITE), WAIT_ABANDONED);  // waits for the death
  EXPECT_EQ(ExitCode(child), 0);
  // This thread owns it now, once; later waits are ordinary.
  EXPECT_TRUE(ReleaseMutex(h));
  EXPECT_FALSE(ReleaseMutex(h));
  EXPECT_EQ(WaitForSingleObject(h, 0), WAIT_OBJECT_0);
  EXPECT_TRUE(ReleaseMutex(h));
  CloseHandle(h);
}

TEST_F(MutexAcrossProcesses, ExistsWhileAnyProcessHoldsAHandle) {
  pid_t child = Spawn([&] {
    HANDLE mine = CreateMutexW(nullptr, TRUE, kName);
    if (!mine || GetLastError() != ERROR_SUCCESS) return 1;
    Send(toParent_[1], 'c');
    if (Receive(toChild_[0], 5000) != 'q') return 2;
    return 0;  // dies owning it, but nobody else holds a handle
  });
  ASSERT_EQ(Receive(toParent_[0], 5000), 'c');
  HANDLE opened = OpenMutexW(SYNCHRONIZE, FALSE, kName);
  ASSERT_NE(opened, nullptr);
  EXPECT_EQ(WaitForSingleObject(opened, 0), WAIT_TIMEOUT);
  EXPECT_TRUE(CloseHandle(opened));
  Send(toChild_[1], 'q');
  EXPECT_EQ(ExitCode(child), 0);

  SetLastError(0);
  EXPECT_EQ(OpenMutexW(SYNCHRONIZE, FALSE, kName), nullptr);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
  // Created anew, it is a fresh object: neither owned nor abandoned.
  HANDLE fresh = CreateMutexW(nullptr, FALSE, kName);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SUCCESS));
  EXPECT_EQ(WaitForSingleObject(fresh, 0), WAIT_OBJECT_0);
  EXPECT_TRUE(ReleaseMutex(fresh));
  CloseHandle(fresh);
}

}  // namespace
