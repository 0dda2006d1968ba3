// SIDs, ACLs and security descriptors in both forms.
#include "base/errors.h"
#include "base/memory.h"
#include "security/security_internal.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <limits>

namespace zunt::win {
namespace {

// Builds, checks, edits and converts SIDs, ACLs and security descriptors held as raw bytes. The
// public calls rest on a few shared checkers: SidIsValid and AclIsValid test a structure against a
// byte limit, and ParseDescriptor turns either descriptor form into a DescriptorParts whose
// pointers refer to the original memory. BuildSelfRelative goes the other way and packs such parts
// into one block. Where a caller hands over a bare pointer with no length, kUnbounded serves as
// the limit; halving the maximum leaves headroom for additions. A descriptor is initialized first,
// then given its owner, group and DACL, then packed.
constexpr size_t kUnbounded = std::numeric_limits<size_t>::max() / 2;
// The ACL share comes from AclSize being a 16-bit field: two ACLs can take at most 2 * 65535
// bytes.
constexpr size_t kMaxSelfRelativeLength = sizeof(SECURITY_DESCRIPTOR_RELATIVE) + 2 * 0xFFFF + 2 * SECURITY_MAX_SID_SIZE;

// The fixed part is revision, count and a six-byte authority, 8 bytes in all; two sub-authorities
// make 8 + 4 * 2 = 16. The count byte must be readable before this is called.
size_t SidLength(const SID* sid) { return 8 + 4u * sid->SubAuthorityCount; }

// The available test comes first so that AceSize is not read beyond the limit. A size of at least
// one header also makes a walk over the ACEs advance at each step.
bool AceIsValid(const ACE_HEADER* ace, size_t available) {
  if (available < sizeof(ACE_HEADER) || ace->AceSize < sizeof(ACE_HEADER) || ace->AceSize > available ||
      ace->AceSize % 4 != 0)
    return false;
  // Allow and deny ACEs hold the header (4 bytes), the mask (4) and then the SID, so 16 bytes is
  // the least, with a SID of no sub-authorities. The SID must fit inside its own ACE, not merely
  // inside the ACL.
  if (ace->AceType == ACCESS_ALLOWED_ACE_TYPE || ace->AceType == ACCESS_DENIED_ACE_TYPE) {
    if (ace->AceSize < 8 + 8) return false;
    const BYTE* sid = reinterpret_cast<const BYTE*>(ace) + 8;
    return SidIsValid(sid, ace->AceSize - 8u);
  }
  // ACEs of other types pass on their size alone; their bodies are not examined.
  return true;
}

// Walks AceCount ACEs from the end of the header. Space after the last one is allowed and counts
// as free room, which AclUsedBytes measures.
bool AclIsValid(const ACL* acl, size_t available) {
  if (!acl || available < sizeof(ACL)) return false;
  if (acl->AclRevision < ACL_REVISION || acl->AclRevision > ACL_REVISION_DS) return false;
  if (acl->AclSize < sizeof(ACL) || acl->AclSize > available) return false;
  size_t offset = sizeof(ACL);
  const BYTE* base = reinterpret_cast<const BYTE*>(acl);
  for (WORD i = 0; i < acl->AceCount; ++i) {
    auto* ace = reinterpret_cast<const ACE_HEADER*>(base + offset);
    // The subtraction cannot wrap: each earlier ACE was checked to fit in what remained, so offset
    // is at most AclSize.
    if (!AceIsValid(ace, acl->AclSize - offset)) return false;
    offset += ace->AceSize;
  }
  return true;
}

// Bytes of the ACL taken by its ACEs (the header included); 0 when malformed.
size_t AclUsedBytes(const ACL* acl) {
  // The ACL's own size serves as the limit, so its ACEs are checked against what the header
  // states. A valid ACL gives at least sizeof(ACL), which keeps 0 free to mean malformed.
  if (!AclIsValid(acl, acl ? acl->AclSize : 0)) return 0;
  size_t offset = sizeof(ACL);
  const BYTE* base = reinterpret_cast<const BYTE*>(acl);
  for (WORD i = 0; i < acl->AceCount; ++i) offset += reinterpret_cast<const ACE_HEADER*>(base + offset)->AceSize;
  return offset;
}


// Appends one ACE behind those already there, for the four AddAccess calls below. All checks come
// before the first write, so a refused call leaves the ACL unchanged.
BOOL AddSidAce(PACL acl, DWORD revision, BYTE type, DWORD flags, DWORD mask, PSID sid) {
  if (!acl || !SidIsValid(sid, kUnbounded)) return Fail(ERROR_INVALID_PARAMETER);
  if (revision < ACL_REVISION || revision > ACL_REVISION_DS) return Fail(ERROR_REVISION_MISMATCH);
  if (flags & ~static_cast<DWORD>(VALID_INHERIT_FLAGS)) return Fail(ERROR_INVALID_FLAGS);
  size_t used = AclUsedBytes(acl);
  if (used == 0) return Fail(ERROR_INVALID_ACL);
  size_t sidLength = SidLength(static_cast<const SID*>(sid));
  size_t aceSize = 8 + sidLength;
  // An exact fit is accepted: with 8 bytes used and a 16-byte SID, the ACE takes 24 and an ACL of
  // 32 bytes is just enough.
  if (used + aceSize > acl->AclSize) return Fail(ERROR_ALLOTTED_SPACE_EXCEEDED);
  BYTE* at = reinterpret_cast<BYTE*>(acl) + used;
  auto* ace = reinterpret_cast<ACE_HEADER*>(at);
  ace->AceType = type;
  ace->AceFlags = static_cast<BYTE>(flags);
  ace->AceSize = static_cast<WORD>(aceSize);
  std::memcpy(at + 4, &mask, 4);
  std::memcpy(at + 8, sid, sidLength);
  acl->AceCount++;
  // The ACL's revision is only ever raised, so adding an ACE with a lower revision does not
  // downgrade it.
  if (revision > acl->AclRevision) acl->AclRevision = static_cast<BYTE>(revision);
  return TRUE;
}

// Writable access to an absolute descriptor; self-relative ones cannot take pointers.
SECURITY_DESCRIPTOR* AbsoluteForWrite(PSECURITY_DESCRIPTOR descriptor, const char* function = __builtin_FUNCTION()) {
  auto* sd = static_cast<SECURITY_DESCRIPTOR*>(descriptor);
  if (!sd) {
    SetCallError(ERROR_INVALID_PARAMETER, function);
    return nullptr;
  }
  if (sd->Revision != SECURITY_DESCRIPTOR_REVISION) {
    SetCallError(ERROR_UNKNOWN_REVISION, function);
    return nullptr;
  }
  if (sd->Control & SE_SELF_RELATIVE) {
    SetCallError(ERROR_INVALID_SECURITY_DESCR, function);
    return nullptr;
  }
  return sd;
}

// Rounds up to a multiple of four: 8 stays 8, 9 becomes 12.
size_t Align4(size_t n) { return (n + 3) & ~size_t(3); }

}  // namespace

SidBytes MakeSid(BYTE authority, std::initializer_list<DWORD> subAuthorities) {
  SidBytes bytes(8 + 4 * subAuthorities.size());
  bytes[0] = SID_REVISION;
  bytes[1] = static_cast<BYTE>(subAuthorities.size());
  // The authority is a six-byte big-endian number at bytes 2 to 7, so a value of one byte belongs
  // in the last of them. MakeSid(5, {32, 544}) gives 16 bytes with 5 at index 7.
  bytes[7] = authority;
  size_t i = 8;
  for (DWORD sub : subAuthorities) {
    std::memcpy(&bytes[i], &sub, 4);
    i += 4;
  }
  return bytes;
}

// Eight bytes must be available before the count is read; only then can the full length be
// computed and compared. A SID without sub-authorities is valid.
bool SidIsValid(const void* sid, size_t available) {
  if (!sid || available < 8) return false;
  auto* s = static_cast<const SID*>(sid);
  return s->Revision == SID_REVISION && s->SubAuthorityCount <= SID_MAX_SUB_AUTHORITIES &&
         SidLength(s) <= available;
}

// Copies the SID out of the caller's memory. An empty result means invalid, which is unambiguous
// because a valid SID has at least 8 bytes.
SidBytes SidOf(const void* sid) {
  if (!SidIsValid(sid, kUnbounded)) return {};
  auto* p = static_cast<const BYTE*>(sid);
  return SidBytes(p, p + SidLength(static_cast<const SID*>(sid)));
}

// The parts are views, not copies: the descriptor, and for the absolute form the SIDs and ACL it
// points to, must outlive them. On false, out may already hold the control bits, so callers must
// not use it.
bool ParseDescriptor(const void* descriptor, size_t available, DescriptorParts& out) {
  out = {};
  if (!descriptor || available < sizeof(SECURITY_DESCRIPTOR_RELATIVE)) return false;
  auto* head = static_cast<const SECURITY_DESCRIPTOR_RELATIVE*>(descriptor);
  if (head->Revision != SECURITY_DESCRIPTOR_REVISION) return false;
  out.control = head->Control;
  // Presence is kept apart from the pointer because a DACL marked present may still be null.
  out.daclPresent = (head->Control & SE_DACL_PRESENT) != 0;
  if (head->Control & SE_SELF_RELATIVE) {
    // No self-relative descriptor is longer than its header, two full ACLs and two SIDs:
    // offsets beyond that are refused even when the caller cannot say how long it is.
    available = std::min(available, kMaxSelfRelativeLength);
    auto* base = static_cast<const BYTE*>(descriptor);
    // Gives one of three results: null for offset 0 (part absent), the marker 1 for an offset
    // inside the header or too near the end, or the address. Testing offset > available first
    // keeps the following subtraction from wrapping.
    auto at = [&](DWORD offset, size_t minimum) -> const BYTE* {
      if (offset == 0) return nullptr;
      if (offset < sizeof(SECURITY_DESCRIPTOR_RELATIVE) || offset > available || available - offset < minimum)
        return reinterpret_cast<const BYTE*>(1);  // marks malformed
      return base + offset;
    };
    const BYTE* owner = at(head->Owner, 8);
    const BYTE* group = at(head->Group, 8);
    const BYTE* dacl = at(head->Dacl, sizeof(ACL));
    const BYTE* bad = reinterpret_cast<const BYTE*>(1);
    if (owner == bad || group == bad || dacl == bad) return false;
    if (owner && !SidIsValid(owner, available - head->Owner)) return false;
    if (group && !SidIsValid(group, available - head->Group)) return false;
    // Without the present flag the DACL's offset must still be in range, but its contents are not
    // checked and the pointer is not handed out.
    if (out.daclPresent && dacl && !AclIsValid(reinterpret_cast<const ACL*>(dacl), available - head->Dacl))
      return false;
    out.owner = reinterpret_cast<const SID*>(owner);
    out.group = reinterpret_cast<const SID*>(group);
    out.dacl = out.daclPresent ? reinterpret_cast<const ACL*>(dacl) : nullptr;
    return true;
  }
  // The absolute form holds pointers in place of 32-bit offsets, so it needs more room than the
  // header tested at the top.
  if (available < sizeof(SECURITY_DESCRIPTOR)) return false;
  auto* sd = static_cast<const SECURITY_DESCRIPTOR*>(descriptor);
  if (sd->Owner && !SidIsValid(sd->Owner, kUnbounded)) return false;
  if (sd->Group && !SidIsValid(sd->Group, kUnbounded)) return false;
  // No outer length is known for an ACL reached by pointer, so its own AclSize is the limit.
  if (out.daclPresent && sd->Dacl && !AclIsValid(sd->Dacl, sd->Dacl->AclSize)) return false;
  out.owner = static_cast<const SID*>(sd->Owner);
  out.group = static_cast<const SID*>(sd->Group);
  out.dacl = out.daclPresent ? sd->Dacl : nullptr;
  return true;
}

// Packs the header, DACL, owner and group in that order, leaving offset 0 for an absent part. With
// a 20-byte header, a 32-byte DACL, a 16-byte owner and a 12-byte group, the offsets are 20, 52
// and 68 and the total is 80.
std::vector<BYTE> BuildSelfRelative(const DescriptorParts& parts) {
  // Rounding up keeps the SIDs behind the DACL on a four-byte boundary; the padding stays zero
  // because only AclSize bytes are copied.
  size_t daclLength = parts.daclPresent && parts.dacl ? Align4(parts.dacl->AclSize) : 0;
  size_t ownerLength = parts.owner ? SidLength(parts.owner) : 0;
  size_t groupLength = parts.group ? SidLength(parts.group) : 0;
  std::vector<BYTE> out(sizeof(SECURITY_DESCRIPTOR_RELATIVE) + daclLength + ownerLength + groupLength);
  SECURITY_DESCRIPTOR_RELATIVE head{};
  head.Revision = SECURITY_DESCRIPTOR_REVISION;
  // The SACL flag is cleared because no SACL is written. The DACL flag follows daclPresent rather
  // than the pointer, so a present but null DACL survives as flag set with offset 0.
  head.Control = static_cast<WORD>((parts.control & ~(SE_SACL_PRESENT | SE_DACL_PRESENT)) | SE_SELF_RELATIVE |
                                   (parts.daclPresent ? SE_DACL_PRESENT : 0));
  size_t offset = sizeof(head);
  if (daclLength) {
    head.Dacl = static_cast<DWORD>(offset);
    std::memcpy(&out[offset], parts.dacl, parts.dacl->AclSize);
    offset += daclLength;
  }
  if (ownerLength) {
    head.Owner = static_cast<DWORD>(offset);
    std::memcpy(&out[offset], parts.owner, ownerLength);
    offset += ownerLength;
  }
  if (groupLength) {
    head.Group = static_cast<DWORD>(offset);
    std::memcpy(&out[offset], parts.group, groupLength);
  }
  // The header goes in last, once the offsets are known.
  std::memcpy(out.data(), &head, sizeof head);
  return out;
}

}  // namespace zunt::win

