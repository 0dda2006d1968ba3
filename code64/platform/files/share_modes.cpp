#include "files/share_modes.h"

#include <string>

#include "base/errors.h"
#include "base/machine.h"
#include "files/files.h"
#include "host/host_lock.h"

namespace zunt::win {
namespace {

enum Kind { kRead = 0, kWrite = 1, kDelete = 2 };
constexpr int kDenyOffset = 3;

// Which of read, write and delete an access mask uses, as Windows counts them for sharing.
unsigned KindsOf(DWORD access) {
  unsigned kinds = 0;
  if (access & (FILE_READ_DATA | FILE_EXECUTE)) kinds |= 1u << kRead;
  if (access & (FILE_WRITE_DATA | FILE_APPEND_DATA)) kinds |= 1u << kWrite;
  if (access & DELETE) kinds |= 1u << kDelete;
  return kinds;
}

unsigned SharedKinds(DWORD shareMode) {
  unsigned kinds = 0;
  if (shareMode & FILE_SHARE_READ) kinds |= 1u << kRead;
  if (shareMode & FILE_SHARE_WRITE) kinds |= 1u << kWrite;
  if (shareMode & FILE_SHARE_DELETE) kinds |= 1u << kDelete;
  return kinds;
}

UniqueFd OpenShareFile(const struct stat& st) {
  std::string dir = MachineArea("locks");
  if (dir.empty()) return UniqueFd();
  return OpenLockFile(dir + "/share/" + std::to_string(static_cast<unsigned long long>(st.st_dev)) + "-" +
                      std::to_string(static_cast<unsigned long long>(st.st_ino)));
}

// Each run of neighbouring bytes of `bytes` (bit n for byte n), lowest first, as
// (first byte, length): one lock call covers a run.
template <class Visit>
bool ForEachRun(unsigned bytes, Visit visit) {
  for (int at = 0; at < 6;) {
    if (!(bytes & (1u << at))) {
      ++at;
      continue;
    }
    int end = at;
    while (end < 6 && (bytes & (1u << end))) ++end;
    if (!visit(at, end - at)) return false;
    at = end;
  }
  return true;
}

// Whether another open holds any of the bytes.
bool AnyHeld(int fd, unsigned bytes) {
  return !ForEachRun(bytes, [fd](int start, int length) {
    return !RangeLockedElsewhere(fd, start, length).value_or(true);  // cannot tell: refuse
  });
}

bool HoldBytes(int fd, unsigned bytes) {
  return ForEachRun(bytes, [fd](int start, int length) { return HoldRangeShared(fd, start, length); });
}

}  // namespace

void ShareLock::Release() { fd_.Reset(); }

DWORD ShareLock::Acquire(const struct stat& st, DWORD access, DWORD shareMode) {
  Release();
  unsigned uses = KindsOf(access);
  if (uses == 0) return ERROR_SUCCESS;  // attribute-only opens take no part in sharing
  unsigned denies = ~SharedKinds(shareMode) & 7u;
  // Probe and take are one step for the other opens: the whole-file lock serialises them.
  HostFileLock guard;
  if (guard.Acquire(OpenShareFile(st), true) != ERROR_SUCCESS) return ERROR_ACCESS_DENIED;
  // Someone refuses what we use, or uses what we refuse.
  unsigned conflicting = (uses << kDenyOffset) | denies;
  unsigned held = uses | (denies << kDenyOffset);
  bool ok = !AnyHeld(guard.Fd(), conflicting) && HoldBytes(guard.Fd(), held);
  UniqueFd fd = guard.Unlock();
  if (!ok) return ERROR_SHARING_VIOLATION;
  fd_ = std::move(fd);
  return ERROR_SUCCESS;
}

DWORD ProbeDeleteAccess(const struct stat& st) {
  ShareLock probe;
  return probe.Acquire(st, DELETE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE);
}

}  // namespace zunt::win
