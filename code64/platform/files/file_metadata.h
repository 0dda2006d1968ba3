// Internal: what Windows keeps about a file that POSIX does not (attributes, the security
// descriptor, the creation time), stored in user extended attributes of the host file so
// it follows the file through renames and the copies the stand-in makes.
//   user.zunt.attributes  4-byte little-endian DWORD of the settable FILE_ATTRIBUTE_* bits
//   user.zunt.security    the self-relative security descriptor
//   user.zunt.created     8-byte little-endian FILETIME of the creation
#pragma once

#include "base/wintypes.h"

#include <optional>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace zunt::win {

// Attribute bits that are stored; DIRECTORY and REPARSE_POINT come from the host file.
constexpr DWORD kStoredAttributeMask = 0x1 | 0x2 | 0x4 | 0x20 | 0x100 | 0x1000 | 0x2000;

// The stored attribute word, or nullopt when the file has none (made outside the stand-in).
std::optional<DWORD> ReadStoredAttributes(const std::string& host);
bool WriteStoredAttributes(const std::string& host, DWORD attributes);
// The Windows attribute word of an existing host path (lstat'ed): stored bits, ARCHIVE by
// default for files, DIRECTORY, REPARSE_POINT for symbolic links, NORMAL when nothing else.
DWORD WindowsAttributesOf(const std::string& host, const struct stat& st);
// Same, stat'ing the path itself; INVALID (0xFFFFFFFF) with errno set when it is missing.
DWORD WindowsAttributesOf(const std::string& host);

bool ReadStoredSecurity(const std::string& host, std::vector<BYTE>& selfRelative);
// The same of a file already open (no second walk of its path).
bool ReadStoredSecurity(int fd, std::vector<BYTE>& selfRelative);
bool WriteStoredSecurity(const std::string& host, const std::vector<BYTE>& selfRelative);

std::optional<uint64_t> ReadStoredCreationTime(const std::string& host);
bool WriteStoredCreationTime(const std::string& host, uint64_t fileTime);

// Creation time: the stored one, else the host's birth time, else the last-write time.
uint64_t FileCreationTime(const std::string& host, const struct stat& st);

// The stored attribute word and creation time of a file that is no link, described by
// its statx (device, inode and change time). A process keeps what it read while the
// file's change time stands still: writing an extended attribute moves it, so a kept
// answer is never older than the file. Only settled files are kept (HostStateSettled).
struct StoredMetadata {
  std::optional<DWORD> attributes;
  std::optional<uint64_t> created;
};
StoredMetadata ReadStoredMetadata(const std::string& host, const struct statx& sx);
// WindowsAttributesOf for a file that is no link, from its stored word.
DWORD WindowsAttributesFrom(mode_t mode, std::optional<DWORD> stored);

// Copies every user.zunt.* attribute of one host file onto another.
void CopyStoredMetadata(const std::string& from, const std::string& to);

// FILETIME ticks (100 ns since 1601) <-> host time.
uint64_t FileTimeFromTimespec(const struct timespec& ts);
struct timespec TimespecFromFileTime(uint64_t fileTime);
uint64_t CurrentFileTime();
inline uint64_t FileTimeValue(const FILETIME& ft) {
  return (static_cast<uint64_t>(ft.dwHighDateTime) << 32) | ft.dwLowDateTime;
}
inline FILETIME MakeFileTime(uint64_t value) {
  return FILETIME{static_cast<DWORD>(value), static_cast<DWORD>(value >> 32)};
}

}  // namespace zunt::win