using namespace zunt::win;

// The count is limited to 8 by the number of sub-authority parameters; values beyond the count are
// ignored. The result comes from calloc and is released with FreeSid.
BOOL WINAPI AllocateAndInitializeSid(PSID_IDENTIFIER_AUTHORITY authority, BYTE count, DWORD sub0, DWORD sub1,
                                     DWORD sub2, DWORD sub3, DWORD sub4, DWORD sub5, DWORD sub6, DWORD sub7,
                                     PSID* sid) {
  if (!authority || !sid || count > 8) return Fail(ERROR_INVALID_PARAMETER);
  // Room for at least one sub-authority is reserved even for a count of zero, though the SID's
  // stated length is then 8.
  auto* s = static_cast<SID*>(std::calloc(1, 8 + 4u * (count ? count : 1)));
  if (!s) return Fail(ERROR_NOT_ENOUGH_MEMORY);
  s->Revision = SID_REVISION;
  s->SubAuthorityCount = count;
  s->IdentifierAuthority = *authority;
  const DWORD subs[8] = {sub0, sub1, sub2, sub3, sub4, sub5, sub6, sub7};
  std::memcpy(reinterpret_cast<BYTE*>(s) + 8, subs, 4u * count);
  *sid = s;
  return TRUE;
}

// Only for SIDs from AllocateAndInitializeSid, since it hands the pointer to free. Null is
// accepted, and the result is always null.
PVOID WINAPI FreeSid(PSID sid) {
  std::free(sid);
  return nullptr;
}

