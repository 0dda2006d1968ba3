// The host layer: the errno map, the descriptor owner, folders, the lock class and the
// atomic rewrite, each as the stores of the stand-in rely on it.
#include "support/machine_fixture.h"

#include "base/errors.h"
#include "host/environment_entry.h"
#include "host/host_errors.h"
#include "host/host_file.h"
#include "host/host_lock.h"
#include "host/host_paths.h"
#include "host/process_ids.h"
#include "host/unique_fd.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <fstream>
#include <optional>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <unistd.h>
#include <vector>

namespace zunt::test {
namespace {

using namespace zunt::win;

// F_GETFD changes nothing and fails for a number that isn't open. The answer is about the number
// and not the file, so a check made after a close has to come before anything else opens a
// descriptor and gets the same number.
bool IsOpen(int fd) { return fcntl(fd, F_GETFD) != -1; }

// Copies the names in the order the folder gives them, which is not sorted. Callers that expect
// more than one name sort first. The visit returns true to keep the listing going.
std::vector<std::string> Entries(const std::string& folder) {
  std::vector<std::string> names;
  ForEachHostEntry(folder, [&](const char* name) {
    names.emplace_back(name);
    return true;
  });
  return names;
}

// The third argument of ErrorFromErrno is the fallback. The rows pass ERROR_WRITE_FAULT, which
// none of them expects, so an errno that dropped out of the map would fail its row. ENOENT stands
// twice because the caller's MissingIs picks the answer.
TEST(HostErrors, EachErrnoGivesItsWindowsErrorAndTheCallerSaysWhatIsMissing) {
  struct Case {
    int err;
    MissingIs missing;
    DWORD expected;
  };
  const Case cases[] = {
      {ENOENT, MissingIs::File, ERROR_FILE_NOT_FOUND},
      {ENOENT, MissingIs::Path, ERROR_PATH_NOT_FOUND},
      {ENOTDIR, MissingIs::File, ERROR_PATH_NOT_FOUND},  // a file where a folder should be
      {EEXIST, MissingIs::File, ERROR_FILE_EXISTS},
      {EACCES, MissingIs::File, ERROR_ACCESS_DENIED},
      {EPERM, MissingIs::Path, ERROR_ACCESS_DENIED},
      {EROFS, MissingIs::Path, ERROR_ACCESS_DENIED},
      {EISDIR, MissingIs::File, ERROR_ACCESS_DENIED},
      {ENOSPC, MissingIs::File, ERROR_DISK_FULL},
      {EDQUOT, MissingIs::File, ERROR_DISK_FULL},
      {ENAMETOOLONG, MissingIs::Path, ERROR_FILENAME_EXCED_RANGE},
      {EMFILE, MissingIs::File, ERROR_TOO_MANY_OPEN_FILES},
      {ENFILE, MissingIs::File, ERROR_TOO_MANY_OPEN_FILES},
      {ENOMEM, MissingIs::File, ERROR_NOT_ENOUGH_MEMORY},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ErrorFromErrno(c.err, c.missing, ERROR_WRITE_FAULT), c.expected) << "errno " << c.err;
  }
  // Errors Windows has no word for give the caller's.
  EXPECT_EQ(ErrorFromErrno(EIO, MissingIs::File, ERROR_WRITE_FAULT), static_cast<DWORD>(ERROR_WRITE_FAULT));
  // Another fallback than above, so a fixed answer could not pass both checks.
  EXPECT_EQ(ErrorFromErrno(ELOOP, MissingIs::File, ERROR_READ_FAULT), static_cast<DWORD>(ERROR_READ_FAULT));
}

TEST(UniqueFd, ClosesOnEveryWayOutUnlessReleasedAndMovesOwnership) {
  int raw = open("/dev/null", O_RDONLY | O_CLOEXEC);
  ASSERT_GE(raw, 0);
  { UniqueFd owner(raw); }
  EXPECT_FALSE(IsOpen(raw));

  UniqueFd first(open("/dev/null", O_RDONLY | O_CLOEXEC));
  raw = first.Get();
  // Moving hands over the same descriptor number and leaves the source invalid, so that only one
  // owner closes it. The check after the second move would fail if either move closed or
  // duplicated the descriptor.
  UniqueFd second(std::move(first));
  EXPECT_FALSE(first.Valid());
  EXPECT_EQ(second.Get(), raw);
  UniqueFd third;
  third = std::move(second);
  EXPECT_TRUE(IsOpen(raw));
  EXPECT_TRUE(third.Reset());
  EXPECT_FALSE(IsOpen(raw));

  UniqueFd kept(open("/dev/null", O_RDONLY | O_CLOEXEC));
  // After Release the owner no longer closes the descriptor, so the test closes it by hand.
  raw = kept.Release();
  EXPECT_FALSE(kept.Valid());
  EXPECT_TRUE(IsOpen(raw));
  close(raw);
}

class HostLayerTest : public MachineTest {
 protected:
  std::string Path(const std::string& relative) const { return MachineRoot() + "/" + relative; }
};

TEST_F(HostLayerTest, FoldersAreMadeWithTheirParentsAndListedWithoutDots) {
  const std::string deep = Path("a/b/c");
  EXPECT_TRUE(MakeHostFolders(deep));
  EXPECT_TRUE(IsHostFolder(deep));
  EXPECT_TRUE(MakeHostFolders(deep));  // already there
  std::ofstream(Path("a/file")) << "x";
  // A regular file can't hold a folder, so making a/file/d has to fail and leave a/file a file.
  EXPECT_FALSE(MakeHostFolders(Path("a/file/d")));  // a file on the way
  EXPECT_FALSE(IsHostFolder(Path("a/file")));

  std::vector<std::string> names = Entries(Path("a"));
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"b", "file"}));
  int seen = 0;
  // The folder holds two entries. The first visit raises seen to 1, and 1 < 1 is false, so the
  // listing ends there. A stop asked for by the visit still counts as success; the missing folder
  // below gives false.
  EXPECT_TRUE(ForEachHostEntry(Path("a"), [&](const char*) { return ++seen < 1; }));
  EXPECT_EQ(seen, 1);  // the visit stopped the listing
  EXPECT_FALSE(ForEachHostEntry(Path("none"), [](const char*) { return true; }));

  HostPathInfo info;
  ASSERT_TRUE(StatHostPath(Path("a/file"), info));
  EXPECT_TRUE(info.regular);
  // One byte, the "x" written above. The temporary stream closes at the end of its statement, so
  // the byte is in the file by now.
  EXPECT_EQ(info.size, 1u);
  EXPECT_TRUE(RemoveHostFile(Path("a/file")));
  EXPECT_FALSE(HostPathExists(Path("a/file")));
  EXPECT_FALSE(RemoveHostFile(Path("a/b")));  // not a folder remover
}

