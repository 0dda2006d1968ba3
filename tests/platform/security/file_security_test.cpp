/*
 * Checks that security descriptors set on files and folders are stored, read back and enforced
 * when a path is opened or its security is changed. The tests write a descriptor with
 * SetFileSecurityW or at creation, then either read it back in self-relative form or try an open
 * and compare the error. Who is asking comes from the machine setting "administrator", so a test
 * that switches to an ordinary user does so at the point where the identity should start to
 * matter. One test writes the stored bytes directly, and another changes the descriptor from a
 * forked child, to cover changes made outside this process's own calls.
 */
#include "security_test_support.h"
#include "support/machine_fixture.h"

#include "base/errors.h"
#include "base/handles.h"
#include "base/machine.h"
#include "files/files.h"

#include <chrono>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace zunt::test {
namespace {

// Gives each test a fresh folder to work in, along with helpers that read a stored descriptor and
// pick it apart.
class FileSecurity : public MachineTest {
 protected:
  const WCHAR* folder_ = u"C:\\_zunt";
  void SetUp() override {
    MachineTest::SetUp();
    ASSERT_TRUE(CreateDirectoryW(folder_, nullptr));
  }
  // Affects the checks made from this call on. Descriptors that an ordinary user might not be
  // allowed to set have to be in place before it.
  void BecomeOrdinaryUser() { ASSERT_TRUE(zunt::win::SetMachineSetting("administrator", "0")); }

  // The descriptor stored for a path, read with the two-call size protocol.
  static std::vector<BYTE> Read(const WCHAR* path, SECURITY_INFORMATION info) {
    DWORD needed = 0;
    // The first call has no buffer, so it must fail and report the size; the second then fills a
    // buffer of exactly that size. A path whose descriptor cannot be read fails the expectation on
    // the error code here.
    EXPECT_FALSE(GetFileSecurityW(path, info, nullptr, 0, &needed));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER));
    std::vector<BYTE> sd(needed);
    EXPECT_TRUE(GetFileSecurityW(path, info, sd.data(), needed, &needed));
    return sd;
  }
  // The result points into sd, so it is valid only while that vector is alive and unchanged. It is
  // nullptr when there is no DACL, when the DACL is NULL, and when the DACL is empty, since GetAce
  // then has no index 0. The cast fits denied ACEs too, as both kinds have the same layout.
  static ACCESS_ALLOWED_ACE* FirstAce(std::vector<BYTE>& sd) {
    BOOL present = FALSE, defaulted = FALSE;
    PACL dacl = nullptr;
    LPVOID ace = nullptr;
    if (!GetSecurityDescriptorDacl(sd.data(), &present, &dacl, &defaulted) || !present || !dacl ||
        !GetAce(dacl, 0, &ace))
      return nullptr;
    return static_cast<ACCESS_ALLOWED_ACE*>(ace);
  }
  static std::vector<BYTE> CurrentUserSid() {
    HANDLE token = nullptr;
    std::vector<BYTE> buffer(256);
    DWORD n = 0;
    // The handle value -1 is the pseudo-handle of the current process and needs no closing; the
    // token opened from it does.
    OpenProcessToken(reinterpret_cast<HANDLE>(-1), TOKEN_QUERY, &token);
    GetTokenInformation(token, TokenUser, buffer.data(), 256, &n);
    CloseHandle(token);
    auto* sid = reinterpret_cast<TOKEN_USER*>(buffer.data())->User.Sid;
    auto* bytes = static_cast<BYTE*>(sid);
    // The SID pointer in TOKEN_USER leads back into the local buffer, so the bytes are copied out
    // to outlive it.
    return std::vector<BYTE>(bytes, bytes + GetLengthSid(sid));
  }
};

