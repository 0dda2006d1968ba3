// Owners for the SIDs, ACLs and descriptors the storage code builds for one operation:
// well-known SIDs, an absolute descriptor with a one-ACE DACL, and one with an owner only.
#pragma once
#include "windows.h"

#include <cstdint>
#include <memory>

struct SidDeleter {
    void operator()(void* sid) const {
        if (sid) FreeSid(sid);
    }
};
using SidPtr = std::unique_ptr<void, SidDeleter>;

struct LocalDeleter {
    void operator()(void* block) const {
        if (block) LocalFree(block);
    }
};
template <typename T>
using LocalPtr = std::unique_ptr<T, LocalDeleter>;

// Everyone (S-1-1-0) and BUILTIN\Administrators (S-1-5-32-544); null on failure.
SidPtr SecEveryoneSid();
SidPtr SecAdministratorsSid();

// An absolute descriptor whose DACL holds one ACCESS_ALLOWED ACE for `sid`. The record
// owns its SID (when given one to keep), ACL and descriptor.
struct OwnedDescriptor {
    SidPtr sid;
    LocalPtr<ACL> acl;
    LocalPtr<SECURITY_DESCRIPTOR> descriptor;
    PSECURITY_DESCRIPTOR get() const { return descriptor.get(); }
    explicit operator bool() const { return descriptor != nullptr; }
};
// DACL: one allowed ACE of `mask` with `aceFlags` for `sid`; owner and group left unset
// unless `withOwnerAndGroup` (then both are `sid`).
OwnedDescriptor SecBuildSingleAceDescriptor(SidPtr sid, ACCESS_MASK mask, BYTE aceFlags,
                                            bool withOwnerAndGroup = false);
// No DACL; the owner is `sid`.
OwnedDescriptor SecBuildOwnerDescriptor(SidPtr sid);
