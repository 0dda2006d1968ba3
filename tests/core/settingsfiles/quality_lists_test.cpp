// Quality lists on the sample printer: apply, save and the data-folder copy in each
// library's build, the selected entry that a merge loads, and the refresh that rewrites
// only the data folders' files and leaves the context's settings as they were.
#include "core/library_kind.h"
#include "items/devmode_members.h"
#include "items/item_access.h"
#include "items/item_ids.h"
#include "rules_test_support.h"
#include "settingsfiles/condition_sections.h"
#include "settingsfiles/data_folder_files.h"
#include "settingsfiles/quality_lists.h"
#include "settingsfiles/settings_files.h"
#include "storage/data_folders.h"
#include "storage/fast_ini.h"
#include "storage/folder_security.h"
#include "storage/ini_access.h"
#include "storage/path_names.h"
#include "storage/printer_paths.h"
#include "validation/item_actions.h"

#include "windows.h"

#include <array>
#include <cstring>
#include <functional>
#include <gtest/gtest.h>
#include <string>
#include <unistd.h>
#include <vector>

namespace zunt::test {
namespace {

// An unreadable file gives an empty string, so a search for an expected item fails the check
// instead of using a null pointer.
std::string FileBytes(const std::u16string& path) {
  char* buffer = FastIniReadFile(path.c_str());
  std::string bytes = buffer ? buffer : "";
  FastIniFree(buffer);
  return bytes;
}

// Reads the display name held by the context, which can differ from the name listed in the
// settings INI.
std::u16string Name(DriverContext* ctx) {
  WCHAR out[64] = {};
  ItmGetString(ctx, ItmFindDescriptor(ctx, ITM_wdmUserSetName), out, 64);
  return out;
}

// The raw value is unsigned, so the low byte is read back as a signed one: -3 is stored as 253 and
// comes out as -3 again.
std::int64_t Signed(DriverContext* ctx, std::uint16_t id) {
  return static_cast<std::int8_t>(ItmGetRawValue(ctx, id) & 0xFF);
}

// Entries are stored through a() and mostly applied through b(), so a value seen in b() has come
// by way of the files and not from memory. The settings INI holds the list with its paths and
// names, and the quality files hold the items.
class QualityListsTest : public TwoContextsTest {
 protected:
  void SetUp() override {
    TwoContextsTest::SetUp();
    if (HasFatalFailure()) return;
    CoreSetLibraryKind(LibraryKind::Interface);
    ASSERT_TRUE(PathCreateMachineDataDir(a()));
    std::array<WCHAR, MAX_PATH> folder{};
    ASSERT_GT(PathGetDataDir(folder.data(), MAX_PATH, a()), 0u);
    folder_ = folder.data();
    ini_ = CtxGetSettingsIniPath(a());
    // Each test builds its own list: the sample's default user qualities are set aside.
    UlistClearQualityCount(a());
  }
  void TearDown() override {
    CoreSetLibraryKind(LibraryKind::Interface);
    TwoContextsTest::TearDown();
  }
  std::u16string ReadIni(const char16_t* key) {
    WCHAR out[300] = {};
    IniReadString(kSamplePrinter, key, u"<none>", out, 300, ini_.c_str());
    return out;
  }
  // Quality settings a user would choose, stored from `a` as a new entry's file.
  std::u16string AddEntry(const std::u16string& file, const char16_t* name, int brightness) {
    ItmSetRawValue(a(), ITM_zdmBrightness, static_cast<std::uint8_t>(brightness));
    ItmSetRawValue(a(), ITM_zdmContrast, static_cast<std::uint8_t>(-3));
    ItmSetString(a(), ItmFindDescriptor(a(), ITM_wdmUserSetName), name);
    // Read before the append, the count is the number the new entry gets. The append lists the
    // path and name, and the save then writes the file from a's current items.
    const std::int32_t n = UlistGetQualityCount(a());
    UlistAppendQualityEntry(a(), file.c_str(), name);
    UlistSaveQuality(a(), n);
    return file;
  }
  // The data-folder copy of a file, as the list names it.
  std::u16string CopyOf(const std::u16string& file) {
    // The name is made in two steps: first the data folder's path for the file, then the quality
    // extension, so fine.zsd ends as fine.zsq.
    std::array<WCHAR, MAX_PATH> named{}, copy{};
    EXPECT_TRUE(PathMakeDataCopyName(named.data(), file.c_str(), MAX_PATH, a()));
    EXPECT_TRUE(PathSetQualityExtension(copy.data(), named.data(), MAX_PATH));
    return copy.data();
  }
  std::u16string folder_, ini_;
};

TEST_F(QualityListsTest, ApplySaveAndCopyInEachLibrary) {
  // The items are loaded and saved alike in the three kinds; the display name is what differs.
  // Interface reads and writes it, Service reads it but leaves the listed one alone, and Graphics
  // does neither.
  struct Case {
    LibraryKind kind;
    bool applyTakesName, saveWritesName;
  } cases[] = {
      {LibraryKind::Interface, true, true},
      {LibraryKind::Service, true, false},
      {LibraryKind::Graphics, false, false},
  };
  const std::u16string file = AddEntry(folder_ + u"\\fine.zsd", u"Fine lines", 5);
  ASSERT_EQ(ReadIni(u"QualityList0Name"), u"Fine lines");
  ASSERT_NE(FileBytes(file).find("zdmBrightness=5"), std::string::npos);
  for (const Case& c : cases) {
    CoreSetLibraryKind(c.kind);
    const int kind = static_cast<int>(c.kind);
    // b() starts each round with values that differ from the stored ones, so 5 and "Fine lines"
    // can come from the apply alone. The copies value of 9 shows that items outside the quality
    // set are left as they were.
    ItmSetRawValue(b(), ITM_zdmBrightness, 0);
    ItmSetRawValue(b(), ITM_dmCopies, 9);
    ItmSetString(b(), ItmFindDescriptor(b(), ITM_wdmUserSetName), u"Before");
    UlistApplyQuality(b(), 0);
    EXPECT_EQ(Signed(b(), ITM_zdmBrightness), 5) << kind;
    EXPECT_EQ(Signed(b(), ITM_zdmContrast), -3) << kind;
    EXPECT_EQ(ItmGetRawValue(b(), ITM_dmCopies), 9u) << kind;  // not a quality item
    EXPECT_EQ(Name(b()), c.applyTakesName ? u"Fine lines" : u"Before") << kind;

    ItmSetString(b(), ItmFindDescriptor(b(), ITM_wdmUserSetName), u"Renamed");
    ItmSetRawValue(b(), ITM_zdmBrightness, 7);
    UlistSaveQuality(b(), 0);
    EXPECT_NE(FileBytes(file).find("zdmBrightness=7"), std::string::npos) << kind;
    EXPECT_EQ(ReadIni(u"QualityList0Name"), c.saveWritesName ? u"Renamed" : u"Fine lines") << kind;
    // Interface has just listed the entry as "Renamed". The old name is put back so that the next
    // kind starts from the same list.
    ASSERT_TRUE(IniWriteString(kSamplePrinter, u"QualityList0Name", u"Fine lines", ini_.c_str()));
    ItmSetRawValue(b(), ITM_zdmBrightness, 5);
    // Puts brightness 5 back into the file for the next round. b() still holds the name "Renamed"
    // here, so the check below also shows that this save writes the file and leaves the listed
    // name alone.
    UlistSaveQualityFile(b(), 0);
    EXPECT_EQ(ReadIni(u"QualityList0Name"), u"Fine lines");
  }
  CoreSetLibraryKind(LibraryKind::Interface);

  // The copy: its language section holds the items and the display name.
  const std::u16string copy = CopyOf(file);
  EXPECT_EQ(copy, folder_ + u"\\fine.zsq");
  UlistLoadQualityCopyName(b(), 0);
  EXPECT_EQ(Name(b()), u"");  // no copy yet
  // The section name is taken as two characters and narrowed, so that it can be joined to the
  // file's plain text.
  const std::string language(CtxGetLanguageSection(b()), CtxGetLanguageSection(b()) + 2);
  ASSERT_TRUE(WriteMachineFile(copy, "[" + language + "]\r\nqualityname=Packaged\r\nzdmContrast=6\r\n"));
  // The copy supplies the contrast of 6, but the name still comes from the list. The copy's own
  // "Packaged" appears when UlistLoadQualityCopyName is called.
  UlistApplyQualityCopy(b(), 0);
  EXPECT_EQ(Signed(b(), ITM_zdmContrast), 6);
  EXPECT_EQ(Name(b()), u"Fine lines");  // from the settings INI
  UlistLoadQualityCopyName(b(), 0);
  EXPECT_EQ(Name(b()), u"Packaged");
}

TEST_F(QualityListsTest, AFreshContextLoadsTheSelectedEntryAndItsNameUnderTheNameFlag) {
  // Set before AddEntry, because the save writes the file from what a() holds at that moment.
  ItmSetRawValue(a(), ITM_wdmBrightnessText, 4);
  AddEntry(folder_ + u"\\text.zsd", u"Text", 1);
  // The items are loaded with either value. The flag decides just the name: without it the name
  // stays empty, with it the listed "Text" is taken.
  for (std::int32_t flags : {0, 0x80000}) {
    ContextPtr fresh = OpenFull();
    // With these two items set, the load picks the one entry listed. The brightness text is zeroed
    // next, so the 4 found afterwards must come from the entry's file.
    ItmSetRawValue(fresh.get(), ITM_zdmUseUserMacro, 1);
    ItmSetRawValue(fresh.get(), ITM_zdmUserPrintMacro, 32);
    ItmSetRawValue(fresh.get(), ITM_wdmBrightnessText, 0);
    fresh->work->mergeFlags = flags;
    ItmLoadUserQualityList(fresh.get());
    EXPECT_EQ(Signed(fresh.get(), ITM_wdmBrightnessText), 4) << flags;
    EXPECT_EQ(Name(fresh.get()), flags ? u"Text" : u"") << flags;
  }
}

TEST_F(QualityListsTest, TheRefreshRewritesDataFolderFilesOnlyAndKeepsTheRecord) {
  // Entry 0 lacks zdmContrast in its own file: the copy's value fills it in.
  const std::u16string inside = AddEntry(folder_ + u"\\inside.zsd", u"Inside", 4);
  // AddEntry stored a contrast of -3, which is taken out of the file again. The 6 expected after
  // the refresh can then come from the copy alone.
  ASSERT_TRUE(WritePrivateProfileStringW(kSamplePrinter, u"zdmContrast", nullptr, inside.c_str()));
  const std::string language(CtxGetLanguageSection(a()), CtxGetLanguageSection(a()) + 2);
  ASSERT_TRUE(WriteMachineFile(CopyOf(inside), "[" + language + "]\r\nzdmContrast=6\r\n"));
  const std::u16string outside = AddEntry(u"C:\\Windows\\outside.zsd", u"Outside", 2);
  // The outside file gets the same gap, so a refresh that filled it in would change its bytes and
  // fail the comparison below.
  ASSERT_TRUE(WritePrivateProfileStringW(kSamplePrinter, u"zdmContrast", nullptr, outside.c_str()));
  const std::u16string missing = u"C:\\Windows\\missing.zsd";
  UlistAppendQualityEntry(a(), missing.c_str(), u"Missing");
  const std::string outsideBefore = FileBytes(outside);

  // b's brightness of 9 is neither file's value. The refresh loads entries through b() and must
  // restore its record, and the inside file must keep its own 4.
  ItmSetRawValue(b(), ITM_zdmBrightness, 9);
  std::vector<std::uint8_t> before(DmGetRecordSize());
  std::memcpy(before.data(), b()->devmode, before.size());
  UlistRefreshQualityLists(b());
  EXPECT_EQ(std::memcmp(before.data(), b()->devmode, before.size()), 0);

  const std::string rewritten = FileBytes(inside);
  EXPECT_NE(rewritten.find("zdmBrightness=4"), std::string::npos);
  EXPECT_NE(rewritten.find("zdmContrast=6"), std::string::npos) << rewritten;
  EXPECT_EQ(FileBytes(outside), outsideBefore);
  EXPECT_EQ(GetFileAttributesW(missing.c_str()), INVALID_FILE_ATTRIBUTES);

  // No entries: nothing changes.
  ASSERT_TRUE(IniWriteString(kSamplePrinter, u"QualityCount", u"0", ini_.c_str()));
  UlistRefreshQualityLists(b());
  EXPECT_EQ(std::memcmp(before.data(), b()->devmode, before.size()), 0);
}

// A quality file of another model is repaired from its data-folder copy: the repair
// writes the file, so only a file below the data folders is repaired, whichever caller
// loads it. The settings INI that names the file is writable by every user.
TEST_F(QualityListsTest, TheRepairFromTheCopyWritesOnlyFilesBelowTheDataFolders) {
  std::array<WCHAR, MAX_PATH> machineFolder{};
  ASSERT_GT(PathGetMachineDataDir(machineFolder.data(), MAX_PATH, a()), 0u);
  const std::u16string machine = machineFolder.data();
  const std::string language(CtxGetLanguageSection(a()), CtxGetLanguageSection(a()) + 2);
  // The text has no section for this printer, just one of another with its own ZstMachine, which
  // is what makes a load try the repair.
  const std::string foreign = "[condition]\r\nConditionOption0_0=Letter\r\n[Other]\r\nZstMachine=88\r\n";
  // Both file names get a copy in the machine's data folder, so a file left unrepaired is left
  // because of where it lies and not for want of a copy.
  for (const char16_t* leaf : {u"victim.zsq", u"fine.zsq"})
    ASSERT_TRUE(WriteMachineFile(machine + u"\\" + leaf, "[" + language + "]\r\nzdmContrast=6\r\n"));
  ASSERT_TRUE(CreateDirectoryW(u"C:\\Temp", nullptr));
  ASSERT_TRUE(CreateDirectoryW((machine + u"\\sub").c_str(), nullptr));
  // The inside file lies in a subfolder because its copy has the same leaf name: directly in the
  // machine folder the two would be one file.
  const std::u16string victim = u"C:\\Temp\\victim.zsq", inside = machine + u"\\sub\\fine.zsq";

  // The first two reach the file through entry 0 of the list, the third passes the path itself, so
  // the rule has to hold in the load they share and not in a single caller.
  struct Case {
    const char* what;
    std::function<void()> load;
  } cases[] = {
      {"the refresh", [&] { UlistRefreshQualityLists(b()); }},
      {"the apply", [&] { UlistApplyQuality(b(), 0); }},
      {"a direct load", [&] { SfileLoad(b()->hPrinter, victim.c_str(), SFILE_QUALITY, b()); }},
  };
  for (const Case& c : cases) {
    // The file is written anew for each caller, so a change made in one round cannot hide or cause
    // a failure in the next.
    ASSERT_TRUE(WriteMachineFile(victim, foreign));
    ASSERT_TRUE(WritePrivateProfileStringW(kSamplePrinter, u"QualityCount", u"1", ini_.c_str()));
    ASSERT_TRUE(WritePrivateProfileStringW(kSamplePrinter, u"QualityList0", victim.c_str(), ini_.c_str()));
    c.load();
    EXPECT_EQ(FileBytes(victim), foreign) << c.what;
  }

  // Below the data folders the same file is repaired: the printer's section first, the
  // copy's items in it.
  ASSERT_TRUE(WriteMachineFile(inside, foreign));
  EXPECT_TRUE(SfileLoad(b()->hPrinter, inside.c_str(), SFILE_QUALITY, b()));
  const std::string repaired = FileBytes(inside);
  const std::u16string printer = kSamplePrinter;
  // Searching backwards from position 0 can match at the very start alone, so this asks whether
  // the file begins with the printer's section.
  EXPECT_EQ(repaired.rfind("[" + std::string(printer.begin(), printer.end()) + "]", 0), 0u) << repaired;
  EXPECT_NE(repaired.find("zdmContrast=6"), std::string::npos) << repaired;
}

TEST_F(QualityListsTest, OnlyPlainFilesBelowADataFolderAreRewritable) {
  // The symbolic links are made through the host's own path of the C: drive, since symlink knows
  // nothing of drive letters.
  const std::string host = MachineRoot() + "/drives/c/";
  ASSERT_TRUE(CreateDirectoryW(u"C:\\Private", nullptr));
  ASSERT_TRUE(WriteMachineFile(u"C:\\Private\\target.zsd", "x"));
  ASSERT_EQ(symlink((host + "Private").c_str(), (host + "_zunt/dirlink").c_str()), 0);
  ASSERT_EQ(symlink((host + "Private/target.zsd").c_str(), (host + "_zunt/filelink.zsd").c_str()), 0);
  // Case does not matter and subfolders count, but the folder name must match as a whole, so
  // _zuntx is outside, and the folder itself is not a file in it. Paths that leave through ".." or
  // through a linked folder or file are refused, as are a bare file name and an empty path.
  struct Case {
    const char16_t* path;
    bool rewritable;
  } cases[] = {
      {u"C:\\_zunt\\fine.zsd", true},
      {u"c:\\_ZUNT\\Fine.ZSD", true},
      {u"C:\\_zunt\\sub\\fine.zsd", true},
      {u"C:\\_zunt\\..\\Windows\\win.ini", false},
      {u"C:\\_zuntx\\fine.zsd", false},
      {u"C:\\_zunt", false},
      {u"C:\\Windows\\fine.zsd", false},
      {u"C:\\_zunt\\dirlink\\target.zsd", false},
      {u"C:\\_zunt\\filelink.zsd", false},
      {u"fine.zsd", false},
      {u"", false},
  };
  for (const Case& c : cases) {
    const std::string shown(c.path, c.path + std::char_traits<char16_t>::length(c.path));
    EXPECT_EQ(SfileIsInDataFolders(c.path, a()), c.rewritable) << shown;
  }
}

}  // namespace
}  // namespace zunt::test
