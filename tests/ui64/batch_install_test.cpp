// The batch install of ZUNT.ini on the sample printer: which sections are pending, the
// one-shot keys of the user code, the identity and the folders (each checked, applied
// once and deleted), and the batch package loaded with its lists, recorded as done.
#include "entry/batch_install.h"
#include "install/install_services.h"
#include "items/devmode_members.h"
#include "items/item_access.h"
#include "storage/driver_registry.h"
#include "storage/folder_security.h"
#include "storage/printer_data.h"
#include "storage/printer_paths.h"
#include "ui_fixture.h"

#include "windows.h"

#include <array>
#include <gtest/gtest.h>
#include <string>

namespace zunt::test {
namespace {

constexpr WCHAR kPrinter[] = u"ZUNT Sample";
constexpr WCHAR kBatch[] = u"C:\\Windows\\System32\\ZUNT.ini";
constexpr WCHAR kNone[] = u"<none>";

class BatchInstallTest : public UiTest {
 protected:
  void SetUp() override {
    UiTest::SetUp();
    ASSERT_TRUE(PathCreateMachineDataDir(ctx()));
    ASSERT_EQ(std::u16string(InstGetBatchIniPath(ctx())), kBatch);
  }
  static void Section(std::initializer_list<std::pair<const char16_t*, const char16_t*>> keys) {
    WritePrivateProfileStringW(kPrinter, nullptr, nullptr, kBatch);
    for (const auto& [key, value] : keys) ASSERT_TRUE(WritePrivateProfileStringW(kPrinter, key, value, kBatch));
  }
  static std::u16string Get(const char16_t* key, const WCHAR* file = kBatch) {
    WCHAR out[MAX_PATH] = {};
    GetPrivateProfileStringW(kPrinter, key, kNone, out, MAX_PATH, file);
    return out;
  }
  std::u16string Text(std::uint16_t id) {
    WCHAR out[160] = {};
    ItmGetString(ctx(), ItmFindDescriptor(ctx(), id), out, 160);
    return out;
  }
  std::uint64_t Option(std::uint16_t id) { return ItmGetOptionValue(ctx(), ItmFindDescriptor(ctx(), id)); }
  std::u16string PrinterText(const WCHAR* name) {
    std::array<WCHAR, MAX_PATH> out{};
    return PrnGetData(ctx()->hPrinter, out.data(), sizeof out - sizeof(WCHAR), name) ? out.data() : kNone;
  }
};

TEST_F(BatchInstallTest, ASectionIsPendingWhileItHasAOneShotKey) {
  const struct {
    const char16_t* key;  // null: an empty section
    const char16_t* value;
    bool pending;
  } rows[] = {
      {nullptr, nullptr, false},          {u"DefaultZst", u"", false},       {u"DefaultZst", u"a.zsb", true},
      {u"SetUserID", u"", false},         {u"SetOwnerID", u"Plot room", true}, {u"SetUserCode", u"", true},
      {u"SetUserCode", u"*", false},      {u"ZUNTDirectory", u"*", false},   {u"ZUNTDirectoryClient", u"", true},
      {u"SetAuthenticationMode", u"0", true}, {u"BatchInstallDone", u"1", false},
  };
  EXPECT_FALSE(InstHasPendingBatchKeys(kPrinter));  // no batch INI at all
  for (const auto& row : rows) {
    SCOPED_TRACE(row.key ? std::string(row.key, row.key + std::char_traits<char16_t>::length(row.key)) : "none");
    WritePrivateProfileStringW(kPrinter, nullptr, nullptr, kBatch);
    if (row.key) WritePrivateProfileStringW(kPrinter, row.key, row.value, kBatch);
    EXPECT_EQ(InstHasPendingBatchKeys(kPrinter), row.pending);
    EXPECT_EQ(InstHasBatchSection(ctx()->hPrinter), row.pending);
    EXPECT_FALSE(InstHasPendingBatchKeys(u"Another printer"));
  }
  // The printer's section of the model INI counts for the conversion as well.
  const std::u16string model = CtxGetModelIniPath(ctx());
  EXPECT_FALSE(InstModelIniHasBatchKeys(kPrinter, ctx()->hPrinter));
  WritePrivateProfileStringW(kPrinter, u"SpoolDirectory", u"C:\\Spool", model.c_str());
  EXPECT_FALSE(InstModelIniHasBatchKeys(kPrinter, ctx()->hPrinter));
  WritePrivateProfileStringW(kPrinter, u"ZUNTDirectory", u"C:\\Data", model.c_str());
  EXPECT_TRUE(InstModelIniHasBatchKeys(kPrinter, ctx()->hPrinter));
}

TEST_F(BatchInstallTest, TheUserCodeIsTakenWhenItIsEightDigitsAtMostAndDeletedWhatever) {
  const struct {
    const char16_t* value;  // null: absent
    std::uint64_t use;
    const char16_t* code;
    std::int32_t set;
    std::uint8_t flag;
  } rows[] = {
      {u"20417", 1, u"20417", 1, 1},  {u"12345678", 1, u"12345678", 1, 1},
      {u"123456789", 1, u"12345678", 0, 0},  // nine digits: dropped, the code before stays
      {u"12a4", 1, u"12345678", 0, 0},       {u"", 0, u"", 1, 0},
      {nullptr, 0, u"", 0, 0},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.value ? std::string(row.value, row.value + std::char_traits<char16_t>::length(row.value))
                           : "absent");
    Section({{u"SetUserID", u"plot09"}});
    if (row.value) WritePrivateProfileStringW(kPrinter, u"SetUserCode", row.value, kBatch);
    EXPECT_EQ(InstApplyBatchUserCode(kBatch, kPrinter, ctx()), 1);
    EXPECT_EQ(ItmGetRawValue(ctx(), 10002), row.use);
    EXPECT_EQ(Text(10003), row.code);
    EXPECT_EQ(ctx()->work->batchUserCodeSet, row.set);
    EXPECT_EQ(DmGetBatchUserCodeFlag(ctx()), row.flag);
    EXPECT_EQ(Get(u"SetUserCode"), kNone);
    EXPECT_EQ(Get(u"SetUserID"), u"plot09");  // not this step's
  }
}

TEST_F(BatchInstallTest, IdentityKeysAreCheckedAppliedAndDeleted) {
  ItmSetString(ctx(), ItmFindDescriptor(ctx(), 202), u"before");
  Section({{u"SetUserID", u"plotroom9"}, {u"SetOwnerID", u"Plot room 2"}, {u"SetAuthenticationNetworkKey", u""},
           {u"SetAuthenticationUserName", u"alice-b"}, {u"SetAuthenticationMode", u"0"}});
  InstApplyBatchIdentity(kBatch, kPrinter, ctx());
  EXPECT_EQ(Text(202), u"before");  // nine characters: dropped
  EXPECT_EQ(Text(204), u"Plot room 2");
  EXPECT_EQ(Text(1114), u"");
  EXPECT_EQ(Text(1112), u"");  // a "-" is not a letter or digit: dropped
  // A network key turns the login on, secure, and takes the mode keys with it.
  EXPECT_EQ(Option(10355), 1u);
  EXPECT_EQ(Option(10354), 1u);
  EXPECT_EQ(ctx()->work->batchKeepFlags, 0x0F);
  for (const char16_t* key : {u"SetUserID", u"SetOwnerID", u"SetAuthenticationNetworkKey",
                              u"SetAuthenticationUserName", u"SetAuthenticationMode"})
    EXPECT_EQ(Get(key), kNone);
  EXPECT_EQ(Get(u"DrvInstSet"), u"1");

  Section({{u"SetUserID", u"plot09"}, {u"SetAuthenticationSecureMode", u"2"}, {u"SetAuthenticationUserName", u"alice"}});
  InstApplyBatchIdentity(kBatch, kPrinter, ctx());
  EXPECT_EQ(Text(202), u"plot09");
  EXPECT_EQ(Text(1112), u"alice");
  EXPECT_EQ(Option(10354), 1u);
  EXPECT_EQ(ctx()->work->batchKeepFlags, 0x11);
  EXPECT_EQ(Get(u"SetAuthenticationSecureMode"), kNone);
}

TEST_F(BatchInstallTest, FoldersGoToPrinterDataOrTheRegistryAndTheirKeysAreDeleted) {
  ASSERT_TRUE(CreateDirectoryW(u"C:\\ZuntSpool", nullptr));
  Section({{u"SpoolDirectory", u"%systemdrive%\\ZuntSpool"}, {u"ZUNTDirectoryClient", u"C:\\ZuntClient"}});
  InstApplySpoolDirectory(kBatch, kPrinter, ctx());
  EXPECT_EQ(PrinterText(u"SpoolDirectory"), u"C:\\ZuntSpool");
  InstApplyDataDirectory(ctx()->hPrinter, kPrinter, kBatch);
  EXPECT_EQ(PrinterText(u"_ZUNTDirectoryClient"), u"C:\\ZuntClient");
  EXPECT_EQ(Get(u"SpoolDirectory"), kNone);
  EXPECT_EQ(Get(u"ZUNTDirectoryClient"), kNone);

  // A folder that is not there is ignored; the keys go all the same.
  Section({{u"SpoolDirectory", u"C:\\Nowhere"}, {u"SpoolDirectoryAll", u"ON"}, {u"ZUNTDirectory", u"C:\\Nowhere"}});
  InstApplySpoolDirectory(kBatch, kPrinter, ctx());
  InstApplyDataDirectory(ctx()->hPrinter, kPrinter, kBatch);
  WCHAR value[MAX_PATH] = {};
  EXPECT_FALSE(SysReadDriverRegistry(u"SpoolDirectory", value, sizeof value));
  EXPECT_FALSE(SysReadDriverRegistry(u"_ZUNTDirectory", value, sizeof value));
  EXPECT_EQ(Get(u"SpoolDirectoryAll"), kNone);
  EXPECT_EQ(Get(u"ZUNTDirectory"), kNone);

  Section({{u"SpoolDirectory", u"C:\\ZuntSpool"}, {u"SpoolDirectoryAll", u"ON"}, {u"ZUNTDirectory", u"%SystemRoot%"}});
  InstApplySpoolDirectory(kBatch, kPrinter, ctx());
  InstApplyDataDirectory(ctx()->hPrinter, kPrinter, kBatch);
  ASSERT_TRUE(SysReadDriverRegistry(u"SpoolDirectory", value, sizeof value));
  EXPECT_EQ(std::u16string(value), u"C:\\ZuntSpool");
  ASSERT_TRUE(SysReadDriverRegistry(u"_ZUNTDirectory", value, sizeof value));
  EXPECT_EQ(std::u16string(value), u"C:\\Windows\\_zunt");
}

TEST_F(BatchInstallTest, ThePackageIsLoadedOnceKeepingTheBatchKeysAndMarkedDone) {
  const std::u16string settings = CtxGetSettingsIniPath(ctx());
  // Pending keys without a package: done at once, the model's default file takes over.
  Section({{u"SetUserID", u"plot09"}});
  EXPECT_EQ(InstRunBatchInstall(ctx()), 0);
  EXPECT_EQ(Get(u"BatchInstallDone"), u"1");
  EXPECT_EQ(Get(u"BatchInstallDone", settings.c_str()), u"1");
  EXPECT_TRUE(InstIsBatchInstallDone(ctx()->hPrinter, 0));
  EXPECT_EQ(Get(u"SetUserID"), kNone);

  // A name without an extension is no package: nothing loaded, its names dropped.
  Section({{u"DefaultZst", u"zunt510"}});
  EXPECT_EQ(InstApplyBatchDefaultZst(0, ctx(), 0), 0);
  EXPECT_EQ(Get(u"DefaultZst", settings.c_str()), kNone);
  EXPECT_EQ(Get(u"DefaultZstName"), u"zunt510");
  EXPECT_EQ(Get(u"DefaultZst"), kNone);

  Section({{u"DefaultZst", u"zunt510.zsb"}, {u"SetOwnerID", u"Plot room"}});
  EXPECT_EQ(InstRunBatchInstall(ctx()), 1);
  EXPECT_EQ(Text(204), u"Plot room");
  EXPECT_EQ(InstApplyBatchDefaultZst(0, ctx(), 0), 1);
  EXPECT_EQ(Text(204), u"Plot room");  // the batch key wins over the package
  EXPECT_EQ(Get(u"DefaultZst", settings.c_str()), u"zunt510.zsb");
  EXPECT_EQ(Get(u"BatchInstZst", settings.c_str()), u"zunt510.zsb");
  EXPECT_NE(Get(u"Count", settings.c_str()), kNone);  // the package's presets are listed
  EXPECT_EQ(Get(u"DefaultZstName"), u"zunt510.zsb");
  EXPECT_EQ(Get(u"DefaultZst"), kNone);
  EXPECT_EQ(Get(u"DrvInstSet"), u"1");
  EXPECT_FALSE(InstHasPendingBatchKeys(kPrinter));
  // Consumed: a second run finds nothing to do.
  EXPECT_EQ(InstApplyBatchDefaultZst(0, ctx(), 0), 0);

  // The model's package default file where the batch INI names none.
  EXPECT_EQ(InstApplyModelDefaultZst(0, 1, ctx()), 1);
  EXPECT_EQ(Get(u"DefaultZstName"), kNone);
  EXPECT_EQ(Get(u"BatchInstallDone"), kNone);
  EXPECT_EQ(DmGetDefaultFileFlag(ctx()), 1);
}

}  // namespace
}  // namespace zunt::test