DWORD WINAPI GetLengthSid(PSID sid) {
  return SidIsValid(sid, kUnbounded) ? static_cast<DWORD>(SidLength(static_cast<SID*>(sid))) : 0;
}

BOOL WINAPI IsValidSid(PSID sid) { return SidIsValid(sid, kUnbounded) ? TRUE : FALSE; }

BOOL WINAPI EqualSid(PSID sid1, PSID sid2) {
  SidBytes a = SidOf(sid1), b = SidOf(sid2);
  if (a.empty() || b.empty()) return Fail(ERROR_INVALID_SID);
  // FALSE can mean different or invalid; clearing the error here lets the caller tell the two
  // apart.
  SetCallError(ERROR_SUCCESS);
  return a == b ? TRUE : FALSE;
}

// The source is checked and copied out before the destination is written, so the two buffers may
// overlap. A destination longer than the SID keeps its remaining bytes.
BOOL WINAPI CopySid(DWORD destinationLength, PSID destination, PSID source) {
  SidBytes s = SidOf(source);
  if (s.empty()) return Fail(ERROR_INVALID_SID);
  if (!destination || destinationLength < s.size()) return Fail(ERROR_INSUFFICIENT_BUFFER);
  std::memcpy(destination, s.data(), s.size());
  return TRUE;
}

