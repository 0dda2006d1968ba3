// Access tokens. The process token is made from the machine's settings as they stand when it is
// opened, so a test that switches the user or the administrator setting sees the change;
// a token handle keeps the identity it was opened with, as a Windows token does.
#include "base/errors.h"
#include "base/handles.h"
#include "base/kernel_object.h"
#include "base/machine.h"
#include "base/text.h"
#include "host/generations.h"
#include "security/security_internal.h"
#include "spooler/winddiui.h"

#include <cstring>
#include <memory>
#include <optional>

namespace zunt::win {
namespace {

// Sub-authorities of the simulated machine's account domain (S-1-5-21-a-b-c).
constexpr DWORD kDomain[3] = {3650159542u, 1822375441u, 2915237413u};

struct TokenObject : KernelObject {
  Identity identity;
  TOKEN_TYPE type = TokenPrimary;
  SECURITY_IMPERSONATION_LEVEL level = SecurityAnonymous;
  DWORD access = 0;
  ObjectKind Kind() const override { return ObjectKind::Token; }
};

// The thread's impersonation, set by ImpersonateSelf.
thread_local std::shared_ptr<TokenObject> tImpersonation;

DWORD UserRid(const std::u16string& name) {
  std::string upper = ToUtf8(Upcase(name));
  if (upper == "ADMINISTRATOR") return DOMAIN_USER_RID_ADMIN;
  uint32_t hash = 2166136261u;  // FNV-1a: the same name gives the same SID on every run
  for (unsigned char c : upper) hash = (hash ^ c) * 16777619u;
  return 1000 + hash % 1000000u;
}


HANDLE OpenToken(const TokenObject& source, DWORD access) {
  auto token = std::make_shared<TokenObject>(source);
  token->access = access;
  return RegisterHandle(token);
}

}  // namespace

bool Identity::Has(const void* sid) const {
  SidBytes wanted = SidOf(sid);
  if (wanted.empty()) return false;
  if (wanted == user) return true;
  for (const auto& g : groups)
    if (g == wanted) return true;
  return false;
}

namespace {

Identity MakeProcessIdentity() {
  Identity id;
  std::u16string name = MachineSettingW("user");
  bool system = EqualsIgnoreCase(name, u"SYSTEM");
  id.administrator = system || MachineSettingInt("administrator", 1) == 1;
  id.user = system ? MakeSid(5, {SECURITY_LOCAL_SYSTEM_RID})
                   : MakeSid(5, {SECURITY_NT_NON_UNIQUE, kDomain[0], kDomain[1], kDomain[2], UserRid(name)});
  id.groups.push_back(MakeSid(1, {SECURITY_WORLD_RID}));
  id.groups.push_back(MakeSid(5, {SECURITY_BUILTIN_DOMAIN_RID, DOMAIN_ALIAS_RID_USERS}));
  id.groups.push_back(MakeSid(5, {SECURITY_AUTHENTICATED_USER_RID}));
  if (id.administrator) id.groups.push_back(MakeSid(5, {SECURITY_BUILTIN_DOMAIN_RID, DOMAIN_ALIAS_RID_ADMINS}));
  return id;
}

}  // namespace

// Asked at every token opened and access checked: kept per thread while the machine's
// settings counter stands still (read before the settings, so a change in between is read
// again at the next call).
Identity ProcessIdentity() {
  thread_local std::optional<GenerationStamp> stamp;
  thread_local Identity kept;
  const std::optional<GenerationStamp> now = ReadGeneration(Generation::MachineSettings);
  if (!now || now != stamp) {
    kept = MakeProcessIdentity();
    stamp = now;
  }
  return kept;
}

Identity EffectiveIdentity() { return tImpersonation ? tImpersonation->identity : ProcessIdentity(); }

// Token handles for AccessCheck and CheckTokenMembership: null when the handle is no token.
std::shared_ptr<TokenObject> LookupToken(HANDLE handle) {
  return LookupHandleAs<TokenObject>(handle, ObjectKind::Token);
}

}  // namespace zunt::win

using namespace zunt::win;

BOOL WINAPI OpenProcessToken(HANDLE process, DWORD desiredAccess, PHANDLE token) {
  if (!process || !token) return Fail(ERROR_INVALID_PARAMETER);
  TokenObject source;
  source.identity = ProcessIdentity();
  source.type = TokenPrimary;
  *token = OpenToken(source, desiredAccess);
  return TRUE;
}