TEST_F(FileSecurity, OwnerAndDaclAreStoredAndReadBack) {
  SidPtr admins = AdministratorsSid();
  SidPtr everyone = EveryoneSid();
  SECURITY_DESCRIPTOR owner{};
  ASSERT_TRUE(InitializeSecurityDescriptor(&owner, SECURITY_DESCRIPTOR_REVISION));
  ASSERT_TRUE(SetSecurityDescriptorOwner(&owner, admins.get(), FALSE));
  ASSERT_TRUE(SetFileSecurityW(folder_, OWNER_SECURITY_INFORMATION, &owner));
  auto dacl = AllowDescriptor(everyone.get(), FILE_ALL_ACCESS);
  // The path differs from folder_ only in case and must reach the same folder. Setting just the
  // DACL must also leave the owner stored by the previous call in place, which the combined read
  // below confirms.
  ASSERT_TRUE(SetFileSecurityW(u"c:\\_ZUNT", DACL_SECURITY_INFORMATION, &dacl->sd));

  std::vector<BYTE> sd = Read(folder_, OWNER_SECURITY_INFORMATION | DACL_SECURITY_INFORMATION);
  PSID storedOwner = nullptr;
  BOOL defaulted = TRUE;
  ASSERT_TRUE(GetSecurityDescriptorOwner(sd.data(), &storedOwner, &defaulted));
  EXPECT_TRUE(EqualSid(storedOwner, admins.get()));
  ACCESS_ALLOWED_ACE* ace = FirstAce(sd);
  ASSERT_NE(ace, nullptr);
  EXPECT_EQ(ace->Header.AceType, ACCESS_ALLOWED_ACE_TYPE);
  EXPECT_EQ(ace->Header.AceFlags, OBJECT_INHERIT_ACE | CONTAINER_INHERIT_ACE);
  EXPECT_EQ(ace->Mask, FILE_ALL_ACCESS);
  EXPECT_TRUE(EqualSid(&ace->SidStart, everyone.get()));

  // The descriptor follows a rename.
  ASSERT_TRUE(MoveFileW(folder_, u"C:\\_moved"));
  sd = Read(u"C:\\_moved", DACL_SECURITY_INFORMATION);
  EXPECT_NE(FirstAce(sd), nullptr);
  DWORD needed = 0;
  EXPECT_FALSE(GetFileSecurityW(u"C:\\_zunt", DACL_SECURITY_INFORMATION, nullptr, 0, &needed));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
}

TEST_F(FileSecurity, CreateDirectoryRecordsTheGivenDescriptor) {
  SidPtr everyone = EveryoneSid();
  auto dacl = AllowDescriptor(everyone.get(), FILE_GENERIC_READ);
  SECURITY_ATTRIBUTES sa = {sizeof sa, &dacl->sd, FALSE};
  ASSERT_TRUE(CreateDirectoryW(u"C:\\_zunt\\Sub", &sa));
  std::vector<BYTE> sd = Read(u"C:\\_zunt\\Sub", DACL_SECURITY_INFORMATION | OWNER_SECURITY_INFORMATION);
  ACCESS_ALLOWED_ACE* ace = FirstAce(sd);
  ASSERT_NE(ace, nullptr);
  EXPECT_EQ(ace->Mask, FILE_GENERIC_READ);
  PSID owner = nullptr;
  BOOL defaulted = FALSE;
  // The owner read back must be the user who created the folder, as the comparison with the
  // token's SID shows.
  ASSERT_TRUE(GetSecurityDescriptorOwner(sd.data(), &owner, &defaulted));
  EXPECT_EQ(std::vector<BYTE>(static_cast<BYTE*>(owner), static_cast<BYTE*>(owner) + GetLengthSid(owner)),
            CurrentUserSid());
  // The folder grants reading only: no new files in it.
  HANDLE h = CreateFileW(u"C:\\_zunt\\Sub\\new.txt", GENERIC_WRITE, 0, nullptr, CREATE_NEW, 0, nullptr);
  EXPECT_EQ(h, INVALID_HANDLE_VALUE);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
}

