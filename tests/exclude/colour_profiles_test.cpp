// The colour-matching profile list as the libraries without pages keep it: the built-in
// functions that rules run add, store and load entries through the working file field,
// the list's limits come over from the model at installation, the judge items read the
// list, and a second program holding the printer sees what the first stored.
#include "context/feature_modules.h"
#include "core/library_kind.h"
#include "install/printer_information.h"
#include "items/item_access.h"
#include "items/item_ids.h"
#include "settingsfiles/colour_profiles.h"
#include "storage/folder_security.h"
#include "storage/printer_paths.h"
#include "support/rules_test_support.h"

#include "windows.h"

#include <gtest/gtest.h>
#include <string>

namespace zunt::test {
namespace {

class ColourProfilesTest : public RulesTest, public ::testing::WithParamInterface<LibraryKind> {
 protected:
  // Contexts take the module table of the library they are opened in.
  void SetUp() override {
    RulesTest::SetUp();
    kept_ = CoreLibraryKind();
    CoreSetLibraryKind(GetParam());
    a_ = OpenFull();
    b_ = OpenFull();
    ASSERT_TRUE(a_ && b_);
    ASSERT_TRUE(PathCreateMachineDataDir(a()));
    DeleteFileW(Ini());
  }
  void TearDown() override {
    a_.reset();
    b_.reset();
    CoreSetLibraryKind(kept_);
    RulesTest::TearDown();
  }
  DriverContext* a() { return a_.get(); }
  DriverContext* b() { return b_.get(); }
  const WCHAR* Ini() { return CtxGetSettingsIniPath(a()); }
  std::u16string Get(const char16_t* section, const char16_t* key) {
    WCHAR out[MAX_PATH] = {};
    GetPrivateProfileStringW(section, key, u"<none>", out, MAX_PATH, Ini());
    return out;
  }
  void Put(const char16_t* section, const char16_t* key, const char16_t* value) {
    ASSERT_TRUE(WritePrivateProfileStringW(section, key, value, Ini()));
  }
  static std::u16string File(DriverContext* ctx) {
    WCHAR text[MAX_PATH] = {};
    ItmGetString(ctx, ItmFindDescriptor(ctx, ITM_wdmColorProfilePath), text, MAX_PATH);
    return text;
  }
  static void SetFile(DriverContext* ctx, const char16_t* path) {
    ItmSetString(ctx, ItmFindDescriptor(ctx, ITM_wdmColorProfilePath), path);
  }
  ContextPtr a_, b_;
  LibraryKind kept_ = LibraryKind::Interface;
};

TEST_P(ColourProfilesTest, AddedEntriesAreStoredAndLoadedByTheItemsThatChooseThem) {
  const char16_t* paths[] = {u"C:\\Profiles\\Proofing.icc", u"C:\\Profiles\\Matte paper.icc",
                             u"C:\\Profiles\\Gloss.icc"};
  for (const char16_t* path : paths) {
    SetFile(a(), path);
    EXPECT_EQ(CtxNotifyModules(a(), 111), 1);
  }
  EXPECT_EQ(Get(u"us", u"CmmCount"), u"3");
  EXPECT_EQ(Get(u"ColorMatching1us", u"wdmColorProfilePath"), paths[1]);
  // The other program chooses entry 1 for line art and entry 2 for the whole page.
  ItmSetRawValue(b(), ITM_wdmColorMatchingLine, 201);
  ItmSetRawValue(b(), ITM_zdmColorMatchingMode, 202);
  EXPECT_EQ(CtxNotifyModules(b(), 116), 1);
  EXPECT_EQ(File(b()), paths[1]);
  EXPECT_EQ(CtxNotifyModules(b(), 114), 1);
  EXPECT_EQ(File(b()), paths[2]);
  // 124 follows the adjustment object: whole page (mode 0) takes item 133.
  SetFile(b(), u"");
  ItmSetRawValue(b(), ITM_zdmAdjustMode, 0);
  EXPECT_EQ(CtxNotifyModules(b(), 124), 1);
  EXPECT_EQ(File(b()), paths[2]);
  // Storing through the line choice rewrites entry 1 only.
  SetFile(b(), u"C:\\Profiles\\Matte v2.icc");
  EXPECT_EQ(CtxNotifyModules(b(), 120), 1);
  EXPECT_EQ(Get(u"ColorMatching1us", u"wdmColorProfilePath"), u"C:\\Profiles\\Matte v2.icc");
  EXPECT_EQ(Get(u"ColorMatching0us", u"wdmColorProfilePath"), paths[0]);
  // A choice past the list (or none) selects nothing: the load empties the field and a
  // store writes nowhere.
  ItmSetRawValue(b(), ITM_wdmColorMatchingImage, 203);
  EXPECT_EQ(CtxNotifyModules(b(), 117), 1);
  EXPECT_EQ(File(b()), u"");
  EXPECT_EQ(CtxNotifyModules(b(), 121), 1);
  EXPECT_EQ(Get(u"ColorMatching3us", u"wdmColorProfilePath"), u"<none>");
  // Without the profile box there is no selection: delete (112) leaves every entry.
  EXPECT_EQ(CtxNotifyModules(b(), 112), 1);
  EXPECT_EQ(Get(u"us", u"CmmCount"), u"3");
}

TEST_P(ColourProfilesTest, AFullListTakesNoMoreAndTheJudgeItemsSayIt) {
  Put(u"us", u"CmmMax", u"2");
  Put(u"us", u"CmmDefault", u"1");
  EXPECT_EQ(UcfEvaluateJudgeHook(a(), ITM_wdmJudgeHookUcf21), 0);
  for (const char16_t* path : {u"C:\\p0.icc", u"C:\\p1.icc"}) {
    SetFile(a(), path);
    EXPECT_EQ(CtxNotifyModules(a(), 123), 1);
  }
  EXPECT_EQ(UcfEvaluateJudgeHook(a(), ITM_wdmJudgeHookUcf21), 1);
  const std::u16string before = Get(u"ColorMatching1us", u"wdmColorProfilePath");
  SetFile(a(), u"C:\\p2.icc");
  // Full: answered, no box, nothing written.
  EXPECT_EQ(CtxNotifyModules(a(), 111), 1);
  EXPECT_EQ(Get(u"us", u"CmmCount"), u"2");
  EXPECT_EQ(Get(u"ColorMatching2us", u"wdmColorProfilePath"), u"<none>");
  EXPECT_EQ(Get(u"ColorMatching1us", u"wdmColorProfilePath"), before);
  // No profile box is selected (-1): below the default entries.
  EXPECT_EQ(UcfEvaluateJudgeHook(a(), ITM_wdmJudgeHookUcf20), 1);
  // The other ids of the module read 0; numbers of the colour pages are not answered here.
  EXPECT_EQ(UcfEvaluateJudgeHook(a(), 1295), 0);
  EXPECT_EQ(UcfEvaluateJudgeHook(a(), 1307), 0);
  for (std::uint16_t code : {100, 101, 107, 110, 308, 310, 311, 325, 125})
    EXPECT_EQ(CtxNotifyModules(a(), code), 0) << code;
}

TEST_P(ColourProfilesTest, InstallationCopiesTheModelsLimitsAndStartsWithItsDefaultEntries) {
  ASSERT_EQ(InstCopyPrinterInformationEx(Printer(), 0, a(), 1), 1);
  EXPECT_EQ(Get(u"us", u"CmmMax"), u"16");
  EXPECT_EQ(Get(u"us", u"CmmDefault"), u"4");
  EXPECT_EQ(Get(u"us", u"CmmCount"), u"4");
  // The model's entries, each file named in the driver directory.
  EXPECT_EQ(Get(u"ColorMatching2us", u"zdmColorMatchingMode"), u"Glossy photo paper");
  const std::u16string file = Get(u"ColorMatching2us", u"wdmColorProfilePath");
  EXPECT_EQ(file.substr(0, 3), u"C:\\");
  EXPECT_EQ(file.substr(file.size() - 14), u"\\zuntphoto.zcm");
  // Up to date later: a list of the user's own stays.
  Put(u"us", u"CmmCount", u"2");
  ASSERT_EQ(InstCopyPrinterInformationEx(Printer(), 0, a(), 1), 1);
  EXPECT_EQ(Get(u"us", u"CmmCount"), u"2");
}

// The libraries without pages take any file as a profile: nobody picks one there.
TEST_P(ColourProfilesTest, TheFileJudgeAcceptsEveryFileWithoutPages) {
  SetFile(a(), u"C:\\missing.icc");
  EXPECT_EQ(UcfEvaluateJudgeHook(a(), ITM_wdmJudgeHookUcf22), 1);
}

INSTANTIATE_TEST_SUITE_P(Libraries, ColourProfilesTest,
                         ::testing::Values(LibraryKind::Service, LibraryKind::Graphics),
                         [](const ::testing::TestParamInfo<LibraryKind>& info) {
                           return info.param == LibraryKind::Service ? std::string("Service") : std::string("Graphics");
                         });

// The interface library's check of a profile file's header.
class ProfileHeaderTest : public RulesTest {
 protected:
  void SetUp() override {
    RulesTest::SetUp();
    kept_ = CoreLibraryKind();
    CoreSetLibraryKind(LibraryKind::Interface);
  }
  void TearDown() override {
    CoreSetLibraryKind(kept_);
    RulesTest::TearDown();
  }
  static void Write(const char16_t* path, const std::string& bytes) {
    HANDLE file = CreateFileW(path, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    DWORD written = 0;
    WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
    CloseHandle(file);
  }
  static std::string Header() {
    std::string h(128, '\0');
    h.replace(4, 4, "TVCM");
    h.replace(12, 4, "prtr");
    h.replace(16, 4, "RGB ");
    h.replace(20, 4, "Lab ");
    h.replace(36, 4, "acsp");
    h.replace(48, 4, "TAVK");
    return h;
  }
  LibraryKind kept_ = LibraryKind::Interface;
};

TEST_F(ProfileHeaderTest, OnlyAnRgbOutputProfileOfTheMakersModuleIsTaken) {
  ContextPtr ctx = OpenFull();
  ASSERT_TRUE(ctx);
  struct Case {
    const char* what;
    std::string bytes;
    int expected;
  };
  std::string monitor = Header(), cmyk = Header(), otherMaker = Header();
  monitor.replace(12, 4, "mntr");
  cmyk.replace(16, 4, "CMYK");
  otherMaker.replace(48, 4, "ACME");
  const Case cases[] = {
      {"the maker's RGB printer profile", Header(), 1},
      {"52 bytes", Header().substr(0, 52), 1},
      // The manufacturer's last byte is missing even though every byte read matches.
      {"51 bytes", Header().substr(0, 51), 0},
      {"a monitor profile", monitor, 0},
      {"CMYK data", cmyk, 0},
      {"another maker", otherMaker, 0},
      {"empty", "", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Write(u"C:\\profile.icc", c.bytes);
    ItmSetString(ctx.get(), ItmFindDescriptor(ctx.get(), ITM_wdmColorProfilePath), u"C:\\profile.icc");
    EXPECT_EQ(UcfEvaluateJudgeHook(ctx.get(), ITM_wdmJudgeHookUcf22), c.expected);
  }
  ItmSetString(ctx.get(), ItmFindDescriptor(ctx.get(), ITM_wdmColorProfilePath), u"C:\\none.icc");
  EXPECT_EQ(UcfEvaluateJudgeHook(ctx.get(), ITM_wdmJudgeHookUcf22), 0);
}

}  // namespace
}  // namespace zunt::test
