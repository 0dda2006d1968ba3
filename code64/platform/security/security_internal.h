// Internal: the identity of the running code and the access decisions the stand-in makes
// for files and folders. The files area asks here before it opens, deletes or changes.
#pragma once

#include "security/security.h"

#include <string>
#include <vector>

namespace zunt::win {

using SidBytes = std::vector<BYTE>;

SidBytes MakeSid(BYTE authority, std::initializer_list<DWORD> subAuthorities);
SidBytes SidOf(const void* sid);  // copy of a valid SID; empty when invalid
bool SidIsValid(const void* sid, size_t available);

// Who the code runs as: user SID and group SIDs (all enabled).
struct Identity {
  SidBytes user;
  std::vector<SidBytes> groups;
  bool administrator = false;
  bool Has(const void* sid) const;  // user or one of the groups
};
// The process identity from the machine's settings ("user", "administrator").
Identity ProcessIdentity();
// The identity file access is checked against: the thread's impersonation, else the process.
Identity EffectiveIdentity();

// The parts of a descriptor in either form, pointing into it.
struct DescriptorParts {
  const SID* owner = nullptr;
  const SID* group = nullptr;
  bool daclPresent = false;
  const ACL* dacl = nullptr;  // null with daclPresent = NULL DACL (everything allowed)
  WORD control = 0;
};
bool ParseDescriptor(const void* descriptor, size_t available, DescriptorParts& out);
// Self-relative bytes of the given parts.
std::vector<BYTE> BuildSelfRelative(const DescriptorParts& parts);

// Access that a descriptor grants to an identity, generic rights mapped first.
// Returns the granted rights among `desired` (all of them, or with MAXIMUM_ALLOWED all that
// the DACL grants); `allGranted` says whether every desired right was granted.
DWORD EvaluateAccess(const DescriptorParts& parts, const Identity& who, DWORD desired,
                     const GENERIC_MAPPING& mapping, bool& allGranted);

// The generic mapping of files and folders.
const GENERIC_MAPPING& FileGenericMapping();
// ERROR_SUCCESS when the current identity may have `desired` on the host path (a file or
// folder without a stored descriptor grants everything), else ERROR_ACCESS_DENIED.
DWORD CheckFileAccess(const std::string& host, DWORD desired);
// The same for a file or folder already open.
DWORD CheckFileAccess(int fd, DWORD desired);
// The same from a descriptor already read (null: the file has none).
DWORD CheckStoredFileAccess(const std::vector<BYTE>* stored, DWORD desired);
// Records the current identity as owner of a newly made file or folder, and the DACL and
// owner of the given descriptor when one is passed (CreateDirectoryW, CreateFileW).
void RecordNewObjectSecurity(const std::string& host, const void* descriptor);

}  // namespace zunt::win