BOOL WINAPI OpenThreadToken(HANDLE thread, DWORD desiredAccess, BOOL /*openAsSelf*/, PHANDLE token) {
  if (!thread || !token) return Fail(ERROR_INVALID_PARAMETER);
  if (!tImpersonation) return Fail(ERROR_NO_TOKEN);
  *token = OpenToken(*tImpersonation, desiredAccess);
  return TRUE;
}

BOOL WINAPI ImpersonateSelf(SECURITY_IMPERSONATION_LEVEL level) {
  if (level < SecurityAnonymous || level > SecurityDelegation) return Fail(ERROR_BAD_IMPERSONATION_LEVEL);
  auto token = std::make_shared<TokenObject>();
  token->identity = ProcessIdentity();
  token->type = TokenImpersonation;
  token->level = level;
  tImpersonation = std::move(token);
  return TRUE;
}

BOOL WINAPI RevertToSelf(void) {
  tImpersonation.reset();
  return TRUE;
}

BOOL WINAPI GetTokenInformation(HANDLE handle, TOKEN_INFORMATION_CLASS infoClass, LPVOID information, DWORD length,
                                PDWORD returnLength) {
  auto token = LookupToken(handle);
  if (!token) return Fail(ERROR_INVALID_HANDLE);
  if (!returnLength) return Fail(ERROR_INVALID_PARAMETER);
  if (!(token->access & TOKEN_QUERY)) return Fail(ERROR_ACCESS_DENIED);
  const Identity& id = token->identity;
  std::vector<BYTE> out;
  auto put = [&out](size_t at, const void* value, size_t size) { std::memcpy(out.data() + at, value, size); };
  switch (infoClass) {
    case TokenUser:
    case TokenOwner: {
      // The pointer is written as an offset and fixed up once the caller's buffer is known.
      bool owner = infoClass == TokenOwner;
      const SidBytes& sid = owner && id.administrator ? id.groups.back() : id.user;
      size_t head = owner ? sizeof(PSID) : sizeof(TOKEN_USER);
      out.assign(head + sid.size(), 0);
      put(head, sid.data(), sid.size());
      break;
    }
    case TokenGroups: {
      size_t head = offsetof(TOKEN_GROUPS, Groups) + sizeof(SID_AND_ATTRIBUTES) * id.groups.size();
      size_t total = head;
      for (const auto& g : id.groups) total += g.size();
      out.assign(total, 0);
      DWORD count = static_cast<DWORD>(id.groups.size());
      put(0, &count, 4);
      size_t at = head;
      for (size_t i = 0; i < id.groups.size(); ++i) {
        put(at, id.groups[i].data(), id.groups[i].size());
        at += id.groups[i].size();
      }
      break;
    }
    case TokenType: {
      out.assign(4, 0);
      DWORD type = token->type;
      put(0, &type, 4);
      break;
    }
    case TokenImpersonationLevel: {
      if (token->type != TokenImpersonation) return Fail(ERROR_INVALID_PARAMETER);
      out.assign(4, 0);
      DWORD level = token->level;
      put(0, &level, 4);
      break;
    }
    default:
      return Fail(ERROR_INVALID_PARAMETER);
  }
  *returnLength = static_cast<DWORD>(out.size());
  if (!information || length < out.size()) return Fail(ERROR_INSUFFICIENT_BUFFER);
  BYTE* base = static_cast<BYTE*>(information);
  std::memcpy(base, out.data(), out.size());
  // Point the records at the SIDs that follow them in the same buffer.
  if (infoClass == TokenUser) {
    auto* user = reinterpret_cast<TOKEN_USER*>(base);
    user->User.Sid = base + sizeof(TOKEN_USER);
    user->User.Attributes = 0;
  } else if (infoClass == TokenOwner) {
    PSID sid = base + sizeof(PSID);
    std::memcpy(base, &sid, sizeof sid);
  } else if (infoClass == TokenGroups) {
    auto* groups = reinterpret_cast<TOKEN_GROUPS*>(base);
    BYTE* at = base + offsetof(TOKEN_GROUPS, Groups) + sizeof(SID_AND_ATTRIBUTES) * id.groups.size();
    for (size_t i = 0; i < id.groups.size(); ++i) {
      groups->Groups[i].Sid = at;
      groups->Groups[i].Attributes = SE_GROUP_MANDATORY | SE_GROUP_ENABLED_BY_DEFAULT | SE_GROUP_ENABLED;
      if (id.administrator && i + 1 == id.groups.size()) groups->Groups[i].Attributes |= SE_GROUP_OWNER;
      at += id.groups[i].size();
    }
  }
  return TRUE;
}