TEST_F(FileSecurity, DaclDecidesOpensDenyFirst) {
  const WCHAR* file = u"C:\\_zunt\\guarded.ini";
  HANDLE h = CreateFileW(file, GENERIC_WRITE, 0, nullptr, CREATE_NEW, 0, nullptr);
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  CloseHandle(h);
  SidPtr everyone = EveryoneSid();
  // Both cases hold the same two ACEs and differ only in their order. ACEs are evaluated from the
  // first on, until everything asked for is granted or something asked for is denied.
  struct Case {
    bool denyFirst;
    bool writeOpens;
  } cases[] = {{true, false}, {false, true}};
  for (const auto& c : cases) {
    Descriptor d;
    InitializeSecurityDescriptor(&d.sd, SECURITY_DESCRIPTOR_REVISION);
    InitializeAcl(d.Acl(), 1024, ACL_REVISION);
    // With the deny in front, a write open meets FILE_WRITE_DATA refused before any grant. With
    // the allow in front, FILE_ALL_ACCESS has already granted every requested right, so the deny
    // behind it is not reached.
    if (c.denyFirst) AddAccessDeniedAce(d.Acl(), ACL_REVISION, FILE_WRITE_DATA, everyone.get());
    AddAccessAllowedAce(d.Acl(), ACL_REVISION, FILE_ALL_ACCESS, everyone.get());
    if (!c.denyFirst) AddAccessDeniedAce(d.Acl(), ACL_REVISION, FILE_WRITE_DATA, everyone.get());
    SetSecurityDescriptorDacl(&d.sd, TRUE, d.Acl(), FALSE);
    ASSERT_TRUE(SetFileSecurityW(file, DACL_SECURITY_INFORMATION, &d.sd));

    h = CreateFileW(file, GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    EXPECT_EQ(h != INVALID_HANDLE_VALUE, c.writeOpens) << c.denyFirst;
    if (h != INVALID_HANDLE_VALUE) {
      CloseHandle(h);
    } else {
      EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
    }
    // The deny names only FILE_WRITE_DATA, so reading must succeed in either order.
    h = CreateFileW(file, GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    EXPECT_NE(h, INVALID_HANDLE_VALUE);
    CloseHandle(h);
  }
  // An empty DACL grants nothing but what the owner may always do.
  Descriptor empty;
  InitializeSecurityDescriptor(&empty.sd, SECURITY_DESCRIPTOR_REVISION);
  // This ACL is present but holds no ACE, which is the opposite of the NULL DACL set further down:
  // the one grants nobody, the other everybody.
  InitializeAcl(empty.Acl(), 64, ACL_REVISION);
  SetSecurityDescriptorDacl(&empty.sd, TRUE, empty.Acl(), FALSE);
  ASSERT_TRUE(SetFileSecurityW(file, DACL_SECURITY_INFORMATION, &empty.sd));
  EXPECT_EQ(CreateFileW(file, GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr), INVALID_HANDLE_VALUE);
  // A NULL DACL grants everything again; the owner may still write the DACL.
  SECURITY_DESCRIPTOR open{};
  InitializeSecurityDescriptor(&open, SECURITY_DESCRIPTOR_REVISION);
  SetSecurityDescriptorDacl(&open, TRUE, nullptr, FALSE);
  ASSERT_TRUE(SetFileSecurityW(file, DACL_SECURITY_INFORMATION, &open));
  EXPECT_TRUE(DeleteFileW(file));
}

TEST_F(FileSecurity, DamagedStoredDescriptorGrantsNothing) {
  const WCHAR* file = u"C:\\_zunt\\damaged.ini";
  HANDLE h = CreateFileW(file, GENERIC_WRITE, 0, nullptr, CREATE_NEW, 0, nullptr);
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  CloseHandle(h);
  zunt::win::MappedPath m;
  ASSERT_EQ(zunt::win::MapWindowsPath(file, m), static_cast<DWORD>(ERROR_SUCCESS));
  const BYTE damaged[] = {1, 0, 0x04, 0x80, 0xFF, 0xFF, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 20, 0, 0, 0};
  // The attribute is written straight to the host file because SetFileSecurityW refuses a
  // malformed descriptor and could not put one there.
  ASSERT_EQ(setxattr(m.host.c_str(), "user.zunt.security", damaged, sizeof damaged, 0), 0);
  EXPECT_EQ(CreateFileW(file, GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr), INVALID_HANDLE_VALUE);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
  DWORD needed = 0;
  // Even the size query is refused, with access denied rather than ERROR_INSUFFICIENT_BUFFER, so a
  // damaged descriptor is not handed out either.
  EXPECT_FALSE(GetFileSecurityW(file, DACL_SECURITY_INFORMATION, nullptr, 0, &needed));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
}

TEST_F(FileSecurity, OrdinaryUserDeniedDaclChangesWhenTheMachineSaysSo) {
  SidPtr everyone = EveryoneSid();
  auto before = AllowDescriptor(everyone.get(), FILE_GENERIC_READ | FILE_GENERIC_WRITE);
  ASSERT_TRUE(SetFileSecurityW(folder_, DACL_SECURITY_INFORMATION, &before->sd));
  auto after = AllowDescriptor(everyone.get(), FILE_ALL_ACCESS);
  // The order of the cases matters. The refused one runs first, while the folder still holds the
  // descriptor set above; after an allowed case it could not restore that descriptor, and the
  // final mask check would find FILE_ALL_ACCESS.
  struct Case {
    const char* administrator;
    const char* denySetDacl;
    bool allowed;
  } cases[] = {
      {"0", "1", false},
      {"1", "1", true},
      {"0", "0", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "admin " << c.administrator << " deny " << c.denySetDacl);
    ASSERT_TRUE(zunt::win::SetMachineSetting("administrator", c.administrator));
    ASSERT_TRUE(zunt::win::SetMachineSetting("deny_set_dacl", c.denySetDacl));
    // Puts the starting descriptor back before each attempt. In the refused case this call may
    // fail as well, which is harmless because the folder has not been changed yet.
    ASSERT_TRUE(SetFileSecurityW(folder_, DACL_SECURITY_INFORMATION, &before->sd) || !c.allowed);
    EXPECT_EQ(SetFileSecurityW(folder_, DACL_SECURITY_INFORMATION, &after->sd), c.allowed ? TRUE : FALSE);
    if (!c.allowed) {
      EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
    }
    // The check reads as administrator, so that its outcome does not depend on the identity the
    // case used.
    ASSERT_TRUE(zunt::win::SetMachineSetting("administrator", "1"));
    std::vector<BYTE> sd = Read(folder_, DACL_SECURITY_INFORMATION);
    ACCESS_ALLOWED_ACE* ace = FirstAce(sd);
    ASSERT_NE(ace, nullptr);
    EXPECT_EQ(ace->Mask, c.allowed ? FILE_ALL_ACCESS : (FILE_GENERIC_READ | FILE_GENERIC_WRITE));
  }
}

TEST_F(FileSecurity, OrdinaryUserMayOnlyOwnThingsHimself) {
  BecomeOrdinaryUser();
  SidPtr admins = AdministratorsSid();
  SECURITY_DESCRIPTOR sd{};
  InitializeSecurityDescriptor(&sd, SECURITY_DESCRIPTOR_REVISION);
  SetSecurityDescriptorOwner(&sd, admins.get(), FALSE);
  EXPECT_FALSE(SetFileSecurityW(folder_, OWNER_SECURITY_INFORMATION, &sd));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_OWNER));
  std::vector<BYTE> self = CurrentUserSid();
  // An absolute descriptor keeps only a pointer to the SID, so self has to stay alive until the
  // call below has used it.
  SetSecurityDescriptorOwner(&sd, self.data(), FALSE);
  EXPECT_TRUE(SetFileSecurityW(folder_, OWNER_SECURITY_INFORMATION, &sd));
  EXPECT_FALSE(SetFileSecurityW(folder_, OWNER_SECURITY_INFORMATION, nullptr));
  // A first byte of 7 is not a valid descriptor revision, which is 1.
  BYTE garbage[40] = {7};
  EXPECT_FALSE(SetFileSecurityW(folder_, DACL_SECURITY_INFORMATION, garbage));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_SECURITY_DESCR));
}

