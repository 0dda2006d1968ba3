#include "files/share_modes.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "base/errors.h"
#include "base/machine.h"
#include "files/files.h"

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

int OpenLockFile(const struct stat& st) {
  std::string dir = MachineArea("locks");
  if (dir.empty()) return -1;
  std::string path = dir + "/share/" + std::to_string(static_cast<unsigned long long>(st.st_dev)) + "-" +
                     std::to_string(static_cast<unsigned long long>(st.st_ino));
  int fd = open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
  if (fd >= 0 || errno != ENOENT) return fd;
  // The folders are made by the first open that needs them.
  mkdir(dir.c_str(), 0777);
  mkdir((dir + "/share").c_str(), 0777);
  return open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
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
    struct flock probe {};
    probe.l_type = F_WRLCK;
    probe.l_whence = SEEK_SET;
    probe.l_start = start;
    probe.l_len = length;
    if (fcntl(fd, F_OFD_GETLK, &probe) != 0) return false;  // cannot tell: refuse
    return probe.l_type == F_UNLCK;
  });
}

bool HoldBytes(int fd, unsigned bytes) {
  return ForEachRun(bytes, [fd](int start, int length) {
    struct flock hold {};
    hold.l_type = F_RDLCK;
    hold.l_whence = SEEK_SET;
    hold.l_start = start;
    hold.l_len = length;
    return fcntl(fd, F_OFD_SETLK, &hold) == 0;
  });
}

// Serialises probe and take on one lock file.
class FlockGuard {
 public:
  explicit FlockGuard(int fd) : fd_(fd) {
    while (flock(fd_, LOCK_EX) != 0 && errno == EINTR) {
    }
  }
  ~FlockGuard() { flock(fd_, LOCK_UN); }
  FlockGuard(const FlockGuard&) = delete;
  FlockGuard& operator=(const FlockGuard&) = delete;

 private:
  int fd_;
};

}  // namespace

ShareLock& ShareLock::operator=(ShareLock&& other) noexcept {
  if (this != &other) {
    Release();
    fd_ = other.fd_;
    other.fd_ = -1;
  }
  return *this;
}

ShareLock::~ShareLock() { Release(); }

void ShareLock::Release() {
  if (fd_ >= 0) close(fd_);
  fd_ = -1;
}

DWORD ShareLock::Acquire(const struct stat& st, DWORD access, DWORD shareMode) {
  Release();
  unsigned uses = KindsOf(access);
  if (uses == 0) return ERROR_SUCCESS;  // attribute-only opens take no part in sharing
  unsigned denies = ~SharedKinds(shareMode) & 7u;
  int fd = OpenLockFile(st);
  if (fd < 0) return ERROR_ACCESS_DENIED;
  // Someone refuses what we use, or uses what we refuse.
  unsigned conflicting = (uses << kDenyOffset) | denies;
  unsigned held = uses | (denies << kDenyOffset);
  bool ok;
  {
    FlockGuard guard(fd);
    ok = !AnyHeld(fd, conflicting) && HoldBytes(fd, held);
  }
  if (!ok) {
    close(fd);
    return ERROR_SHARING_VIOLATION;
  }
  fd_ = fd;
  return ERROR_SUCCESS;
}

DWORD ProbeDeleteAccess(const struct stat& st) {
  ShareLock probe;
  return probe.Acquire(st, DELETE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE);
}

}  // namespace zunt::win
