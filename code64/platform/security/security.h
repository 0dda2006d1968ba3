// Security: SIDs, ACLs, security descriptors, access tokens and access checks, with
// Windows' byte layouts (x64). Files and folders keep their descriptors; the stand-in
// decides access itself from the current token (the machine's "user" and "administrator"
// settings), since the host's own permissions mean nothing to the simulated machine.
#pragma once
#include "base/wintypes.h"

#ifndef ERROR_UNKNOWN_REVISION
#define ERROR_UNKNOWN_REVISION 1305L
#endif
#ifndef ERROR_REVISION_MISMATCH
#define ERROR_REVISION_MISMATCH 1306L
#endif
#ifndef ERROR_ALLOTTED_SPACE_EXCEEDED
#define ERROR_ALLOTTED_SPACE_EXCEEDED 1344L
#endif
#ifndef ERROR_GENERIC_NOT_MAPPED
#define ERROR_GENERIC_NOT_MAPPED 1360L
#endif
#ifndef ERROR_BAD_DESCRIPTOR_FORMAT
#define ERROR_BAD_DESCRIPTOR_FORMAT 1361L
#endif

typedef PVOID PSID;
typedef PVOID PSECURITY_DESCRIPTOR;
typedef WORD SECURITY_DESCRIPTOR_CONTROL, *PSECURITY_DESCRIPTOR_CONTROL;
typedef DWORD SECURITY_INFORMATION, *PSECURITY_INFORMATION;

// The six bytes are one big-endian number, so the authorities below put their value in the last
// byte: {0, 0, 0, 0, 0, 5} is the 5 in S-1-5-18.
typedef struct _SID_IDENTIFIER_AUTHORITY {
  BYTE Value[6];
} SID_IDENTIFIER_AUTHORITY, *PSID_IDENTIFIER_AUTHORITY;
static_assert(sizeof(SID_IDENTIFIER_AUTHORITY) == 6);

#define SID_REVISION 1
#define SID_MAX_SUB_AUTHORITIES 15
// Variable length: SubAuthority is declared with one entry but runs on for SubAuthorityCount
// entries. The real size is 8 + 4 * count, so S-1-5-32-544 takes 16 bytes while sizeof(SID) is 12;
// a plain struct copy would cut it short.
typedef struct _SID {
  BYTE Revision;
  BYTE SubAuthorityCount;
  SID_IDENTIFIER_AUTHORITY IdentifierAuthority;
  DWORD SubAuthority[1];
} SID;
static_assert(sizeof(SID) == 12);
#define SECURITY_MAX_SID_SIZE (8 + SID_MAX_SUB_AUTHORITIES * 4)

// The outer braces are for the struct and the inner ones for its Value array, so these macros work
// as initializers, not as general expressions.
#define SECURITY_NULL_SID_AUTHORITY {{0, 0, 0, 0, 0, 0}}
#define SECURITY_WORLD_SID_AUTHORITY {{0, 0, 0, 0, 0, 1}}
#define SECURITY_LOCAL_SID_AUTHORITY {{0, 0, 0, 0, 0, 2}}
#define SECURITY_CREATOR_SID_AUTHORITY {{0, 0, 0, 0, 0, 3}}
#define SECURITY_NT_AUTHORITY {{0, 0, 0, 0, 0, 5}}

// A RID has meaning only together with the authority and sub-authorities before it. The zeros here
// are not interchangeable: under authority 1 it gives S-1-1-0 (everyone), under authority 3
// S-1-3-0 (creator owner).
#define SECURITY_NULL_RID 0x00000000u
#define SECURITY_WORLD_RID 0x00000000u
#define SECURITY_LOCAL_RID 0x00000000u
#define SECURITY_CREATOR_OWNER_RID 0x00000000u
#define SECURITY_INTERACTIVE_RID 0x00000004u
#define SECURITY_AUTHENTICATED_USER_RID 0x0000000Bu
#define SECURITY_LOCAL_SYSTEM_RID 0x00000012u
#define SECURITY_NT_NON_UNIQUE 0x00000015u
#define SECURITY_BUILTIN_DOMAIN_RID 0x00000020u
// 500 in decimal. UserRid gives it to the name ADMINISTRATOR; other names are hashed into 1000 to
// 1000999 and so cannot collide with it.
#define DOMAIN_USER_RID_ADMIN 0x000001F4u
// 544 in decimal, used below SECURITY_BUILTIN_DOMAIN_RID as S-1-5-32-544. MakeProcessIdentity must
// add this group last, because GetTokenInformation takes the last group of an administrator as the
// token's owner.
#define DOMAIN_ALIAS_RID_ADMINS 0x00000220u
#define DOMAIN_ALIAS_RID_USERS 0x00000221u
#define DOMAIN_ALIAS_RID_GUESTS 0x00000222u
#define DOMAIN_ALIAS_RID_POWER_USERS 0x00000223u

