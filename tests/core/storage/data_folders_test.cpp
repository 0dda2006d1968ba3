// Data folders: where they are, their creation with owner and rights, repair and
// removal that never follow a planted link, and the per-user folder on a terminal server.
#include "context_test_support.h"
#include "lifecycle/context_life.h"
#include "storage/data_folders.h"
#include "storage/driver_registry.h"
#include "storage/folder_security.h"
#include "storage/system_info.h"

#include "base/machine.h"
#include "windows.h"
#include "winspool.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <string>
#include <unistd.h>
#include <vector>

namespace zunt::test {
namespace {

class DataFoldersTest : public FreshSystemAnswersTest {
 protected:
  void SetUp() override {
    FreshSystemAnswersTest::SetUp();
    ctx_.reset(CtxCreate(Printer(), Printer(), nullptr, CTX_OPEN_BARE, CTX_KIND_GENERAL, 0, nullptr));
    ASSERT_NE(ctx_, nullptr);
  }
  void TearDown() override {
    ctx_.reset();
    FreshSystemAnswersTest::TearDown();
  }
  std::u16string Get(std::uint32_t (*lookup)(WCHAR*, std::uint32_t, DriverContext*), DriverContext* ctx = nullptr) {
    WCHAR buffer[MAX_PATH] = {};
    const std::uint32_t n = lookup(buffer, MAX_PATH, ctx ? ctx : ctx_.get());
    EXPECT_EQ(n, std::char_traits<WCHAR>::length(buffer));
    return buffer;
  }
  std::vector<BYTE> Security(const WCHAR* path, SECURITY_INFORMATION what) {
    DWORD needed = 0;
    GetFileSecurityW(path, what, nullptr, 0, &needed);
    std::vector<BYTE> bytes(needed);
    if (needed && !GetFileSecurityW(path, what, bytes.data(), needed, &needed)) bytes.clear();
    return bytes;
  }
  std::string Host(const std::string& windowsTail) { return MachineRoot() + "/drives/c/" + windowsTail; }

