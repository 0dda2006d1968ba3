#include "file_test_support.h"

#include "base/machine.h"
#include "files/share_modes.h"
#include "host/host_lock.h"

#include <atomic>
#include <csignal>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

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
      // A plain reader (reads, shares reading alone) against each kind of open, both ways.
      {R, SR, R, SR | SW, true},
      {R, SR | SW, R, SR, true},
      {R, SR, R, 0, false},             // refuses reading, on a read-only descriptor
      {R, 0, R, SR, false},
      {R, SW, R, SR, false},
      {R, SR, R | W, SR | SW | SD, false},
      {R | W, SR | SW | SD, R, SR, false},
      {R, SR, DELETE, SR | SW | SD, false},
      {DELETE, SR | SW | SD, R, SR, false},
      {R, SR, FILE_WRITE_ATTRIBUTES, 0, true},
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

// A folder stays out of its parent's removal or renaming while a handle is open on it.
TEST_F(Sharing, OpenFoldersRefuseWhatTheyDoNotShare) {
  const WCHAR* folder = u"C:\\ProgramData\\shared";
  ASSERT_TRUE(CreateDirectoryW(folder, nullptr));
  auto openFolder = [folder](DWORD access, DWORD share) {
    return CreateFileW(folder, access, share, nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  };
  HANDLE reader = openFolder(R, SR);
  ASSERT_NE(reader, INVALID_HANDLE_VALUE);
  EXPECT_FALSE(RemoveDirectoryW(folder));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SHARING_VIOLATION));
  EXPECT_FALSE(MoveFileW(folder, u"C:\\ProgramData\\moved"));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SHARING_VIOLATION));
  EXPECT_EQ(openFolder(DELETE, SR | SW | SD), INVALID_HANDLE_VALUE);
  CloseHandle(reader);
  HANDLE deleting = openFolder(DELETE, SR | SW | SD);
  ASSERT_NE(deleting, INVALID_HANDLE_VALUE);
  EXPECT_EQ(openFolder(R, SR), INVALID_HANDLE_VALUE);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SHARING_VIOLATION));
  CloseHandle(deleting);
  EXPECT_TRUE(RemoveDirectoryW(folder));
}