// Header of a block in which the ACEs follow directly. AclSize counts the whole block in bytes,
// header and free space included, and being a WORD it limits an ACL to 65535 bytes.
typedef struct _ACL {
  BYTE AclRevision;
  BYTE Sbz1;
  WORD AclSize;
  WORD AceCount;
  WORD Sbz2;
} ACL, *PACL;
static_assert(sizeof(ACL) == 8);
#define ACL_REVISION 2
#define ACL_REVISION_DS 4
#define MAXDWORD 0xFFFFFFFFu

typedef struct _ACE_HEADER {
  BYTE AceType;
  BYTE AceFlags;
  // Bytes from this ACE to the next one, so it has to cover the header, the mask and the whole
  // SID; a wrong value breaks the walk over everything after it.
  WORD AceSize;
} ACE_HEADER, *PACE_HEADER;
static_assert(sizeof(ACE_HEADER) == 4);

#define ACCESS_ALLOWED_ACE_TYPE 0x0
#define ACCESS_DENIED_ACE_TYPE 0x1
#define OBJECT_INHERIT_ACE 0x1
#define CONTAINER_INHERIT_ACE 0x2
#define NO_PROPAGATE_INHERIT_ACE 0x4
#define INHERIT_ONLY_ACE 0x8
#define INHERITED_ACE 0x10
#define VALID_INHERIT_FLAGS 0x1F

// SidStart is not a pointer but the first four bytes of the SID itself, which begins at offset 8.
// The ACE's size is therefore sizeof(ACCESS_ALLOWED_ACE) - 4 + SID length: 12 - 4 + 16 = 24 for a
// SID with two sub-authorities.
typedef struct _ACCESS_ALLOWED_ACE {
  ACE_HEADER Header;
  ACCESS_MASK Mask;
  DWORD SidStart;
} ACCESS_ALLOWED_ACE, *PACCESS_ALLOWED_ACE;
typedef struct _ACCESS_DENIED_ACE {
  ACE_HEADER Header;
  ACCESS_MASK Mask;
  DWORD SidStart;
} ACCESS_DENIED_ACE, *PACCESS_DENIED_ACE;
static_assert(sizeof(ACCESS_ALLOWED_ACE) == 12 && offsetof(ACCESS_ALLOWED_ACE, SidStart) == 8);
static_assert(sizeof(ACCESS_DENIED_ACE) == 12);

#define SECURITY_DESCRIPTOR_REVISION 1
#define SECURITY_DESCRIPTOR_MIN_LENGTH 40
#define SE_OWNER_DEFAULTED 0x0001
#define SE_GROUP_DEFAULTED 0x0002
// Tells a missing DACL from a NULL one: with this bit set and a null Dacl, everything is allowed.
#define SE_DACL_PRESENT 0x0004
#define SE_DACL_DEFAULTED 0x0008
#define SE_SACL_PRESENT 0x0010
#define SE_SACL_DEFAULTED 0x0020
#define SE_DACL_PROTECTED 0x1000
// Says which of the two structs below lies over the bytes. Both begin with the same four bytes, so
// Control can be read before the form is known.
#define SE_SELF_RELATIVE 0x8000

// Absolute form: pointers (x64).
typedef struct _SECURITY_DESCRIPTOR {
  BYTE Revision;
  BYTE Sbz1;
  SECURITY_DESCRIPTOR_CONTROL Control;
  // This form refers to its SIDs and ACLs by address, so they must outlive the descriptor, and
  // copying the struct does not copy them.
  PSID Owner;
  PSID Group;
  PACL Sacl;
  PACL Dacl;
} SECURITY_DESCRIPTOR, *PISECURITY_DESCRIPTOR;
// Four bytes of padding after Control align Owner to 8; four 8-byte pointers then end at 40.
static_assert(sizeof(SECURITY_DESCRIPTOR) == 40 && offsetof(SECURITY_DESCRIPTOR, Owner) == 8 &&
              offsetof(SECURITY_DESCRIPTOR, Dacl) == 32);

