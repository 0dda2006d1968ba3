#include "files/share_modes.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <string>

#include "base/errors.h"
#include "base/machine.h"
#include "files/files.h"
#include "host/host_lock.h"

namespace zunt::win {
namespace {

// The bytes, counted from kShareBase. An open that reads and shares reading (the most
// common) probes 0-3 and holds 4-6: one call each.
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

}  // namespace

const int64_t kShareTakingOffset = kShareBase + kTaking;

DWORD TakeShareState(int fd, DWORD access, DWORD shareMode) {
  const unsigned uses = UsesOf(access);
  if (uses == 0) return ERROR_SUCCESS;  // attribute-only opens take no part in sharing
  const unsigned denies = DeniesOf(shareMode);
  const unsigned held = uses | denies;
  const unsigned conflicting = ConflictsOf(uses, denies);

  // Take, then look: nothing in the way and nobody taking serialised means ours stands.
  if (!HoldBytes(fd, held)) {
    DropAll(fd);
    return ERROR_ACCESS_DENIED;
  }
  if (!AnyHeld(fd, conflicting | Bit(kTaking))) return ERROR_SUCCESS;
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
  if (result == ERROR_SUCCESS) DropRange(fd, kShareBase + kTaking, 1);
  else DropAll(fd);
  return result;
}

DWORD ProbeDeleteAccess(const std::string& host, const struct stat& st) {
  const int flags = O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | (S_ISDIR(st.st_mode) ? O_DIRECTORY : 0);
  UniqueFd fd(open(host.c_str(), flags));
  // A file that cannot be opened here has no open of the stand-in to protect (unless its
  // host permissions changed since: the host then refuses more than Windows would).
  if (!fd.Valid()) return ERROR_SUCCESS;
  return TakeShareState(fd.Get(), DELETE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE);
}

}  // namespace zunt::win