// Writes the 8-byte fixed part only. The caller provides GetSidLengthRequired(count) bytes and
// fills in the sub-authorities through GetSidSubAuthority.
BOOL WINAPI InitializeSid(PSID sid, PSID_IDENTIFIER_AUTHORITY authority, BYTE count) {
  if (!sid || !authority || count > SID_MAX_SUB_AUTHORITIES) return Fail(ERROR_INVALID_PARAMETER);
  auto* s = static_cast<SID*>(sid);
  s->Revision = SID_REVISION;
  s->SubAuthorityCount = count;
  s->IdentifierAuthority = *authority;
  return TRUE;
}

// Returns a pointer into the SID itself, for reading or writing; index 1 lies at byte 12. The
// index must be below the SID's count, as there is no failure result.
PDWORD WINAPI GetSidSubAuthority(PSID sid, DWORD index) {
  SetCallError(ERROR_SUCCESS);
  return reinterpret_cast<PDWORD>(static_cast<BYTE*>(sid) + 8 + 4 * index);
}

DWORD WINAPI GetSidLengthRequired(BYTE count) { return 8u + 4u * count; }

BOOL WINAPI InitializeAcl(PACL acl, DWORD length, DWORD revision) {
  if (!acl) return Fail(ERROR_INVALID_PARAMETER);
  if (length < sizeof(ACL)) return Fail(ERROR_INSUFFICIENT_BUFFER);
  if (length > 0xFFFF || (revision != ACL_REVISION && revision != ACL_REVISION_DS)) return Fail(ERROR_INVALID_PARAMETER);
  acl->AclRevision = static_cast<BYTE>(revision);
  acl->Sbz1 = 0;
  // Rounds down so the stated size never exceeds the buffer: a length of 30 gives 28, and 0xFFFF
  // gives 0xFFFC. The space behind the header is not cleared; AceCount 0 marks it as free.
  acl->AclSize = static_cast<WORD>(length & ~3u);
  acl->AceCount = 0;
  acl->Sbz2 = 0;
  return TRUE;
}