// Self-relative form: offsets from the descriptor's start (0 = absent).
typedef struct _SECURITY_DESCRIPTOR_RELATIVE {
  BYTE Revision;
  BYTE Sbz1;
  SECURITY_DESCRIPTOR_CONTROL Control;
  DWORD Owner;
  DWORD Group;
  DWORD Sacl;
  DWORD Dacl;
} SECURITY_DESCRIPTOR_RELATIVE, *PISECURITY_DESCRIPTOR_RELATIVE;
static_assert(sizeof(SECURITY_DESCRIPTOR_RELATIVE) == 20);

#define OWNER_SECURITY_INFORMATION 0x00000001u
#define GROUP_SECURITY_INFORMATION 0x00000002u
#define DACL_SECURITY_INFORMATION 0x00000004u
#define SACL_SECURITY_INFORMATION 0x00000008u

// MapGenericMask ORs in the field for each generic bit that is set, then clears the four generic
// bits. AccessCheck refuses a desired mask that still has one (ERROR_GENERIC_NOT_MAPPED), so
// callers map first.
typedef struct _GENERIC_MAPPING {
  ACCESS_MASK GenericRead;
  ACCESS_MASK GenericWrite;
  ACCESS_MASK GenericExecute;
  ACCESS_MASK GenericAll;
} GENERIC_MAPPING, *PGENERIC_MAPPING;
static_assert(sizeof(GENERIC_MAPPING) == 16);

// Two 32-bit halves rather than one 64-bit value keep the alignment at 4; otherwise
// LUID_AND_ATTRIBUTES would grow from 12 to 16 bytes.
typedef struct _LUID {
  DWORD LowPart;
  LONG HighPart;
} LUID, *PLUID;
typedef struct _LUID_AND_ATTRIBUTES {
  LUID Luid;
  DWORD Attributes;
} LUID_AND_ATTRIBUTES;
static_assert(sizeof(LUID_AND_ATTRIBUTES) == 12);
// AccessCheck wants room for this whole struct although it reports zero privileges. With a shorter
// length or a null buffer it writes 20 to the length and fails with ERROR_INSUFFICIENT_BUFFER.
typedef struct _PRIVILEGE_SET {
  DWORD PrivilegeCount;
  DWORD Control;
  LUID_AND_ATTRIBUTES Privilege[1];
} PRIVILEGE_SET, *PPRIVILEGE_SET;
static_assert(sizeof(PRIVILEGE_SET) == 20);

// In GetTokenInformation's results Sid points into the caller's own buffer, behind the records. It
// is valid only as long as that buffer, and a byte copy of the buffer still points into the old
// one.
typedef struct _SID_AND_ATTRIBUTES {
  PSID Sid;
  DWORD Attributes;
} SID_AND_ATTRIBUTES, *PSID_AND_ATTRIBUTES;
static_assert(sizeof(SID_AND_ATTRIBUTES) == 16);
typedef struct _TOKEN_USER {
  SID_AND_ATTRIBUTES User;
} TOKEN_USER, *PTOKEN_USER;
// Groups starts at 8 because its pointers need 8-byte alignment. An administrator's token has four
// groups, so the records end at 8 + 4 * 16 = 72 and the SIDs (12 + 16 + 12 + 16 bytes) bring the
// result to 128.
typedef struct _TOKEN_GROUPS {
  DWORD GroupCount;
  SID_AND_ATTRIBUTES Groups[1];
} TOKEN_GROUPS, *PTOKEN_GROUPS;
static_assert(sizeof(TOKEN_GROUPS) == 24 && offsetof(TOKEN_GROUPS, Groups) == 8);

#define SE_GROUP_MANDATORY 0x00000001u
#define SE_GROUP_ENABLED_BY_DEFAULT 0x00000002u
#define SE_GROUP_ENABLED 0x00000004u
#define SE_GROUP_OWNER 0x00000008u

typedef enum _TOKEN_INFORMATION_CLASS {
  TokenUser = 1,
  TokenGroups = 2,
  TokenPrivileges = 3,
  // Not always the user: for an administrator GetTokenInformation returns the Administrators
  // group. The result is a bare PSID followed by the SID, without an attributes field.
  TokenOwner = 4,
  TokenPrimaryGroup = 5,
  TokenDefaultDacl = 6,
  TokenSource = 7,
  TokenType = 8,
  // Valid for impersonation tokens only; a primary token gets ERROR_INVALID_PARAMETER.
  TokenImpersonationLevel = 9,
} TOKEN_INFORMATION_CLASS;

