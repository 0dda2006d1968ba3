// Internal: the mutex object behind mutex handles. An unnamed mutex lives in this process
// only. A named one is machine-wide: its lock file under the machine's locks/mutex folder
// is mapped by every process that has it open and holds a robust process-shared lock,
// held while a thread of some process owns the mutex, and a marker ("held" with the
// owner's pid and thread id, or "free") so that the next owner can tell an abandoned
// mutex; an OFD read lock on its first byte is held while a process has the object open,
// so that "the mutex exists" means "some process holds a handle".
#pragma once

#include "base/wintypes.h"

#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <sys/types.h>

namespace zunt::win {

struct MutexShared;

class MutexObject : public std::enable_shared_from_this<MutexObject> {
 public:
  // Unnamed when lockFile is empty; otherwise `fd` is the open lock file and `shared` its
  // mapping (both owned).
  MutexObject(std::string lockFile, int fd, MutexShared* shared);
  ~MutexObject();
  MutexObject(const MutexObject&) = delete;
  MutexObject& operator=(const MutexObject&) = delete;

  // WAIT_OBJECT_0, WAIT_ABANDONED (the caller owns it now), WAIT_TIMEOUT, or WAIT_FAILED
  // with the last error set.
  DWORD Acquire(DWORD milliseconds);
  // False with ERROR_NOT_OWNER when the calling thread does not own the mutex.
  bool Release();
  // Ownership for a creator that asked for it; the object was just created, so it is free.
  void TakeInitialOwnership();
  // Called at the exit of a thread that still owns the mutex: the next owner sees it
  // abandoned.
  void AbandonBy(pid_t thread);

 private:
  enum class FileLock { Taken, TimedOut, Failed };
  FileLock LockFile(DWORD milliseconds);
  void WriteMarker(bool held);
  bool MarkerSaysHeld();
  void BecomeOwner(pid_t self);

  const pid_t process_;      // a forked child may not use its parent's objects
  const std::string lockFile_;
  const int fd_;
  MutexShared* const shared_;  // the lock file's mapping; null for an unnamed mutex
  std::mutex lock_;
  std::condition_variable changed_;
  pid_t owner_ = 0;          // thread id of the owner, 0 when free in this process
  LONG count_ = 0;
  bool acquiring_ = false;   // a thread of this process is taking the lock file
  bool abandoned_ = false;   // unnamed mutex left by an exiting owner
};

// Creates (create = true) or opens a mutex by name; an empty name gives a new unnamed
// mutex. On success sets `existed` when the named mutex was there already (its initial
// owner request is then ignored, as Windows does). On failure returns null and the
// Windows error code in `error`: ERROR_FILE_NOT_FOUND (open of a missing name),
// ERROR_PATH_NOT_FOUND (unknown namespace, or no machine), ERROR_FILENAME_EXCED_RANGE.
std::shared_ptr<MutexObject> CreateOrOpenMutex(std::u16string_view name, bool create, bool initialOwner,
                                               DWORD& error, bool& existed);

}  // namespace zunt::win