BOOL WINAPI IsValidAcl(PACL acl) { return acl && AclIsValid(acl, acl->AclSize) ? TRUE : FALSE; }

// Inserts a run of ready-made ACEs before the one at startingIndex. An empty list succeeds and
// changes nothing.
BOOL WINAPI AddAce(PACL acl, DWORD revision, DWORD startingIndex, LPVOID aceList, DWORD aceListLength) {
  if (!acl || (!aceList && aceListLength)) return Fail(ERROR_INVALID_PARAMETER);
  if (revision < ACL_REVISION || revision > ACL_REVISION_DS) return Fail(ERROR_REVISION_MISMATCH);
  size_t used = AclUsedBytes(acl);
  if (used == 0) return Fail(ERROR_INVALID_ACL);
  // The list must be whole ACEs.
  WORD count = 0;
  // Checks and counts in one pass, before anything moves, so that AceCount can grow by exactly the
  // number of ACEs copied.
  for (size_t offset = 0; offset < aceListLength; ++count) {
    auto* ace = reinterpret_cast<const ACE_HEADER*>(static_cast<BYTE*>(aceList) + offset);
    if (!AceIsValid(ace, aceListLength - offset)) return Fail(ERROR_INVALID_PARAMETER);
    offset += ace->AceSize;
  }
  if (used + aceListLength > acl->AclSize) return Fail(ERROR_ALLOTTED_SPACE_EXCEEDED);
  BYTE* base = reinterpret_cast<BYTE*>(acl);
  size_t insertAt = sizeof(ACL);
  // Any index at or past the count appends, so a caller can pass a very large index to mean the
  // end.
  if (startingIndex >= acl->AceCount) {
    insertAt = used;
  } else {
    for (DWORD i = 0; i < startingIndex; ++i) insertAt += reinterpret_cast<ACE_HEADER*>(base + insertAt)->AceSize;
  }
  // Opens the gap; the ranges may overlap, hence memmove. With two 24-byte ACEs (56 bytes used)
  // and a 24-byte list at index 1, the 24 bytes at offset 32 move to 56.
  std::memmove(base + insertAt + aceListLength, base + insertAt, used - insertAt);
  std::memcpy(base + insertAt, aceList, aceListLength);
  acl->AceCount = static_cast<WORD>(acl->AceCount + count);
  return TRUE;
}