// AccessCheck and CheckTokenMembership refuse a primary token handle with
// ERROR_NO_IMPERSONATION_TOKEN. ImpersonateSelf followed by OpenThreadToken yields a handle they
// accept.
typedef enum _TOKEN_TYPE { TokenPrimary = 1, TokenImpersonation = 2 } TOKEN_TYPE;

// The numeric order matters: ImpersonateSelf checks the range from first to last, and AccessCheck
// rejects levels below SecurityIdentification.
typedef enum _SECURITY_IMPERSONATION_LEVEL {
  SecurityAnonymous = 0,
  SecurityIdentification = 1,
  SecurityImpersonation = 2,
  SecurityDelegation = 3,
} SECURITY_IMPERSONATION_LEVEL;

#define TOKEN_ASSIGN_PRIMARY 0x0001u
#define TOKEN_DUPLICATE 0x0002u
#define TOKEN_IMPERSONATE 0x0004u
// Must be in the mask passed when the token is opened: the handle stores that mask as given, and
// GetTokenInformation and AccessCheck fail with ERROR_ACCESS_DENIED without this bit.
#define TOKEN_QUERY 0x0008u
#define TOKEN_QUERY_SOURCE 0x0010u
#define TOKEN_ADJUST_PRIVILEGES 0x0020u
#define TOKEN_ADJUST_GROUPS 0x0040u
#define TOKEN_ADJUST_DEFAULT 0x0080u
#define TOKEN_READ (STANDARD_RIGHTS_READ | TOKEN_QUERY)
#define TOKEN_ALL_ACCESS 0x000F01FFu

// SIDs.
WINAPI_EXPORT BOOL WINAPI AllocateAndInitializeSid(PSID_IDENTIFIER_AUTHORITY authority, BYTE subAuthorityCount,
                                                   DWORD sub0, DWORD sub1, DWORD sub2, DWORD sub3, DWORD sub4,
                                                   DWORD sub5, DWORD sub6, DWORD sub7, PSID* sid);
WINAPI_EXPORT PVOID WINAPI FreeSid(PSID sid);
WINAPI_EXPORT DWORD WINAPI GetLengthSid(PSID sid);
WINAPI_EXPORT BOOL WINAPI IsValidSid(PSID sid);
WINAPI_EXPORT BOOL WINAPI EqualSid(PSID sid1, PSID sid2);
WINAPI_EXPORT BOOL WINAPI CopySid(DWORD destinationLength, PSID destination, PSID source);
WINAPI_EXPORT BOOL WINAPI InitializeSid(PSID sid, PSID_IDENTIFIER_AUTHORITY authority, BYTE subAuthorityCount);
WINAPI_EXPORT PDWORD WINAPI GetSidSubAuthority(PSID sid, DWORD index);
WINAPI_EXPORT DWORD WINAPI GetSidLengthRequired(BYTE subAuthorityCount);

// ACLs.
WINAPI_EXPORT BOOL WINAPI InitializeAcl(PACL acl, DWORD length, DWORD revision);
WINAPI_EXPORT BOOL WINAPI IsValidAcl(PACL acl);
WINAPI_EXPORT BOOL WINAPI AddAce(PACL acl, DWORD revision, DWORD startingIndex, LPVOID aceList, DWORD aceListLength);
WINAPI_EXPORT BOOL WINAPI AddAccessAllowedAce(PACL acl, DWORD revision, DWORD accessMask, PSID sid);
WINAPI_EXPORT BOOL WINAPI AddAccessAllowedAceEx(PACL acl, DWORD revision, DWORD aceFlags, DWORD accessMask,
                                                PSID sid);
WINAPI_EXPORT BOOL WINAPI AddAccessDeniedAce(PACL acl, DWORD revision, DWORD accessMask, PSID sid);
WINAPI_EXPORT BOOL WINAPI AddAccessDeniedAceEx(PACL acl, DWORD revision, DWORD aceFlags, DWORD accessMask,
                                               PSID sid);
WINAPI_EXPORT BOOL WINAPI GetAce(PACL acl, DWORD index, LPVOID* ace);

// Security descriptors.
WINAPI_EXPORT BOOL WINAPI InitializeSecurityDescriptor(PSECURITY_DESCRIPTOR descriptor, DWORD revision);
WINAPI_EXPORT BOOL WINAPI IsValidSecurityDescriptor(PSECURITY_DESCRIPTOR descriptor);
WINAPI_EXPORT BOOL WINAPI SetSecurityDescriptorDacl(PSECURITY_DESCRIPTOR descriptor, BOOL daclPresent, PACL dacl,
                                                    BOOL daclDefaulted);
