#include "files/share_modes.h"

#include "base/errors.h"
#include "base/machine.h"
#include "files/files.h"
#include "host/host_lock.h"
#include "host/process_ids.h"

#include <atomic>
#include <cerrno>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>

namespace zunt::win {
namespace {

// The bytes, counted from kShareBase, laid so that what an open holds and what it probes
// fall in few runs (one lock call each).
enum ShareByte {
  kUsesWrite = 0,
  kUsesDelete = 1,
  kDeniesRead = 2,
  kTaking = 3,
  kUsesRead = 4,
  kDeniesWrite = 5,
  kDeniesDelete = 6,
  kShareBytes = 7,
};
constexpr int64_t kShareBase = int64_t{1} << 62;

unsigned Bit(ShareByte b) { return 1u << b; }

// The plain readers' guard: below the bytes above, up to them. A slot is the byte of the
// guard at the process id times 2^32 plus a serial of the process, so two descriptions of
// live processes never share one unless a description outlived its process (inherited by
// a child) and the id came back; the serials of a process count on through its forks.
constexpr int64_t kGuardBase = int64_t{1} << 61;
constexpr int64_t kGuardLength = kShareBase - kGuardBase;
constexpr int64_t kPidLimit = int64_t{1} << 22;  // the largest pid_max the kernel allows
static_assert((kPidLimit << 32) <= kGuardLength, "every slot lies in the guard");
constexpr int kSlotTries = 16;
std::atomic<uint32_t> g_slotSerial{0};

int64_t SlotOffset(uint32_t serial) { return kGuardBase + (int64_t{HostProcessId()} << 32) + serial; }

// The plain reader: reads and nothing else, shares reading and nothing else. It and the
// opens that conflict with it are exactly those a slot is for.
bool IsPlainReader(unsigned uses, unsigned denies) {
  return uses == Bit(kUsesRead) && denies == (Bit(kDeniesWrite) | Bit(kDeniesDelete));
}
bool ConflictsWithPlainReaders(unsigned uses, unsigned denies) {
  return (uses & (Bit(kUsesWrite) | Bit(kUsesDelete))) || (denies & Bit(kDeniesRead));
}

// The bytes standing for the kinds an access mask uses, as Windows counts them for sharing.
unsigned UsesOf(DWORD access) {
  unsigned bytes = 0;
  if (access & (FILE_READ_DATA | FILE_EXECUTE)) bytes |= Bit(kUsesRead);
  if (access & (FILE_WRITE_DATA | FILE_APPEND_DATA)) bytes |= Bit(kUsesWrite);
  if (access & DELETE) bytes |= Bit(kUsesDelete);
  return bytes;
}

// The bytes standing for the kinds a share mode refuses.
unsigned DeniesOf(DWORD shareMode) {
  unsigned bytes = 0;
  if (!(shareMode & FILE_SHARE_READ)) bytes |= Bit(kDeniesRead);
  if (!(shareMode & FILE_SHARE_WRITE)) bytes |= Bit(kDeniesWrite);
  if (!(shareMode & FILE_SHARE_DELETE)) bytes |= Bit(kDeniesDelete);
  return bytes;
}

// What another open must not hold for ours: refusals of what we use, uses of what we refuse.
unsigned ConflictsOf(unsigned uses, unsigned denies) {
  unsigned bytes = 0;
  if (uses & Bit(kUsesRead)) bytes |= Bit(kDeniesRead);
  if (uses & Bit(kUsesWrite)) bytes |= Bit(kDeniesWrite);
  if (uses & Bit(kUsesDelete)) bytes |= Bit(kDeniesDelete);
  if (denies & Bit(kDeniesRead)) bytes |= Bit(kUsesRead);
  if (denies & Bit(kDeniesWrite)) bytes |= Bit(kUsesWrite);
  if (denies & Bit(kDeniesDelete)) bytes |= Bit(kUsesDelete);
  return bytes;
}

// Each run of neighbouring bytes of `bytes`, lowest first, as (first byte, length): one
// lock call covers a run.
template <class Visit>
bool ForEachRun(unsigned bytes, Visit visit) {
  for (int at = 0; at < kShareBytes;) {
    if (!(bytes & (1u << at))) {
      ++at;
      continue;
    }
    int end = at;
    while (end < kShareBytes && (bytes & (1u << end))) ++end;
    if (!visit(kShareBase + at, end - at)) return false;
    at = end;
  }
  return true;
}

// Whether another open holds any of the bytes.
bool AnyHeld(int fd, unsigned bytes) {
  return !ForEachRun(bytes, [fd](int64_t start, int64_t length) {
    return !RangeLockedElsewhere(fd, start, length).value_or(true);  // cannot tell: refuse
  });
}

bool HoldBytes(int fd, unsigned bytes) {
  return ForEachRun(bytes, [fd](int64_t start, int64_t length) { return HoldRangeShared(fd, start, length); });
}

void DropAll(int fd) { DropRange(fd, kShareBase, kShareBytes); }

UniqueFd OpenShareFile(int fd) {
  struct stat st {};
  if (fstat(fd, &st) != 0) return UniqueFd();
  std::string dir = MachineArea("locks");
  if (dir.empty()) return UniqueFd();
  return OpenLockFile(dir + "/share/" + std::to_string(static_cast<unsigned long long>(st.st_dev)) + "-" +
                      std::to_string(static_cast<unsigned long long>(st.st_ino)));
}

// Write-locks a slot of the guard for an open that has decided against every other kind
// of open: taken, it keeps plain readers out; refused by a plain reader's hold on the
// guard, the open is refused for good (a plain reader holds the guard only once it stands).
// A slot held by another description is passed over for the next.
DWORD TakeSlot(int fd, UniqueFd& slotHolder) {
  int holder = fd;
  for (int tries = 0; tries < kSlotTries;) {
    const int64_t slot = SlotOffset(g_slotSerial.fetch_add(1, std::memory_order_relaxed));
    switch (TryHoldRange(holder, slot, 1, true)) {
      case FileLockResult::Taken:
        return ERROR_SUCCESS;
      case FileLockResult::Failed:
        // A write lock needs a description open for writing.
        if (errno != EBADF || holder != fd) return ERROR_ACCESS_DENIED;
        slotHolder = ReopenForLocking(fd);
        // ZUNT-DEPARTURE: a file the host refuses to open for writing cannot hold a slot,
        // so an open of it that plain readers must see (one that refuses reading, or
        // deletes) is refused where Windows would let it stand.
        if (!slotHolder.Valid()) return ERROR_ACCESS_DENIED;
        holder = slotHolder.Get();
        continue;
      case FileLockResult::Busy:
        break;
    }
    const std::optional<RangeHolder> who = RangeHolderElsewhere(holder, slot, 1);
    if (!who) return ERROR_ACCESS_DENIED;
    if (*who == RangeHolder::Shared) return ERROR_SHARING_VIOLATION;
    ++tries;  // another open's slot, or one let go meanwhile: the next serial
  }
  return ERROR_SHARING_VIOLATION;
}

}  // namespace

const int64_t kShareTakingOffset = kShareBase + kTaking;
const int64_t kShareGuardOffset = kGuardBase;
const int64_t kShareGuardLength = kGuardLength;

bool NeedsShareSlot(DWORD access, DWORD shareMode) {
  const unsigned uses = UsesOf(access);
  return uses != 0 && ConflictsWithPlainReaders(uses, DeniesOf(shareMode));
}

int64_t NextShareSlotOffset() { return SlotOffset(g_slotSerial.load(std::memory_order_relaxed)); }

DWORD TakeShareState(int fd, DWORD access, DWORD shareMode, bool folder, UniqueFd& slotHolder) {
  const unsigned uses = UsesOf(access);
  if (uses == 0) return ERROR_SUCCESS;  // attribute-only opens take no part in sharing
  const unsigned denies = DeniesOf(shareMode);

  // Folders keep to the bytes alone: a folder cannot be opened for writing, so an open
  // of one could never hold a slot.
  if (!folder && IsPlainReader(uses, denies)) {
    switch (TryHoldRange(fd, kGuardBase, kGuardLength, false)) {
      case FileLockResult::Taken:
        return ERROR_SUCCESS;
      case FileLockResult::Busy:
        return ERROR_SHARING_VIOLATION;  // a slot is held only by an open that stands
      case FileLockResult::Failed:
        return ERROR_ACCESS_DENIED;
    }
  }
  const bool slot = !folder && ConflictsWithPlainReaders(uses, denies);
  const unsigned held = uses | denies;
  const unsigned conflicting = ConflictsOf(uses, denies);
  auto backOut = [fd, &slotHolder](DWORD error) {
    DropAll(fd);
    slotHolder.Reset();
    return error;
  };

  // Take, then look: nothing in the way and nobody taking serialised means ours stands
  // against every open but the plain readers, whom the slot then decides.
  if (!HoldBytes(fd, held)) return backOut(ERROR_ACCESS_DENIED);
  if (!AnyHeld(fd, conflicting | Bit(kTaking))) {
    const DWORD result = slot ? TakeSlot(fd, slotHolder) : ERROR_SUCCESS;
    return result == ERROR_SUCCESS ? result : backOut(result);
  }
  DropAll(fd);

  // Something was in the way: maybe an open that is still deciding. Once more, one at a
  // time with the others that backed out, marked by the taking byte so that the opens
  // taking the fast way meanwhile back out too.
  HostFileLock guard;
  if (guard.Acquire(OpenShareFile(fd), true) != ERROR_SUCCESS) return ERROR_ACCESS_DENIED;
  DWORD result = ERROR_SUCCESS;
  if (!HoldBytes(fd, Bit(kTaking))) result = ERROR_ACCESS_DENIED;
  else if (AnyHeld(fd, conflicting)) result = ERROR_SHARING_VIOLATION;
  else if (!HoldBytes(fd, held)) result = ERROR_ACCESS_DENIED;
  else if (slot) result = TakeSlot(fd, slotHolder);
  if (result != ERROR_SUCCESS) return backOut(result);
  DropRange(fd, kShareBase + kTaking, 1);
  return result;
}

DWORD ProbeDeleteAccess(const std::string& host, const struct stat& st) {
  const int flags = O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | (S_ISDIR(st.st_mode) ? O_DIRECTORY : 0);
  // A file is opened for writing where the host allows it, so that the probe holds its
  // slot on its own description.
  UniqueFd fd(S_ISDIR(st.st_mode) ? -1 : open(host.c_str(), flags | O_RDWR));
  if (!fd.Valid()) fd.Reset(open(host.c_str(), flags | O_RDONLY));
  // A file that cannot be opened here has no open of the stand-in to protect (unless its
  // host permissions changed since: the host then refuses more than Windows would).
  if (!fd.Valid()) return ERROR_SUCCESS;
  UniqueFd slotHolder;
  return TakeShareState(fd.Get(), DELETE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                        S_ISDIR(st.st_mode), slotHolder);
}

}  // namespace zunt::win