// Zero flags mean the ACE applies to the object itself and is not inherited; the Ex form takes
// inheritance flags.
BOOL WINAPI AddAccessAllowedAce(PACL acl, DWORD revision, DWORD mask, PSID sid) {
  return AddSidAce(acl, revision, ACCESS_ALLOWED_ACE_TYPE, 0, mask, sid);
}
BOOL WINAPI AddAccessAllowedAceEx(PACL acl, DWORD revision, DWORD flags, DWORD mask, PSID sid) {
  return AddSidAce(acl, revision, ACCESS_ALLOWED_ACE_TYPE, flags, mask, sid);
}
// Goes to the end like an allow ACE. EvaluateAccess lets the first ACE that speaks of a right
// decide it, so a deny must be added before the allows it is to override.
BOOL WINAPI AddAccessDeniedAce(PACL acl, DWORD revision, DWORD mask, PSID sid) {
  return AddSidAce(acl, revision, ACCESS_DENIED_ACE_TYPE, 0, mask, sid);
}
BOOL WINAPI AddAccessDeniedAceEx(PACL acl, DWORD revision, DWORD flags, DWORD mask, PSID sid) {
  return AddSidAce(acl, revision, ACCESS_DENIED_ACE_TYPE, flags, mask, sid);
}

// Hands out a pointer into the ACL, not a copy: writes through it change the ACL, and a later
// AddAce in front of it shifts what it points to.
BOOL WINAPI GetAce(PACL acl, DWORD index, LPVOID* ace) {
  if (!acl || !ace || !AclIsValid(acl, acl->AclSize) || index >= acl->AceCount) return Fail(ERROR_INVALID_PARAMETER);
  BYTE* at = reinterpret_cast<BYTE*>(acl) + sizeof(ACL);
  for (DWORD i = 0; i < index; ++i) at += reinterpret_cast<ACE_HEADER*>(at)->AceSize;
  *ace = at;
  return TRUE;
}