// Opens for reading may go by a descriptor kept from an earlier open of a settled file:
// every change of the descriptor, by this process or another, and every change of who
// asks must still decide the next open, and a refusal still outranks a sharing violation.
TEST_F(FileSecurity, EachOpenSeesTheDescriptorAndTheIdentityOfItsMoment) {
  const WCHAR* file = u"C:\\_zunt\\settled.bin";
  HANDLE h = CreateFileW(file, GENERIC_WRITE, 0, nullptr, CREATE_NEW, 0, nullptr);
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  CloseHandle(h);
  // Returns the error of one read open, or ERROR_SUCCESS, and leaves no handle behind. It shares
  // reading but not writing, so a writer that is already open leads to a sharing violation.
  auto openForReading = [file]() -> DWORD {
    HANDLE handle = CreateFileW(file, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    if (handle == INVALID_HANDLE_VALUE) return GetLastError();
    CloseHandle(handle);
    return ERROR_SUCCESS;
  };
  // Only files whose last change is 50 ms old have their descriptor kept.
  auto settle = [] { std::this_thread::sleep_for(std::chrono::milliseconds(60)); };
  SidPtr everyone = EveryoneSid();
  SidPtr admins = AdministratorsSid();
  auto denyReading = AllowDescriptor(everyone.get(), FILE_READ_DATA, ACCESS_DENIED_ACE_TYPE);
  auto adminsOnly = AllowDescriptor(admins.get(), FILE_ALL_ACCESS);
  SECURITY_DESCRIPTOR open{};
  InitializeSecurityDescriptor(&open, SECURITY_DESCRIPTOR_REVISION);
  SetSecurityDescriptorDacl(&open, TRUE, nullptr, FALSE);
  // Changes the descriptor from another process, so nothing in this process's memory is told of
  // it. The child reports through its exit status and leaves with _exit, which skips the exit
  // handlers and buffered output it inherited from the test run.
  auto inChild = [file](PSECURITY_DESCRIPTOR sd) {
    pid_t pid = fork();
    if (pid == 0) _exit(SetFileSecurityW(file, DACL_SECURITY_INFORMATION, sd) ? 0 : 1);
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
  };

  settle();
  // The first open may keep the descriptor and the second may go by the kept one; both must give
  // the same answer.
  EXPECT_EQ(openForReading(), static_cast<DWORD>(ERROR_SUCCESS));
  EXPECT_EQ(openForReading(), static_cast<DWORD>(ERROR_SUCCESS));
  ASSERT_TRUE(inChild(&denyReading->sd));
  // There is no wait between the change and this open: the new descriptor has to count at once,
  // even if the old one was kept.
  EXPECT_EQ(openForReading(), static_cast<DWORD>(ERROR_ACCESS_DENIED));

  settle();
  EXPECT_EQ(openForReading(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
  // The same check in the other direction, with the change made by this process: a kept refusal
  // must not outlive the descriptor it came from.
  ASSERT_TRUE(SetFileSecurityW(file, DACL_SECURITY_INFORMATION, &open));
  EXPECT_EQ(openForReading(), static_cast<DWORD>(ERROR_SUCCESS));

  // A writer that shares writing stands in the way of an open that refuses it; once the
  // descriptor denies reading, the refusal is the answer.
  HANDLE writer = CreateFileW(file, GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0,
                              nullptr);
  ASSERT_NE(writer, INVALID_HANDLE_VALUE);
  settle();
  EXPECT_EQ(openForReading(), static_cast<DWORD>(ERROR_SHARING_VIOLATION));
  EXPECT_EQ(openForReading(), static_cast<DWORD>(ERROR_SHARING_VIOLATION));
  // The writer stays open, so the sharing conflict still exists and only the order of the two
  // checks decides which error comes back.
  ASSERT_TRUE(inChild(&denyReading->sd));
  EXPECT_EQ(openForReading(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
  CloseHandle(writer);

  // The kept descriptor grants by who asks: an ordinary user is no administrator.
  ASSERT_TRUE(SetFileSecurityW(file, DACL_SECURITY_INFORMATION, &adminsOnly->sd));
  settle();
  EXPECT_EQ(openForReading(), static_cast<DWORD>(ERROR_SUCCESS));
  EXPECT_EQ(openForReading(), static_cast<DWORD>(ERROR_SUCCESS));
  // Nothing about the file changes here, only who asks. A kept descriptor may be reused, but the
  // access decision has to be made anew for each open.
  BecomeOrdinaryUser();
  EXPECT_EQ(openForReading(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
}

}  // namespace
}  // namespace zunt::test
