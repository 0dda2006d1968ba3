/*
 * Checks the tokens of the process and the thread, the groups in them and AccessCheck against the
 * machine's "user" and "administrator" settings. Several tests write a setting with
 * SetMachineSetting and then open a token or check a descriptor, so the expected identity follows
 * from what was written last. Process tokens serve for plain queries, while AccessCheck needs the
 * token that ImpersonateSelf puts on the thread. That token is thread state which outlives a test
 * body unless it is reverted, so the fixture reverts it in its teardown.
 */
#include "security_test_support.h"
#include "support/machine_fixture.h"

#include "base/errors.h"
#include "base/handles.h"
#include "base/machine.h"
#include "registry/registry.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace zunt::test {
namespace {

// These are the pseudo handles Windows gives for the calling process and the calling thread. They
// are not entries of a handle table and need no CloseHandle.
const HANDLE kCurrentProcess = reinterpret_cast<HANDLE>(-1);
const HANDLE kCurrentThread = reinterpret_cast<HANDLE>(-2);

class Tokens : public MachineTest {
 protected:
  // Runs after a failed ASSERT as well, so an impersonation left behind cannot give the next test
  // a thread token where it expects ERROR_NO_TOKEN.
  void TearDown() override { RevertToSelf(); }
};

// The administrator test as Windows code writes it: impersonate self, check the thread's
// token against a descriptor that grants right 1 to BUILTIN\Administrators only.
BOOL CheckAdministratorToken() {
  // The result is kept because RevertToSelf at the end may only undo an impersonation that this
  // call made.
  BOOL impersonating = ImpersonateSelf(SecurityImpersonation);
  HANDLE token = nullptr;
  // Only a thread without a token falls back to the process token. AccessCheck refuses such a
  // primary token, so the answer on that path is FALSE.
  if (!OpenThreadToken(kCurrentThread, TOKEN_QUERY, FALSE, &token)) {
    if (GetLastError() != ERROR_NO_TOKEN || !OpenProcessToken(kCurrentProcess, TOKEN_QUERY, &token)) return FALSE;
  }
  SidPtr admins = AdministratorsSid();
  // The 16 bytes are the 8 of the ACL header and the 8 of the ACE's header and mask; the SID
  // follows them. Administrators has two subauthorities, so its SID takes 8 + 2 * 4 = 16 bytes,
  // and (16 + 16 + 3) / 4 gives 8 DWORDs, exactly the 32 bytes needed. DWORD elements also keep
  // the ACL aligned.
  std::vector<DWORD> aclStorage((GetLengthSid(admins.get()) + 16 + 3) / 4);
  auto* acl = reinterpret_cast<PACL>(aclStorage.data());
  SECURITY_DESCRIPTOR sd{};
  BOOL status = FALSE;
  // The descriptor is absolute: it holds pointers to the ACL and the SID, so aclStorage and admins
  // must live until AccessCheck returns. Owner and group are set because AccessCheck rejects a
  // descriptor without them.
  if (InitializeAcl(acl, static_cast<DWORD>(aclStorage.size() * 4), ACL_REVISION) &&
      AddAccessAllowedAce(acl, ACL_REVISION, 3, admins.get()) &&
      InitializeSecurityDescriptor(&sd, SECURITY_DESCRIPTOR_REVISION) &&
      SetSecurityDescriptorDacl(&sd, TRUE, acl, FALSE) && SetSecurityDescriptorOwner(&sd, admins.get(), FALSE) &&
      SetSecurityDescriptorGroup(&sd, admins.get(), FALSE) && IsValidSecurityDescriptor(&sd)) {
    GENERIC_MAPPING mapping = {1, 2, 0, 3};
    // Room for a PRIVILEGE_SET with one entry: two DWORDs and a 12-byte LUID_AND_ATTRIBUTES make
    // 20 bytes.
    BYTE privileges[20];
    DWORD privilegesLength = sizeof privileges;
    DWORD granted = 0;
    // The return value tells whether the check could run, and status whether access was granted. A
    // check that could not run counts as not an administrator.
    if (!AccessCheck(&sd, token, 1, &mapping, reinterpret_cast<PPRIVILEGE_SET>(privileges), &privilegesLength,
                     &granted, &status))
      status = FALSE;
  }
  CloseHandle(token);
  if (impersonating) RevertToSelf();
  return status;
}

TEST_F(Tokens, AdministratorTestFollowsTheMachineSetting) {
  for (const char* admin : {"1", "0"}) {
    ASSERT_TRUE(zunt::win::SetMachineSetting("administrator", admin));
    EXPECT_EQ(CheckAdministratorToken(), admin[0] == '1' ? TRUE : FALSE) << admin;

    SidPtr admins = AdministratorsSid();
    // Starts as neither TRUE nor FALSE, so a call that succeeds without writing the answer fails
    // the comparison below.
    BOOL member = -1;
    // A null token asks about the caller's own identity. CheckAdministratorToken has reverted by
    // now, so that is the process's.
    ASSERT_TRUE(CheckTokenMembership(nullptr, admins.get(), &member));
    EXPECT_EQ(member, admin[0] == '1' ? TRUE : FALSE);
    SidPtr everyone = EveryoneSid();
    ASSERT_TRUE(CheckTokenMembership(nullptr, everyone.get(), &member));
    EXPECT_TRUE(member);
  }
}

// The identity behind tokens and the registry's access checks is kept per process while
// the machine's settings stand still; another process's change is seen at the next call.
TEST_F(Tokens, AnotherProcessesChangeOfTheAdministratorSettingIsSeenAtTheNextCall) {
  ASSERT_TRUE(zunt::win::SetMachineSetting("administrator", "1"));
  // Makes this process work out its identity as administrator before the other process changes the
  // setting; without it the later check could not show a stale answer.
  ASSERT_TRUE(CheckAdministratorToken());
  HKEY key = nullptr;
  ASSERT_EQ(RegCreateKeyW(HKEY_LOCAL_MACHINE, u"SOFTWARE\\Before", &key), ERROR_SUCCESS);
  RegCloseKey(key);
  pid_t pid = fork();
  ASSERT_GE(pid, 0);
  // The child leaves with _exit so that it runs neither the fixture's teardown nor the rest of the
  // test program. Its exit code carries the result of the write.
  if (pid == 0) _exit(zunt::win::SetMachineSetting("administrator", "0") ? 0 : 1);
  int status = 0;
  // Waiting for the child guarantees that the setting is written before this process asks again.
  ASSERT_EQ(waitpid(pid, &status, 0), pid);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  EXPECT_FALSE(CheckAdministratorToken());
  EXPECT_EQ(RegCreateKeyW(HKEY_LOCAL_MACHINE, u"SOFTWARE\\After", &key), ERROR_ACCESS_DENIED);
}

TEST_F(Tokens, AccessCheckNeedsAnImpersonationTokenAndRoomForPrivileges) {
  SidPtr admins = AdministratorsSid();
  auto d = AllowDescriptor(admins.get(), 3);
  SetSecurityDescriptorOwner(&d->sd, admins.get(), FALSE);
  SetSecurityDescriptorGroup(&d->sd, admins.get(), FALSE);
  GENERIC_MAPPING mapping = {1, 2, 0, 3};
  PRIVILEGE_SET privileges{};
  DWORD length = 0, granted = 0;
  BOOL status = FALSE;

  HANDLE primary = nullptr;
  ASSERT_TRUE(OpenProcessToken(kCurrentProcess, TOKEN_QUERY, &primary));
  // The buffer is large enough here, so the refusal can only come from the token being a primary
  // one.
  length = sizeof privileges;
  EXPECT_FALSE(AccessCheck(&d->sd, primary, 1, &mapping, &privileges, &length, &granted, &status));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NO_IMPERSONATION_TOKEN));
  CloseHandle(primary);

  ASSERT_TRUE(ImpersonateSelf(SecurityImpersonation));
  HANDLE token = nullptr;
  ASSERT_TRUE(OpenThreadToken(kCurrentThread, TOKEN_QUERY, TRUE, &token));
  // With no room for privileges the call fails and writes the needed size into length. The calls
  // below rely on that value as their buffer size.
  length = 0;
  EXPECT_FALSE(AccessCheck(&d->sd, token, 1, &mapping, &privileges, &length, &granted, &status));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER));
  EXPECT_EQ(length, sizeof(PRIVILEGE_SET));
  // AccessCheck takes no generic rights: the caller must first map them, here GENERIC_READ to 1,
  // with MapGenericMask.
  EXPECT_FALSE(AccessCheck(&d->sd, token, GENERIC_READ, &mapping, &privileges, &length, &granted, &status));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_GENERIC_NOT_MAPPED));
  ASSERT_TRUE(AccessCheck(&d->sd, token, MAXIMUM_ALLOWED, &mapping, &privileges, &length, &granted, &status));
  EXPECT_TRUE(status);
  EXPECT_EQ(granted & 3u, 3u);  // with what the owner may always do besides
  // Without an owner and a group the descriptor is not one AccessCheck takes.
  SetSecurityDescriptorGroup(&d->sd, nullptr, FALSE);
  EXPECT_FALSE(AccessCheck(&d->sd, token, 1, &mapping, &privileges, &length, &granted, &status));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_SECURITY_DESCR));
  CloseHandle(token);
}

