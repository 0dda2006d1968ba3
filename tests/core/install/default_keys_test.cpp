// The default keys of the printer's section in the settings INI, by mode, on the sample
// printer with its model INI.
#include "context_test_support.h"
#include "install/default_keys.h"
#include "printer/printer_info.h"
#include "storage/folder_security.h"
#include "storage/printer_paths.h"

#include "windows.h"
#include "winspool.h"

#include <gtest/gtest.h>
#include <string>

namespace zunt::test {
namespace {

class DefaultKeysTest : public SamplePrinterTest {
 protected:
  void SetUp() override {
    // The base class goes first, because the context is opened on the printer it prepares. A fatal
    // failure in SetUp keeps the test body from running, so the tests can use ctx_ without
    // checking it.
    SamplePrinterTest::SetUp();
    ctx_ = OpenWithRecord();
    ASSERT_TRUE(ctx_);
    ASSERT_TRUE(PathCreateMachineDataDir(ctx_.get()));
    ini_ = CtxGetSettingsIniPath(ctx_.get());
    model_ = CtxGetModelIniPath(ctx_.get());
    language_ = CtxGetLanguageCode(ctx_.get());
  }
  // The key of the printer's section, "<none>" when missing.
  std::u16string Get(const char16_t* key) {
    WCHAR out[MAX_PATH] = {};
    // The fallback text separates a missing key from one that is present but empty, which reads as
    // an empty string. Several tests below depend on that difference.
    GetPrivateProfileStringW(kSamplePrinter, key, u"<none>", out, MAX_PATH, ini_.c_str());
    return out;
  }
  void Set(const char16_t* key, const char16_t* value) {
    ASSERT_TRUE(WritePrivateProfileStringW(kSamplePrinter, key, value, ini_.c_str()));
  }
  ContextPtr ctx_;
  std::u16string ini_, model_, language_;
};

TEST_F(DefaultKeysTest, TheTableHoldsItsRowsInOrder) {
  const DefaultKeyRow* rows = InstGetDefaultKeyTable();
  std::size_t n = 0;
  while (rows[n].key) ++n;
  // The row with a null key ends the table and is not counted in kDefaultKeyRows.
  EXPECT_EQ(n, kDefaultKeyRows);
  EXPECT_EQ(std::u16string(rows[0].key), u"MergeKey");
  EXPECT_EQ(std::u16string(rows[17].key), u"PresetRefresh");
  EXPECT_EQ(rows[17].kind, 2);
  EXPECT_EQ(rows[20].kind, 4);
  EXPECT_EQ(std::u16string(rows[21].key), u"DrvDefPreviewPath");
}

TEST_F(DefaultKeysTest, AReloadWritesOnlyTheKeysTheModelLeavesEmpty) {
  // The sample model leaves MergeKey empty and names the merge path for NT 5 and later.
  Set(u"MergeKey", u"users key");
  // The model has a value for this path, so the reload must keep the user's. MergeKey above is
  // empty in the model, so the user's text is replaced by an empty value.
  Set(u"DrvDefJobMergePath", u"D:\\Merge");
  Set(u"SAVEPrnMethod", u"2");
  // The package default file the installation applied stays named.
  const std::u16string defaultFile = Get(u"DefaultZst");
  EXPECT_TRUE(defaultFile.ends_with(u"\\zunt510.zsb")) << std::string(defaultFile.begin(), defaultFile.end());
  ASSERT_EQ(UlistCopyDefaultKeys(ctx_.get()), 1);
  EXPECT_EQ(Get(u"MergeKey"), u"");
  EXPECT_EQ(Get(u"DrvDefJobMergePath"), u"D:\\Merge");
  EXPECT_EQ(Get(u"SAVEPrnMethod"), u"2");
  EXPECT_EQ(Get(u"APIAPLName"), u"");
  EXPECT_EQ(Get(u"DrvDefPreviewPath"), u"%SYSTEMDRIVE%\\ZUNT\\Preview");  // the installation copied the model's
  EXPECT_EQ(Get(u"PresetRefresh"), u"1");
  EXPECT_EQ(Get(u"DefaultZst"), defaultFile);
}

TEST_F(DefaultKeysTest, ASeedTakesEveryModelValueAndThePrinterDataMarker) {
  Set(u"MergeKey", u"users key");
  ASSERT_EQ(InstCopyDefaultKeys(ctx_.get(), kDefaultKeysSeed, nullptr), 1);
  EXPECT_EQ(Get(u"MergeKey"), u"");
  // The seed replaces keys whatever they held, and the model's text is stored as it stands, with
  // <OSDRIVE> not expanded.
  EXPECT_EQ(Get(u"DrvDefJobMergePath"), u"<OSDRIVE>\\ZUNT\\Merge");
  EXPECT_EQ(Get(u"DrvDefPreviewPath"), u"%SYSTEMDRIVE%\\ZUNT\\Preview");
  EXPECT_EQ(Get(u"DrvDefJobMergeFileExt"), u"zsd");
  // Without the printer data value the marker is 0. Once the value 1 is stored on the printer, the
  // same seed gives 1.
  EXPECT_EQ(Get(u"PresetRefresh"), u"0");

  const DWORD one = 1;
  // SetPrinterDataW returns an error code and not a BOOL, so success is zero.
  ASSERT_EQ(SetPrinterDataW(Printer(), const_cast<LPWSTR>(u"PresetRefresh"), REG_BINARY,
                            reinterpret_cast<LPBYTE>(const_cast<DWORD*>(&one)), sizeof one),
            static_cast<DWORD>(ERROR_SUCCESS));
  ASSERT_EQ(InstCopyDefaultKeys(ctx_.get(), kDefaultKeysSeed, nullptr), 1);
  EXPECT_EQ(Get(u"PresetRefresh"), u"1");
}

TEST_F(DefaultKeysTest, TheFileModesWriteAndDeleteTheirKeys) {
  // This mode needs a file name and reports 0 without one. The steps after it build on each other:
  // a.zsb goes to DefaultZst alone, b.zsb then replaces it and also fills BatchInstZst, and the
  // delete mode removes both keys without needing a name.
  EXPECT_EQ(InstCopyDefaultKeys(ctx_.get(), kDefaultKeysDefaultFile, nullptr), 0);
  ASSERT_EQ(InstCopyDefaultKeys(ctx_.get(), kDefaultKeysDefaultFile, u"a.zsb"), 1);
  EXPECT_EQ(Get(u"DefaultZst"), u"a.zsb");
  EXPECT_EQ(Get(u"BatchInstZst"), u"<none>");
  ASSERT_EQ(InstCopyDefaultKeys(ctx_.get(), kDefaultKeysBatchFile, u"b.zsb"), 1);
  EXPECT_EQ(Get(u"DefaultZst"), u"b.zsb");
  EXPECT_EQ(Get(u"BatchInstZst"), u"b.zsb");
  ASSERT_EQ(InstCopyDefaultKeys(ctx_.get(), kDefaultKeysDeleteBatchFile, nullptr), 1);
  EXPECT_EQ(Get(u"DefaultZst"), u"<none>");
  EXPECT_EQ(Get(u"BatchInstZst"), u"<none>");
  // Here only the result for mode 7 is checked; the 1 says nothing about whether a key was
  // written.
  EXPECT_EQ(InstCopyDefaultKeys(ctx_.get(), 7, nullptr), 1);
}

TEST_F(DefaultKeysTest, TheModelDefaultFileIsReadFromTheLanguageSection) {
  // The buffer starts with a character in it, so the check for an empty string shows that the
  // function clears it when the model names no file.
  WCHAR out[MAX_PATH] = {u'x'};
  EXPECT_EQ(InstReadModelDefaultZst(out, ctx_.get()), 0);  // the sample model names none
  EXPECT_EQ(out[0], 0);
  // The entry goes into the model INI under the language code, and the next read must return it
  // unchanged, with no folder added.
  ASSERT_TRUE(WritePrivateProfileStringW(language_.c_str(), u"DefaultZst", u"zuntdef.zsb", model_.c_str()));
  EXPECT_EQ(InstReadModelDefaultZst(out, ctx_.get()), 1);
  EXPECT_EQ(std::u16string(out), u"zuntdef.zsb");
}

}  // namespace
}  // namespace zunt::test