BOOL WINAPI InitializeSecurityDescriptor(PSECURITY_DESCRIPTOR descriptor, DWORD revision) {
  if (!descriptor) return Fail(ERROR_INVALID_PARAMETER);
  if (revision != SECURITY_DESCRIPTOR_REVISION) return Fail(ERROR_UNKNOWN_REVISION);
  // Leaves an absolute descriptor with no owner, group or DACL. The buffer must hold the whole
  // pointer form, not just the shorter self-relative header.
  std::memset(descriptor, 0, sizeof(SECURITY_DESCRIPTOR));
  static_cast<SECURITY_DESCRIPTOR*>(descriptor)->Revision = SECURITY_DESCRIPTOR_REVISION;
  return TRUE;
}

BOOL WINAPI IsValidSecurityDescriptor(PSECURITY_DESCRIPTOR descriptor) {
  DescriptorParts parts;
  if (!ParseDescriptor(descriptor, kUnbounded, parts)) return Fail(ERROR_INVALID_SECURITY_DESCR);
  return TRUE;
}

// Stores the pointer without copying, so the ACL must outlive the descriptor. Present with a null
// DACL grants everyone access; when present is FALSE, dacl and defaulted are ignored.
BOOL WINAPI SetSecurityDescriptorDacl(PSECURITY_DESCRIPTOR descriptor, BOOL present, PACL dacl, BOOL defaulted) {
  SECURITY_DESCRIPTOR* sd = AbsoluteForWrite(descriptor);
  if (!sd) return FALSE;
  sd->Control &= static_cast<WORD>(~(SE_DACL_PRESENT | SE_DACL_DEFAULTED));
  if (present) {
    sd->Control |= SE_DACL_PRESENT;
    if (defaulted) sd->Control |= SE_DACL_DEFAULTED;
    sd->Dacl = dacl;
  } else {
    sd->Dacl = nullptr;
  }
  return TRUE;
}

BOOL WINAPI GetSecurityDescriptorDacl(PSECURITY_DESCRIPTOR descriptor, LPBOOL present, PACL* dacl,
                                      LPBOOL defaulted) {
  DescriptorParts parts;
  if (!present || !dacl || !defaulted) return Fail(ERROR_INVALID_PARAMETER);
  if (!ParseDescriptor(descriptor, kUnbounded, parts)) return Fail(ERROR_INVALID_SECURITY_DESCR);
  *present = parts.daclPresent ? TRUE : FALSE;
  // With no DACL present, the caller's dacl and defaulted are left untouched, so present must be
  // looked at first.
  if (parts.daclPresent) {
    *dacl = const_cast<ACL*>(parts.dacl);
    *defaulted = (parts.control & SE_DACL_DEFAULTED) ? TRUE : FALSE;
  }
  return TRUE;
}

// Keeps the caller's pointer, so the SID must stay alive. It is not checked here but when
// ParseDescriptor next reads the descriptor; null removes the owner.
BOOL WINAPI SetSecurityDescriptorOwner(PSECURITY_DESCRIPTOR descriptor, PSID owner, BOOL defaulted) {
  SECURITY_DESCRIPTOR* sd = AbsoluteForWrite(descriptor);
  if (!sd) return FALSE;
  sd->Owner = owner;
  sd->Control = static_cast<WORD>((sd->Control & ~SE_OWNER_DEFAULTED) | (defaulted ? SE_OWNER_DEFAULTED : 0));
  return TRUE;
}

