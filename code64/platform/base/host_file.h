// Internal: the file-level plumbing shared by the stores that keep their data in host
// files (the registry hives, INI files): a cross-process lock held with flock, whole-file
// reads, and replacement of a file through a new file renamed over it, so a write that
// fails half-way leaves the old content in place.
#pragma once

#include <string>
#include <string_view>

#include "base/wintypes.h"

namespace zunt::win {

// An flock on a lock file, released when the object goes. flock locks belong to the open
// file description, so two threads of one process exclude each other as well.
class HostFileLock {
 public:
  HostFileLock() = default;
  HostFileLock(const HostFileLock&) = delete;
  HostFileLock& operator=(const HostFileLock&) = delete;
  HostFileLock(HostFileLock&& other) noexcept : fd_(other.fd_) { other.fd_ = -1; }
  HostFileLock& operator=(HostFileLock&& other) noexcept;
  ~HostFileLock();

  // Creates the lock file (and its folder) when missing and waits for the lock.
  // Returns ERROR_SUCCESS or a Windows error code.
  DWORD Acquire(const std::string& lockPath, bool exclusive);
  bool Held() const { return fd_ >= 0; }

 private:
  int fd_ = -1;
};

// Path of the lock file that guards `name` (any text; hashed into the file name) under the
// machine's lock folder.
std::string LockPathFor(std::string_view prefix, std::string_view name);

// Reads a whole host file. ERROR_FILE_NOT_FOUND when it does not exist.
DWORD ReadHostFile(const std::string& path, std::string& out);

// Replaces (or creates) `path` with `content`: a new temporary file (CreateTempFileFor),
// written and synced, takes over the mode and the "user." extended attributes of the file
// it replaces, then is renamed over it. On failure the old file is untouched, the
// temporary file is gone, and a Windows error code is returned (ERROR_PATH_NOT_FOUND for a
// missing folder, ERROR_ACCESS_DENIED, ERROR_DISK_FULL, ERROR_WRITE_FAULT).
DWORD ReplaceHostFile(const std::string& path, std::string_view content);

// Host folder of the machine's temporary files ("tmp" beside "drives"): no Windows path
// reaches it, so a writer killed half-way leaves nothing that a search or a listing of
// the machine's drives shows. Empty when no machine is set.
std::string MachineTempFolder();

// Opens a new temporary file from which `target` is to be replaced by rename: in the
// machine's temporary folder when that lies on the target folder's file system (so the
// rename stays atomic), else beside the target (".zunt-new-" first). Its name carries the
// owner's process id ("<pid>-"). Returns the descriptor (close-on-exec, mode 0600) and sets `tempPath`, or
// returns -1 with errno set. Now and then, and at the first call of a process on a
// machine, stale temporary files of the machine are removed first (RemoveStaleTempFiles).
int CreateTempFileFor(const std::string& target, std::string& tempPath);

// Removes the temporary files in `folder` that a writer left behind: those whose owner
// process no longer runs, and those older than an hour (a write takes milliseconds; the
// age also covers owners in another process namespace). Returns how many were removed.
int RemoveStaleTempFiles(const std::string& folder);

// Windows error code for an errno value of a failed file operation.
DWORD ErrorFromErrno(int err);

// Creates a folder and its parents; true when it exists afterwards.
bool MakeHostFolders(const std::string& path);

}  // namespace zunt::win
