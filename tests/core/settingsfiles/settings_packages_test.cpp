// Settings packages on the sample printer: the time-stamp names, the export of a printer
// with twelve presets and two quality entries, the list file, removal (and what a foreign
// list file may not remove), long sections, and unpacking a packed default file.
#include "context/feature_modules.h"
#include "items/item_access.h"
#include "items/item_ids.h"
#include "lifecycle/context_life.h"
#include "printer/printer_info.h"
#include "rules_test_support.h"
#include "settingsfiles/settings_files.h"
#include "settingsfiles/settings_packages.h"
#include "storage/data_folders.h"
#include "storage/fast_ini.h"
#include "storage/folder_security.h"
#include "storage/ini_access.h"
#include "storage/path_compose.h"
#include "storage/printer_paths.h"

#include "base/machine.h"
#include "windows.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <set>
#include <string>
#include <vector>

namespace zunt::test {
namespace {

// Packs a saved settings file with the printer's user lists into a folder under the machine data
// directory and checks the files in it, the list file beside the saved one, and removal. An export
// runs in a fixed order: SfileMakePackagePath makes the folder and names its default file,
// SfileSave fills that file, SfileExportPackage adds presets, qualities and the list. File and
// folder names come from the clock, which the fixture sets to a fixed moment so that tests can
// spell them out. FillUserLists supplies the lists, and SaveWithPackage runs the three steps for
// tests that need only the result.
constexpr char16_t kSaved[] = u"C:\\ProgramData\\Plans\\office.zsd";
constexpr char16_t kSavedList[] = u"C:\\ProgramData\\Plans\\office.lst";

// The read hands over a buffer that has to go back through FastIniFree. A file that cannot be read
// gives an empty string, and the copy ends at the first zero byte.
std::string FileBytes(const std::u16string& path) {
  char* buffer = FastIniReadFile(path.c_str());
  std::string bytes = buffer ? buffer : "";
  FastIniFree(buffer);
  return bytes;
}

// The default is empty, so a missing file, section or key looks the same as an empty value here.
// Tests that must tell them apart look at the raw bytes or at the whole section.
std::u16string Read(const std::u16string& file, const std::u16string& section, const std::u16string& key) {
  WCHAR out[1100] = {};
  GetPrivateProfileStringW(section.c_str(), key.c_str(), u"", out, 1100, file.c_str());
  return out;
}

std::vector<std::u16string> Section(const std::u16string& file, const std::u16string& section) {
  // A million characters, so that the long section test gets its section back uncut.
  std::vector<WCHAR> buffer(1 << 20);
  const DWORD n = GetPrivateProfileSectionW(section.c_str(), buffer.data(), static_cast<DWORD>(buffer.size()),
                                            file.c_str());
  std::vector<std::u16string> lines;
  // The block is a row of zero-terminated lines. For "a=1" and "b=2" the index goes 0, 4, 8 and
  // the loop ends; a missing section gives a length of 0 and no lines.
  for (DWORD i = 0; i < n;) {
    lines.emplace_back(buffer.data() + i);
    i += static_cast<DWORD>(lines.back().size()) + 1;
  }
  return lines;
}

std::set<std::u16string> FolderLeaves(const std::u16string& folder) {
  // A set, so comparisons do not depend on the order in which the folder is listed.
  std::set<std::u16string> leaves;
  WIN32_FIND_DATAW data{};
  HANDLE find = FindFirstFileW((folder + u"\\*").c_str(), &data);
  // A folder that does not exist gives an empty set, the same as an empty one.
  if (find == INVALID_HANDLE_VALUE) return leaves;
  // The first entry has already arrived with FindFirstFileW, so it is handled before the next is
  // asked for.
  do {
    const std::u16string leaf = data.cFileName;
    if (leaf != u"." && leaf != u"..") leaves.insert(leaf);
  } while (FindNextFileW(find, &data));
  FindClose(find);
  return leaves;
}

// True for folders as well as files; the tests use it for both.
bool Exists(const std::u16string& path) { return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

std::u16string Dec(int n) {
  const std::string s = std::to_string(n);
  return std::u16string(s.begin(), s.end());
}

TEST(SettingsPackageNames, TimeCountDigitsAndSteps) {
  SYSTEMTIME t{2008, 5, 6, 17, 14, 30, 0, 0};
  // The expected count splits into 14276 days of 86400 seconds and 52200 seconds for 14:30. The
  // 14276 is 38 years from 1970 at 12 months of 31 days (14136), 4 months of 31 (124) and 16 days,
  // so it is not a calendar day count.
  EXPECT_EQ(SfileTimeCount(t), 1233498600u);
  // Six digits and the terminating zero.
  WCHAR digits[7] = {};
  SfileEncodeTimeBase36(SfileTimeCount(t), digits);
  // Digits run 0-9 then A-Z, highest first: 20, 14, 14, 5, 22 and 0 in base 36 add up to
  // 1233498600.
  EXPECT_EQ(std::u16string(digits), u"KEE5M0");
  SfileEncodeTimeBase36(0xFFFFFFFFu, digits);  // 1Z141Z3 keeps its six low digits
  EXPECT_EQ(std::u16string(digits), u"Z141Z3");

  struct Step {
    const char16_t* from;
    const char16_t* up;
  };
  // The steps cover a plain increment, the passage from 9 to A, a carry of one and of five places,
  // and the wrap from the highest name to the lowest.
  for (const Step& s : {Step{u"KEE5M0", u"KEE5M1"}, Step{u"000009", u"00000A"}, Step{u"00000Z", u"000010"},
                        Step{u"0ZZZZZ", u"100000"}, Step{u"ZZZZZZ", u"000000"}}) {
    // The functions change the characters in place, so each step works on its own copy.
    std::u16string d = s.from;
    SfileNextPackageName(d.data());
    EXPECT_EQ(d, s.up) << std::string(d.begin(), d.end());
    // Stepping down must undo each step up, the wrap included: "000000" goes back to "ZZZZZZ".
    SfilePrevPackageName(d.data());
    EXPECT_EQ(d, s.from);
  }
}

class SettingsPackagesTest : public RulesTest {
 protected:
  void SetUp() override {
    RulesTest::SetUp();
    // Set before the context is opened and before any package is named. As the expected names are
    // written out for this moment, a change here means changing them all.
    ASSERT_TRUE(ZuntMachineSetSetting("local_time", "2008-05-17 14:30:00.000"));
    ctx_ = OpenFull();
    ASSERT_TRUE(ctx_);
    ini_ = CtxGetSettingsIniPath(ctx());
    lang_ = CtxGetLanguageCode(ctx());
    printer_ = CtxGetPrinterName(ctx());
    WCHAR machine[MAX_PATH] = {};
    ASSERT_NE(PathGetMachineDataDir(machine, MAX_PATH, ctx()), 0u);
    // Kept as a string, since package paths and the files around them are built from it
    // throughout.
    machine_ = machine;
    ASSERT_TRUE(PathCreateMachineDataDir(ctx()));
    // The folder of the saved file; the export puts its list file there too.
    ASSERT_TRUE(CreateDirectoryW(u"C:\\ProgramData\\Plans", nullptr));
  }
  DriverContext* ctx() { return ctx_.get(); }

  void Set(const std::u16string& section, const std::u16string& key, const std::u16string& value) {
    // Goes to the context's settings ini, where the export looks for the lists. A failure ends
    // only this helper, not the test that called it.
    ASSERT_TRUE(IniWriteString(section.c_str(), key.c_str(), value.c_str(), ini_.c_str()));
  }

  // The user lists of a printer in daily use: presets saved from the sheet, quality
  // entries, the ten free sizes and a stamp.
  void FillUserLists(int presets, int qualities) {
    // The preset and quality files are placed next to the settings ini.
    const std::u16string folder = ini_.substr(0, ini_.rfind(u'\\'));
    // One preset saved from the context; the others are its copies with their own copies.
    const std::u16string firstPreset = folder + u"\\user0000.zst";
    if (presets > 0) {
      ASSERT_TRUE(SfileSave(Printer(), firstPreset.c_str(), SFILE_PRESET, ctx()));
    }
    for (int i = 0; i < presets; ++i) {
      // Pads the number to four digits for up to 99 entries: 7 gives user0007 and 36 gives
      // user0036.
      const std::u16string file = folder + (i < 10 ? u"\\user000" : u"\\user00") + Dec(i) + u".zst";
      if (i > 0) {
        // FALSE lets the copy replace an existing file, so a test can fill the lists a second
        // time.
        ASSERT_TRUE(CopyFileW(firstPreset.c_str(), file.c_str(), FALSE));
      }
      // Gives each copy a number of its own, one above its index, so an exported file can be
      // traced to its entry: entry 11 prints 12 copies.
      ASSERT_TRUE(WritePrivateProfileStringW(printer_.c_str(), u"dmCopies", Dec(i + 1).c_str(), file.c_str()));
      Set(printer_, u"PresetList" + Dec(i), file);
      Set(printer_, u"PresetList" + Dec(i) + u"Name", u"Plans A1 x" + Dec(i + 1));
      Set(printer_, u"PresetList" + Dec(i) + u"Comment", u"Site drawings, " + Dec(i + 1) + u" copies");
    }
    // The entries are numbered from 0 and the count stands beside them, so the highest index is
    // one less than this.
    Set(printer_, u"Count", Dec(presets));
    const std::u16string firstQuality = folder + u"\\quality0.zsq";
    if (qualities > 0) {
      ASSERT_TRUE(SfileSave(Printer(), firstQuality.c_str(), SFILE_QUALITY, ctx()));
    }
    for (int i = 0; i < qualities; ++i) {
      const std::u16string file = folder + u"\\quality" + Dec(i) + u".zsq";
      if (i > 0) {
        ASSERT_TRUE(CopyFileW(firstQuality.c_str(), file.c_str(), FALSE));
      }
      Set(printer_, u"QualityList" + Dec(i), file);
      Set(printer_, u"QualityList" + Dec(i) + u"Name", i == 0 ? u"Fine lines" : u"Photo");
    }
    Set(printer_, u"QualityCount", Dec(qualities));
    const char16_t* names[] = {u"Banner 297", u"Banner 420", u"Poster 610", u"Poster 914", u"Strip 150",
                               u"Sign 500",   u"Sign 700",   u"Roll 841",   u"Roll 1067",  u"Panel 1189"};
    for (int i = 0; i < 10; ++i) {
      // Each size has a section of its own, named by index and language code.
      const std::u16string section = u"FreeSize" + Dec(i) + lang_;
      Set(section, u"ZstVersion", u"322");
      Set(section, u"wdmFreeSizeName", names[i]);
      // Steps by the index so that no two sizes agree: entry 9 is 14031 + 10800 = 24831 wide.
      Set(section, u"wdmFreeSizeWidth", Dec(14031 + 1200 * i));
      Set(section, u"wdmFreeSizeLength", Dec(19843 + 2400 * i));
    }
    Set(lang_, u"StampCount", u"1");
    Set(u"Stamp0" + lang_, u"ZstVersion", u"322");
    Set(u"Stamp0" + lang_, u"wdmWmChar", u"DRAFT");
  }

  // Time stamp down to the second, then the saved file's name without its extension. It holds for
  // the first package of that name in a test; a later one moves on to a free second.
  std::u16string PackageFolder() const { return machine_ + u"\\zunt\\20080517143000office"; }

  // The dialog's save: package path, the default file's settings, the export.
  BOOL SaveWithPackage(std::u16string* packageFile, const char16_t* saved = kSaved) {
    WCHAR p[MAX_PATH] = {};
    // Makes the folder as well as the name, so from here on there is something on disk to clean
    // up.
    if (!SfileMakePackagePath(saved, p, ctx())) return FALSE;
    *packageFile = p;
    if (!SfileSave(Printer(), p, SFILE_SAVE_LANGUAGE, ctx())) return FALSE;
    // On success the export replaces the path in p with that of the list file. The caller's string
    // still holds the default file until then, and that is what the cleanup after a failure needs
    // to find the folder.
    const BOOL exported = SfileExportPackage(saved, p, ctx());
    if (!exported) PathRemoveFolderOfFile(packageFile->c_str());
    else *packageFile = p;
    return exported;
  }

  // Module 8 records the export events and the file each names.
  void RecordExportEvents() {
    // The record is shared by all tests of the class, so it starts empty here.
    events_.clear();
    // The handler captures nothing and can still write to events_ because that member is static.
    ctx()->work->modules->entries[8].event = [](DriverContext*, std::uint32_t event, void* data, void*) {
      if (event == kSfileEventPresetsExported || event == kSfileEventQualitiesExported)
        events_.emplace_back(event, static_cast<SfilePackageEventRecord*>(data)->packageFile);
      return 0;
    };
  }

  ContextPtr ctx_;
  std::u16string ini_, lang_, printer_, machine_;
  static inline std::vector<std::pair<std::uint32_t, std::u16string>> events_;
};

TEST_F(SettingsPackagesTest, TheExportWritesEveryFileTheListNamesThemAndRemovalDeletesThem) {
  FillUserLists(12, 2);
  RecordExportEvents();
  // A list left by an earlier export of the same file, with more entries than this one.
  ASSERT_TRUE(WritePrivateProfileStringW(u"ScenarioInstallData", u"OtherFiles20", u"C:\\old.zsd", kSavedList));
  WCHAR p[MAX_PATH] = {};
  ASSERT_TRUE(SfileMakePackagePath(kSaved, p, ctx()));
  // "Z", the six time digits KEE5M0, then 1. A preset file may carry the same stem; the extension
  // keeps the two apart.
  const std::u16string zsb = PackageFolder() + u"\\ZKEE5M01.zsb";
  EXPECT_EQ(std::u16string(p), zsb);
  ASSERT_TRUE(SfileSave(Printer(), p, SFILE_SAVE_LANGUAGE, ctx()));
  ASSERT_TRUE(SfileExportPackage(kSaved, p, ctx()));
  // The path that went in as the default file comes back as the list file, so keep a copy if both
  // are needed.
  EXPECT_EQ(std::u16string(p), kSavedList);

  // Presets take the time digits and an index character, so the twelfth ends in 0B. Quality files
  // take the next name up, KEE5M1, with their own index from 0.
  std::set<std::u16string> expected = {u"ZKEE5M01.zsb", u"ZKEE5M10.zsq", u"ZKEE5M11.zsq"};
  const char16_t index[] = u"0123456789AB";
  for (int i = 0; i < 12; ++i) expected.insert(u"ZKEE5M0" + std::u16string(1, index[i]) + u".zsd");
  EXPECT_EQ(FolderLeaves(PackageFolder()), expected);

  // The list: the default file, then the presets and the quality files, in order.
  std::vector<std::u16string> list = Section(kSavedList, u"ScenarioInstallData");
  // A fatal check, because the lines below index straight into the list.
  ASSERT_GE(list.size(), 16u);
  EXPECT_EQ(list[0], u"TAVIKZUNTDriverFileList=1");
  EXPECT_EQ(list[1], u"DefaultZst=" + zsb);
  // The file numbers start at 1 while the index characters start at 0: entry 10 is OtherFiles11
  // and ends in 0A.
  for (int i = 0; i < 12; ++i)
    EXPECT_EQ(list[2 + i], u"OtherFiles" + Dec(i + 1) + u"=" + PackageFolder() + u"\\ZKEE5M0" +
                               std::u16string(1, index[i]) + u".zsd");
  // The quality files go on counting where the presets stop, at 12 + 1.
  EXPECT_EQ(list[14], u"OtherFiles13=" + PackageFolder() + u"\\ZKEE5M10.zsq");
  EXPECT_EQ(list[15], u"OtherFiles14=" + PackageFolder() + u"\\ZKEE5M11.zsq");
  EXPECT_EQ(list[16], u"DriverType=ZUNT");
  // The section is written anew and not merged, otherwise the stale entry 20 would be left beyond
  // the 14 current ones.
  EXPECT_EQ(Read(kSavedList, u"ScenarioInstallData", u"OtherFiles20"), u"");
  EXPECT_EQ(Read(kSavedList, u"ScenarioInstallData", u"DriverVersion"), u"8.61");
  // The export also marks the saved settings file with the driver it was made for.
  EXPECT_EQ(Read(kSaved, u"ScenarioInstallData", u"DrvInst"), kSampleDriver);

  // The default file: its settings, the lists of files, internal items, sizes and stamps.
  EXPECT_EQ(Read(zsb, lang_, u"ZstMachine"), u"89");
  EXPECT_EQ(Read(zsb, lang_, u"NumDeficonfiles"), u"12");
  // Stored with the placeholder as it stands; the real folder is filled in when the package is
  // unpacked.
  EXPECT_EQ(Read(zsb, lang_, u"Deficonfiles1"), u"%sysdir%ZKEE5M00.zsd");
  EXPECT_EQ(Read(zsb, lang_, u"Deficonfiles12"), u"%sysdir%ZKEE5M0B.zsd");
  EXPECT_EQ(Read(zsb, lang_, u"NumDefqualityfiles"), u"2");
  EXPECT_EQ(Read(zsb, lang_, u"Defqualityfiles2"), u"%sysdir%ZKEE5M11.zsq");
  EXPECT_EQ(Read(zsb, lang_, u"zdmFontTableNum"), u"0");
  EXPECT_EQ(Read(zsb, lang_, u"zdmLockInfoLockInfo"), u"0");
  EXPECT_EQ(Read(zsb, lang_, u"zdmLogCode"), u"");
  EXPECT_EQ(Read(zsb, lang_, u"FreeSizeCount"), u"10");
  EXPECT_EQ(Read(zsb, u"FreeSize9" + lang_, u"wdmFreeSizeName"), u"Panel 1189");
  EXPECT_EQ(Read(zsb, u"Stamp0" + lang_, u"wdmWmChar"), u"DRAFT");
  // Ties the package to the settings file it was made for. Removal and the clearing of older
  // packages depend on this mark.
  EXPECT_EQ(Read(zsb, u"ScenarioInstallData", u"DefaultZstName"), kSaved);

  // A preset file carries its entry's settings, name and comment; a quality file its name.
  const std::u16string preset = PackageFolder() + u"\\ZKEE5M0B.zsd";
  // The source preset keeps its items under the printer's name; in the package they stand under
  // the language section.
  EXPECT_EQ(Read(preset, lang_, u"dmCopies"), u"12");
  EXPECT_EQ(Read(preset, lang_, u"setname"), u"Plans A1 x12");
  EXPECT_EQ(Read(preset, lang_, u"setcomment"), u"Site drawings, 12 copies");
  EXPECT_EQ(Read(preset, u"ScenarioInstallData", u"DriverType"), u"ZUNT");
  EXPECT_EQ(Read(PackageFolder() + u"\\ZKEE5M11.zsq", lang_, u"qualityname"), u"Photo");
  EXPECT_TRUE(events_.empty());  // no settings lock

  // Deleting the saved file from the dialog removes the package and its list.
  EXPECT_TRUE(SfileRemovePackage(kSaved, ctx()));
  EXPECT_FALSE(Exists(PackageFolder()));
  EXPECT_FALSE(Exists(kSavedList));
  // Only this package's folder goes. The root shared by all packages and the saved file itself
  // stay.
  EXPECT_TRUE(Exists(machine_ + u"\\zunt"));
  EXPECT_TRUE(Exists(kSaved));
}

TEST_F(SettingsPackagesTest, ALockedExportTellsTheModulesAboutTheDefaultFile) {
  FillUserLists(2, 1);
  RecordExportEvents();
  // One lock bit is enough to make this a locked export.
  ItmSetRawValue(ctx(), ITM_zdmLock000InfoBitTray, 1);
  std::u16string p;
  ASSERT_TRUE(SaveWithPackage(&p));
  const std::u16string zsb = PackageFolder() + u"\\ZKEE5M01.zsb";
  // One event for the presets and one for the qualities, in that order. Both name the default
  // file, not the single preset or quality files.
  ASSERT_EQ(events_.size(), 2u);
  EXPECT_EQ(events_[0], std::make_pair(kSfileEventPresetsExported, zsb));
  EXPECT_EQ(events_[1], std::make_pair(kSfileEventQualitiesExported, zsb));
  EXPECT_EQ(Read(zsb, lang_, u"zdmLockInfoLockInfo"), u"1");
}

TEST_F(SettingsPackagesTest, AMissingSectionFailsTheExportAndTheDialogRemovesTheFolder) {
  FillUserLists(1, 0);
  // Two ways to break the lists: a free size section that is gone, and a preset entry whose file
  // does not exist.
  for (const char16_t* missing : {u"FreeSize4", u"Preset"}) {
    SCOPED_TRACE(std::string(missing, missing + std::char_traits<char16_t>::length(missing)));
    if (std::u16string(missing) == u"Preset") {
      // Filling again brings back the section deleted in the first case, so the second fails
      // because of its preset alone.
      FillUserLists(1, 0);
      Set(printer_, u"PresetList0", u"C:\\ProgramData\\Plans\\gone.zst");
    } else {
      // A null key removes the whole section, not a single value.
      ASSERT_TRUE(IniWriteString((missing + lang_).c_str(), nullptr, nullptr, ini_.c_str()));
    }
    std::u16string p;
    EXPECT_FALSE(SaveWithPackage(&p));
    // It is SaveWithPackage, in the role of the dialog, that removes the folder once the export
    // has failed.
    EXPECT_FALSE(Exists(PackageFolder()));
  }
}

TEST_F(SettingsPackagesTest, APackageHoldsTheFirst36EntriesOfEachListAndCountsTheRest) {
  // Entry 36 would need an index character past "Z": the package holds entries 0-35 of
  // each list, and the export says how many it left out.
  FillUserLists(37, 37);
  WCHAR p[MAX_PATH] = {};
  ASSERT_TRUE(SfileMakePackagePath(kSaved, p, ctx()));
  const std::u16string zsb = p;
  ASSERT_TRUE(SfileSave(Printer(), p, SFILE_SAVE_LANGUAGE, ctx()));
  // Starts at a value that cannot be right, so a count that is never written shows up.
  std::uint32_t left = 99;
  ASSERT_TRUE(SfileExportPackage(kSaved, p, ctx(), &left));
  // One preset and one quality entry, each at index 36.
  EXPECT_EQ(left, 2u);
  EXPECT_EQ(Read(zsb, lang_, u"NumDeficonfiles"), u"36");
  // Index 35 is the last single character, Z, and stands as number 36 in the list.
  EXPECT_EQ(Read(zsb, lang_, u"Deficonfiles36"), u"%sysdir%ZKEE5M0Z.zsd");
  EXPECT_EQ(Read(zsb, lang_, u"Deficonfiles37"), u"");
  EXPECT_EQ(Read(zsb, lang_, u"NumDefqualityfiles"), u"36");
  EXPECT_EQ(Read(zsb, lang_, u"Defqualityfiles36"), u"%sysdir%ZKEE5M1Z.zsq");
  // The default file, 36 presets and 36 qualities.
  EXPECT_EQ(FolderLeaves(PackageFolder()).size(), 1u + 36 + 36);
  EXPECT_EQ(Read(PackageFolder() + u"\\ZKEE5M0Z.zsd", lang_, u"setname"), u"Plans A1 x36");
  // The numbers run on through both kinds, so the last quality file is 36 + 36.
  EXPECT_EQ(Read(kSavedList, u"ScenarioInstallData", u"OtherFiles72"), PackageFolder() + u"\\ZKEE5M1Z.zsq");
  EXPECT_EQ(Read(kSavedList, u"ScenarioInstallData", u"OtherFiles73"), u"");
}

TEST_F(SettingsPackagesTest, ALongPresetSectionIsExportedWhole) {
  FillUserLists(1, 0);
  // About 1,200 keys: the section is well above 32,767 characters.
  const std::u16string file = Read(ini_, printer_, u"PresetList0");
  std::vector<char16_t> block;
  for (int i = 0; i < 1200; ++i) {
    const std::u16string line = u"wdmCustomNote" + Dec(i) + u"=Layer " + Dec(i) + u" kept for the site plans";
    block.insert(block.end(), line.begin(), line.end());
    block.push_back(0);
  }
  // Read before the section is replaced, so the original items can be put behind the added notes.
  const std::vector<std::u16string> before = Section(file, printer_);
  for (const std::u16string& line : before) {
    block.insert(block.end(), line.begin(), line.end());
    block.push_back(0);
  }
  // Each line ends in a zero and the block in one more, the form WritePrivateProfileSectionW
  // expects.
  block.push_back(0);
  ASSERT_GT(block.size(), 50000u);
  ASSERT_TRUE(WritePrivateProfileSectionW(printer_.c_str(), block.data(), file.c_str()));

  std::u16string p;
  ASSERT_TRUE(SaveWithPackage(&p));
  const std::u16string preset = PackageFolder() + u"\\ZKEE5M00.zsd";
  const std::vector<std::u16string> copied = Section(preset, lang_);
  // Nothing may be lost: 1200 notes, the lines from before and the two added ones.
  ASSERT_EQ(copied.size(), 1200 + before.size() + 2);  // setname and setcomment follow
  // Checks both sides of the seam: the last note, then the last original line, so order is kept as
  // well as number.
  EXPECT_EQ(copied[1199], u"wdmCustomNote1199=Layer 1199 kept for the site plans");
  EXPECT_EQ(copied[1200 + before.size() - 1], before.back());

  // Starts at a capacity the section exceeds. The read has to enlarge the buffer and report
  // completeness, which a result longer than the starting capacity confirms.
  SfileSectionBuffer small(kSfileSectionCopyCapacity);
  bool complete = false;
  const std::uint32_t n = SfileReadWholeSection(preset.c_str(), lang_.c_str(), small, &complete);
  EXPECT_TRUE(complete);
  EXPECT_GT(n, kSfileSectionCopyCapacity);
}

// Each export gets a folder of its own, a second on when the name is taken; once the list
// names it, the package before it goes, with whatever an export cut short left of this
// file's packages. Another settings file's package of the same name stays.
TEST_F(SettingsPackagesTest, AnExportInTheSameSecondGetsItsOwnFolderAndTheOldOneGoes) {
  FillUserLists(1, 0);
  std::u16string list;
  ASSERT_TRUE(SaveWithPackage(&list));
  ASSERT_TRUE(CreateDirectoryW(u"C:\\ProgramData\\Other", nullptr));
  std::u16string otherList;
  // The same file name in another folder would give the same package folder, so this export moves
  // on a second, in the folder's name and in the file's digits alike.
  ASSERT_TRUE(SaveWithPackage(&otherList, u"C:\\ProgramData\\Other\\office.zsd"));
  const std::u16string root = machine_ + u"\\zunt\\";
  const std::u16string other = Read(otherList, u"ScenarioInstallData", u"DefaultZst");
  EXPECT_EQ(other, root + u"20080517143001office\\ZKEE5M11.zsb");
  // What exports cut short left: a folder made but never marked, one marked and half-written.
  ASSERT_TRUE(CreateDirectoryW((root + u"20080517143005office").c_str(), nullptr));
  WCHAR p[MAX_PATH] = {};
  ASSERT_TRUE(SfileMakePackagePath(kSaved, p, ctx()));
  // Seconds 00 and 01 are taken, so this one is 02, with KEE5M2 as its digits.
  EXPECT_EQ(std::u16string(p), root + u"20080517143002office\\ZKEE5M21.zsb");
  // The mark is written together with the folder, before any settings, so a package cut short can
  // still be matched to its settings file.
  EXPECT_EQ(Read(p, u"ScenarioInstallData", u"DefaultZstName"), kSaved);

  ASSERT_TRUE(SaveWithPackage(&list));
  // 02 is occupied by the unfinished package, hence 03. After the export the folders 00, 02 and 05
  // are gone; 01 stays because its mark names the other settings file.
  EXPECT_EQ(Read(list, u"ScenarioInstallData", u"DefaultZst"), root + u"20080517143003office\\ZKEE5M31.zsb");
  EXPECT_EQ(FolderLeaves(machine_ + u"\\zunt"),
            (std::set<std::u16string>{u"20080517143001office", u"20080517143003office"}));
  EXPECT_TRUE(Exists(other));
}

TEST_F(SettingsPackagesTest, ASweepStoppedPartWayLeavesTheOldFolderMarkedForTheNextExport) {
  FillUserLists(1, 0);
  std::u16string list;
  ASSERT_TRUE(SaveWithPackage(&list));
  const std::u16string first = Read(list, u"ScenarioInstallData", u"DefaultZst");
  // Another program holds the old package's preset file without letting it be deleted:
  // the next export's sweep removes what it can, and the folder keeps its mark.
  const std::u16string preset = SfilePackageFileName(first, 0, u"zsd");
  // Sharing for reading only: while this handle is open, the file cannot be deleted.
  HANDLE held = CreateFileW(preset.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(held, INVALID_HANDLE_VALUE);
  ASSERT_TRUE(SaveWithPackage(&list));
  // The default file carries the mark, so it has to outlast the files that could not be removed.
  EXPECT_TRUE(Exists(first));
  CloseHandle(held);
  ASSERT_TRUE(SaveWithPackage(&list));
  const std::u16string third = Read(list, u"ScenarioInstallData", u"DefaultZst");
  const std::u16string folder = third.substr(0, third.rfind(u'\\'));
  // With the handle closed the third export clears both earlier folders. The expected name is
  // taken from the list, so the test does not depend on which second it got.
  EXPECT_EQ(FolderLeaves(machine_ + u"\\zunt"), (std::set<std::u16string>{folder.substr(folder.rfind(u'\\') + 1)}));
}

TEST_F(SettingsPackagesTest, AListFileThatNamesNoPackageDeletesOnlyItself) {
  // Folders a crafted list might point at, each holding a file that must stay.
  ASSERT_TRUE(CreateDirectoryW(u"C:\\ProgramData\\Drawings", nullptr));
  ASSERT_TRUE(WritePrivateProfileStringW(u"Plan", u"Sheet", u"A1", u"C:\\ProgramData\\Drawings\\site.ini"));
  ASSERT_TRUE(CreateDirectoryW((machine_ + u"\\zunt").c_str(), nullptr));
  // Shaped like a package folder but without a default file, so only the contents can tell it
  // apart.
  const std::u16string inside = machine_ + u"\\zunt\\20080517143000plans";
  ASSERT_TRUE(CreateDirectoryW(inside.c_str(), nullptr));
  ASSERT_TRUE(WritePrivateProfileStringW(u"Plan", u"Sheet", u"A1", (inside + u"\\notes.ini").c_str()));
  ASSERT_TRUE(WritePrivateProfileStringW(u"Plan", u"Sheet", u"A1", (machine_ + u"\\zuntuser.ini").c_str()));

  // "named" is what the list claims as its package, "keeps" a file that would be lost if that
  // claim were followed.
  struct Case {
    const char* what;
    std::u16string named;
    std::u16string keeps;
  };
  const std::vector<Case> cases = {
      {"empty", u"", u"C:\\ProgramData\\Drawings\\site.ini"},
      {"outside the package root", u"C:\\ProgramData\\Drawings\\ZKEE5M01.zsb", u"C:\\ProgramData\\Drawings\\site.ini"},
      {"climbing out of a package folder", inside + u"\\..\\..\\ZKEE5M01.zsb", machine_ + u"\\zuntuser.ini"},
      {"the package root itself", machine_ + u"\\zunt\\ZKEE5M01.zsb", inside + u"\\notes.ini"},
      {"not a package default file", inside + u"\\notes.ini", inside + u"\\notes.ini"},
      {"a preset file's name", inside + u"\\ZKEE5M00.zsd", inside + u"\\notes.ini"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Writes the list again for each case, since the removal before deleted it.
    ASSERT_TRUE(WritePrivateProfileStringW(u"ScenarioInstallData", u"DefaultZst", c.named.c_str(), kSavedList));
    // Removal still succeeds when the list names no acceptable package; the list file is then all
    // that goes.
    EXPECT_TRUE(SfileRemovePackage(kSaved, ctx()));
    EXPECT_FALSE(Exists(kSavedList));
    EXPECT_TRUE(Exists(c.keeps));
  }
}

// A list file edited to name another settings file's package: only the list goes. Each
// package is removed with its own settings file, also one whose name the folder cuts.
TEST_F(SettingsPackagesTest, RemovalTakesOnlyThePackageMadeForTheFileRemoved) {
  FillUserLists(1, 0);
  const std::u16string one = u"C:\\ProgramData\\Plans\\one.zsd", two = u"C:\\ProgramData\\Plans\\two.zsd";
  // Too long to fit whole into a package folder, so the name gets cut and the match cannot rest on
  // the folder's name alone.
  const std::u16string longName = u"C:\\ProgramData\\Plans\\" + std::u16string(200, u'L') + u".zsd";
  std::u16string oneList, twoList, longList;
  ASSERT_TRUE(SaveWithPackage(&oneList, one.c_str()));
  ASSERT_TRUE(SaveWithPackage(&twoList, two.c_str()));
  ASSERT_TRUE(SaveWithPackage(&longList, longName.c_str()));
  // All three are made in the same second and still get their own folders, because the file names
  // differ.
  const std::u16string oneFolder = machine_ + u"\\zunt\\20080517143000one";
  const std::u16string twoFolder = machine_ + u"\\zunt\\20080517143000two";
  const std::u16string twoPackage = Read(twoList, u"ScenarioInstallData", u"DefaultZst");
  ASSERT_EQ(twoPackage, twoFolder + u"\\ZKEE5M01.zsb");
  const std::u16string longPackage = Read(longList, u"ScenarioInstallData", u"DefaultZst");
  // The package path has to stay within MAX_PATH in spite of the long name.
  ASSERT_LT(longPackage.size(), 260u);
  // The list of one now points at the package of two, whose mark names a different settings file.
  ASSERT_TRUE(WritePrivateProfileStringW(u"ScenarioInstallData", u"DefaultZst", twoPackage.c_str(), oneList.c_str()));

  EXPECT_TRUE(SfileRemovePackage(one.c_str(), ctx()));
  EXPECT_FALSE(Exists(oneList));
  EXPECT_TRUE(Exists(twoPackage));
  EXPECT_TRUE(Exists(oneFolder));  // its list named no package of its own
  // The second file's own list still leads to its package, so the first removal did no harm to it.
  EXPECT_TRUE(SfileRemovePackage(two.c_str(), ctx()));
  EXPECT_FALSE(Exists(twoFolder));
  EXPECT_TRUE(SfileRemovePackage(longName.c_str(), ctx()));
  EXPECT_FALSE(Exists(longPackage.substr(0, longPackage.rfind(u'\\'))));
}

TEST_F(SettingsPackagesTest, UnpackingFillsTheListedFilesFromThePackedFiles) {
  const std::u16string dir = kDriverDirectory;
  const std::u16string zsb = dir + u"ZKEE5M01.zsb";
  // The model ini tells the driver which packed default file to unpack for this language.
  ASSERT_TRUE(WritePrivateProfileStringW(lang_.c_str(), u"DefaultZst", u"ZKEE5M01.zsb", CtxGetModelIniPath(ctx())));
  const auto put = [](const std::u16string& file, const std::u16string& section, const char16_t* key,
                      const std::u16string& value) {
    ASSERT_TRUE(WritePrivateProfileStringW(section.c_str(), key, value.c_str(), file.c_str()));
  };
  // Entry 0 names the packed file that holds the contents; entries from 1 up to the count name the
  // files to be made from it.
  put(zsb, lang_, u"Deficonfiles0", u"packed.zsd");
  put(zsb, lang_, u"NumDeficonfiles", u"2");
  put(zsb, lang_, u"Deficonfiles1", u"%sysdir%ZKEE5M00.zsd");
  put(zsb, lang_, u"Deficonfiles2", u"%sysdir%ZKEE5M01.zsd");
  put(zsb, lang_, u"Defqualityfiles0", u"packed.zsq");
  put(zsb, lang_, u"NumDefqualityfiles", u"1");
  put(zsb, lang_, u"Defqualityfiles1", u"%sysdir%ZKEE5M10.zsq");
  const std::u16string packed = dir + u"packed.zsd";
  // A packed section is named after its target section with the target file's name added:
  // "conditionZKEE5M00.zsd" becomes [condition] in ZKEE5M00.zsd, and the language section works
  // the same way.
  put(packed, u"conditionZKEE5M00.zsd", u"ConditionOption0_0", u"RollFeed");
  put(packed, u"disableZKEE5M00.zsd", u"TAVIK Vornel TX 730 ZUNT", u"1");
  put(packed, lang_ + u"ZKEE5M00.zsd", u"dmCopies", u"4");
  put(packed, lang_ + u"ZKEE5M01.zsd", u"dmCopies", u"6");
  put(dir + u"packed.zsq", lang_ + u"ZKEE5M10.zsq", u"qualityname", u"Fine lines");

  ASSERT_TRUE(SfileUnpackDefaultFiles(ctx()));
  WCHAR data[MAX_PATH] = {};
  // The packed files lie in the driver directory, but the unpacked ones are written to the data
  // directory.
  ASSERT_NE(PathGetDataDir(data, MAX_PATH, ctx()), 0u);
  const std::u16string first = std::u16string(data) + u"\\ZKEE5M00.zsd";
  EXPECT_EQ(Read(first, u"condition", u"ConditionOption0_0"), u"RollFeed");
  EXPECT_EQ(Read(first, u"disable", u"TAVIK Vornel TX 730 ZUNT"), u"1");
  EXPECT_EQ(Read(first, lang_, u"dmCopies"), u"4");
  const std::u16string second = std::u16string(data) + u"\\ZKEE5M01.zsd";
  EXPECT_EQ(Read(second, lang_, u"dmCopies"), u"6");
  EXPECT_TRUE(Section(second, u"condition").empty());  // nothing packed, nothing written
  EXPECT_EQ(Read(std::u16string(data) + u"\\ZKEE5M10.zsq", lang_, u"qualityname"), u"Fine lines");
}

TEST_F(SettingsPackagesTest, PrinterInformationIsCopiedEvenWhenEmpty) {
  const std::u16string from = u"C:\\ProgramData\\Plans\\old.zsd", to = u"C:\\ProgramData\\Plans\\new.zsd";
  ASSERT_TRUE(WritePrivateProfileStringW(u"PrinterInformation", u"TAVIKINFO", u"Floor 3, plotter room", from.c_str()));
  EXPECT_TRUE(SfileCopyPrinterInformation(Printer(), to.c_str(), from.c_str()));
  EXPECT_EQ(Read(to, u"PrinterInformation", u"TAVIKINFO"), u"Floor 3, plotter room");
  // The source does not exist. The copy still succeeds and replaces the text from the first call
  // with an empty value.
  EXPECT_TRUE(SfileCopyPrinterInformation(Printer(), to.c_str(), u"C:\\ProgramData\\Plans\\none.zsd"));
  // Looks at the raw bytes, since Read gives an empty string for a missing key as well as for an
  // empty one.
  const std::string bytes = FileBytes(to);
  EXPECT_NE(bytes.find("TAVIKINFO=\r\n"), std::string::npos) << bytes;
}

}  // namespace
}  // namespace zunt::test