// A descriptor without an owner still succeeds and gives null. Otherwise the pointer refers to the
// descriptor's own SID and must not be freed separately.
BOOL WINAPI GetSecurityDescriptorOwner(PSECURITY_DESCRIPTOR descriptor, PSID* owner, LPBOOL defaulted) {
  DescriptorParts parts;
  if (!owner || !defaulted) return Fail(ERROR_INVALID_PARAMETER);
  if (!ParseDescriptor(descriptor, kUnbounded, parts)) return Fail(ERROR_INVALID_SECURITY_DESCR);
  *owner = const_cast<SID*>(parts.owner);
  *defaulted = (parts.control & SE_OWNER_DEFAULTED) ? TRUE : FALSE;
  return TRUE;
}

// Follows the same ownership rule as the owner: the pointer is kept, and null removes the group.
BOOL WINAPI SetSecurityDescriptorGroup(PSECURITY_DESCRIPTOR descriptor, PSID group, BOOL defaulted) {
  SECURITY_DESCRIPTOR* sd = AbsoluteForWrite(descriptor);
  if (!sd) return FALSE;
  sd->Group = group;
  sd->Control = static_cast<WORD>((sd->Control & ~SE_GROUP_DEFAULTED) | (defaulted ? SE_GROUP_DEFAULTED : 0));
  return TRUE;
}

BOOL WINAPI GetSecurityDescriptorGroup(PSECURITY_DESCRIPTOR descriptor, PSID* group, LPBOOL defaulted) {
  DescriptorParts parts;
  if (!group || !defaulted) return Fail(ERROR_INVALID_PARAMETER);
  if (!ParseDescriptor(descriptor, kUnbounded, parts)) return Fail(ERROR_INVALID_SECURITY_DESCR);
  *group = const_cast<SID*>(parts.group);
  *defaulted = (parts.control & SE_GROUP_DEFAULTED) ? TRUE : FALSE;
  return TRUE;
}

BOOL WINAPI GetSecurityDescriptorControl(PSECURITY_DESCRIPTOR descriptor, PSECURITY_DESCRIPTOR_CONTROL control,
                                         LPDWORD revision) {
  if (!descriptor || !control || !revision) return Fail(ERROR_INVALID_PARAMETER);
  // Both forms begin with the same revision and control fields, so one cast serves either. The
  // rest is not validated, and an unknown revision is reported as it stands.
  auto* head = static_cast<SECURITY_DESCRIPTOR_RELATIVE*>(descriptor);
  *control = head->Control;
  *revision = head->Revision;
  return TRUE;
}

DWORD WINAPI GetSecurityDescriptorLength(PSECURITY_DESCRIPTOR descriptor) {
  DescriptorParts parts;
  if (!ParseDescriptor(descriptor, kUnbounded, parts)) return 0;
  // Measures by actually packing the parts, so for an absolute descriptor this is the buffer size
  // MakeSelfRelativeSD asks for.
  return static_cast<DWORD>(BuildSelfRelative(parts).size());
}

BOOL WINAPI MakeSelfRelativeSD(PSECURITY_DESCRIPTOR absolute, PSECURITY_DESCRIPTOR selfRelative,
                               LPDWORD bufferLength) {
  if (!absolute || !bufferLength) return Fail(ERROR_INVALID_PARAMETER);
  DescriptorParts parts;
  if (!ParseDescriptor(absolute, kUnbounded, parts)) return Fail(ERROR_INVALID_SECURITY_DESCR);
  if (parts.control & SE_SELF_RELATIVE) return Fail(ERROR_BAD_DESCRIPTOR_FORMAT);
  std::vector<BYTE> bytes = BuildSelfRelative(parts);
  // A null buffer or one too short gets the needed size back, so a caller can ask once for the
  // length, allocate and call again. Nothing is written to the buffer in that case.
  if (!selfRelative || *bufferLength < bytes.size()) {
    *bufferLength = static_cast<DWORD>(bytes.size());
    return Fail(ERROR_INSUFFICIENT_BUFFER);
  }
  std::memcpy(selfRelative, bytes.data(), bytes.size());
  *bufferLength = static_cast<DWORD>(bytes.size());
  return TRUE;
}
