// Access decisions on descriptors, and the descriptors of files and folders.
#include "base/errors.h"
#include "base/machine.h"
#include "files/file_metadata.h"
#include "files/file_paths.h"
#include "security/security_internal.h"

#include <cstring>

namespace zunt::win {
namespace {


// A descriptor's owner stands for Administrators when none was ever recorded: files laid
// out with the machine belong to the system's administrators.
const SidBytes& DefaultOwner() {
  static const SidBytes admins = MakeSid(5, {SECURITY_BUILTIN_DOMAIN_RID, DOMAIN_ALIAS_RID_ADMINS});
  return admins;
}
const SidBytes& DefaultGroup() {
  static const SidBytes system = MakeSid(5, {SECURITY_LOCAL_SYSTEM_RID});
  return system;
}

}  // namespace

const GENERIC_MAPPING& FileGenericMapping() {
  static const GENERIC_MAPPING mapping = {0x00120089u, 0x00120116u, 0x001200A0u, 0x001F01FFu};
  return mapping;
}

DWORD EvaluateAccess(const DescriptorParts& parts, const Identity& who, DWORD desired,
                     const GENERIC_MAPPING& mapping, bool& allGranted) {
  GENERIC_MAPPING map = mapping;
  bool maximum = (desired & MAXIMUM_ALLOWED) != 0;
  desired &= ~MAXIMUM_ALLOWED;
  MapGenericMask(&desired, &map);
  if (!parts.daclPresent || !parts.dacl) {
    allGranted = true;
    return maximum ? (desired | mapping.GenericAll) : desired;
  }
  // The owner may always read and change the descriptor.
  DWORD granted = (parts.owner && who.Has(parts.owner)) ? (READ_CONTROL | WRITE_DAC) : 0;
  DWORD denied = 0;
  const BYTE* at = reinterpret_cast<const BYTE*>(parts.dacl) + sizeof(ACL);
  for (WORD i = 0; i < parts.dacl->AceCount; ++i) {
    auto* ace = reinterpret_cast<const ACE_HEADER*>(at);
    at += ace->AceSize;
    if (ace->AceFlags & INHERIT_ONLY_ACE) continue;
    if (ace->AceType != ACCESS_ALLOWED_ACE_TYPE && ace->AceType != ACCESS_DENIED_ACE_TYPE) continue;
    const BYTE* body = reinterpret_cast<const BYTE*>(ace);
    if (!who.Has(body + 8)) continue;
    DWORD mask;
    std::memcpy(&mask, body + 4, 4);
    MapGenericMask(&mask, &map);
    // The first ACE that speaks of a right decides it: Windows orders deny ACEs first.
    if (ace->AceType == ACCESS_ALLOWED_ACE_TYPE) granted |= mask & ~denied;
    else denied |= mask & ~granted;
  }
  allGranted = (desired & ~granted) == 0;
  if (maximum) return granted;
  return allGranted ? desired : 0;
}

DWORD CheckStoredFileAccess(const std::vector<BYTE>* stored, DWORD desired) {
  if (!stored) return ERROR_SUCCESS;
  DescriptorParts parts;
  // A descriptor that cannot be read grants nothing rather than everything.
  if (!ParseDescriptor(stored->data(), stored->size(), parts)) return ERROR_ACCESS_DENIED;
  // Without a DACL everything is granted to everyone: no need to build the identity,
  // which reads the machine's settings.
  if (!parts.daclPresent || !parts.dacl) return ERROR_SUCCESS;
  bool all = false;
  EvaluateAccess(parts, EffectiveIdentity(), desired, FileGenericMapping(), all);
  return all ? ERROR_SUCCESS : ERROR_ACCESS_DENIED;
}

DWORD CheckFileAccess(const std::string& host, DWORD desired) {
  std::vector<BYTE> stored;
  if (!ReadStoredSecurity(host, stored)) return ERROR_SUCCESS;
  return CheckStoredFileAccess(&stored, desired);
}

DWORD CheckFileAccess(int fd, DWORD desired) {
  std::vector<BYTE> stored;
  if (!ReadStoredSecurity(fd, stored)) return ERROR_SUCCESS;
  return CheckStoredFileAccess(&stored, desired);
}

// ZUNT-DEPARTURE: a new file or folder keeps the descriptor given (or its owner alone) and
// does not inherit the inheritable ACEs of its folder.
void RecordNewObjectSecurity(const std::string& host, const void* descriptor) {
  Identity who = EffectiveIdentity();
  DescriptorParts parts;
  if (!descriptor || !ParseDescriptor(descriptor, SIZE_MAX / 2, parts)) parts = {};
  parts.control = 0;
  if (!parts.owner) parts.owner = reinterpret_cast<const SID*>(who.user.data());
  WriteStoredSecurity(host, BuildSelfRelative(parts));
}

}  // namespace zunt::win