// Whether another process can take the lock on `path` now.
bool OtherProcessCanLock(const std::string& path, bool exclusive) {
  // The child leaves through _exit, so it neither runs the test program's exit handlers nor
  // flushes buffers copied from the parent.
  pid_t pid = fork();
  if (pid == 0) {
    UniqueFd own = OpenLockFile(path);  // its own open: a copy of ours would share our lock
    // The attempt must answer at once and not wait: the parent may hold the lock while it sits in
    // waitpid, and then neither process would go on.
    _exit(own.Valid() && LockHostFile(own.Get(), exclusive, false) == FileLockResult::Taken ? 0 : 1);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

TEST_F(HostLayerTest, TheLockKeepsOtherProcessesOutUntilItGoes) {
  const std::string path = Path("locks/new/folder/test.lock");  // its folders made on demand
  {
    HostFileLock lock;
    ASSERT_EQ(lock.Acquire(path, true), static_cast<DWORD>(ERROR_SUCCESS));
    EXPECT_FALSE(OtherProcessCanLock(path, false));
    // Unlock hands the open descriptor back, and the second Acquire takes it over for a shared
    // lock without opening the path again. The exclusive try in between shows that an open
    // descriptor alone keeps nobody out.
    UniqueFd back = lock.Unlock();  // the descriptor outlives the lock
    EXPECT_TRUE(back.Valid());
    EXPECT_FALSE(lock.Held());
    EXPECT_TRUE(OtherProcessCanLock(path, true));

    ASSERT_EQ(lock.Acquire(std::move(back), false), static_cast<DWORD>(ERROR_SUCCESS));
    EXPECT_TRUE(OtherProcessCanLock(path, false));  // readers share
    EXPECT_FALSE(OtherProcessCanLock(path, true));
  }
  // The end of the block destroyed the lock object while it held the shared lock, and that has to
  // release it.
  EXPECT_TRUE(OtherProcessCanLock(path, true));

  HostFileLock blocked;
  std::ofstream(Path("plain")) << "x";
  // Here a file stands where the lock's folder should be, so the folder can't be made on demand.
  EXPECT_EQ(blocked.Acquire(Path("plain/x.lock"), true), static_cast<DWORD>(ERROR_PATH_NOT_FOUND));
  EXPECT_EQ(blocked.Acquire(UniqueFd(), true), static_cast<DWORD>(ERROR_INVALID_HANDLE));
}

// Ranges are given as start and length. The held range (2, 1) is byte 2 alone: a probe of (0, 3)
// covers bytes 0 to 2 and meets it, while (3, 2) covers 3 and 4 and doesn't. Comparing with a
// filled optional also makes a probe without an answer fail.
TEST_F(HostLayerTest, ByteRangesHeldByOneOpenAreSeenByAnother) {
  const std::string path = Path("locks/range.lock");
  UniqueFd holder = OpenLockFile(path);
  UniqueFd prober = OpenLockFile(path);  // a second open of this process counts as another
  ASSERT_TRUE(holder.Valid() && prober.Valid());
  EXPECT_EQ(RangeLockedElsewhere(prober.Get(), 2, 1), std::optional<bool>(false));
  ASSERT_TRUE(HoldRangeShared(holder.Get(), 2, 1));
  EXPECT_EQ(RangeLockedElsewhere(prober.Get(), 0, 3), std::optional<bool>(true));
  EXPECT_EQ(RangeLockedElsewhere(prober.Get(), 3, 2), std::optional<bool>(false));
  EXPECT_EQ(RangeLockedElsewhere(holder.Get(), 2, 1), std::optional<bool>(false));  // its own lock
  // The dropped range may be wider than the held one: bytes 0 to 2 go, though only byte 2 was
  // locked.
  DropRange(holder.Get(), 0, 3);
  EXPECT_EQ(RangeLockedElsewhere(prober.Get(), 2, 1), std::optional<bool>(false));
  ASSERT_TRUE(HoldRangeShared(holder.Get(), 2, 1));
  // Closing the holder's descriptor releases its range with no DropRange call.
  holder.Reset();
  EXPECT_EQ(RangeLockedElsewhere(prober.Get(), 2, 1), std::optional<bool>(false));
}

TEST(HostIds, AForkedChildAnswersItsOwnIds) {
  // Asked before the fork on purpose: an id remembered here is copied into the child, which must
  // still answer its own.
  const pid_t parent = HostProcessId();
  ASSERT_EQ(parent, getpid());
  ASSERT_EQ(HostThreadId(), gettid());
  pid_t pid = fork();
  if (pid == 0) _exit(HostProcessId() == getpid() && HostProcessId() != parent && HostThreadId() == gettid() ? 0 : 1);
  int status = 0;
  ASSERT_EQ(waitpid(pid, &status, 0), pid);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  EXPECT_EQ(HostProcessId(), parent);
}

TEST_F(HostLayerTest, TheRewriteKeepsModeAndAttributesAndLeavesNoTemporaryFile) {
  ASSERT_TRUE(MakeHostFolders(Path("drives/c/data")));
  const std::string path = Path("drives/c/data/kept.txt");
  std::ofstream(path) << "old";
  ASSERT_EQ(chmod(path.c_str(), 0640), 0);
  // Mode and attribute belong to the old inode, so a rewrite that puts a new file in its place has
  // to carry both over. The value holds zero bytes, which is why it is compared with an explicit
  // length.
  const char attributes[4] = {0x21, 0, 0, 0};
  ASSERT_EQ(setxattr(path.c_str(), "user.zunt.attributes", attributes, sizeof attributes, 0), 0);
  HostPathInfo before;
  ASSERT_TRUE(StatHostPath(path, before));

  ASSERT_EQ(ReplaceHostFile(path, "new content"), static_cast<DWORD>(ERROR_SUCCESS));
  std::string text;
  ASSERT_EQ(ReadHostFile(path, text), static_cast<DWORD>(ERROR_SUCCESS));
  EXPECT_EQ(text, "new content");
  struct stat st {};
  ASSERT_EQ(stat(path.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0640u);
  char read[4] = {};
  EXPECT_EQ(getxattr(path.c_str(), "user.zunt.attributes", read, sizeof read), 4);
  EXPECT_EQ(std::string(read, 4), std::string(attributes, 4));
  EXPECT_NE(st.st_ino, before.inode);  // a new file took the old one's place
  EXPECT_TRUE(Entries(MachineTempFolder()).empty());
  EXPECT_EQ(Entries(Path("drives/c/data")), std::vector<std::string>{"kept.txt"});  // nothing beside the file

  // A new file gets the mode an open would give it.
  const mode_t mask = umask(022);
  // The mask can only be read by setting another one, so it is put back at once. With a mask of
  // 022 the new file's mode would be 0666 & ~022 = 0644.
  umask(mask);
  const std::string fresh = Path("drives/c/fresh.txt");
  ASSERT_EQ(ReplaceHostFile(fresh, ""), static_cast<DWORD>(ERROR_SUCCESS));
  ASSERT_EQ(stat(fresh.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0666u & ~mask);
}

TEST_F(HostLayerTest, MissingFilesAndFoldersAreToldApart) {
  // Starts with old text to show that a failed read empties the output.
  std::string text = "stale";
  EXPECT_EQ(ReadHostFile(Path("drives/c/none.txt"), text), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
  EXPECT_TRUE(text.empty());
  // Reading gives ERROR_FILE_NOT_FOUND even when the folder is what is missing, while a rewrite of
  // the same path below gives ERROR_PATH_NOT_FOUND.
  EXPECT_EQ(ReadHostFile(Path("drives/c/none/x.txt"), text), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
  std::ofstream(Path("drives/c/plain")) << "x";
  EXPECT_EQ(ReadHostFile(Path("drives/c/plain/x.txt"), text), static_cast<DWORD>(ERROR_PATH_NOT_FOUND));
  EXPECT_EQ(ReadHostFile(Path("drives/c"), text), static_cast<DWORD>(ERROR_ACCESS_DENIED));

  EXPECT_EQ(ReplaceHostFile(Path("drives/c/none/x.txt"), "x"), static_cast<DWORD>(ERROR_PATH_NOT_FOUND));
  EXPECT_EQ(ReplaceHostFile(Path("drives/c/plain/x.txt"), "x"), static_cast<DWORD>(ERROR_PATH_NOT_FOUND));
  EXPECT_TRUE(Entries(MachineTempFolder()).empty());

  // A start value other than 0 shows that a failed append sets the count. Appending doesn't create
  // the file, so spool.bin is made first.
  DWORD written = 7;
  EXPECT_EQ(AppendToHostFile(Path("drives/c/none.txt"), "x", 1, written), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
  EXPECT_EQ(written, 0u);
  ASSERT_EQ(CreateEmptyHostFile(Path("drives/c/spool.bin")), static_cast<DWORD>(ERROR_SUCCESS));
  ASSERT_EQ(AppendToHostFile(Path("drives/c/spool.bin"), "ab", 2, written), static_cast<DWORD>(ERROR_SUCCESS));
  ASSERT_EQ(AppendToHostFile(Path("drives/c/spool.bin"), "cd", 2, written), static_cast<DWORD>(ERROR_SUCCESS));
  // The count is for the last call alone: 2, though the file now holds 4 bytes.
  EXPECT_EQ(written, 2u);
  ASSERT_EQ(ReadHostFile(Path("drives/c/spool.bin"), text), static_cast<DWORD>(ERROR_SUCCESS));
  EXPECT_EQ(text, "abcd");
}


// The machine variable is remembered where it lay in the environment; every way a
// program changes its environment must still give getenv's answer at the next call.
TEST(MachineVariable, FollowsEveryChangeOfTheEnvironment) {
  const char* was = std::getenv("ZUNT_MACHINE");
  // Copied because the changes below may overwrite or replace the text that getenv points to.
  const std::string saved = was ? was : "";
  ASSERT_EQ(setenv("ZUNT_AAA_BEFORE", "x", 1), 0);
  ASSERT_EQ(setenv("ZUNT_MACHINE", "/one", 1), 0);
  EXPECT_EQ(MachineRootVariable(), "/one");
  EXPECT_EQ(MachineRootVariable(), "/one");  // remembered
  ASSERT_EQ(setenv("ZUNT_MACHINE", "/two/longer", 1), 0);
  EXPECT_EQ(MachineRootVariable(), "/two/longer");
  ASSERT_EQ(unsetenv("ZUNT_AAA_BEFORE"), 0);  // the later entries move down a slot
  EXPECT_EQ(MachineRootVariable(), "/two/longer");
  for (int i = 0; i < 64; ++i)  // the environment array grows, and may move
    ASSERT_EQ(setenv(("ZUNT_FILL_" + std::to_string(i)).c_str(), "y", 1), 0);
  EXPECT_EQ(MachineRootVariable(), "/two/longer");
  // putenv puts this very array into the environment without copying it, so it must outlive the
  // call; hence static.
  static char entry[] = "ZUNT_MACHINE=/three";
  ASSERT_EQ(putenv(entry), 0);
  EXPECT_EQ(MachineRootVariable(), "/three");
  ASSERT_EQ(unsetenv("ZUNT_MACHINE"), 0);
  EXPECT_EQ(MachineRootVariable(), "");
  for (int i = 0; i < 64; ++i) unsetenv(("ZUNT_FILL_" + std::to_string(i)).c_str());
  // Put back only if it was set before. Otherwise it stays unset, which reads as an empty string
  // and equals saved as well.
  if (was) {
    ASSERT_EQ(setenv("ZUNT_MACHINE", saved.c_str(), 1), 0);
  }
  EXPECT_EQ(MachineRootVariable(), saved);
}

}  // namespace
}  // namespace zunt::test
