/*
 * Keeps attribute bits, a security descriptor and a creation time in three extended attributes of
 * a host file, and converts between host times and 100 ns ticks since 1601. Readers hand back what
 * is stored or report that nothing usable is there; WindowsAttributesOf and FileCreationTime then
 * fill the gap from the file's mode and times. ReadStoredMetadata adds a mutex-guarded memory
 * keyed by device and inode, so a settled, unchanged file can be answered without reading its
 * attributes again.
 */
#include "files/file_metadata.h"

#include "host/host_paths.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <map>
#include <mutex>
#include <sys/sysmacros.h>
#include <sys/xattr.h>
#include <time.h>

namespace zunt::win {
namespace {

constexpr const char* kAttributesName = "user.zunt.attributes";
constexpr const char* kSecurityName = "user.zunt.security";
constexpr const char* kCreatedName = "user.zunt.created";

// Seconds between 1601-01-01 and 1970-01-01.
constexpr uint64_t kEpochDifference = 11644473600ULL;

// N comes from the caller's array, so a value of any other length counts as absent, just like a
// missing one. A longer value makes getxattr fail with ERANGE.
template <size_t N>
bool ReadFixed(const std::string& host, const char* name, BYTE (&out)[N]) {
  ssize_t n = getxattr(host.c_str(), name, out, N);
  return n == static_cast<ssize_t>(N);
}

}  // namespace

std::optional<DWORD> ReadStoredAttributes(const std::string& host) {
  BYTE b[4];
  if (!ReadFixed(host, kAttributesName, b)) return std::nullopt;
  // The top byte is widened before its shift, since b[3] << 24 as an int could reach the sign bit.
  // Bytes 21 00 00 00 give 0x21.
  return static_cast<DWORD>(b[0] | (b[1] << 8) | (b[2] << 16) | (static_cast<DWORD>(b[3]) << 24));
}

bool WriteStoredAttributes(const std::string& host, DWORD attributes) {
  attributes &= kStoredAttributeMask;
  BYTE b[4] = {static_cast<BYTE>(attributes), static_cast<BYTE>(attributes >> 8),
               static_cast<BYTE>(attributes >> 16), static_cast<BYTE>(attributes >> 24)};
  return setxattr(host.c_str(), kAttributesName, b, sizeof b, 0) == 0;
}

DWORD WindowsAttributesOf(const std::string& host, const struct stat& st) {
  DWORD attributes = 0;
  if (S_ISLNK(st.st_mode)) {
    // User attributes cannot sit on a link itself; a link shows as a reparse point and as
    // a folder when its target is one.
    attributes = 0x400;
    struct stat target {};
    if (stat(host.c_str(), &target) == 0 && S_ISDIR(target.st_mode)) attributes |= 0x10;
    return attributes;
  }
  return WindowsAttributesFrom(st.st_mode, ReadStoredAttributes(host));
}

DWORD WindowsAttributesFrom(mode_t mode, std::optional<DWORD> stored) {
  DWORD attributes = 0;
  // A stored zero differs from nothing stored: a regular file with a stored 0 becomes 0x80, one
  // with no word becomes 0x20. A folder with a stored 0x1 becomes 0x11.
  if (stored) attributes = *stored & kStoredAttributeMask & ~0x80u;
  else if (!S_ISDIR(mode)) attributes = 0x20;  // files are made with ARCHIVE
  if (S_ISDIR(mode)) attributes |= 0x10;
  if (attributes == 0) attributes = 0x80;
  return attributes;
}

DWORD WindowsAttributesOf(const std::string& host) {
  struct stat st {};
  if (lstat(host.c_str(), &st) != 0) return 0xFFFFFFFFu;
  return WindowsAttributesOf(host, st);
}

namespace {

// The descriptor through `get` (getxattr of a path or fgetxattr of a descriptor).
template <class Get>
bool ReadSecurityWith(Get get, std::vector<BYTE>& selfRelative) {
  // Descriptors are small: one read into a buffer of a usual size saves asking for the
  // size first; a larger one falls back to the size protocol below.
  selfRelative.resize(256);
  ssize_t first = get(selfRelative.data(), selfRelative.size());
  // ERANGE alone means the value outgrew the buffer. A missing attribute, another error or an
  // empty value all end here with an empty vector and false.
  if (first >= 0 || errno != ERANGE) {
    selfRelative.resize(first > 0 ? static_cast<size_t>(first) : 0);
    return first > 0;
  }
  selfRelative.clear();
  // The value can grow between the size query and the read, so ERANGE starts over with a fresh
  // size; if it shrank, the resize cuts the spare bytes.
  for (;;) {
    ssize_t n = get(nullptr, 0);
    if (n <= 0) return false;
    selfRelative.resize(static_cast<size_t>(n));
    ssize_t got = get(selfRelative.data(), selfRelative.size());
    if (got >= 0) {
      selfRelative.resize(static_cast<size_t>(got));
      return got > 0;
    }
    if (errno != ERANGE) {
      selfRelative.clear();
      return false;
    }
  }
}

}  // namespace

bool ReadStoredSecurity(const std::string& host, std::vector<BYTE>& selfRelative) {
  return ReadSecurityWith(
      [&](void* data, size_t size) { return getxattr(host.c_str(), kSecurityName, data, size); }, selfRelative);
}

bool ReadStoredSecurity(int fd, std::vector<BYTE>& selfRelative) {
  return ReadSecurityWith([fd](void* data, size_t size) { return fgetxattr(fd, kSecurityName, data, size); },
                          selfRelative);
}

bool WriteStoredSecurity(const std::string& host, const std::vector<BYTE>& selfRelative) {
  // An empty vector stands for no descriptor, so the attribute is removed, and finding none to
  // remove counts as success.
  if (selfRelative.empty()) return removexattr(host.c_str(), kSecurityName) == 0 || errno == ENODATA;
  return setxattr(host.c_str(), kSecurityName, selfRelative.data(), selfRelative.size(), 0) == 0;
}

std::optional<uint64_t> ReadStoredCreationTime(const std::string& host) {
  BYTE b[8];
  if (!ReadFixed(host, kCreatedName, b)) return std::nullopt;
  uint64_t v = 0;
  for (int i = 7; i >= 0; --i) v = (v << 8) | b[i];
  return v;
}

bool WriteStoredCreationTime(const std::string& host, uint64_t fileTime) {
  BYTE b[8];
  for (int i = 0; i < 8; ++i) b[i] = static_cast<BYTE>(fileTime >> (8 * i));
  return setxattr(host.c_str(), kCreatedName, b, sizeof b, 0) == 0;
}

uint64_t FileCreationTime(const std::string& host, const struct stat& st) {
  if (auto stored = ReadStoredCreationTime(host)) return *stored;
  struct statx sx {};
  // The call can succeed without giving a birth time, so the returned mask is checked before
  // stx_btime is used.
  if (statx(AT_FDCWD, host.c_str(), 0, STATX_BTIME, &sx) == 0 && (sx.stx_mask & STATX_BTIME)) {
    struct timespec ts {};
    ts.tv_sec = sx.stx_btime.tv_sec;
    ts.tv_nsec = sx.stx_btime.tv_nsec;
    return FileTimeFromTimespec(ts);
  }
  return FileTimeFromTimespec(st.st_mtim);
}

namespace {

struct KeptMetadata {
  uint64_t changed;  // change time in nanoseconds
  StoredMetadata stored;
};

struct MetadataMemory {
  std::mutex lock;
  std::map<std::pair<uint64_t, uint64_t>, KeptMetadata> files;  // by device and inode
};

MetadataMemory& Memory() {
  static auto* memory = new MetadataMemory;  // never destroyed: readers may run during exit
  return *memory;
}

constexpr size_t kKeptFiles = 256;

}  // namespace

// The change time comes from the caller's statx, taken before the attributes are read here. If a
// write slips in between, the entry is kept under the old time and a later caller's newer time
// misses it. The lock is not held across the reads, so two threads may both read the same file.
StoredMetadata ReadStoredMetadata(const std::string& host, const struct statx& sx) {
  const std::pair<uint64_t, uint64_t> key{makedev(sx.stx_dev_major, sx.stx_dev_minor), sx.stx_ino};
  HostPathInfo info;
  info.changedNs = static_cast<int64_t>(sx.stx_ctime.tv_sec) * 1000000000 + sx.stx_ctime.tv_nsec;
  const auto changed = static_cast<uint64_t>(info.changedNs);
  // Without a reported inode and change time an entry could not be matched, so the memory is
  // neither searched nor filled.
  const bool known = (sx.stx_mask & (STATX_INO | STATX_CTIME)) == (STATX_INO | STATX_CTIME);
  MetadataMemory& memory = Memory();
  if (known) {
    std::lock_guard<std::mutex> guard(memory.lock);
    auto found = memory.files.find(key);
    if (found != memory.files.end() && found->second.changed == changed) return found->second.stored;
  }
  StoredMetadata stored{ReadStoredAttributes(host), ReadStoredCreationTime(host)};
  if (known && HostStateSettled(info)) {
    std::lock_guard<std::mutex> guard(memory.lock);
    if (memory.files.size() >= kKeptFiles) memory.files.clear();
    memory.files[key] = KeptMetadata{changed, stored};
  }
  return stored;
}

void CopyStoredMetadata(const std::string& from, const std::string& to) {
  for (const char* name : {kAttributesName, kSecurityName, kCreatedName}) {
    std::vector<BYTE> value(4096);
    ssize_t n = getxattr(from.c_str(), name, value.data(), value.size());
    if (n < 0 && errno == ERANGE) {
      n = getxattr(from.c_str(), name, nullptr, 0);
      if (n > 0) {
        value.resize(static_cast<size_t>(n));
        n = getxattr(from.c_str(), name, value.data(), value.size());
      }
    }
    // An attribute the source lacks is taken off the target, so the target does not keep a value
    // of its own. An empty value is copied as empty.
    if (n >= 0) setxattr(to.c_str(), name, value.data(), static_cast<size_t>(n), 0);
    else removexattr(to.c_str(), name);
  }
}

uint64_t FileTimeFromTimespec(const struct timespec& ts) {
  int64_t seconds = static_cast<int64_t>(ts.tv_sec) + static_cast<int64_t>(kEpochDifference);
  // Times before 1601 would wrap to huge unsigned values, so they become 0. The start of 1970
  // gives 116444736000000000.
  if (seconds < 0) return 0;
  return static_cast<uint64_t>(seconds) * 10000000ULL + static_cast<uint64_t>(ts.tv_nsec) / 100;
}

struct timespec TimespecFromFileTime(uint64_t fileTime) {
  struct timespec ts {};
  // Signed subtraction lets times before 1970 come out negative, while the remainder keeps tv_nsec
  // from 0 to 999999900. Zero ticks give -11644473600 seconds.
  int64_t seconds = static_cast<int64_t>(fileTime / 10000000ULL) - static_cast<int64_t>(kEpochDifference);
  ts.tv_sec = static_cast<time_t>(seconds);
  ts.tv_nsec = static_cast<long>(fileTime % 10000000ULL) * 100;
  return ts;
}

uint64_t CurrentFileTime() {
  struct timespec ts {};
  clock_gettime(CLOCK_REALTIME, &ts);
  return FileTimeFromTimespec(ts);
}

}  // namespace zunt::win
