#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <csignal>

#include "base/machine.h"
#include "file_test_support.h"
#include "files/share_modes.h"
#include "host/host_lock.h"

namespace zunt::test {
namespace {

class Sharing : public MachineTest {
 protected:
  const WCHAR* name_ = u"C:\\ProgramData\\shared.dat";
  void SetUp() override {
    MachineTest::SetUp();
    ASSERT_TRUE(WriteWholeFile(name_, "shared"));
  }
  HANDLE Open(DWORD access, DWORD share) {
    return CreateFileW(name_, access, share, nullptr, OPEN_EXISTING, 0, nullptr);
  }
};

constexpr DWORD R = GENERIC_READ, W = GENERIC_WRITE;
constexpr DWORD SR = FILE_SHARE_READ, SW = FILE_SHARE_WRITE, SD = FILE_SHARE_DELETE;

TEST_F(Sharing, SecondOpenMustFitTheFirst) {
  struct Case {
    DWORD access1, share1, access2, share2;
    bool secondOpens;
  } cases[] = {
      {R, 0, R, SR | SW, false},        // the first shares nothing
      {R, SR, R, SR, true},
      {R, SR, W, SR | SW, false},       // the first does not share writing
      {R, SR | SW, W, SR | SW, true},
      {R, SR | SW, W, SW, false},       // the second refuses the first's reading
      {W, SR | SW, R, SR, false},       // the second refuses the first's writing
      {0, 0, R | W, 0, true},           // attribute-only opens take no part
      {R, SR | SW | SD, DELETE, SR | SW | SD, true},
      {R, SR | SW, DELETE, SR | SW | SD, false},
      {W, SR | SW | SD, R, SR | SD, false},       // one refused use among several shared
      {DELETE, SR | SW | SD, R, SR | SW, false},
      {R, SR | SW | SD, R | W, SR | SW, true},    // refusing what nobody uses
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << std::hex << c.access1 << "/" << c.share1 << " then " << c.access2 << "/"
                                    << c.share2);
    HANDLE first = Open(c.access1, c.share1);
    ASSERT_NE(first, INVALID_HANDLE_VALUE);
    HANDLE second = Open(c.access2, c.share2);
    EXPECT_EQ(second != INVALID_HANDLE_VALUE, c.secondOpens);
    if (second == INVALID_HANDLE_VALUE) {
      EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SHARING_VIOLATION));
    } else {
      CloseHandle(second);
    }
    CloseHandle(first);
  }
}

TEST_F(Sharing, DeleteNeedsDeleteSharing) {
  HANDLE h = Open(R, SR);
  EXPECT_FALSE(DeleteFileW(name_));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SHARING_VIOLATION));
  EXPECT_FALSE(MoveFileW(name_, u"C:\\ProgramData\\moved.dat"));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SHARING_VIOLATION));
  // Truncating a file that is open without write sharing is refused before anything is lost.
  EXPECT_EQ(CreateFileW(name_, W, SR, nullptr, CREATE_ALWAYS, 0, nullptr), INVALID_HANDLE_VALUE);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SHARING_VIOLATION));
  CloseHandle(h);
  EXPECT_EQ(ReadWholeFile(name_), "shared");
  h = Open(R, SR | SD);
  EXPECT_TRUE(DeleteFileW(name_));
  CloseHandle(h);
}

