/*
 * Builds SIDs and absolute security descriptors whose parts sit in separate allocations. A
 * descriptor made here only points at its ACL and SID, so the builders take the SID by value and
 * move it into the returned record beside what points at it. When a step fails they return an
 * empty record, which tests false, and the smart pointers free what was built up to then.
 */
#include "storage/security_records.h"

namespace {

SidPtr AllocateSid(SID_IDENTIFIER_AUTHORITY authority, BYTE count, DWORD sub0, DWORD sub1) {
    PSID sid = nullptr;
    if (!AllocateAndInitializeSid(&authority, count, sub0, sub1, 0, 0, 0, 0, 0, 0, &sid)) return nullptr;
    return SidPtr(sid);
}

LocalPtr<SECURITY_DESCRIPTOR> NewDescriptor() {
    LocalPtr<SECURITY_DESCRIPTOR> d(static_cast<SECURITY_DESCRIPTOR*>(LocalAlloc(LPTR, sizeof(SECURITY_DESCRIPTOR))));
    if (!d || !InitializeSecurityDescriptor(d.get(), SECURITY_DESCRIPTOR_REVISION)) return nullptr;
    return d;
}

}  // namespace

SidPtr SecEveryoneSid() { return AllocateSid(SECURITY_WORLD_SID_AUTHORITY, 1, SECURITY_WORLD_RID, 0); }

SidPtr SecAdministratorsSid() {
    return AllocateSid(SECURITY_NT_AUTHORITY, 2, SECURITY_BUILTIN_DOMAIN_RID, DOMAIN_ALIAS_RID_ADMINS);
}

OwnedDescriptor SecBuildSingleAceDescriptor(SidPtr sid, ACCESS_MASK mask, BYTE aceFlags, bool withOwnerAndGroup) {
    OwnedDescriptor out;
    if (!sid) return out;
    // For the Everyone SID, with one subauthority, this is 12 bytes, so the ACL takes 8 + 12 - 4 +
    // 12 = 28 bytes.
    const DWORD sidLength = GetLengthSid(sid.get());
    // The ACL header and one ACE whose SID starts where the ACE's last DWORD is.
    const DWORD aclLength = sizeof(ACL) + sizeof(ACCESS_ALLOWED_ACE) - sizeof(DWORD) + sidLength;
    LocalPtr<ACL> acl(static_cast<ACL*>(LocalAlloc(LPTR, aclLength)));
    if (!acl || !InitializeAcl(acl.get(), aclLength, ACL_REVISION) ||
        !AddAccessAllowedAceEx(acl.get(), ACL_REVISION, aceFlags, mask, sid.get()))
        return out;
    auto descriptor = NewDescriptor();
    // The setters store the pointers without copying, so the ACL and SID must live as long as the
    // descriptor.
    if (!descriptor || !SetSecurityDescriptorDacl(descriptor.get(), TRUE, acl.get(), FALSE)) return out;
    if (withOwnerAndGroup && (!SetSecurityDescriptorOwner(descriptor.get(), sid.get(), FALSE) ||
                              !SetSecurityDescriptorGroup(descriptor.get(), sid.get(), FALSE)))
        return out;
    if (!IsValidSecurityDescriptor(descriptor.get())) return out;
    // Moving the owners does not move the heap blocks, so the pointers inside the descriptor stay
    // valid.
    out.sid = std::move(sid);
    out.acl = std::move(acl);
    out.descriptor = std::move(descriptor);
    return out;
}

OwnedDescriptor SecBuildOwnerDescriptor(SidPtr sid) {
    OwnedDescriptor out;
    if (!sid) return out;
    auto descriptor = NewDescriptor();
    if (!descriptor || !SetSecurityDescriptorOwner(descriptor.get(), sid.get(), FALSE)) return out;
    out.sid = std::move(sid);
    out.descriptor = std::move(descriptor);
    return out;
}
