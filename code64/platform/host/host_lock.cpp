/*
 * Takes two independent kinds of lock on host files: flock on the whole file, and
 * open-file-description locks through fcntl on byte ranges. HostFileLock::Acquire opens a path
 * with OpenLockFile, waits in LockHostFile and keeps the descriptor only once the lock is taken,
 * so holding a descriptor means holding the lock. The range functions build their requests with
 * RangeRecord and store nothing here, since the kernel keeps the locks with the open description.
 */
#include "host/host_lock.h"

#include "base/errors.h"
#include "base/machine.h"
#include "host/host_errors.h"
#include "host/host_paths.h"

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <sys/file.h>

namespace zunt::win {
namespace {

// The result depends on the bytes alone, with no per-process seed: processes must compute the same
// value for a name to meet on one lock file.
uint64_t Fnv1a(std::string_view text) {
  uint64_t hash = 1469598103934665603ull;
  for (unsigned char c : text) {
    hash ^= c;
    hash *= 1099511628211ull;
  }
  return hash;
}

// The record of an open-file-description lock call on bytes [start, start + length).
struct flock RangeRecord(short type, int64_t start, int64_t length) {
  // Zeroed because the kernel refuses an open-file-description request whose l_pid is not 0.
  struct flock range {};
  range.l_type = type;
  range.l_whence = SEEK_SET;
  range.l_start = static_cast<off_t>(start);
  // A length of 0 reaches to the end of the file, however far it grows.
  range.l_len = static_cast<off_t>(length);
  return range;
}

}  // namespace

DWORD HostFileLock::Acquire(const std::string& lockPath, bool exclusive) {
  // Dropped before the new wait: flock sets a second description of the same file against the
  // first, so this object would wait for itself.
  fd_.Reset();
  UniqueFd file = OpenLockFile(lockPath);
  if (!file.Valid()) return ErrorFromErrno(errno, MissingIs::Path, ERROR_WRITE_FAULT);
  return Acquire(std::move(file), exclusive);
}

DWORD HostFileLock::Acquire(UniqueFd file, bool exclusive) {
  fd_.Reset();
  if (!file.Valid()) return ERROR_INVALID_HANDLE;
  if (LockHostFile(file.Get(), exclusive, true) != FileLockResult::Taken)
    return ErrorFromErrno(errno, MissingIs::Path, ERROR_WRITE_FAULT);
  fd_ = std::move(file);
  return ERROR_SUCCESS;
}

UniqueFd HostFileLock::Unlock() {
  // The two kinds of lock are separate, so this leaves byte ranges held; closing the descriptor
  // instead could drop both.
  if (fd_.Valid()) UnlockHostFile(fd_.Get());
  return std::move(fd_);
}

FileLockResult LockHostFile(int fd, bool exclusive, bool wait) {
  const int operation = (exclusive ? LOCK_EX : LOCK_SH) | (wait ? 0 : LOCK_NB);
  for (;;) {
    if (flock(fd, operation) == 0) return FileLockResult::Taken;
    if (errno == EINTR) {
      if (wait) continue;
      return FileLockResult::Busy;  // a try that a signal cut short: try again later
    }
    return errno == EWOULDBLOCK ? FileLockResult::Busy : FileLockResult::Failed;
  }
}

void UnlockHostFile(int fd) { flock(fd, LOCK_UN); }

UniqueFd OpenLockFile(const std::string& path) {
  UniqueFd fd(open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0666));
  // With O_CREAT a missing file is no error, so ENOENT points to the way there, and other errors
  // go straight to the caller.
  if (fd.Valid() || errno != ENOENT) return fd;
  // The folders are made by the first open that needs them.
  const auto slash = path.rfind('/');
  if (slash == std::string::npos || slash == 0 || !MakeHostFolders(path.substr(0, slash))) {
    errno = ENOENT;
    return fd;
  }
  return UniqueFd(open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0666));
}

std::string LockPathFor(std::string_view prefix, std::string_view name) {
  char hex[17];
  std::snprintf(hex, sizeof hex, "%016llx", static_cast<unsigned long long>(Fnv1a(name)));
  return MachineArea("locks") + "/" + std::string(prefix) + "-" + hex + ".lock";
}

std::optional<bool> RangeLockedElsewhere(int fd, int64_t start, int64_t length) {
  const std::optional<RangeHolder> holder = RangeHolderElsewhere(fd, start, length);
  if (!holder) return std::nullopt;
  return *holder != RangeHolder::None;
}

bool HoldRangeShared(int fd, int64_t start, int64_t length) {
  return TryHoldRange(fd, start, length, false) == FileLockResult::Taken;
}

FileLockResult TryHoldRange(int fd, int64_t start, int64_t length, bool exclusive) {
  struct flock hold = RangeRecord(exclusive ? F_WRLCK : F_RDLCK, start, length);
  // A range this description already holds is no conflict: the call converts it, so a shared
  // request over an exclusive hold downgrades it.
  if (fcntl(fd, F_OFD_SETLK, &hold) == 0) return FileLockResult::Taken;
  return errno == EAGAIN || errno == EACCES ? FileLockResult::Busy : FileLockResult::Failed;
}

UniqueFd ReopenForLocking(int fd) {
  // The descriptor's link names the very file, wherever it was renamed or unlinked to.
  const std::string self = "/proc/self/fd/" + std::to_string(fd);
  // Opening through the link makes a new description, where dup would share the old one and its
  // access mode. Locks held through the two therefore conflict with each other.
  return UniqueFd(open(self.c_str(), O_WRONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK));
}

std::optional<RangeHolder> RangeHolderElsewhere(int fd, int64_t start, int64_t length) {
  // Probes as a writer because that conflicts with shared and exclusive locks alike; a reader's
  // probe would overlook shared ones. The kernel overwrites the record with a conflicting lock, or
  // sets F_UNLCK.
  struct flock probe = RangeRecord(F_WRLCK, start, length);
  if (fcntl(fd, F_OFD_GETLK, &probe) != 0) return std::nullopt;
  if (probe.l_type == F_UNLCK) return RangeHolder::None;
  return probe.l_type == F_WRLCK ? RangeHolder::Exclusive : RangeHolder::Shared;
}

void DropRange(int fd, int64_t start, int64_t length) {
  // Part of a held range may go: dropping 10 bytes at 10 from a hold on bytes 0 to 99 keeps 0 to 9
  // and 20 to 99.
  struct flock drop = RangeRecord(F_UNLCK, start, length);
  fcntl(fd, F_OFD_SETLK, &drop);
}

}  // namespace zunt::win