using namespace zunt::win;

BOOL WINAPI SetFileSecurityW(LPCWSTR fileName, SECURITY_INFORMATION information, PSECURITY_DESCRIPTOR descriptor) {
  DescriptorParts given;
  if (!descriptor) return Fail(ERROR_INVALID_PARAMETER);
  if (!ParseDescriptor(descriptor, SIZE_MAX / 2, given)) return Fail(ERROR_INVALID_SECURITY_DESCR);
  if (information & SACL_SECURITY_INFORMATION) return Fail(ERROR_PRIVILEGE_NOT_HELD);
  MappedPath path;
  if (DWORD err = ResolveExisting(fileName, path); err != ERROR_SUCCESS) return Fail(err);

  DWORD needed = 0;
  if (information & DACL_SECURITY_INFORMATION) needed |= WRITE_DAC;
  if (information & (OWNER_SECURITY_INFORMATION | GROUP_SECURITY_INFORMATION)) needed |= WRITE_OWNER;
  if (DWORD err = CheckFileAccess(path.host, needed); err != ERROR_SUCCESS) return Fail(err);

  Identity who = EffectiveIdentity();
  if ((information & DACL_SECURITY_INFORMATION) && !who.administrator && MachineSettingInt("deny_set_dacl", 0) == 1)
    return Fail(ERROR_ACCESS_DENIED);
  if (information & OWNER_SECURITY_INFORMATION) {
    // An ordinary user may only make himself the owner; an administrator may also give the
    // object to the Administrators group.
    SidBytes owner = SidOf(given.owner);
    bool allowed = !owner.empty() && (owner == who.user || (who.administrator && owner == DefaultOwner()));
    if (!allowed) return Fail(ERROR_INVALID_OWNER);
  }

  std::vector<BYTE> stored;
  DescriptorParts merged;
  if (ReadStoredSecurity(path.host, stored) && !ParseDescriptor(stored.data(), stored.size(), merged)) merged = {};
  if (information & OWNER_SECURITY_INFORMATION) merged.owner = given.owner;
  if (information & GROUP_SECURITY_INFORMATION) merged.group = given.group;
  if (information & DACL_SECURITY_INFORMATION) {
    merged.daclPresent = given.daclPresent;
    merged.dacl = given.dacl;
  }
  merged.control &= ~(SE_OWNER_DEFAULTED | SE_GROUP_DEFAULTED | SE_DACL_DEFAULTED | SE_SELF_RELATIVE);
  if (!WriteStoredSecurity(path.host, BuildSelfRelative(merged))) return Fail(ERROR_ACCESS_DENIED);
  return TRUE;
}

BOOL WINAPI GetFileSecurityW(LPCWSTR fileName, SECURITY_INFORMATION requested, PSECURITY_DESCRIPTOR descriptor,
                             DWORD length, LPDWORD lengthNeeded) {
  if (!lengthNeeded) return Fail(ERROR_INVALID_PARAMETER);
  if (requested & SACL_SECURITY_INFORMATION) return Fail(ERROR_PRIVILEGE_NOT_HELD);
  MappedPath path;
  if (DWORD err = ResolveExisting(fileName, path); err != ERROR_SUCCESS) return Fail(err);
  if (DWORD err = CheckFileAccess(path.host, READ_CONTROL); err != ERROR_SUCCESS) return Fail(err);

  std::vector<BYTE> stored;
  DescriptorParts have;
  if (ReadStoredSecurity(path.host, stored) && !ParseDescriptor(stored.data(), stored.size(), have)) have = {};
  DescriptorParts out;
  if (requested & OWNER_SECURITY_INFORMATION)
    out.owner = have.owner ? have.owner : reinterpret_cast<const SID*>(DefaultOwner().data());
  if (requested & GROUP_SECURITY_INFORMATION)
    out.group = have.group ? have.group : reinterpret_cast<const SID*>(DefaultGroup().data());
  if (requested & DACL_SECURITY_INFORMATION) {
    out.daclPresent = have.daclPresent;
    out.dacl = have.dacl;
  }
  std::vector<BYTE> bytes = BuildSelfRelative(out);
  *lengthNeeded = static_cast<DWORD>(bytes.size());
  if (!descriptor || length < bytes.size()) return Fail(ERROR_INSUFFICIENT_BUFFER);
  std::memcpy(descriptor, bytes.data(), bytes.size());
  return TRUE;
}
