// Internal: locks between processes on lock files. A whole-file lock (flock) guards a
// store's read-modify-write; byte-range locks (OFD locks) mark what an open holds. Both
// belong to the open file description, so two threads or two opens of one process
// exclude each other as two processes do, and a process that dies drops its locks.
#pragma once

#include "base/wintypes.h"
#include "host/unique_fd.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace zunt::win {

// A whole-file lock held while the object lives.
class HostFileLock {
 public:
  HostFileLock() = default;
  HostFileLock(const HostFileLock&) = delete;
  HostFileLock& operator=(const HostFileLock&) = delete;
  HostFileLock(HostFileLock&&) noexcept = default;
  HostFileLock& operator=(HostFileLock&&) noexcept = default;
  ~HostFileLock() = default;  // closing the description drops the lock

  // Opens the lock file (made with its folder when missing) and waits for the lock.
  // ERROR_SUCCESS or a Windows error code.
  DWORD Acquire(const std::string& lockPath, bool exclusive);
  // Waits for the lock on a file already open, which the lock then owns.
  DWORD Acquire(UniqueFd file, bool exclusive);
  bool Held() const { return fd_.Valid(); }
  int Fd() const { return fd_.Get(); }
  // Drops the lock and hands the descriptor back (with any byte-range locks on it).
  UniqueFd Unlock();

 private:
  UniqueFd fd_;
};

// The lock primitive under HostFileLock, for a descriptor that outlives its lock (a named
// mutex's file): Taken, Busy (only when not waiting), or Failed with errno set.
enum class FileLockResult { Taken, Busy, Failed };
FileLockResult LockHostFile(int fd, bool exclusive, bool wait);
void UnlockHostFile(int fd);

// Opens (creates when missing, with its folder) a lock file, read-write, close-on-exec.
// Invalid with errno set on failure.
UniqueFd OpenLockFile(const std::string& path);

// Path of the lock file that guards `name` (any text; hashed into the file name) under the
// machine's lock folder.
std::string LockPathFor(std::string_view prefix, std::string_view name);

// Whether an open file description other than `fd`'s holds a lock on any byte of the range;
// nullopt when the host cannot tell.
std::optional<bool> RangeLockedElsewhere(int fd, int64_t start, int64_t length);
// Takes a shared lock on the bytes of the range for `fd`'s description.
bool HoldRangeShared(int fd, int64_t start, int64_t length);

// Takes a lock on the bytes of the range for `fd`'s description without waiting (an
// exclusive one needs a description open for writing): Taken, Busy when another
// description's lock is in the way, Failed with errno set otherwise.
FileLockResult TryHoldRange(int fd, int64_t start, int64_t length, bool exclusive);

// A second description of the file open as `fd`, open for writing, for a description open
// only for reading that must hold an exclusive lock (nothing is written through it).
// Invalid with errno set when the host refuses writing to the file.
UniqueFd ReopenForLocking(int fd);

// The kind of lock another description holds on some byte of the range, as the host
// reports one of them; nullopt when the host cannot tell.
enum class RangeHolder { None, Shared, Exclusive };
std::optional<RangeHolder> RangeHolderElsewhere(int fd, int64_t start, int64_t length);
// Drops the locks of `fd`'s description on the bytes of the range.
void DropRange(int fd, int64_t start, int64_t length);

}  // namespace zunt::win
