// The default section of the settings INI, the default-settings text and the model's
// package default file on the sample printer: what each holds, the internal items' special
// values, and where the refresh of the locked defaults takes them from.
#include "items/devmode_copies.h"
#include "items/devmode_members.h"
#include "items/item_access.h"
#include "items/item_ids.h"
#include "lifecycle/context_life.h"
#include "printer/printer_info.h"
#include "rules_test_support.h"
#include "settingsfiles/default_section.h"
#include "settingsfiles/settings_files.h"
#include "storage/data_folders.h"
#include "storage/fast_ini.h"
#include "storage/file_utils.h"
#include "storage/folder_security.h"
#include "storage/ini_access.h"
#include "storage/lock_data.h"
#include "storage/printer_paths.h"
#include "support/sample_printer.h"

#include "windows.h"
#include "winspool.h"

#include <cstring>
#include <gtest/gtest.h>
#include <string>
#include <utility>
#include <vector>

namespace zunt::test {
namespace {

constexpr char16_t kPackageFile[] = u"C:\\ProgramData\\model\\default.zsb";
// Count items and list items alternate: even indexes hold a font count, odd ones the matching font
// list. The package file test relies on this order when it picks values by `i % 2`.
constexpr std::uint16_t kFontItems[] = {ITM_zdmFontTableNum,  ITM_zdmFontTable,    ITM_zdmDeviceFontNum,
                                        ITM_zdmDeviceFont,    ITM_zdmOptionFontNum, ITM_zdmOptionFont};

// Returns the whole file as bytes, or "" when FastIniReadFile gives no buffer. The buffer is
// copied as a zero-terminated string, so the text ends at the first zero byte. The buffer belongs
// to the caller and goes back through FastIniFree.
std::string FileBytes(const WCHAR* path) {
  char* buffer = FastIniReadFile(path);
  std::string bytes = buffer ? buffer : "";
  FastIniFree(buffer);
  return bytes;
}

// The version sits at a byte offset inside the record, so it is copied out with memcpy rather than
// read through a cast pointer, which could break alignment and aliasing rules.
std::uint32_t VersionOf(const DevmodeRecord* record) {
  std::uint32_t version = 0;
  std::memcpy(&version, reinterpret_cast<const std::uint8_t*>(record) + kDmPrivateVersionAt, sizeof version);
  return version;
}

// Each UTF-16 unit becomes one char with no code page conversion, so this suits ASCII text such as
// section names and item keys.
std::string Narrow(std::u16string_view text) { return std::string(text.begin(), text.end()); }

// The lines of one section of the file's text ("" when it has none).
std::string SectionOf(const std::string& bytes, std::u16string_view section) {
  // The match includes the closing bracket and the line end, so a header followed by a blank, such
  // as "[Other] ", is not found.
  const std::string header = "[" + Narrow(section) + "]\r\n";
  const std::size_t at = bytes.find(header);
  if (at == std::string::npos) return "";
  const std::size_t start = at + header.size();
  const std::size_t end = bytes.find("\r\n[", start);
  // The + 2 keeps the line end of the section's last line. In "[A]\r\nx=1\r\n[B]\r\n" start is 5
  // and end is 8, so 5 bytes are taken: "x=1\r\n". The last section of a file runs to the end of
  // the text.
  return bytes.substr(start, end == std::string::npos ? std::string::npos : end + 2 - start);
}

// The value of key in a section's lines, or "<none>"; "<twice>" when it is there twice.
std::string ValueOf(const std::string& lines, std::u16string_view key) {
  // The newline in front ties the key to the start of a line, so a longer key that ends in the
  // same letters does not match. The text gets a leading newline too, or a key on the first line
  // would be missed.
  const std::string line = "\n" + Narrow(key) + "=";
  const std::string text = "\n" + lines;
  const std::size_t at = text.find(line);
  if (at == std::string::npos) return "<none>";
  if (text.find(line, at + 1) != std::string::npos) return "<twice>";
  const std::size_t start = at + line.size();
  // For "A=1\r\n" the value starts at 3 and the line end is at 4, so one character is taken. On a
  // last line without a line end the length becomes huge and substr stops at the end of the text.
  return text.substr(start, text.find("\r\n", start) - start);
}

// Gives each test a fully opened context on the sample printer, the path of its settings INI and
// the expected name of its default section. The helpers change items in the context's record or
// read the files anew, so a test can compare what the record holds with what was written.
class DefaultSectionTest : public RulesTest {
 protected:
  void SetUp() override {
    RulesTest::SetUp();
    ctx_ = OpenFull();
    ASSERT_TRUE(ctx_);
    ASSERT_TRUE(PathCreateMachineDataDir(ctx()));
    ini_ = CtxGetSettingsIniPath(ctx());
    ASSERT_FALSE(ini_.empty());
    // The name is built here by hand, so the tests also check the name under which the code under
    // test writes the section.
    section_ = std::u16string(kSamplePrinter) + u".DefaultSection";
  }
  DriverContext* ctx() { return ctx_.get(); }
  std::u16string Key(std::uint16_t id) { return ItmGetMemberName(ctx(), id); }
  // The file is read again on each call, so the result shows its state after the latest write.
  std::string DefaultSection() { return SectionOf(FileBytes(ini_.c_str()), section_); }
  std::u16string DefaultsText() {
    WCHAR path[MAX_PATH] = {};
    PathInDataDir(path, MAX_PATH, u"zuntdef.txt", ctx());
    return path;
  }
  // The view need not end in a zero, so it is copied into a string whose c_str() stays valid for
  // the duration of the call.
  void SetTrayName(std::u16string_view name) {
    ItmSetString(ctx(), ItmFindDescriptor(ctx(), ITM_wdmPrintPostTray1Name), std::u16string(name).c_str());
  }
  std::u16string TrayName() {
    WCHAR out[300] = {};
    ItmGetString(ctx(), ItmFindDescriptor(ctx(), ITM_wdmPrintPostTray1Name), out, 300);
    return out;
  }
  // The stored "LockDefaultData" as the reference record holds it after a load.
  std::uint64_t LockedValue(std::uint16_t id) {
    // EXPECT rather than ASSERT, because ASSERT needs a function that returns void. After a failed
    // load the value is still read and returned.
    EXPECT_TRUE(PrnLoadLockDefaultData(Printer(), ctx()));
    return ItmReadMemberOf(ctx(), ItmFindDescriptor(ctx(), id), ItmRecord::Reference);
  }
  // Stores locked defaults that differ from the live record in the scale and, if asked, in the
  // version. The scale is set in the live record just long enough to be copied into
  // work->defaultDevmode, then put back. Version 0 keeps the version that came with the copy. A
  // failed ASSERT here leaves this helper but not the test that called it, and skips putting the
  // scale back.
  void StoreLockedScale(std::uint32_t scale, std::uint32_t version = 0) {
    const std::uint64_t own = ItmGetRawValue(ctx(), ITM_zdmScaleH);
    ItmSetRawValue(ctx(), ITM_zdmScaleH, scale);
    DmCopyRecord(ctx()->work->defaultDevmode, ctx()->devmode);
    // The copy took over the live record's list references. They are cleared in the copy before it
    // is stored, while the live record keeps its own.
    DmClearListReferences(ctx()->work->defaultDevmode);
    if (version) std::memcpy(reinterpret_cast<std::uint8_t*>(ctx()->work->defaultDevmode) + kDmPrivateVersionAt,
                             &version, sizeof version);
    ASSERT_TRUE(PrnStoreLockDefaultData(Printer(), ctx()));
    ItmSetRawValue(ctx(), ITM_zdmScaleH, own);
  }
  ContextPtr ctx_;
  std::u16string ini_, section_;
};

TEST_F(DefaultSectionTest, TheSectionComesFirstWithHeaderItemsAndInternalItems) {
  // Another section is in the file beforehand, so a default section that was merely appended would
  // fail the check that it comes first.
  IniWriteString(u"Other", u"Kept", u"yes", ini_.c_str());
  ItmSetRawValue(ctx(), ITM_zdmScaleH, 150);
  SetTrayName(u"Covers");
  // Counts other than 0 show that the "0" expected in the file is a special value and not a copy
  // of the record.
  ItmSetRawValue(ctx(), ITM_zdmFontTableNum, 3);
  ItmSetRawValue(ctx(), ITM_zdmDeviceFontNum, 2);
  // The log code gets a value, so its absence from both files cannot be put down to an empty item.
  ItmSetString(ctx(), ItmFindDescriptor(ctx(), ITM_zdmLogCode), u"4711");

  ASSERT_TRUE(SfileWriteDefaultSection(ctx()));
  const std::string bytes = FileBytes(ini_.c_str());
  const std::string first = "[" + Narrow(section_) + "]\r\nZstVersion=";
  EXPECT_EQ(bytes.compare(0, first.size(), first), 0) << bytes.substr(0, 120);
  EXPECT_EQ(ValueOf(SectionOf(bytes, u"Other"), u"Kept"), "yes");
  const std::string lines = DefaultSection();
  for (const char16_t* header : {u"ZstVersion", u"ZstMachine", u"ZstLanguage", u"ZstOSKind"})
    EXPECT_NE(ValueOf(lines, header), "<none>") << Narrow(header);
  EXPECT_EQ(ValueOf(lines, Key(ITM_zdmScaleH)), "150");
  // The internal items follow the walk's items.
  EXPECT_LT(lines.find(Narrow(Key(ITM_zdmScaleH)) + "="), lines.find(Narrow(Key(ITM_wdmPrintPostTray1Name)) + "="));
  EXPECT_EQ(ValueOf(lines, Key(ITM_wdmPrintPostTray1Name)), "Covers");
  EXPECT_EQ(ValueOf(lines, Key(ITM_zdmFontTableNum)), "0");
  EXPECT_EQ(ValueOf(lines, Key(ITM_zdmDeviceFontNum)), "0");
  // The record's own font tables are as they were.
  EXPECT_EQ(ItmGetRawValue(ctx(), ITM_zdmFontTableNum), 3u);
  EXPECT_EQ(ItmGetRawValue(ctx(), ITM_zdmDeviceFontNum), 2u);
  // The write must leave the context under its own printer name, whatever section name was in use
  // meanwhile.
  EXPECT_EQ(std::u16string(CtxGetPrinterName(ctx())), kSamplePrinter);

  // The log codes are in neither store; the internal items went to zuntdef.txt as well.
  const std::string text = SectionOf(FileBytes(DefaultsText().c_str()), u"ZUNTPrnSection");
  EXPECT_EQ(ValueOf(text, Key(ITM_wdmPrintPostTray1Name)), "Covers");
  for (std::uint16_t id : {ITM_zdmServerLogCode, ITM_zdmLogCodeUse, ITM_zdmLogCode}) {
    EXPECT_EQ(ValueOf(lines, Key(id)), "<none>") << id;
    EXPECT_EQ(ValueOf(text, Key(id)), "<none>") << id;
  }
}

// Each case makes the stored lock word contradict the lock bits, so the written value shows which
// of the two it was derived from. The bits decide, and the record's own word stays unchanged.
TEST_F(DefaultSectionTest, TheLockWordSaysWhetherAnyLockBitIsSet) {
  struct Case {
    std::uint16_t lockBit;  // 0: none set
    const char* written;
  };
  for (const Case& c : {Case{0, "0"}, Case{ITM_zdmLock000InfoBitDuplex, "1"}, Case{ITM_zdmLock001InfoBitColor, "1"}}) {
    // Clears the bits of both lock words in one run, which needs their item ids to be consecutive.
    // Without it, the bit set by the case before would still count.
    for (std::uint16_t id = ITM_zdmLock000InfoBitDefault; id <= ITM_zdmLock001InfoBit7; ++id)
      ItmSetRawValue(ctx(), id, 0);
    if (c.lockBit) ItmSetRawValue(ctx(), c.lockBit, 1);
    ItmSetRawValue(ctx(), ITM_zdmLockInfoLockInfo, c.lockBit ? 0 : 1);  // the stored word disagrees
    ASSERT_TRUE(SfileWriteDefaultSection(ctx()));
    EXPECT_EQ(ValueOf(DefaultSection(), Key(ITM_zdmLockInfoLockInfo)), c.written) << c.lockBit;
    EXPECT_EQ(ItmGetRawValue(ctx(), ITM_zdmLockInfoLockInfo), c.lockBit ? 0u : 1u) << c.lockBit;
  }
}

TEST_F(DefaultSectionTest, APrinterNameTooLongForTheSectionNameIsRefused) {
  // With the 15 characters of ".DefaultSection" the section name would come to 265 characters.
  const std::u16string longName(250, u'p');
  {
    // The long name stands in for the section name until this block ends. The check of active()
    // makes sure the refusals below come from the long name and not from a guard that did not take
    // hold.
    SfileSectionNameGuard name(ctx(), longName.c_str());
    ASSERT_TRUE(name.active());
    EXPECT_FALSE(SfileWriteDefaultSection(ctx()));
    EXPECT_FALSE(SfileReadDefaultSection(ctx()));
  }
  // Searching for the first 200 characters also catches a section written under a shortened name
  // of at least that length.
  EXPECT_EQ(FileBytes(ini_.c_str()).find(Narrow(longName.substr(0, 200))), std::string::npos);
}

// The write lays the internal items into the walk's one rewrite of the file: the file
// ends as the walk followed by a merge of each range through the profile calls leaves it,
// whatever the file held around the section.
TEST_F(DefaultSectionTest, TheOneRewriteLeavesTheBytesOfTheWalkAndTheMergesThroughTheFile) {
  const std::string name = Narrow(section_);
  const struct {
    const char* what;
    std::string before;
  } cases[] = {
      {"an empty file", ""},
      {"other sections", "[Other]\r\nKept=yes\r\n\r\n[More]\nA = 1\n"},
      {"an old section in the middle",
       "[Other]\r\nKept=yes\r\n[" + name + "]\r\nOld=1\r\n" + Narrow(Key(ITM_wdmPrintPostTray1Name)) +
           " = old \r\n\r\n[Last]\r\nZ=2"},
      {"lines before the first section", "; a note\r\nStray = value \r\n[Other]\r\nKept=yes\r\n"},
      {"a section header the walk does not take", "  [Other] \r\nKept=yes\r\n[" + name + "]\r\nOld=1\r\n"},
  };
  // The umlaut and the trailing blanks make the comparison cover character conversion and blanks
  // at the end of a value as well.
  SetTrayName(u"Covers \u00fc  ");
  ItmSetRawValue(ctx(), ITM_zdmScaleH, 150);
  for (const auto& c : cases) {
    ASSERT_TRUE(WriteMachineFile(ini_, c.before)) << c.what;
    {
      // The walk takes no section name as an argument, so the guard directs it to the default
      // section. It ends before the merges, which are given the section by name.
      SfileSectionNameGuard redirect(ctx(), section_.c_str());
      ASSERT_TRUE(WalkSettingsItems(ctx()->hPrinter, ini_.c_str(), SFILE_WRITE, ctx())) << c.what;
    }
    // The files are compared byte for byte, so the order of the two ranges matters as well as
    // their contents.
    for (const auto& [first, last] : {std::pair{kSfileInternalFirst, kSfileInternalLast},
                                      std::pair{kSfileTrayNamesFirst, kSfileTrayNamesLast}})
      ASSERT_TRUE(SfileTransferItemRange(ini_.c_str(), SFILE_INSTALL | SFILE_WRITE, ctx(), section_.c_str(), first,
                                         last))
          << c.what;
    const std::string merged = FileBytes(ini_.c_str());

    // The same starting bytes are put back, so the single write begins exactly where the walk and
    // the merges did.
    ASSERT_TRUE(WriteMachineFile(ini_, c.before)) << c.what;
    ASSERT_TRUE(SfileWriteDefaultSection(ctx())) << c.what;
    EXPECT_EQ(FileBytes(ini_.c_str()), merged) << c.what;
    // Equal files alone would also pass if both lacked the tray name. This checks that the value
    // begins as expected, with the umlaut as the single byte 0xFC.
    EXPECT_EQ(ValueOf(DefaultSection(), Key(ITM_wdmPrintPostTray1Name)).rfind("Covers \xfc", 0), 0u) << c.what;
  }
}

TEST_F(DefaultSectionTest, ATransferMergesIntoTheSectionKeepingItsOtherKeys) {
  // The brackets cannot stand inside a section header, so the file holds them as commas: "Merge
  // [1]" becomes "Merge ,1,". Callers keep passing the name with brackets.
  const std::u16string section = u"Merge [1]";
  ASSERT_TRUE(IniWriteString(section.c_str(), u"Foreign", u"kept", ini_.c_str()));
  // The font count lies between two foreign keys with a value of 77, so the write has to replace
  // an existing line as well as keep its neighbours.
  ASSERT_TRUE(IniWriteString(section.c_str(), Key(ITM_zdmFontTableNum).c_str(), u"77", ini_.c_str()));
  ASSERT_TRUE(IniWriteString(section.c_str(), u"Last", u"too", ini_.c_str()));
  SetTrayName(u"Inserts");
  ASSERT_TRUE(SfileTransferItemRange(ini_.c_str(), SFILE_INSTALL | SFILE_WRITE, ctx(), section.c_str(),
                                     kSfileTrayNamesFirst, kSfileTrayNamesLast));
  ASSERT_TRUE(SfileTransferItemRange(ini_.c_str(), SFILE_INSTALL | SFILE_WRITE, ctx(), section.c_str(),
                                     kSfileInternalFirst, kSfileInternalLast));
  const std::string lines = SectionOf(FileBytes(ini_.c_str()), u"Merge ,1,");
  EXPECT_EQ(ValueOf(lines, u"Foreign"), "kept");
  EXPECT_EQ(ValueOf(lines, u"Last"), "too");
  EXPECT_EQ(ValueOf(lines, Key(ITM_zdmFontTableNum)), "0");  // replaced in its place, once
  EXPECT_LT(lines.find("Foreign="), lines.find(Narrow(Key(ITM_zdmFontTableNum)) + "="));
  EXPECT_EQ(ValueOf(lines, Key(ITM_wdmPrintPostTray1Name)), "Inserts");

  // Read back: the tray name is taken, the font tables never.
  SetTrayName(u"Other");
  ItmSetRawValue(ctx(), ITM_zdmFontTableNum, 5);
  // The file now says 0 and 9 for the two font counts while the record holds 5 and 0, so a read
  // that took either of them would show.
  IniWriteString(section.c_str(), Key(ITM_zdmDeviceFontNum).c_str(), u"9", ini_.c_str());
  ASSERT_TRUE(SfileTransferItemRange(ini_.c_str(), SFILE_INSTALL | SFILE_READ, ctx(), section.c_str(),
                                     kSfileTrayNamesFirst, kSfileTrayNamesLast));
  ASSERT_TRUE(SfileTransferItemRange(ini_.c_str(), SFILE_INSTALL | SFILE_READ, ctx(), section.c_str(),
                                     kSfileInternalFirst, kSfileInternalLast));
  EXPECT_EQ(TrayName(), u"Inserts");
  EXPECT_EQ(ItmGetRawValue(ctx(), ITM_zdmFontTableNum), 5u);
  EXPECT_EQ(ItmGetRawValue(ctx(), ITM_zdmDeviceFontNum), 0u);
}

TEST_F(DefaultSectionTest, ThePackageDefaultFileHoldsTheHeaderAndInternalItemsAndReadsBackWithoutFonts) {
  // The model INI names the package default file under the language code. Both this entry and the
  // folder have to exist before the write, which is given no path of its own.
  ASSERT_TRUE(IniWriteString(CtxGetLanguageCode(ctx()), u"DefaultZst", kPackageFile, CtxGetModelIniPath(ctx())));
  ASSERT_TRUE(CreateDirectoryW(u"C:\\ProgramData\\model", nullptr));
  SetTrayName(u"Covers");
  ItmSetRawValue(ctx(), ITM_zdmOptionFontNum, 4);
  ItmSetString(ctx(), ItmFindDescriptor(ctx(), ITM_zdmLogCode), u"4711");
  ASSERT_TRUE(SfileWriteModelDefaultFile(ctx()));
  const std::string lines = SectionOf(FileBytes(kPackageFile), CtxGetLanguageCode(ctx()));
  // 11 is the length of "ZstVersion=", so the section must open with that key.
  EXPECT_EQ(lines.compare(0, 11, "ZstVersion="), 0) << lines.substr(0, 80);
  EXPECT_NE(ValueOf(lines, u"ZstMachine"), "<none>");
  EXPECT_EQ(ValueOf(lines, Key(ITM_wdmPrintPostTray1Name)), "Covers");
  for (std::uint16_t id : kFontItems) EXPECT_EQ(ValueOf(lines, Key(id)), "0") << id;
  for (std::uint16_t id : {ITM_zdmServerLogCode, ITM_zdmLogCodeUse, ITM_zdmLogCode})
    EXPECT_EQ(ValueOf(lines, Key(id)), "<none>") << id;

  // Batch installation reads the internal items of the language section back.
  std::uint64_t fonts[6];
  for (int i = 0; i < 6; ++i) {
    // The counts become 2, 4 and 6, unlike the zeros in the file, so a read that took them would
    // show. The lists stay 0, as a made-up number would be a reference to no list.
    ItmSetRawValue(ctx(), kFontItems[i], i % 2 ? 0 : static_cast<std::uint64_t>(i + 2));
    fonts[i] = ItmGetRawValue(ctx(), kFontItems[i]);
  }
  SetTrayName(u"Other");
  ASSERT_TRUE(SfileTransferDefaultsText(kPackageFile, SFILE_INSTALL | SFILE_READ, ctx()));
  EXPECT_EQ(TrayName(), u"Covers");
  for (int i = 0; i < 6; ++i) EXPECT_EQ(ItmGetRawValue(ctx(), kFontItems[i]), fonts[i]) << kFontItems[i];
}

TEST_F(DefaultSectionTest, ThePresetSectionComesFirstInTheDefaultsTextBesideTheInternalItems) {
  SetTrayName(u"Covers");
  // The internal items' section is written first, so the preset section has to be placed in front
  // of existing text without losing it.
  ASSERT_TRUE(SfileWriteDefaultsText(nullptr, SFILE_INSTALL, ctx()));
  ItmSetString(ctx(), ItmFindDescriptor(ctx(), ITM_wdmPresetComment), u"Plans, A1");
  // The path handed in plays no part: the section goes to zuntdef.txt, and the last check confirms
  // that no file appears at that path.
  ASSERT_TRUE(SfileWritePresetSection(Printer(), u"C:\\ignored.zsd", 0, ctx()));
  const std::string bytes = FileBytes(DefaultsText().c_str());
  const std::string first = "[ZUNTZsdSection]\r\nZstVersion=";
  EXPECT_EQ(bytes.compare(0, first.size(), first), 0) << bytes.substr(0, 80);
  const std::string presets = SectionOf(bytes, u"ZUNTZsdSection");
  EXPECT_NE(ValueOf(presets, u"ZstMachine"), "<none>");
  EXPECT_EQ(ValueOf(presets, Key(ITM_wdmPrintPostTray1Name)), "<none>");
  EXPECT_EQ(ValueOf(SectionOf(bytes, u"ZUNTPrnSection"), Key(ITM_wdmPrintPostTray1Name)), "Covers");
  EXPECT_EQ(std::u16string(CtxGetPrinterName(ctx())), kSamplePrinter);
  EXPECT_FALSE(PathFileExists(u"C:\\ignored.zsd"));
}

TEST_F(DefaultSectionTest, ASectionWithoutTheMachineKeyIsAbsentAndAWrittenOneLoads) {
  // The section exists but holds just the scale, without ZstMachine. The read must report it as
  // absent and leave the 170 unused.
  ASSERT_TRUE(IniWriteString(section_.c_str(), Key(ITM_zdmScaleH).c_str(), u"170", ini_.c_str()));
  EXPECT_FALSE(SfileReadDefaultSection(ctx()));
  EXPECT_NE(ItmGetRawValue(ctx(), ITM_zdmScaleH), 170u);

  ItmSetRawValue(ctx(), ITM_zdmScaleH, 150);
  SetTrayName(u"Covers");
  ASSERT_TRUE(SfileWriteDefaultSection(ctx()));
  // A second context has its own record, so the 150 and the tray name found there must have come
  // through the file.
  ContextPtr other = OpenFull();
  ASSERT_TRUE(SfileReadDefaultSection(other.get()));
  EXPECT_EQ(ItmGetRawValue(other.get(), ITM_zdmScaleH), 150u);
  WCHAR name[300] = {};
  ItmGetString(other.get(), ItmFindDescriptor(other.get(), ITM_wdmPrintPostTray1Name), name, 300);
  EXPECT_EQ(std::u16string(name), u"Covers");
  EXPECT_EQ(std::u16string(CtxGetPrinterName(other.get())), kSamplePrinter);
}

TEST_F(DefaultSectionTest, AnEditedDefaultSectionDoesNotChangeTheLockedDefaults) {
  StoreLockedScale(150);
  ASSERT_TRUE(SfileWriteDefaultSection(ctx()));
  // A user edits the shared settings INI.
  ASSERT_TRUE(IniWriteString(section_.c_str(), Key(ITM_zdmScaleH).c_str(), u"170", ini_.c_str()));
  // A byte copy of the whole record lets the last check show that the refresh leaves every live
  // setting alone, not just the scale.
  std::vector<std::uint8_t> before(sizeof(DevmodeRecord));
  std::memcpy(before.data(), ctx()->devmode, before.size());

  ASSERT_TRUE(SfileRefreshDefaultData(ctx()));
  EXPECT_EQ(LockedValue(ITM_zdmScaleH), 150u);
  EXPECT_EQ(ValueOf(DefaultSection(), Key(ITM_zdmScaleH)), "150");  // rewritten from the locked defaults
  EXPECT_EQ(std::memcmp(before.data(), ctx()->devmode, before.size()), 0);
}

// Three scales tell the sources apart: 150 in the locked defaults, 170 in the section and 100 in
// the live record. Missing or older-major defaults give 170; an older minor version keeps 150.
TEST_F(DefaultSectionTest, TheRefreshReadsTheSectionOnlyWhenTheLockedDefaultsAreMissingOrOfAnOlderMajor) {
  const std::uint32_t current = VersionOf(ctx()->devmode);
  struct Case {
    const char* what;
    bool stored;
    std::uint32_t version;  // 0: this driver's
    std::uint64_t expected;
  };
  const Case cases[] = {
      {"missing", false, 0, 170},
      {"older major", true, 222, 170},
      {"older minor", true, current - 1, 150},
  };
  for (const Case& c : cases) {
    // Removes what the previous case stored. The result is not checked, since the data may not be
    // there.
    DeletePrinterDataW(Printer(), const_cast<LPWSTR>(kLockDefaultDataName));
    if (c.stored) StoreLockedScale(150, c.version);
    ItmSetRawValue(ctx(), ITM_zdmScaleH, 170);
    ASSERT_TRUE(SfileWriteDefaultSection(ctx()));
    ItmSetRawValue(ctx(), ITM_zdmScaleH, 100);

    ASSERT_TRUE(SfileRefreshDefaultData(ctx())) << c.what;
    EXPECT_EQ(LockedValue(ITM_zdmScaleH), c.expected) << c.what;
    // The refreshed defaults carry the current version even where 222 or current - 1 had been
    // stored.
    EXPECT_EQ(VersionOf(ctx()->work->defaultDevmode), current) << c.what;
    EXPECT_EQ(ValueOf(DefaultSection(), Key(ITM_zdmScaleH)), std::to_string(c.expected)) << c.what;
    EXPECT_EQ(ItmGetRawValue(ctx(), ITM_zdmScaleH), 100u) << c.what;
  }
}

}  // namespace
}  // namespace zunt::test
