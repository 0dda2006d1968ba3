// Internal: Windows sharing modes enforced across processes.
//
// An open holds OFD read locks on bytes of the file itself, far past any content (the
// stand-in locks no content), standing for the access it has (read, write, delete) and for
// what it refuses to share. OFD locks belong to the open file description, so two opens in
// one process conflict as two opens in two processes do, a crashed process releases its
// locks, and closing the handle's descriptor releases them.
//
// An open takes its bytes first and then probes the bytes that would conflict, together
// with a "taking" byte; an open that finds anything there backs out and tries once more
// serialised with the others that backed out (flock on a lock file of the machine's
// locks/share/), holding the "taking" byte while it probes and takes. Of two conflicting
// opens, the later to take its bytes always sees the earlier: when both come at once, at
// least the one that gets the serialised turn first succeeds.
#pragma once

#include <cstdint>
#include <string>

#include "base/wintypes.h"

struct stat;

namespace zunt::win {

// Takes the share state of an open with `access` (mapped rights) and `shareMode` on the
// host file open as `fd` (read or read-write; a folder read-only). ERROR_SUCCESS,
// ERROR_SHARING_VIOLATION, or another error. Released when the description is closed.
DWORD TakeShareState(int fd, DWORD access, DWORD shareMode);

// Where the "taking" byte lies in the file (tests stand in for an open still deciding).
extern const int64_t kShareTakingOffset;

// Whether the host file `host` (`st` from lstat: a file or folder, not a link) could be
// deleted or renamed now (an open with DELETE access that shares everything):
// ERROR_SUCCESS or ERROR_SHARING_VIOLATION.
DWORD ProbeDeleteAccess(const std::string& host, const struct stat& st);

}  // namespace zunt::win
