// Internal: Windows sharing modes enforced across processes.
//
// An open holds OFD locks on bytes of the file itself, far past any content (the stand-in
// locks no content), standing for the access it has (read, write, delete) and for what it
// refuses to share. OFD locks belong to the open file description, so two opens in one
// process conflict as two opens in two processes do, a crashed process releases its locks,
// and closing the handle's descriptor releases them.
//
// An open takes its bytes first and then probes the bytes that would conflict, together
// with a "taking" byte; an open that finds anything there backs out and tries once more
// serialised with the others that backed out (flock on a lock file of the machine's
// locks/share/), holding the "taking" byte while it probes and takes. Of two conflicting
// opens, the later to take its bytes always sees the earlier: when both come at once, at
// least the one that gets the serialised turn first succeeds.
//
// The most common open, a plain reader (uses reading alone, shares reading alone), decides
// in one call instead: a read lock over a "guard" range, which fails only on a write lock
// inside it. Every open that a plain reader refuses or is refused by (one that uses writing
// or deleting, or refuses reading) ends its decision by write-locking a byte of the guard
// of its own, its "slot": that one call both checks for plain readers and keeps later ones
// out. A slot is taken only once the open has decided against every other kind, and a
// plain reader holds the guard only once it has decided, so whichever of the two calls
// comes second is refused for good (an open refused after its share state stood, as a
// read whose kept security descriptor went stale may be, lets go at once). Plain readers
// hold no other bytes, as no other kind of open needs to see them. A slot needs a
// description open for writing; folders, which have none, keep to the bytes alone.
#pragma once

#include "base/wintypes.h"
#include "host/unique_fd.h"

#include <cstdint>
#include <string>

struct stat;

namespace zunt::win {

// Takes the share state of an open with `access` (mapped rights) and `shareMode` on the
// host file open as `fd` (read or read-write; a folder read-only, `folder` true).
// ERROR_SUCCESS, ERROR_SHARING_VIOLATION, or another error. Released when the description
// is closed, together with `slotHolder`: where the open's own description is read-only
// and it needs a slot, a second description of the file, open for writing, holds the
// slot, and the open keeps it as long as its descriptor.
DWORD TakeShareState(int fd, DWORD access, DWORD shareMode, bool folder, UniqueFd& slotHolder);

// Whether an open of a file with `access` (mapped rights) and `shareMode` holds a slot, for
// which a description open for writing is needed: the open's own when it is one, else a
// second one that TakeShareState opens.
bool NeedsShareSlot(DWORD access, DWORD shareMode);

// Where the "taking" byte lies in the file (tests stand in for an open still deciding).
extern const int64_t kShareTakingOffset;
// Where the plain readers' guard range lies, and where the next slot this process takes
// will be tried first (tests stand in for opens holding the one or the other).
extern const int64_t kShareGuardOffset;
extern const int64_t kShareGuardLength;
int64_t NextShareSlotOffset();

// Whether the host file `host` (`st` from lstat: a file or folder, not a link) could be
// deleted or renamed now (an open with DELETE access that shares everything):
// ERROR_SUCCESS or ERROR_SHARING_VIOLATION.
DWORD ProbeDeleteAccess(const std::string& host, const struct stat& st);

}  // namespace zunt::win