BOOL WINAPI CheckTokenMembership(HANDLE handle, PSID sid, PBOOL isMember) {
  if (!isMember || !IsValidSid(sid)) return Fail(ERROR_INVALID_PARAMETER);
  Identity id;
  if (handle) {
    auto token = LookupToken(handle);
    if (!token) return Fail(ERROR_INVALID_HANDLE);
    if (token->type != TokenImpersonation) return Fail(ERROR_NO_IMPERSONATION_TOKEN);
    id = token->identity;
  } else {
    id = EffectiveIdentity();
  }
  *isMember = id.Has(sid) ? TRUE : FALSE;
  return TRUE;
}

void WINAPI MapGenericMask(PDWORD accessMask, PGENERIC_MAPPING mapping) {
  if (!accessMask || !mapping) return;
  DWORD mask = *accessMask;
  if (mask & GENERIC_READ) mask |= mapping->GenericRead;
  if (mask & GENERIC_WRITE) mask |= mapping->GenericWrite;
  if (mask & GENERIC_EXECUTE) mask |= mapping->GenericExecute;
  if (mask & GENERIC_ALL) mask |= mapping->GenericAll;
  *accessMask = mask & ~(GENERIC_READ | GENERIC_WRITE | GENERIC_EXECUTE | GENERIC_ALL);
}

BOOL WINAPI AccessCheck(PSECURITY_DESCRIPTOR descriptor, HANDLE clientToken, DWORD desiredAccess,
                        PGENERIC_MAPPING mapping, PPRIVILEGE_SET privileges, LPDWORD privilegesLength,
                        LPDWORD grantedAccess, LPBOOL accessStatus) {
  if (!mapping || !privilegesLength || !grantedAccess || !accessStatus) return Fail(ERROR_INVALID_PARAMETER);
  DescriptorParts parts;
  // Windows insists on an owner and a group in the descriptor it checks against.
  if (!ParseDescriptor(descriptor, SIZE_MAX / 2, parts) || !parts.owner || !parts.group)
    return Fail(ERROR_INVALID_SECURITY_DESCR);
  auto token = LookupToken(clientToken);
  if (!token) return Fail(ERROR_INVALID_HANDLE);
  if (token->type != TokenImpersonation) return Fail(ERROR_NO_IMPERSONATION_TOKEN);
  if (token->level < SecurityIdentification) return Fail(ERROR_BAD_IMPERSONATION_LEVEL);
  if (!(token->access & TOKEN_QUERY)) return Fail(ERROR_ACCESS_DENIED);
  if (desiredAccess & (GENERIC_READ | GENERIC_WRITE | GENERIC_EXECUTE | GENERIC_ALL))
    return Fail(ERROR_GENERIC_NOT_MAPPED);
  if (*privilegesLength < sizeof(PRIVILEGE_SET) || !privileges) {
    *privilegesLength = sizeof(PRIVILEGE_SET);
    return Fail(ERROR_INSUFFICIENT_BUFFER);
  }
  privileges->PrivilegeCount = 0;
  privileges->Control = 0;
  bool all = false;
  DWORD granted = EvaluateAccess(parts, token->identity, desiredAccess, *mapping, all);
  if (all && granted != 0) {
    *grantedAccess = granted;
    *accessStatus = TRUE;
    SetCallError(ERROR_SUCCESS);
  } else {
    *grantedAccess = 0;
    *accessStatus = FALSE;
    SetCallError(ERROR_ACCESS_DENIED);
  }
  return TRUE;
}

namespace {
// RevertToPrinterSelf calls of this thread not yet answered by ImpersonatePrinterClient.
thread_local long tPrinterReverts = 0;
}  // namespace

// The spooler's own identity for the thread (its impersonation dropped) and a token of
// the client's for the call that gives it back. A thread that was not impersonating gets
// a primary token of the process's identity, which gives back "not impersonating".
HANDLE WINAPI RevertToPrinterSelf(void) {
  TokenObject client;
  if (tImpersonation) {
    client = *tImpersonation;
  } else {
    client.identity = ProcessIdentity();
    client.type = TokenPrimary;
  }
  client.access = TOKEN_IMPERSONATE | TOKEN_QUERY;
  HANDLE token = OpenToken(client, client.access);
  tImpersonation.reset();
  ++tPrinterReverts;
  return token;
}

BOOL WINAPI ImpersonatePrinterClient(HANDLE hToken) {
  auto token = LookupToken(hToken);
  if (!token) return Fail(ERROR_INVALID_HANDLE);
  if (token->type == TokenImpersonation)
    tImpersonation = std::make_shared<TokenObject>(*token);
  else
    tImpersonation.reset();
  CloseHandle(hToken);
  --tPrinterReverts;
  return TRUE;
}

long ZuntPrinterRevertBalance() { return tPrinterReverts; }
