// The device-information cache zuntdev.ini after `zunthost install`: every user of the
// machine may write it, whether the installation made it or found one.
#include "run_host.h"
#include "support/machine_fixture.h"

#include "base/machine.h"
#include "windows.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace zunt::test {
namespace {

constexpr WCHAR kCache[] = u"C:\\_zunt\\zuntdev.ini";

std::vector<BYTE> DaclOf(const WCHAR* path) {
  DWORD needed = 0;
  GetFileSecurityW(path, DACL_SECURITY_INFORMATION, nullptr, 0, &needed);
  std::vector<BYTE> descriptor(needed);
  if (!needed || !GetFileSecurityW(path, DACL_SECURITY_INFORMATION, descriptor.data(), needed, &needed)) return {};
  return descriptor;
}

// The one ACE of the file's DACL: Everyone with modify rights, inherited by what lies in it.
void ExpectEveryoneMayModify(const WCHAR* path) {
  std::vector<BYTE> descriptor = DaclOf(path);
  ASSERT_FALSE(descriptor.empty());
  BOOL present = FALSE, defaulted = FALSE;
  PACL dacl = nullptr;
  ASSERT_TRUE(GetSecurityDescriptorDacl(descriptor.data(), &present, &dacl, &defaulted));
  ASSERT_TRUE(present && dacl);
  ASSERT_EQ(dacl->AceCount, 1);
  ACCESS_ALLOWED_ACE* ace = nullptr;
  ASSERT_TRUE(GetAce(dacl, 0, reinterpret_cast<LPVOID*>(&ace)));
  EXPECT_EQ(ace->Header.AceType, ACCESS_ALLOWED_ACE_TYPE);
  EXPECT_EQ(ace->Header.AceFlags, OBJECT_INHERIT_ACE | CONTAINER_INHERIT_ACE);
  EXPECT_EQ(ace->Mask, 0x001301BFu);
  SID_IDENTIFIER_AUTHORITY world = SECURITY_WORLD_SID_AUTHORITY;
  PSID everyone = nullptr;
  ASSERT_TRUE(AllocateAndInitializeSid(&world, 1, SECURITY_WORLD_RID, 0, 0, 0, 0, 0, 0, 0, &everyone));
  EXPECT_TRUE(EqualSid(&ace->SidStart, everyone));
  FreeSid(everyone);
}

// An ordinary user opens the cache to write into it.
bool OrdinaryUserMayWrite() {
  ZuntMachineSetSetting("administrator", "0");
  HANDLE file = CreateFileW(kCache, GENERIC_WRITE, FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  ZuntMachineSetSetting("administrator", "1");
  if (file == INVALID_HANDLE_VALUE) return false;
  CloseHandle(file);
  return true;
}

class DeviceCacheRightsTest : public MachineTest {};

// A fresh machine: the installation makes the cache, holding only CR LF, on a system of
// today as on one before NT 5.
TEST_F(DeviceCacheRightsTest, TheInstallationMakesTheCacheWritableByEveryUser) {
  ASSERT_EQ(RunHost("install").code, 0);
  EXPECT_EQ(ReadMachineText(kCache), "\r\n");
  ExpectEveryoneMayModify(kCache);
  EXPECT_TRUE(OrdinaryUserMayWrite());
}

// A cache an administrator locked: the installation gives it the rights again and keeps
// what it holds for other printers.
TEST_F(DeviceCacheRightsTest, AnExistingCacheKeepsItsSectionsAndGetsTheRights) {
  ASSERT_TRUE(CreateDirectoryW(u"C:\\_zunt", nullptr));
  SID_IDENTIFIER_AUTHORITY nt = SECURITY_NT_AUTHORITY;
  PSID admins = nullptr;
  ASSERT_TRUE(AllocateAndInitializeSid(&nt, 2, SECURITY_BUILTIN_DOMAIN_RID, DOMAIN_ALIAS_RID_ADMINS, 0, 0, 0, 0, 0,
                                       0, &admins));
  std::vector<BYTE> aclBytes(64);
  auto* acl = reinterpret_cast<PACL>(aclBytes.data());
  ASSERT_TRUE(InitializeAcl(acl, static_cast<DWORD>(aclBytes.size()), ACL_REVISION));
  ASSERT_TRUE(AddAccessAllowedAce(acl, ACL_REVISION, FILE_ALL_ACCESS, admins));
  SECURITY_DESCRIPTOR locked{};
  ASSERT_TRUE(InitializeSecurityDescriptor(&locked, SECURITY_DESCRIPTOR_REVISION));
  ASSERT_TRUE(SetSecurityDescriptorDacl(&locked, TRUE, acl, FALSE));
  SECURITY_ATTRIBUTES attributes{sizeof attributes, &locked, FALSE};
  HANDLE file = CreateFileW(kCache, GENERIC_WRITE, 0, &attributes, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(file, INVALID_HANDLE_VALUE);
  const char text[] = "[Office]\r\nBidiFlag=1\r\nBidiFunc=5\r\n";
  DWORD written = 0;
  ASSERT_TRUE(WriteFile(file, text, sizeof text - 1, &written, nullptr));
  CloseHandle(file);
  FreeSid(admins);
  ASSERT_FALSE(OrdinaryUserMayWrite());

  ASSERT_EQ(RunHost("install").code, 0);
  ExpectEveryoneMayModify(kCache);
  WCHAR func[8] = {};
  GetPrivateProfileStringW(u"Office", u"BidiFunc", u"", func, 8, kCache);
  EXPECT_EQ(std::u16string(func), u"5");
  EXPECT_TRUE(OrdinaryUserMayWrite());
}

}  // namespace
}  // namespace zunt::test
