// The settings lock across processes: a second process waits for the first and gets the
// mutex when the first unlocks or dies holding it; nesting balances; contexts opened
// without the lock never wait.
#include "context_test_support.h"
#include "lifecycle/context_life.h"
#include "storage/settings_lock.h"

#include "windows.h"

#include <atomic>
#include <chrono>
#include <future>
#include <gtest/gtest.h>
#include <latch>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace zunt::test {
namespace {

using SettingsLockTest = SamplePrinterTest;

// A child process that takes the settings lock, says so, and on the parent's word either
// unlocks and exits or exits still holding it.
class LockHolder {
 public:
  explicit LockHolder(bool unlockBeforeExit) {
    EXPECT_EQ(pipe(toParent_), 0);
    EXPECT_EQ(pipe(toChild_), 0);
    pid_ = fork();
    if (pid_ == 0) {
      char c = SysLockSettings(nullptr) ? 'L' : 'F';
      (void)!write(toParent_[1], &c, 1);
      (void)!read(toChild_[0], &c, 1);
      if (unlockBeforeExit) SysUnlockSettings(nullptr);
      _exit(0);
    }
    char c = 0;
    EXPECT_EQ(read(toParent_[0], &c, 1), 1);
    EXPECT_EQ(c, 'L');
  }
  void Finish() {
    char c = 'G';
    (void)!write(toChild_[1], &c, 1);
    int status = 0;
    waitpid(pid_, &status, 0);
  }
  ~LockHolder() {
    for (int fd : {toParent_[0], toParent_[1], toChild_[0], toChild_[1]}) close(fd);
  }

 private:
  int toParent_[2] = {-1, -1}, toChild_[2] = {-1, -1};
  pid_t pid_ = -1;
};

TEST_F(SettingsLockTest, SecondProcessWaitsThenGetsTheLockWhenTheFirstUnlocksOrDies) {
  for (bool unlock : {true, false}) {
    LockHolder holder(unlock);  // forked before this process touches the mutex

    // A context opened without the settings lock returns at once and releases nothing.
    ContextPtr noLock(CtxCreate(Printer(), Printer(), nullptr, CTX_OPEN_BARE | CTX_OPEN_NO_SETTINGS_LOCK,
                                CTX_KIND_GENERAL, 0, nullptr));
    EXPECT_FALSE(SysLockSettings(noLock.get()));
    SysUnlockSettings(noLock.get());
    EXPECT_EQ(SysSettingsLockDepth(), 0);

    std::atomic<bool> got{false};
    std::thread waiter([&] {
      got = SysLockSettings(nullptr);
      SysUnlockSettings(nullptr);
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    EXPECT_FALSE(got) << "the second process must wait";
    holder.Finish();
    waiter.join();
    EXPECT_TRUE(got) << (unlock ? "after unlock" : "after the holder died");
    SysFreeLocks();  // the next round forks with no handle inherited
  }
}

TEST_F(SettingsLockTest, NestedLocksBalanceAndAStrayUnlockDoesNothing) {
  ContextPtr ctx(CtxCreate(Printer(), Printer(), nullptr, CTX_OPEN_BARE, CTX_KIND_GENERAL, 0, nullptr));
  SysUnlockSettings(nullptr);  // nothing held: nothing happens
  EXPECT_EQ(SysSettingsLockDepth(), 0);
  {
    SettingsLockGuard outer(nullptr);  // a path with no context
    SettingsLockGuard inner(ctx.get());  // an inner store operation with a context
    EXPECT_TRUE(outer.taken() && inner.taken());
    EXPECT_EQ(SysSettingsLockDepth(), 2);
  }
  EXPECT_EQ(SysSettingsLockDepth(), 0);
  SysUnlockSettings(ctx.get());
  EXPECT_EQ(SysSettingsLockDepth(), 0);
  // Really released: another thread takes it without waiting long.
  auto other = std::async(std::launch::async, [] {
    const bool taken = SysLockSettings(nullptr);
    SysUnlockSettings(nullptr);
    return taken;
  });
  ASSERT_EQ(other.wait_for(std::chrono::seconds(5)), std::future_status::ready);
  EXPECT_TRUE(other.get());
}

DWORD OpenHandles() {
  DWORD count = 0;
  EXPECT_TRUE(GetProcessHandleCount(GetCurrentProcess(), &count));
  return count;
}

TEST_F(SettingsLockTest, ThreadsRacingToCreateTheMutexShareOneHandle) {
  SysFreeLocks();  // no handle yet: the threads below race to create it
  const DWORD before = OpenHandles();
  constexpr int kThreads = 8;
  std::latch start(kThreads);
  std::vector<std::thread> threads;
  std::atomic<int> taken{0};
  for (int i = 0; i < kThreads; ++i)
    threads.emplace_back([&] {
      start.arrive_and_wait();
      if (SysLockSettings(nullptr)) ++taken;
      SysUnlockSettings(nullptr);
    });
  for (auto& t : threads) t.join();
  EXPECT_EQ(taken, kThreads);
  // The losers closed theirs; one handle is kept and every later take uses it.
  EXPECT_EQ(OpenHandles(), before + 1);
  for (int i = 0; i < 3; ++i) {
    SettingsLockGuard guard(nullptr);
    EXPECT_TRUE(guard.taken());
  }
  EXPECT_EQ(OpenHandles(), before + 1);
  SysFreeLocks();
  EXPECT_EQ(OpenHandles(), before);
}

TEST_F(SettingsLockTest, AFailedWaitClosesTheHandleAndTheNextTakeOpensTheMutexAgain) {
  SysFreeLocks();
  const DWORD before = OpenHandles();
  ZuntFailNextWaits(1, ERROR_INVALID_HANDLE);
  EXPECT_FALSE(SysLockSettings(nullptr));
  EXPECT_EQ(SysSettingsLockDepth(), 0);
  EXPECT_EQ(OpenHandles(), before) << "the handle whose wait failed is closed";
  SysUnlockSettings(nullptr);  // nothing was taken: nothing is released

  ASSERT_TRUE(SysLockSettings(nullptr));
  EXPECT_EQ(OpenHandles(), before + 1);
  // A nested take whose wait fails drops the handle; the outer take is still released.
  ZuntFailNextWaits(1, ERROR_INVALID_HANDLE);
  EXPECT_FALSE(SysLockSettings(nullptr));
  EXPECT_EQ(SysSettingsLockDepth(), 1);
  SysUnlockSettings(nullptr);
  EXPECT_EQ(SysSettingsLockDepth(), 0);
  auto other = std::async(std::launch::async, [] {
    const bool got = SysLockSettings(nullptr);
    SysUnlockSettings(nullptr);
    return got;
  });
  ASSERT_EQ(other.wait_for(std::chrono::seconds(5)), std::future_status::ready) << "the mutex was left owned";
  EXPECT_TRUE(other.get());
  EXPECT_EQ(OpenHandles(), before + 1);
  ZuntFailNextWaits(0, 0);
}

}  // namespace
}  // namespace zunt::test