TEST_F(Tokens, ThreadTokenExistsOnlyWhileImpersonating) {
  HANDLE token = nullptr;
  EXPECT_FALSE(OpenThreadToken(kCurrentThread, TOKEN_QUERY, TRUE, &token));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NO_TOKEN));
  ASSERT_TRUE(ImpersonateSelf(SecurityImpersonation));
  ASSERT_TRUE(OpenThreadToken(kCurrentThread, TOKEN_QUERY, TRUE, &token));
  DWORD type = 0, length = 0;
  ASSERT_TRUE(GetTokenInformation(token, TokenType, &type, sizeof type, &length));
  EXPECT_EQ(type, static_cast<DWORD>(TokenImpersonation));
  CloseHandle(token);
  ASSERT_TRUE(RevertToSelf());
  // The closed handle was only a reference to the token; it is RevertToSelf that takes the token
  // off the thread.
  EXPECT_FALSE(OpenThreadToken(kCurrentThread, TOKEN_QUERY, TRUE, &token));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NO_TOKEN));
}

TEST_F(Tokens, TokenUserAndGroupsFollowTheMachine) {
  struct Case {
    const char* user;
    const char* admin;
    BYTE subCount;
    DWORD firstSub;
    size_t groups;
  } cases[] = {
      {"User", "1", 5, SECURITY_NT_NON_UNIQUE, 4},
      {"Guest Person", "0", 5, SECURITY_NT_NON_UNIQUE, 3},
      {"SYSTEM", "0", 1, SECURITY_LOCAL_SYSTEM_RID, 4},
  };
  // An ordinary user has a SID of the form S-1-5-21 with three machine numbers and a relative id,
  // five subauthorities in all, while SYSTEM is S-1-5-18 with just one. SYSTEM has four groups
  // even with the administrator setting at "0", where the guest has three.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.user);
    ASSERT_TRUE(zunt::win::SetMachineSetting("user", c.user));
    ASSERT_TRUE(zunt::win::SetMachineSetting("administrator", c.admin));
    HANDLE token = nullptr;
    ASSERT_TRUE(OpenProcessToken(kCurrentProcess, TOKEN_QUERY, &token));
    DWORD needed = 0;
    EXPECT_FALSE(GetTokenInformation(token, TokenUser, nullptr, 0, &needed));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER));
    std::vector<BYTE> buffer(needed);
    ASSERT_TRUE(GetTokenInformation(token, TokenUser, buffer.data(), needed, &needed));
    // The SID lies inside buffer, so this pointer is good only until the buffer is refilled for
    // the groups.
    auto* sid = static_cast<SID*>(reinterpret_cast<TOKEN_USER*>(buffer.data())->User.Sid);
    EXPECT_EQ(sid->IdentifierAuthority.Value[5], 5);
    EXPECT_EQ(sid->SubAuthorityCount, c.subCount);
    EXPECT_EQ(sid->SubAuthority[0], c.firstSub);

    ASSERT_FALSE(GetTokenInformation(token, TokenGroups, nullptr, 0, &needed));
    buffer.assign(needed, 0);
    ASSERT_TRUE(GetTokenInformation(token, TokenGroups, buffer.data(), needed, &needed));
    auto* groups = reinterpret_cast<TOKEN_GROUPS*>(buffer.data());
    EXPECT_EQ(groups->GroupCount, c.groups);
    SidPtr everyone = EveryoneSid();
    EXPECT_TRUE(EqualSid(groups->Groups[0].Sid, everyone.get()));
    CloseHandle(token);
  }
  // The same name gives the same SID in every process and run: two tokens agree.
  ASSERT_TRUE(zunt::win::SetMachineSetting("user", "User"));
  std::vector<BYTE> first(256), second(256);
  HANDLE a = nullptr, b = nullptr;
  DWORD n = 0;
  ASSERT_TRUE(OpenProcessToken(kCurrentProcess, TOKEN_QUERY, &a));
  ASSERT_TRUE(OpenProcessToken(kCurrentProcess, TOKEN_QUERY, &b));
  ASSERT_TRUE(GetTokenInformation(a, TokenUser, first.data(), 256, &n));
  ASSERT_TRUE(GetTokenInformation(b, TokenUser, second.data(), 256, &n));
  EXPECT_TRUE(EqualSid(reinterpret_cast<TOKEN_USER*>(first.data())->User.Sid,
                       reinterpret_cast<TOKEN_USER*>(second.data())->User.Sid));
  HANDLE noQuery = nullptr;
  // The rights asked for at opening bind the handle: without TOKEN_QUERY the same token cannot be
  // read, although the buffer is large enough.
  ASSERT_TRUE(OpenProcessToken(kCurrentProcess, TOKEN_DUPLICATE, &noQuery));
  EXPECT_FALSE(GetTokenInformation(noQuery, TokenUser, first.data(), 256, &n));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
  CloseHandle(a);
  CloseHandle(b);
  CloseHandle(noQuery);
}

}  // namespace
}  // namespace zunt::test
