// Descriptors built the way the driver builds them, owned for the length of a test.
#pragma once

#include "base/memory.h"
#include "security/security.h"

#include <cstring>
#include <memory>
#include <vector>

namespace zunt::test {

struct SidDeleter {
  void operator()(void* sid) const { FreeSid(sid); }
};
using SidPtr = std::unique_ptr<void, SidDeleter>;

inline SidPtr WellKnownSid(BYTE authority, std::vector<DWORD> subs) {
  SID_IDENTIFIER_AUTHORITY a = {{0, 0, 0, 0, 0, authority}};
  DWORD s[8] = {};
  for (size_t i = 0; i < subs.size(); ++i) s[i] = subs[i];
  PSID sid = nullptr;
  if (!AllocateAndInitializeSid(&a, static_cast<BYTE>(subs.size()), s[0], s[1], s[2], s[3], s[4], s[5], s[6], s[7],
                                &sid))
    return nullptr;
  return SidPtr(sid);
}
inline SidPtr AdministratorsSid() { return WellKnownSid(5, {SECURITY_BUILTIN_DOMAIN_RID, DOMAIN_ALIAS_RID_ADMINS}); }
inline SidPtr EveryoneSid() { return WellKnownSid(1, {SECURITY_WORLD_RID}); }

// An absolute descriptor with its ACL, kept together.
struct Descriptor {
  SECURITY_DESCRIPTOR sd{};
  std::vector<DWORD> aclStorage = std::vector<DWORD>(256);
  PACL Acl() { return reinterpret_cast<PACL>(aclStorage.data()); }
};

// Everyone (or the given SID) with one ACE of `mask`, inheritable as the data folder's.
inline std::unique_ptr<Descriptor> AllowDescriptor(PSID sid, DWORD mask, BYTE aceType = ACCESS_ALLOWED_ACE_TYPE) {
  auto d = std::make_unique<Descriptor>();
  InitializeSecurityDescriptor(&d->sd, SECURITY_DESCRIPTOR_REVISION);
  InitializeAcl(d->Acl(), 1024, ACL_REVISION);
  if (aceType == ACCESS_ALLOWED_ACE_TYPE)
    AddAccessAllowedAceEx(d->Acl(), ACL_REVISION, OBJECT_INHERIT_ACE | CONTAINER_INHERIT_ACE, mask, sid);
  else
    AddAccessDeniedAceEx(d->Acl(), ACL_REVISION, OBJECT_INHERIT_ACE | CONTAINER_INHERIT_ACE, mask, sid);
  SetSecurityDescriptorDacl(&d->sd, TRUE, d->Acl(), FALSE);
  return d;
}

}  // namespace zunt::test