WINAPI_EXPORT BOOL WINAPI GetSecurityDescriptorDacl(PSECURITY_DESCRIPTOR descriptor, LPBOOL daclPresent, PACL* dacl,
                                                    LPBOOL daclDefaulted);
WINAPI_EXPORT BOOL WINAPI SetSecurityDescriptorOwner(PSECURITY_DESCRIPTOR descriptor, PSID owner,
                                                     BOOL ownerDefaulted);
WINAPI_EXPORT BOOL WINAPI GetSecurityDescriptorOwner(PSECURITY_DESCRIPTOR descriptor, PSID* owner,
                                                     LPBOOL ownerDefaulted);
WINAPI_EXPORT BOOL WINAPI SetSecurityDescriptorGroup(PSECURITY_DESCRIPTOR descriptor, PSID group,
                                                     BOOL groupDefaulted);
WINAPI_EXPORT BOOL WINAPI GetSecurityDescriptorGroup(PSECURITY_DESCRIPTOR descriptor, PSID* group,
                                                     LPBOOL groupDefaulted);
WINAPI_EXPORT BOOL WINAPI GetSecurityDescriptorControl(PSECURITY_DESCRIPTOR descriptor,
                                                       PSECURITY_DESCRIPTOR_CONTROL control, LPDWORD revision);
WINAPI_EXPORT DWORD WINAPI GetSecurityDescriptorLength(PSECURITY_DESCRIPTOR descriptor);
WINAPI_EXPORT BOOL WINAPI MakeSelfRelativeSD(PSECURITY_DESCRIPTOR absolute, PSECURITY_DESCRIPTOR selfRelative,
                                             LPDWORD bufferLength);

// Descriptors of files and folders.
WINAPI_EXPORT BOOL WINAPI SetFileSecurityW(LPCWSTR fileName, SECURITY_INFORMATION information,
                                           PSECURITY_DESCRIPTOR descriptor);
WINAPI_EXPORT BOOL WINAPI GetFileSecurityW(LPCWSTR fileName, SECURITY_INFORMATION requested,
                                           PSECURITY_DESCRIPTOR descriptor, DWORD length, LPDWORD lengthNeeded);

// Tokens.
WINAPI_EXPORT BOOL WINAPI OpenProcessToken(HANDLE process, DWORD desiredAccess, PHANDLE token);
// Opens a copy of the calling thread's impersonation, and fails with ERROR_NO_TOKEN when there is
// none; callers then usually turn to OpenProcessToken.
WINAPI_EXPORT BOOL WINAPI OpenThreadToken(HANDLE thread, DWORD desiredAccess, BOOL openAsSelf, PHANDLE token);
// Starts from the process identity, even when the thread already impersonates, and replaces what
// was set. Other threads are not affected.
WINAPI_EXPORT BOOL WINAPI ImpersonateSelf(SECURITY_IMPERSONATION_LEVEL level);
// Succeeds also when nothing is impersonated. Token handles opened before keep their own copy of
// the identity.
WINAPI_EXPORT BOOL WINAPI RevertToSelf(void);
// returnLength is required and is set before the buffer is checked, so a first call with a null
// buffer fails with ERROR_INSUFFICIENT_BUFFER but yields the size for the second.
WINAPI_EXPORT BOOL WINAPI GetTokenInformation(HANDLE token, TOKEN_INFORMATION_CLASS infoClass, LPVOID information,
                                              DWORD length, PDWORD returnLength);
// A null token means the identity in effect: the thread's impersonation, else the process.
WINAPI_EXPORT BOOL WINAPI CheckTokenMembership(HANDLE token, PSID sid, PBOOL isMember);
WINAPI_EXPORT void WINAPI MapGenericMask(PDWORD accessMask, PGENERIC_MAPPING mapping);
// The return value only says whether the check could be made. A denial returns TRUE with
// accessStatus FALSE, grantedAccess 0 and last error ERROR_ACCESS_DENIED, so callers must test
// both. The descriptor needs an owner and a group, else the call fails with
// ERROR_INVALID_SECURITY_DESCR.
WINAPI_EXPORT BOOL WINAPI AccessCheck(PSECURITY_DESCRIPTOR descriptor, HANDLE clientToken, DWORD desiredAccess,
                                      PGENERIC_MAPPING mapping, PPRIVILEGE_SET privileges, LPDWORD privilegesLength,
                                      LPDWORD grantedAccess, LPBOOL accessStatus);