TEST_F(Sharing, EnforcedBetweenProcesses) {
  const WCHAR* name = name_;
  auto tryRead = [name] {
    HANDLE h = CreateFileW(name, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    if (h == INVALID_HANDLE_VALUE) return GetLastError() == ERROR_SHARING_VIOLATION ? 2 : 3;
    CloseHandle(h);
    return 0;
  };
  HANDLE exclusive = Open(R | W, 0);
  ASSERT_NE(exclusive, INVALID_HANDLE_VALUE);
  EXPECT_EQ(zunt::test::ExitCodeInChild(tryRead), 2);
  CloseHandle(exclusive);
  EXPECT_EQ(zunt::test::ExitCodeInChild(tryRead), 0);
}

// A handle that lets nobody write may answer its size and times from its open: what it
// answers must still follow every change another handle or process can make meanwhile
// (times set by hand), and a handle that shares writing sees each write.
TEST_F(Sharing, SizesAndTimesFollowEveryChangeOthersCanMake) {
  HANDLE reader = Open(R, SR | SD);
  ASSERT_NE(reader, INVALID_HANDLE_VALUE);
  EXPECT_EQ(GetFileSize(reader, nullptr), 6u);
  EXPECT_EQ(Open(W, SR | SW | SD), INVALID_HANDLE_VALUE);  // nobody writes now

  // Setting the times needs no write access, so another handle may do it here.
  auto setTimes = [name = name_](DWORD low) {
    HANDLE h = CreateFileW(name, FILE_WRITE_ATTRIBUTES, SR | SW | SD, nullptr, OPEN_EXISTING, 0, nullptr);
    if (h == INVALID_HANDLE_VALUE) return 1;
    const FILETIME time = {low, 0x01D72A1Bu};
    const BOOL set = SetFileTime(h, nullptr, &time, &time);
    CloseHandle(h);
    return set ? 0 : 2;
  };
  auto writeTime = [reader] {
    FILETIME w{};
    EXPECT_TRUE(GetFileTime(reader, nullptr, nullptr, &w));
    return w.dwLowDateTime;
  };
  ASSERT_EQ(setTimes(0x8B4D2A37u), 0);
  EXPECT_EQ(writeTime(), 0x8B4D2A37u);
  ASSERT_EQ(zunt::test::ExitCodeInChild([&] { return setTimes(0x8B4D2A41u); }), 0);
  EXPECT_EQ(writeTime(), 0x8B4D2A41u);
  CloseHandle(reader);

  HANDLE sharing = Open(R, SR | SW);
  ASSERT_NE(sharing, INVALID_HANDLE_VALUE);
  HANDLE writer = Open(W, SR | SW);
  ASSERT_NE(writer, INVALID_HANDLE_VALUE);
  DWORD written = 0;
  ASSERT_TRUE(WriteFile(writer, "longer text", 11, &written, nullptr));
  LARGE_INTEGER size{};
  EXPECT_TRUE(GetFileSizeEx(sharing, &size));
  EXPECT_EQ(size.QuadPart, 11);
  CloseHandle(writer);
  CloseHandle(sharing);
}

// Opens started at the same moment in several processes: of opens that refuse each other
// exactly one gets the file, and opens that share it never turn each other away.
TEST_F(Sharing, RacingOpensKeepTheirSemantics) {
  constexpr int kRacers = 6;
  struct Race {
    DWORD access, share;
    int winners;
  } races[] = {{R | W, 0, 1}, {W, SR, 1}, {W, SR | SW, kRacers}, {R, SR, kRacers}};
  // The racers spin on a shared counter until all are there, so their opens overlap.
  auto* arrived = static_cast<std::atomic<int>*>(
      mmap(nullptr, sizeof(std::atomic<int>), PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0));
  ASSERT_NE(arrived, MAP_FAILED);
  const WCHAR* name = name_;
  for (const Race& race : races) {
    for (int round = 0; round < 8; ++round) {
      SCOPED_TRACE(testing::Message() << std::hex << race.access << "/" << race.share << " round " << round);
      arrived->store(0);
      int told[2], done[2];
      ASSERT_EQ(pipe(told), 0);
      ASSERT_EQ(pipe(done), 0);
      pid_t racers[kRacers];
      for (pid_t& pid : racers) {
        pid = fork();
        if (pid == 0) {
          arrived->fetch_add(1);
          while (arrived->load() < kRacers) {
          }
          HANDLE h = CreateFileW(name, race.access, race.share, nullptr, OPEN_EXISTING, 0, nullptr);
          char c = h != INVALID_HANDLE_VALUE ? 'y' : GetLastError() == ERROR_SHARING_VIOLATION ? 'n' : 'e';
          if (write(told[1], &c, 1) != 1) _exit(1);
          close(done[1]);
          (void)!read(done[0], &c, 1);  // holds the file until the parent has counted
          if (h != INVALID_HANDLE_VALUE) CloseHandle(h);
          _exit(0);
        }
      }
      int won = 0, refused = 0;
      for (int i = 0; i < kRacers; ++i) {
        char c = 0;
        ASSERT_EQ(read(told[0], &c, 1), 1);
        won += c == 'y';
        refused += c == 'n';
      }
      close(done[1]);
      for (pid_t pid : racers) waitpid(pid, nullptr, 0);
      for (int fd : {told[0], told[1], done[0]}) close(fd);
      EXPECT_EQ(won, race.winners);
      EXPECT_EQ(won + refused, kRacers);
    }
  }
  munmap(arrived, sizeof(std::atomic<int>));
}

// An open that finds another one still deciding (the "taking" byte held) backs out and takes
// its turn instead of failing.
TEST_F(Sharing, AnOpenStillDecidingDelaysButDoesNotRefuse) {
  zunt::win::MappedPath path;
  ASSERT_EQ(zunt::win::MapWindowsPath(name_, path), static_cast<DWORD>(ERROR_SUCCESS));
  zunt::win::UniqueFd deciding(open(path.host.c_str(), O_RDONLY | O_CLOEXEC));
  ASSERT_TRUE(deciding.Valid());
  ASSERT_TRUE(zunt::win::HoldRangeShared(deciding.Get(), zunt::win::kShareTakingOffset, 1));
  HANDLE h = Open(R, SR);
  EXPECT_NE(h, INVALID_HANDLE_VALUE);
  HANDLE refused = Open(R | W, 0);  // the first open stands
  EXPECT_EQ(refused, INVALID_HANDLE_VALUE);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SHARING_VIOLATION));
  CloseHandle(h);
}

TEST_F(Sharing, DeadProcessReleasesItsOpens) {
  int ready[2];
  ASSERT_EQ(pipe(ready), 0);
  const WCHAR* name = name_;
  pid_t pid = fork();
  if (pid == 0) {
    HANDLE h = CreateFileW(name, GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    char c = h == INVALID_HANDLE_VALUE ? 'n' : 'y';
    (void)!write(ready[1], &c, 1);
    pause();  // holds the file until killed
    _exit(0);
  }
  char c = 0;
  ASSERT_EQ(read(ready[0], &c, 1), 1);
  ASSERT_EQ(c, 'y');
  EXPECT_EQ(Open(R, SR | SW | SD), INVALID_HANDLE_VALUE);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SHARING_VIOLATION));
  kill(pid, SIGKILL);
  waitpid(pid, nullptr, 0);
  HANDLE h = Open(R, SR);
  EXPECT_NE(h, INVALID_HANDLE_VALUE);
  CloseHandle(h);
  close(ready[0]);
  close(ready[1]);
}

}  // namespace
}  // namespace zunt::test
