// The install options an installer leaves in zuntopt.ini, applied to the printer's
// settings once; the locale where the file gives nothing; and the install-time repair of
// free-size and stamp lists whose stored entries are incomplete.
#include "entry/install_options.h"
#include "install/printer_information.h"
#include "items/devmode_members.h"
#include "items/item_access.h"
#include "storage/data_folders.h"
#include "storage/folder_security.h"
#include "storage/printer_paths.h"
#include "ui_fixture.h"

#include "base/machine.h"
#include "windows.h"

#include <array>
#include <gtest/gtest.h>
#include <string>

namespace zunt::test {
namespace {

constexpr WCHAR kPrinter[] = u"ZUNT Sample";

class InstallOptionsTest : public UiTest {
 protected:
  void SetUp() override {
    UiTest::SetUp();
    ASSERT_TRUE(PathCreateMachineDataDir(ctx()));
    std::array<WCHAR, MAX_PATH> path{};
    ASSERT_NE(PathInDataDir(path.data(), MAX_PATH, u"zuntopt.ini", ctx()), nullptr);
    options_ = path.data();
    ASSERT_TRUE(ZuntMachineSetSetting("country", "49"));  // metric, A4
  }
  void Write(const char16_t* key, const char16_t* value) {
    ASSERT_TRUE(WritePrivateProfileStringW(kPrinter, key, value, options_.c_str()));
  }
  std::u16string Get(const char16_t* key) const { return Get(kPrinter, key, options_); }
  static std::u16string Get(const char16_t* section, const char16_t* key, const std::u16string& file) {
    WCHAR out[MAX_PATH] = {};
    GetPrivateProfileStringW(section, key, u"<none>", out, MAX_PATH, file.c_str());
    return out;
  }
  std::u16string Text(std::uint16_t id) {
    WCHAR out[64] = {};
    ItmGetString(ctx(), ItmFindDescriptor(ctx(), id), out, 64);
    return out;
  }
  std::uint64_t Raw(std::uint16_t id) { return ItmGetRawValue(ctx(), id); }
  std::u16string options_;
};

TEST_F(InstallOptionsTest, AnInstallersSectionIsAppliedOnceAndTheLocaleDecidesOtherwise) {
  Write(u"ZuntInstDone", u"0");
  Write(u"DispLang", u"1");
  Write(u"DefPaper", u"1");
  Write(u"DefUnit", u"1");
  Write(u"UserCode", u"1");
  Write(u"UserCodeFIX", u"1");
  Write(u"UserCodeString", u"4711");
  InstApplyInstallOptions(kPrinter, ctx());
  EXPECT_EQ(Get(u"ZuntInstDone"), u"1");
  EXPECT_EQ(Raw(10002), 1u);
  EXPECT_EQ(Text(10003), u"4711");
  EXPECT_EQ(DmGetUserCodeFixedFlag(ctx()), 1);
  EXPECT_EQ(Raw(8), 1u);    // Letter
  EXPECT_EQ(Raw(171), 1u);  // inch
  EXPECT_EQ(Raw(172), 0u);  // the locale's country class all the same
  EXPECT_EQ(Raw(169), 1u);
  EXPECT_EQ(Raw(170), 1u);

  // Applied: the next initialisation takes the locale's paper and unit and writes them.
  InstApplyInstallOptions(kPrinter, ctx());
  EXPECT_EQ(Raw(8), 9u);
  EXPECT_EQ(Raw(171), 0u);
  EXPECT_EQ(Get(u"DefPaper"), u"9");
  EXPECT_EQ(Get(u"DefUnit"), u"0");
  EXPECT_EQ(Get(u"ZuntInstDone"), u"1");

  // Pending without a display language: not applied either; a country of the Americas
  // gives inches and Letter, class 1.
  ASSERT_TRUE(ZuntMachineSetSetting("country", "1"));
  WritePrivateProfileStringW(kPrinter, nullptr, nullptr, options_.c_str());
  Write(u"ZuntInstDone", u"0");
  Write(u"UserCode", u"0");
  InstApplyInstallOptions(kPrinter, ctx());
  EXPECT_EQ(Get(u"ZuntInstDone"), u"0");
  EXPECT_EQ(Get(u"DefPaper"), u"1");
  EXPECT_EQ(Raw(172), 1u);
  EXPECT_EQ(Raw(8), 1u);
  EXPECT_EQ(Raw(10002), 1u);  // the user code applied before stays
}

TEST_F(InstallOptionsTest, ASectionWithAWrongValueIsRefusedWholeAndKeptAsWritten) {
  const struct {
    const char16_t* key;
    const char16_t* value;
  } wrong[] = {
      {u"DispLang", u"77"},        {u"DispLang", u"us"},           {u"DefPaper", u"12345"}, {u"DefPaper", u"-1"},
      {u"DefUnit", u"2"},          {u"UserCode", u"yes"},          {u"UserCodeFIX", u"3"},
      {u"UserCodeString", u"123456789"},
  };
  ItmSetRawValue(ctx(), 10002, 0);
  for (const auto& row : wrong) {
    SCOPED_TRACE(std::string(row.key, row.key + std::char_traits<char16_t>::length(row.key)));
    WritePrivateProfileStringW(kPrinter, nullptr, nullptr, options_.c_str());
    Write(u"ZuntInstDone", u"0");
    Write(u"DispLang", u"1");
    Write(u"DefPaper", u"1");
    Write(u"UserCode", u"1");
    Write(u"UserCodeString", u"4711");
    Write(row.key, row.value);
    EXPECT_FALSE(InstReadInstallOptions(kPrinter, ctx()));
    InstApplyInstallOptions(kPrinter, ctx());
    EXPECT_EQ(Get(u"ZuntInstDone"), u"0");
    EXPECT_EQ(Get(row.key), row.value);
    EXPECT_EQ(Raw(10002), 0u);  // nothing of the section taken
    EXPECT_EQ(Raw(8), 9u);      // the locale's paper meanwhile
  }
}

TEST_F(InstallOptionsTest, TheUserCodeAndLanguageOfARenamedPrinterAreWrittenBackAndApplied) {
  ItmSetRawValue(ctx(), 10002, 1);
  ItmSetString(ctx(), ItmFindDescriptor(ctx(), 10003), u"815");
  ItmSetRawValue(ctx(), 169, 1);
  ItmSetRawValue(ctx(), 171, 1);
  ItmSetRawValue(ctx(), 172, 2);
  EXPECT_EQ(InstRewriteInstallOptions(kPrinter, ctx()), 1);
  EXPECT_EQ(Get(u"ZuntInstDone"), u"1");
  EXPECT_EQ(Get(u"DefPaper"), u"1");
  EXPECT_EQ(Get(u"UserCodeFIX"), u"1");
  EXPECT_EQ(Get(u"UserCodeString"), u"815");
  ItmSetRawValue(ctx(), 10002, 0);
  EXPECT_FALSE(InstWriteUserCodeOptions(kPrinter, 0, ctx()));
  EXPECT_EQ(Get(u"UserCode"), u"0");
  EXPECT_EQ(Get(u"UserCodeString"), u"");
}

TEST_F(InstallOptionsTest, IncompleteFreeSizesAndStampsAreWrittenAgainFromTheModel) {
  const std::u16string ini = CtxGetSettingsIniPath(ctx());
  ASSERT_EQ(InstCopyPrinterInformation(ctx()->hPrinter, 0, ctx()), 1);
  ASSERT_TRUE(InstRepairFreeSizesAndStamps(ctx()));  // the copied lists made whole
  const std::u16string width = Get(u"FreeSize5us", u"wdmFreeSizeWidth", ini);
  const std::u16string draft = Get(u"Stamp0us", u"wdmWmCharName", ini);
  ASSERT_EQ(draft, u"Draft");

  // A free size without a name, a text stamp without a picture: whole as they are.
  WritePrivateProfileStringW(u"FreeSize5us", u"wdmFreeSizeWidth", u"20000", ini.c_str());
  WritePrivateProfileStringW(u"FreeSize3us", u"wdmFreeSizeName", nullptr, ini.c_str());
  WritePrivateProfileStringW(u"Stamp1us", u"wdmWmImage", nullptr, ini.c_str());
  WritePrivateProfileStringW(u"Stamp1us", u"wdmWmCharName", u"Kept", ini.c_str());
  ASSERT_TRUE(InstRepairFreeSizesAndStamps(ctx()));
  EXPECT_EQ(Get(u"FreeSize5us", u"wdmFreeSizeWidth", ini), u"20000");
  EXPECT_EQ(Get(u"Stamp1us", u"wdmWmCharName", ini), u"Kept");

  // A free size without its length: every free size back to the model's.
  WritePrivateProfileStringW(u"FreeSize3us", u"wdmFreeSizeLength", nullptr, ini.c_str());
  ASSERT_TRUE(InstRepairFreeSizesAndStamps(ctx()));
  EXPECT_EQ(Get(u"FreeSize5us", u"wdmFreeSizeWidth", ini), width);
  EXPECT_NE(Get(u"FreeSize3us", u"wdmFreeSizeLength", ini), u"");

  // Seven stamps of which two are missing: stamps past the model's five take its first.
  WritePrivateProfileStringW(u"us", u"StampCount", u"7", ini.c_str());
  ASSERT_TRUE(InstRepairFreeSizesAndStamps(ctx()));
  EXPECT_EQ(Get(u"us", u"StampCount", ini), u"7");
  EXPECT_EQ(Get(u"Stamp1us", u"wdmWmCharName", ini), u"Confidential");
  EXPECT_EQ(Get(u"Stamp3us", u"wdmWmCharName", ini), u"Preliminary");
  for (const char16_t* section : {u"Stamp5us", u"Stamp6us"})
    EXPECT_EQ(Get(section, u"wdmWmCharName", ini), draft);
}

}  // namespace
}  // namespace zunt::test