  ContextPtr ctx_;
};

TEST_F(DataFoldersTest, MachineDataFolderSources) {
  EXPECT_EQ(Get(PathGetMachineDataDir), u"C:\\_zunt");
  EXPECT_EQ(Get(PathGetDataDir), u"C:\\_zunt");
  std::u16string empty;
  ASSERT_TRUE(SysWriteDriverRegistry(u"_ZUNTDirectory", empty.c_str(), 2));
  EXPECT_EQ(Get(PathGetMachineDataDir), u"C:\\_zunt");  // empty counts as absent
  std::u16string configured = u"D:\\Shared\\Zunt";
  ASSERT_TRUE(SysWriteDriverRegistry(u"_ZUNTDirectory", configured.c_str(),
                                     static_cast<DWORD>((configured.size() + 1) * 2)));
  EXPECT_EQ(Get(PathGetMachineDataDir), configured);  // used as stored
  WCHAR name[MAX_PATH];
  EXPECT_EQ(std::u16string(PathInDataDir(name, MAX_PATH, u"zuntdev.ini", ctx_.get())), u"D:\\Shared\\Zunt\\zuntdev.ini");
  ASSERT_EQ(PathMakeDataCopyName(name, u"C:\\Data\\user0003.zst", MAX_PATH, ctx_.get()), 1);
  EXPECT_EQ(std::u16string(name), u"D:\\Shared\\Zunt\\user0003.zsr");

  ZuntMachineSetSetting("version", "4.0.1381");
  SysForgetSystemAnswers();
  EXPECT_EQ(Get(PathGetDataDir), u"C:\\Windows\\System32");
}

TEST_F(DataFoldersTest, PrinterDataNamesAFolder) {
  auto set = [&](const std::u16string& value) {
    WCHAR valueName[] = u"_ZUNTDirectoryClient";
    std::u16string v = value;
    SetPrinterDataW(Printer(), valueName, REG_SZ, reinterpret_cast<BYTE*>(v.data()),
                    static_cast<DWORD>((v.size() + 1) * 2));
  };
  WCHAR out[MAX_PATH];
  EXPECT_EQ(PathFromPrinterDataDir(Printer(), u"_ZUNTDirectoryClient", out, MAX_PATH), 0);  // missing
  set(u"C:\\Nowhere");
  EXPECT_EQ(PathFromPrinterDataDir(Printer(), u"_ZUNTDirectoryClient", out, MAX_PATH), 0);
  CreateDirectoryW(u"C:\\Windows\\Shared", nullptr);
  set(u"%SystemRoot%\\Shared");
  ASSERT_EQ(PathFromPrinterDataDir(Printer(), u"_ZUNTDirectoryClient", out, MAX_PATH), 1);
  EXPECT_EQ(std::u16string(out), u"C:\\Windows\\Shared\\_zunt");
  EXPECT_EQ(PathFromPrinterDataDir(Printer(), u"_ZUNTDirectoryClient", out, 10), 0);  // does not fit
  set(u"%USERPROFILE%\\anything");
  ASSERT_EQ(PathFromPrinterDataDir(Printer(), u"_ZUNTDirectoryClient", out, MAX_PATH), 1);
  WCHAR user[MAX_PATH];
  PathGetUserDataDirOfHandle(user, MAX_PATH, Printer());
  EXPECT_EQ(std::u16string(out), std::u16string(user));
  // A local printer does not look at the client value.
  EXPECT_EQ(Get(PathGetMachineDataDir), u"C:\\_zunt");
}

TEST_F(DataFoldersTest, LocalPrinterFolderIsCreatedHiddenWithOwnerAndModifyRights) {
  ASSERT_TRUE(PathCreateMachineDataDir(ctx_.get()));
  const WCHAR* folder = u"C:\\_zunt";
  EXPECT_EQ(GetFileAttributesW(folder), FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_HIDDEN);

  std::vector<BYTE> owner = Security(folder, OWNER_SECURITY_INFORMATION);
  PSID ownerSid = nullptr;
  BOOL defaulted = FALSE;
  ASSERT_TRUE(GetSecurityDescriptorOwner(owner.data(), &ownerSid, &defaulted));
  SidPtr admins = SecAdministratorsSid();
  EXPECT_TRUE(EqualSid(ownerSid, admins.get()));

  std::vector<BYTE> dacl = Security(folder, DACL_SECURITY_INFORMATION);
  BOOL present = FALSE;
  PACL acl = nullptr;
  ASSERT_TRUE(GetSecurityDescriptorDacl(dacl.data(), &present, &acl, &defaulted));
  ASSERT_TRUE(present && acl);
  ASSERT_EQ(acl->AceCount, 1);
  ACCESS_ALLOWED_ACE* ace = nullptr;
  ASSERT_TRUE(GetAce(acl, 0, reinterpret_cast<LPVOID*>(&ace)));
  EXPECT_EQ(ace->Header.AceType, ACCESS_ALLOWED_ACE_TYPE);
  EXPECT_EQ(ace->Header.AceFlags, OBJECT_INHERIT_ACE | CONTAINER_INHERIT_ACE);
  EXPECT_EQ(ace->Mask, kDataFolderRights);
  EXPECT_EQ(ace->Mask & (WRITE_DAC | WRITE_OWNER), 0u);
  SidPtr everyone = SecEveryoneSid();
  EXPECT_TRUE(EqualSid(&ace->SidStart, everyone.get()));

  EXPECT_TRUE(PathCreateMachineDataDir(ctx_.get()));  // again: an existing folder counts
  // An ordinary user may write there but not change its rights.
  ZuntMachineSetSetting("administrator", "0");
  EXPECT_TRUE(WritePrivateProfileStringW(u"P", u"k", u"v", u"C:\\_zunt\\zuntuser.ini"));
  std::vector<BYTE> mine = Security(folder, DACL_SECURITY_INFORMATION);
  EXPECT_FALSE(SetFileSecurityW(folder, DACL_SECURITY_INFORMATION, mine.data()));
}

TEST_F(DataFoldersTest, RepairAndRemovalNeverFollowAPlantedLink) {
  ASSERT_TRUE(PathCreateMachineDataDir(ctx_.get()));
  CreateDirectoryW(u"C:\\Private", nullptr);
  HANDLE f = CreateFileW(u"C:\\Private\\secret.txt", GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
  CloseHandle(f);
  f = CreateFileW(u"C:\\_zunt\\zuntuser.ini", GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
  CloseHandle(f);
  const std::vector<BYTE> folderBefore = Security(u"C:\\Private", DACL_SECURITY_INFORMATION | OWNER_SECURITY_INFORMATION);
  const std::vector<BYTE> fileBefore =
      Security(u"C:\\Private\\secret.txt", DACL_SECURITY_INFORMATION | OWNER_SECURITY_INFORMATION);
  // An ordinary user plants links to a folder and to a file.
  ASSERT_EQ(symlink(Host("Private").c_str(), Host("_zunt/dirlink").c_str()), 0);
  ASSERT_EQ(symlink(Host("Private/secret.txt").c_str(), Host("_zunt/filelink").c_str()), 0);

  PathRepairDataDirSecurity(ctx_.get());
  EXPECT_EQ(Security(u"C:\\Private", DACL_SECURITY_INFORMATION | OWNER_SECURITY_INFORMATION), folderBefore);
  EXPECT_EQ(Security(u"C:\\Private\\secret.txt", DACL_SECURITY_INFORMATION | OWNER_SECURITY_INFORMATION),
            fileBefore);
  // The real file in the folder did get the folder's rights.
  EXPECT_NE(Security(u"C:\\_zunt\\zuntuser.ini", DACL_SECURITY_INFORMATION), fileBefore);

  EXPECT_TRUE(PathRemoveRootDataDir());
  EXPECT_EQ(GetFileAttributesW(u"C:\\_zunt"), INVALID_FILE_ATTRIBUTES);
  EXPECT_NE(GetFileAttributesW(u"C:\\Private\\secret.txt"), INVALID_FILE_ATTRIBUTES);

  // The folder itself replaced by a link: creation secures nothing behind it and removal
  // takes only the link.
  ASSERT_EQ(symlink(Host("Private").c_str(), Host("_zunt").c_str()), 0);
  PathCreateMachineDataDir(ctx_.get());
  EXPECT_EQ(Security(u"C:\\Private", DACL_SECURITY_INFORMATION | OWNER_SECURITY_INFORMATION), folderBefore);
  EXPECT_TRUE(PathRemoveRootDataDir());
  EXPECT_NE(GetFileAttributesW(u"C:\\Private\\secret.txt"), INVALID_FILE_ATTRIBUTES);
}

// A file with a second name elsewhere is not the folder's own: giving it the folder's
// owner and rights would hand an outside file to every user.
TEST_F(DataFoldersTest, RepairSkipsFilesWithMoreThanOneLink) {
  ASSERT_TRUE(PathCreateMachineDataDir(ctx_.get()));
  CreateDirectoryW(u"C:\\Private", nullptr);
  HANDLE f = CreateFileW(u"C:\\Private\\secret.txt", GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
  CloseHandle(f);
  f = CreateFileW(u"C:\\_zunt\\zuntuser.ini", GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
  CloseHandle(f);
  constexpr SECURITY_INFORMATION kBoth = DACL_SECURITY_INFORMATION | OWNER_SECURITY_INFORMATION;
  const std::vector<BYTE> before = Security(u"C:\\Private\\secret.txt", kBoth);
  // The folder's own file with rights other than the folder's (the installation already
  // gave the folder's files its rights).
  ASSERT_TRUE(SetFileSecurityW(u"C:\\_zunt\\zuntuser.ini", DACL_SECURITY_INFORMATION,
                               Security(u"C:\\Private\\secret.txt", DACL_SECURITY_INFORMATION).data()));
  const std::vector<BYTE> ownBefore = Security(u"C:\\_zunt\\zuntuser.ini", kBoth);
  ASSERT_EQ(link(Host("Private/secret.txt").c_str(), Host("_zunt/planted.ini").c_str()), 0);
  // The device-information cache the printer's set-up made, replaced by such a link.
  unlink(Host("_zunt/zuntdev.ini").c_str());
  ASSERT_EQ(link(Host("Private/secret.txt").c_str(), Host("_zunt/zuntdev.ini").c_str()), 0);

  PathRepairDataDirSecurity(ctx_.get());
  EXPECT_EQ(Security(u"C:\\Private\\secret.txt", kBoth), before);
  EXPECT_NE(Security(u"C:\\_zunt\\zuntuser.ini", kBoth), ownBefore);  // the folder's own file is repaired

  // Before NT 5 the repair secures the device INI of the data folder: a planted link there
  // is left alone too.
  ZuntMachineSetSetting("version", "4.0.1381");
  SysForgetSystemAnswers();
  ASSERT_EQ(link(Host("Private/secret.txt").c_str(), Host("Windows/System32/zuntdev.ini").c_str()), 0);
  PathRepairDataDirSecurity(ctx_.get());
  EXPECT_EQ(Security(u"C:\\Private\\secret.txt", kBoth), before);
  EXPECT_TRUE(PathSetEveryoneDacl(u"C:\\Windows\\System32\\zuntdev.ini", kWalkFolderOnly));
  EXPECT_EQ(Security(u"C:\\Private\\secret.txt", kBoth), before);
}

TEST_F(DataFoldersTest, RemovalLeavesTheFolderWhenAReadOnlyFileIsInside) {
  ASSERT_TRUE(PathCreateMachineDataDir(ctx_.get()));
  CreateDirectoryW(u"C:\\_zunt\\pkg", nullptr);
  HANDLE f = CreateFileW(u"C:\\_zunt\\pkg\\a.lst", GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
  CloseHandle(f);
  f = CreateFileW(u"C:\\_zunt\\keep.ini", GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_READONLY, nullptr);
  CloseHandle(f);
  EXPECT_FALSE(PathRemoveRootDataDir());
  EXPECT_EQ(GetFileAttributesW(u"C:\\_zunt\\pkg"), INVALID_FILE_ATTRIBUTES);
  EXPECT_NE(GetFileAttributesW(u"C:\\_zunt\\keep.ini"), INVALID_FILE_ATTRIBUTES);
}

TEST_F(DataFoldersTest, TerminalServerContextsUseThePerUserFolder) {
  std::filesystem::copy_file(ZUNT_TEST_TSE_MODULE, Host("Windows/System32/spool/drivers/x64/3/zunttse.dll"));
  ZuntMachineSetSetting("terminal_server", "1");
  SysForgetSystemAnswers();
  WCHAR lowFolder[MAX_PATH] = {};
  ASSERT_EQ(PathGetLocalAppDataLow(lowFolder, MAX_PATH), 1);
  const std::u16string perUser = std::u16string(lowFolder) + u"\\_zunt";
  EXPECT_EQ(Get(PathGetUserDataDir), perUser);
  EXPECT_EQ(Get(PathGetSettingsDir), perUser);
  WCHAR name[MAX_PATH];
  ASSERT_EQ(PathMakeDataCopyName(name, u"C:\\Data\\user0003.zst", MAX_PATH, ctx_.get()), 1);
  EXPECT_EQ(std::u16string(name), perUser + u"\\user0003.zsr");

  ContextPtr machine(CtxCreate(Printer(), Printer(), nullptr, CTX_OPEN_BARE,
                               CTX_KIND_GENERAL | CTX_KIND_MACHINE_SETTINGS, 0, nullptr));
  EXPECT_EQ(Get(PathGetSettingsDir, machine.get()), u"C:\\_zunt");
  // A settings INI path already absolute names the per-user folder.
  const std::u16string ini = u"E:\\Users\\u\\zuntuser.ini";
  std::char_traits<WCHAR>::copy(ctx_->work->settingsIniPath, ini.c_str(), ini.size() + 1);
  EXPECT_EQ(Get(PathGetUserDataDir), u"E:\\Users\\u");
}

TEST_F(DataFoldersTest, ProfileFolderWithoutUserEnv) {
  WCHAR buffer[MAX_PATH] = {};
  ASSERT_EQ(PathGetUserProfileDirStrict(buffer, MAX_PATH, Printer()), 1);
  EXPECT_EQ(std::u16string(buffer), u"C:\\Users\\User");
  ZuntMachineSetSetting("absent_modules", "userenv.dll");
  EXPECT_EQ(PathGetUserProfileDirStrict(buffer, MAX_PATH, Printer()), 0);
  EXPECT_EQ(PathGetUserProfileDir(buffer, MAX_PATH, Printer()), 1);
  EXPECT_EQ(std::u16string(buffer), u"C:\\_zunt");
  ZuntMachineSetSetting("version", "5.1.2600");
  SysForgetSystemAnswers();
  EXPECT_EQ(Get(PathGetUserDataDir), u"C:\\_zunt\\_zunt");
}

// A connection whose client folder names the user's profile, on Windows 5.x without a
// profile lookup: the machine folder asks for the user folder, whose profile fallback
// would ask for the machine folder again. Inside that lookup the fallback gives nothing,
// so the machine folder comes from its later sources.
TEST_F(DataFoldersTest, ProfileFallbackInsideTheMachineFolderLookupGivesNoFolder) {
  DWORD needed = 0;
  GetPrinterW(Printer(), 2, nullptr, 0, &needed);
  std::vector<BYTE> bytes(needed);
  ASSERT_TRUE(GetPrinterW(Printer(), 2, bytes.data(), needed, &needed));
  ASSERT_TRUE(ZuntAddPrinterConnection(u"\\\\PRINTSRV", reinterpret_cast<PRINTER_INFO_2W*>(bytes.data())));
  std::u16string name = u"\\\\PRINTSRV\\" + std::u16string(reinterpret_cast<PRINTER_INFO_2W*>(bytes.data())->pPrinterName);
  HANDLE connection = nullptr;
  PRINTER_DEFAULTSW administer{nullptr, nullptr, PRINTER_ALL_ACCESS};
  ASSERT_TRUE(OpenPrinterW(name.data(), &connection, &administer));
  WCHAR valueName[] = u"_ZUNTDirectoryClient";
  std::u16string value = u"%USERPROFILE%\\Printing";
  ASSERT_EQ(SetPrinterDataW(connection, valueName, REG_SZ, reinterpret_cast<BYTE*>(value.data()),
                            static_cast<DWORD>((value.size() + 1) * 2)),
            static_cast<DWORD>(ERROR_SUCCESS));
  ZuntMachineSetSetting("absent_modules", "userenv.dll");
  for (const char* version : {"5.1.2600", "5.0.2195"}) {
    SCOPED_TRACE(version);
    ZuntMachineSetSetting("version", version);
    SysForgetSystemAnswers();
    WCHAR buffer[MAX_PATH] = {};
    EXPECT_EQ(PathGetMachineDataDirOfHandle(buffer, MAX_PATH, connection), 8u);
    EXPECT_EQ(std::u16string(buffer), u"C:\\_zunt");
    EXPECT_EQ(PathGetDataDirOfHandle(buffer, MAX_PATH, connection), 8u);
    // Outside the machine lookup the profile fallback still answers with the machine folder.
    ASSERT_EQ(PathGetUserProfileDir(buffer, MAX_PATH, connection), 1);
    EXPECT_EQ(std::u16string(buffer), u"C:\\_zunt");
    ASSERT_NE(PathGetUserDataDirOfHandle(buffer, MAX_PATH, connection), 0u);
    EXPECT_EQ(std::u16string(buffer), u"C:\\_zunt\\_zunt");
  }
  ClosePrinter(connection);
}

}  // namespace
}  // namespace zunt::test
