// Internal: Windows sharing modes enforced across processes.
//
// Each host file (device and inode) has a lock file under the machine's locks/share/. An
// open holds OFD read locks on bytes standing for the access it has (0 read, 1 write,
// 2 delete) and for what it refuses to share (3 read, 4 write, 5 delete). A new open
// probes the bytes that would conflict; probe and take are serialised with flock on the
// lock file. OFD locks belong to the open file description, so two opens in one process
// conflict as two opens in two processes do, and a crashed process releases its locks.
#pragma once

#include <sys/stat.h>

#include "base/wintypes.h"
#include "host/unique_fd.h"

namespace zunt::win {

class ShareLock {
 public:
  ShareLock() = default;

  // Takes the share state of an open with `access` (mapped rights) and `shareMode` of the
  // host file `st`. ERROR_SUCCESS, ERROR_SHARING_VIOLATION, or another error.
  DWORD Acquire(const struct stat& st, DWORD access, DWORD shareMode);
  void Release();

 private:
  UniqueFd fd_;  // closing it drops the byte-range locks
};

// Whether the file could be deleted or renamed now (an open with DELETE access that shares
// everything): ERROR_SUCCESS or ERROR_SHARING_VIOLATION.
DWORD ProbeDeleteAccess(const struct stat& st);

}  // namespace zunt::win