TEST_F(Sharing, EnforcedBetweenProcesses) {
  const WCHAR* name = name_;
  auto tryRead = [name] {
    HANDLE h = CreateFileW(name, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    if (h == INVALID_HANDLE_VALUE) return GetLastError() == ERROR_SHARING_VIOLATION ? 2 : 3;
    CloseHandle(h);
    return 0;
  };
  // Exclusive on a read-write and on a read-only descriptor, and a plain reader the other way.
  for (DWORD access : {R | W, R}) {
    HANDLE exclusive = Open(access, 0);
    ASSERT_NE(exclusive, INVALID_HANDLE_VALUE);
    EXPECT_EQ(zunt::test::ExitCodeInChild(tryRead), 2);
    CloseHandle(exclusive);
    EXPECT_EQ(zunt::test::ExitCodeInChild(tryRead), 0);
  }
  HANDLE reader = Open(R, SR);
  ASSERT_NE(reader, INVALID_HANDLE_VALUE);
  EXPECT_EQ(zunt::test::ExitCodeInChild([name] {
              HANDLE h = CreateFileW(name, GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                                     0, nullptr);
              if (h != INVALID_HANDLE_VALUE) CloseHandle(h);
              return h == INVALID_HANDLE_VALUE && GetLastError() == ERROR_SHARING_VIOLATION ? 0 : 1;
            }),
            0);
  CloseHandle(reader);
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

// Whether two opens may stand together, as Windows decides it: each shares what the other
// uses (read, write, delete).
bool Compatible(DWORD access1, DWORD share1, DWORD access2, DWORD share2) {
  auto uses = [](DWORD access) {
    return (access & (GENERIC_READ | FILE_READ_DATA) ? SR : 0) | (access & (GENERIC_WRITE | FILE_WRITE_DATA) ? SW : 0) |
           (access & DELETE ? SD : 0);
  };
  return (uses(access1) & ~share2) == 0 && (uses(access2) & ~share1) == 0;
}

// Opens started at the same moment in several processes: the opens that stand fit each
// other, and each refused one is refused by one that stands, as though they had come one
// after the other. Opens that share the file never turn each other away.
TEST_F(Sharing, RacingOpensKeepTheirSemantics) {
  constexpr int kRacers = 6;
  struct Open {
    DWORD access, share;
  };
  struct Race {
    Open first, second;  // the first half of the racers opens so, the second half so
    int winners;         // the number that stand, when it is fixed
  } races[] = {
      {{R | W, 0}, {R | W, 0}, 1},
      {{W, SR}, {W, SR}, 1},
      {{W, SR | SW}, {W, SR | SW}, kRacers},
      {{R, SR}, {R, SR}, kRacers},
      {{R, SR}, {W, SR | SW}, kRacers / 2},  // plain readers against writers that share
      {{R, SR}, {R | W, 0}, -1},             // all the readers or one writer
      {{R, SR}, {R, 0}, -1},
      {{R, SR}, {R, SR | SW}, kRacers},
  };
  // The racers spin on a shared counter until all are there, so their opens overlap.
  auto* arrived = static_cast<std::atomic<int>*>(
      mmap(nullptr, sizeof(std::atomic<int>), PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0));
  ASSERT_NE(arrived, MAP_FAILED);
  const WCHAR* name = name_;
  for (const Race& race : races) {
    for (int round = 0; round < 8; ++round) {
      SCOPED_TRACE(testing::Message() << std::hex << race.first.access << "/" << race.first.share << " against "
                                      << race.second.access << "/" << race.second.share << " round " << round);
      arrived->store(0);
      int told[2], done[2];
      ASSERT_EQ(pipe(told), 0);
      ASSERT_EQ(pipe(done), 0);
      pid_t racers[kRacers];
      for (int i = 0; i < kRacers; ++i) {
        const Open open = i % 2 ? race.second : race.first;
        racers[i] = fork();
        if (racers[i] == 0) {
          arrived->fetch_add(1);
          while (arrived->load() < kRacers) {
          }
          HANDLE h = CreateFileW(name, open.access, open.share, nullptr, OPEN_EXISTING, 0, nullptr);
          char c[2] = {static_cast<char>(i),
                       h != INVALID_HANDLE_VALUE ? 'y' : GetLastError() == ERROR_SHARING_VIOLATION ? 'n' : 'e'};
          if (write(told[1], c, 2) != 2) _exit(1);
          close(done[1]);
          (void)!read(done[0], c, 1);  // holds the file until the parent has counted
          if (h != INVALID_HANDLE_VALUE) CloseHandle(h);
          _exit(0);
        }
      }
      char outcome[kRacers] = {};
      for (int i = 0; i < kRacers; ++i) {
        char c[2] = {};
        ASSERT_EQ(read(told[0], c, 2), 2);
        outcome[static_cast<int>(c[0])] = c[1];
      }
      close(done[1]);
      for (pid_t pid : racers) waitpid(pid, nullptr, 0);
      for (int fd : {told[0], told[1], done[0]}) close(fd);
      int won = 0;
      for (int i = 0; i < kRacers; ++i) {
        const Open a = i % 2 ? race.second : race.first;
        EXPECT_TRUE(outcome[i] == 'y' || outcome[i] == 'n') << "racer " << i;
        won += outcome[i] == 'y';
        bool refusedByOneThatStands = false;
        for (int j = 0; j < kRacers; ++j) {
          if (j == i || outcome[j] != 'y') continue;
          const Open b = j % 2 ? race.second : race.first;
          const bool fit = Compatible(a.access, a.share, b.access, b.share);
          if (outcome[i] == 'y') {
            EXPECT_TRUE(fit) << "racers " << i << " and " << j << " both stand";
          }
          refusedByOneThatStands |= !fit;
        }
        if (outcome[i] == 'n') {
          EXPECT_TRUE(refusedByOneThatStands) << "racer " << i << " refused by none";
        }
      }
      if (race.winners >= 0) {
        EXPECT_EQ(won, race.winners);
      }
      EXPECT_GE(won, 1);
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

// An open that plain readers must see passes over a slot another description holds (as
// when a process id came back while a child still holds an open of its parent), and
// still keeps plain readers out with one of its own.
TEST_F(Sharing, ASlotHeldElsewhereIsPassedOver) {
  zunt::win::MappedPath path;
  ASSERT_EQ(zunt::win::MapWindowsPath(name_, path), static_cast<DWORD>(ERROR_SUCCESS));
  zunt::win::UniqueFd other(open(path.host.c_str(), O_RDWR | O_CLOEXEC));
  ASSERT_TRUE(other.Valid());
  ASSERT_EQ(zunt::win::TryHoldRange(other.Get(), zunt::win::NextShareSlotOffset(), 2, true),
            zunt::win::FileLockResult::Taken);
  HANDLE writer = Open(W, SR | SW);
  ASSERT_NE(writer, INVALID_HANDLE_VALUE);
  other.Reset();
  EXPECT_EQ(Open(R, SR), INVALID_HANDLE_VALUE);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SHARING_VIOLATION));
  CloseHandle(writer);
  HANDLE reader = Open(R, SR);
  EXPECT_NE(reader, INVALID_HANDLE_VALUE);
  CloseHandle(reader);
}

// An open whose own description is read-only holds its slot on a second description of
// the file, open for writing, for as long as it keeps it.
TEST_F(Sharing, AReadOnlyDescriptionHoldsItsSlotOnASecondOne) {
  zunt::win::MappedPath path;
  ASSERT_EQ(zunt::win::MapWindowsPath(name_, path), static_cast<DWORD>(ERROR_SUCCESS));
  zunt::win::UniqueFd fd(open(path.host.c_str(), O_RDONLY | O_CLOEXEC));
  ASSERT_TRUE(fd.Valid());
  zunt::win::UniqueFd slotHolder;
  ASSERT_EQ(zunt::win::TakeShareState(fd.Get(), FILE_GENERIC_READ, 0, false, slotHolder),
            static_cast<DWORD>(ERROR_SUCCESS));
  EXPECT_TRUE(slotHolder.Valid());
  EXPECT_EQ(Open(R, SR), INVALID_HANDLE_VALUE);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SHARING_VIOLATION));
  slotHolder.Reset();
  fd.Reset();
  HANDLE reader = Open(R, SR);
  EXPECT_NE(reader, INVALID_HANDLE_VALUE);
  CloseHandle(reader);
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
