/*
 * Checks the security structures in memory: SIDs, an ACL filled by hand, and a descriptor turned
 * from absolute into self-relative form. Each test builds its input from the SID and descriptor
 * helpers or from raw bytes, passes it to the Windows calls and reads the result back through the
 * matching getters. The tests share no state, and each also passes in a size, index or layout that
 * must be refused.
 */
#include "security_test_support.h"

#include "base/errors.h"
#include "files/files.h"

#include <cstring>
#include <gtest/gtest.h>
#include <vector>

namespace zunt::test {
namespace {

TEST(Descriptors, SidsHaveWindowsBytes) {
  SidPtr admins = AdministratorsSid();
  ASSERT_TRUE(admins);
  const BYTE expected[] = {1, 2, 0, 0, 0, 0, 0, 5, 0x20, 0, 0, 0, 0x20, 2, 0, 0};
  ASSERT_EQ(GetLengthSid(admins.get()), sizeof expected);
  EXPECT_EQ(std::memcmp(admins.get(), expected, sizeof expected), 0);
  EXPECT_TRUE(IsValidSid(admins.get()));

  SidPtr everyone = EveryoneSid();
  // A SID takes 8 bytes plus 4 for each sub-authority: 12 here with one, 16 above with two.
  EXPECT_EQ(GetLengthSid(everyone.get()), 12u);
  EXPECT_FALSE(EqualSid(admins.get(), everyone.get()));
  BYTE copy[SECURITY_MAX_SID_SIZE];
  EXPECT_FALSE(CopySid(8, copy, admins.get()));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER));
  ASSERT_TRUE(CopySid(sizeof copy, copy, admins.get()));
  EXPECT_TRUE(EqualSid(copy, admins.get()));
  // The 12 bytes are enough for one sub-authority (8 + 4), so it is the revision byte, 3 instead
  // of 1, that makes this SID invalid.
  BYTE bad[12] = {3, 1};
  EXPECT_FALSE(IsValidSid(bad));
}

TEST(Descriptors, AclBuiltAceByAceAsTheDriverDoes) {
  // A hand-made ACE of 8 + SID bytes appended with AddAce, then read back.
  SidPtr everyone = EveryoneSid();
  DWORD sidLength = GetLengthSid(everyone.get());
  std::vector<BYTE> ace(8 + sidLength);
  ace[0] = ACCESS_ALLOWED_ACE_TYPE;
  ace[1] = OBJECT_INHERIT_ACE | CONTAINER_INHERIT_ACE;
  WORD aceSize = static_cast<WORD>(ace.size());
  std::memcpy(&ace[2], &aceSize, 2);
  DWORD mask = 0x1F01FF;
  std::memcpy(&ace[4], &mask, 4);
  std::memcpy(&ace[8], everyone.get(), sidLength);
  // The 8 extra bytes are the ACL header. With a 12-byte SID the ACE takes 20 bytes and the list
  // 28, exactly 7 DWORDs, and the refusal of a second ACE below depends on there being no spare
  // room. DWORD elements keep the ACL aligned.
  std::vector<DWORD> storage((ace.size() + 8) / 4);
  auto* acl = reinterpret_cast<PACL>(storage.data());
  ASSERT_TRUE(InitializeAcl(acl, static_cast<DWORD>(ace.size() + 8), ACL_REVISION));
  // MAXDWORD as the index appends after the last ACE.
  ASSERT_TRUE(AddAce(acl, ACL_REVISION, MAXDWORD, ace.data(), static_cast<DWORD>(ace.size())));
  EXPECT_TRUE(IsValidAcl(acl));
  EXPECT_EQ(acl->AceCount, 1);
  LPVOID got = nullptr;
  ASSERT_TRUE(GetAce(acl, 0, &got));
  auto* allowed = static_cast<ACCESS_ALLOWED_ACE*>(got);
  EXPECT_EQ(allowed->Mask, 0x1F01FFu);
  EXPECT_EQ(allowed->Header.AceFlags, OBJECT_INHERIT_ACE | CONTAINER_INHERIT_ACE);
  EXPECT_TRUE(EqualSid(&allowed->SidStart, everyone.get()));
  EXPECT_FALSE(GetAce(acl, 1, &got));
  // The ACL is full: another ACE does not fit.
  EXPECT_FALSE(AddAccessAllowedAce(acl, ACL_REVISION, 1, everyone.get()));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ALLOTTED_SPACE_EXCEEDED));
  // Four bytes cannot hold even the 8-byte ACL header.
  EXPECT_FALSE(InitializeAcl(acl, 4, ACL_REVISION));
}

TEST(Descriptors, SelfRelativeFormCarriesTheParts) {
  SidPtr admins = AdministratorsSid();
  SidPtr everyone = EveryoneSid();
  auto d = AllowDescriptor(everyone.get(), FILE_ALL_ACCESS);
  ASSERT_TRUE(SetSecurityDescriptorOwner(&d->sd, admins.get(), FALSE));
  ASSERT_TRUE(IsValidSecurityDescriptor(&d->sd));
  DWORD length = 0;
  // Without a buffer the call fails but reports the size to allocate for the second call.
  EXPECT_FALSE(MakeSelfRelativeSD(&d->sd, nullptr, &length));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER));
  EXPECT_EQ(length, GetSecurityDescriptorLength(&d->sd));
  std::vector<BYTE> relative(length);
  ASSERT_TRUE(MakeSelfRelativeSD(&d->sd, relative.data(), &length));
  // This points into the buffer itself, so the write to Owner further down alters the descriptor
  // that is then validated.
  auto* head = reinterpret_cast<SECURITY_DESCRIPTOR_RELATIVE*>(relative.data());
  EXPECT_EQ(head->Control & (SE_SELF_RELATIVE | SE_DACL_PRESENT), SE_SELF_RELATIVE | SE_DACL_PRESENT);
  EXPECT_EQ(GetSecurityDescriptorLength(relative.data()), length);

  PSID owner = nullptr;
  BOOL defaulted = TRUE, present = FALSE;
  PACL dacl = nullptr;
  ASSERT_TRUE(GetSecurityDescriptorOwner(relative.data(), &owner, &defaulted));
  EXPECT_TRUE(EqualSid(owner, admins.get()));
  EXPECT_FALSE(defaulted);
  ASSERT_TRUE(GetSecurityDescriptorDacl(relative.data(), &present, &dacl, &defaulted));
  EXPECT_TRUE(present);
  EXPECT_EQ(dacl->AceCount, 1);
  // Pointers cannot be put into the self-relative form.
  EXPECT_FALSE(SetSecurityDescriptorOwner(relative.data(), admins.get(), FALSE));
  EXPECT_FALSE(MakeSelfRelativeSD(relative.data(), relative.data(), &length));

  // A self-relative descriptor whose offsets point outside it is refused.
  head->Owner = 0x7FFF0000;
  EXPECT_FALSE(IsValidSecurityDescriptor(relative.data()));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_SECURITY_DESCR));
}

}  // namespace
}  // namespace zunt::test
