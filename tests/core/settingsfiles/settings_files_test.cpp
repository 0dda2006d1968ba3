// Settings files on the sample printer: save and load round trips, the section each kind
// addresses, the header and lock checks with their status codes and warnings, the
// conversion of an older minor version, and what the files never hold.
#include "core/library_kind.h"
#include "items/devmode_members.h"
#include "items/item_access.h"
#include "items/item_ids.h"
#include "language/resource_strings.h"
#include "lifecycle/context_life.h"
#include "printer/printer_info.h"
#include "rules_test_support.h"
#include "settingsfiles/quality_lists.h"
#include "settingsfiles/settings_files.h"
#include "storage/data_folders.h"
#include "storage/device_info.h"
#include "storage/fast_ini.h"
#include "storage/ini_access.h"
#include "storage/item_store.h"
#include "storage/printer_paths.h"
#include "validation/item_actions.h"

#include "windows.h"

#include <cstring>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace zunt::test {
namespace {

// Saves driver settings from a context with SfileSave and reads them back with SfileLoad, usually
// into a second context, then checks item values, the bytes of the file, the status in
// CtxGetLastError and the recorded warning. The fixture opens two contexts on the sample printer,
// so a value set in the first can be looked for in the second. Tests that need an altered file
// make a valid save first and then edit single keys through the profile functions. The recorded
// warning and the library kind are set without a context, so a test clears or restores them
// itself.
constexpr char16_t kFile[] = u"C:\\ProgramData\\office.zsd";

// Cuts each UTF-16 unit down to one char, which is exact for the ASCII section and key names used
// here and wrong for anything beyond ASCII.
std::string Narrow(std::u16string_view text) { return std::string(text.begin(), text.end()); }

// The newline in front and the "=" behind pin the match to a whole key: "dmCopies" is searched as
// "\ndmCopies=", so a longer key that merely contains it does not count. The search covers the
// whole file, whatever the section.
bool HasKey(const std::string& bytes, std::u16string_view key) {
  const std::string line = "\n" + Narrow(key) + "=";
  return bytes.find(line) != std::string::npos;
}

std::u16string Text(DriverContext* ctx, std::uint16_t id) {
  // Zeroed, so a read that writes nothing gives an empty string and not stack contents.
  WCHAR out[300] = {};
  ItmGetString(ctx, ItmFindDescriptor(ctx, id), out, 300);
  return out;
}

class SettingsFilesTest : public RulesTest {
 protected:
  void SetUp() override {
    RulesTest::SetUp();
    // From here on a recorded id of 0 means that the test itself raised no warning.
    MsgClearRecordedWarnings();
    a_ = OpenFull();
    b_ = OpenFull();
    // A fatal failure in SetUp keeps the test body from running, so the tests can use both
    // contexts without a null check.
    ASSERT_TRUE(a_ && b_);
  }
  // Values a user would choose, unlike the defaults.
  void Choose(DriverContext* ctx) {
    ItmSetRawValue(ctx, ITM_dmCopies, 3);
    // A zoom with the zoom switched on: without it a printed size "same as the paper"
    // puts the zoom back to 100 % on every paper refresh.
    ItmSetRawValue(ctx, ITM_zdmFuncSelectScale, 1);
    ItmSetRawValue(ctx, ITM_zdmScaleH, 150);
    ItmSetString(ctx, ItmFindDescriptor(ctx, ITM_zdmHFString), u"Quarterly report");
    ItmSetString(ctx, ItmFindDescriptor(ctx, ITM_wdmPresetComment), u"Plans, A1");
  }
  // A plain save of `a` whose header key `key` then holds `value` (null removes it).
  void SaveWithHeader(const char16_t* key, const char16_t* value) {
    // Each call saves afresh before the edit, so a case in a loop differs from a valid file in one
    // header key. A failed ASSERT in here leaves only this helper; the calling test runs on.
    Choose(a());
    ASSERT_TRUE(SfileSave(Printer(), kFile, 0, a()));
    if (key) {
      // The edit goes to the section named after the driver, because that is the one a save with
      // flags 0 writes.
      ASSERT_TRUE(WritePrivateProfileStringW(kSampleDriver, key, value, kFile));
    }
  }
  DriverContext* a() { return a_.get(); }
  DriverContext* b() { return b_.get(); }
  ContextPtr a_, b_;
};

TEST_F(SettingsFilesTest, APlainSaveLoadsIntoAnotherContextAndLeavesItsOwnRecordAlone) {
  Choose(a());
  // Gives the context a real password to keep out of the file; with an empty one the check on the
  // second context below would prove nothing.
  ItmSetString(a(), ItmFindDescriptor(a(), ITM_zdmJOBPassword), u"secret");
  // A byte copy of the whole settings record, so the comparison after the save notices a change in
  // any field, not just in the items set above.
  std::vector<std::uint8_t> before(DmGetRecordSize());
  std::memcpy(before.data(), a()->devmode, before.size());
  // The counters keep running, so the checks compare against a value taken beforehand: exactly one
  // more rewrite means the file is written in one go and not once per key.
  const FastIniFileCounts counts = FastIniGetFileCounts();

  ASSERT_TRUE(SfileSave(Printer(), kFile, 0, a()));
  EXPECT_EQ(FastIniGetFileCounts().rewrites, counts.rewrites + 1);
  EXPECT_EQ(CtxGetLastError(a()), 0);
  EXPECT_EQ(std::memcmp(before.data(), a()->devmode, before.size()), 0);
  // This name is what SfileSectionNameGuard swaps to address another section, so it must read as
  // the sample printer again when the save returns.
  EXPECT_EQ(std::u16string(CtxGetPrinterName(a())), kSamplePrinter);

  const std::string bytes = ReadMachineText(kFile);
  // The exact opening of the file, in order and with CRLF line ends. Version and machine are fixed
  // for the sample printer, while language and OS kind are taken from the context so the test does
  // not depend on their defaults.
  const std::string header = "[" + Narrow(kSampleDriver) + "]\r\nZstVersion=322\r\nZstMachine=89\r\nZstLanguage=" +
                             std::to_string(ItmGetRawValue(a(), ITM_zdmLanguageID)) + "\r\nZstOSKind=" +
                             std::to_string(ItmGetRawValue(a(), ITM_707)) + "\r\n";
  EXPECT_EQ(bytes.compare(0, header.size(), header), 0) << bytes.substr(0, 200);
  // The public header words are written; secrets, passwords and the lock table are not.
  EXPECT_TRUE(HasKey(bytes, ItmGetMemberName(a(), ITM_dmDeviceName)));
  // Items are addressed by id and the file by key name, so each id is translated first and printed
  // on failure.
  for (std::uint16_t id : {207, 208, 1113, 1114, 1115, 1116, 1201, 681})
    EXPECT_FALSE(HasKey(bytes, ItmGetMemberName(a(), id))) << id;

  // One more read for the whole load: the items are served from a single pass over the file.
  const std::uint64_t reads = FastIniGetFileCounts().reads;
  ASSERT_TRUE(SfileLoad(Printer(), kFile, 0, b()));
  EXPECT_EQ(FastIniGetFileCounts().reads, reads + 1);
  EXPECT_EQ(CtxGetLastError(b()), 0);
  EXPECT_EQ(ItmGetRawValue(b(), ITM_dmCopies), 3u);
  EXPECT_EQ(ItmGetRawValue(b(), ITM_zdmScaleH), 150u);
  EXPECT_EQ(Text(b(), ITM_zdmHFString), u"Quarterly report");
  EXPECT_EQ(Text(b(), ITM_wdmPresetComment), u"Plans, A1");
  // A load that goes through sets the low byte of the preset number to 255. The mask leaves the
  // higher bits out of the check, and the lock test shows that a refused load keeps the old
  // number.
  EXPECT_EQ(ItmGetRawValue(b(), ITM_zdmPresetNo) & 0xFF, 255u);
  EXPECT_EQ(Text(b(), ITM_zdmJOBPassword), u"");
  EXPECT_EQ(std::u16string(CtxGetPrinterName(b())), kSamplePrinter);
  EXPECT_TRUE(MsgGetRecordedWarning().id == 0);
}

TEST_F(SettingsFilesTest, TheFlagsChooseTheSectionAndTheHeader) {
  // Section lines shared by several cases: one named after the printer, one after the name
  // CtxGetFileSectionName gives.
  const std::string printer = "[" + Narrow(kSamplePrinter) + "]\r\n";
  const std::string language = "[" + Narrow(CtxGetFileSectionName(a())) + "]\r\n";
  struct Case {
    std::uint32_t flags;
    std::string section;
    const char* header;  // the line after the section line
  } cases[] = {
      {0, "[" + Narrow(kSampleDriver) + "]\r\n", "ZstVersion=322\r\nZstMachine=89\r\n"},
      {SFILE_SAVE_LANGUAGE, language, "ZstVersion=322\r\nZstMachine=89\r\n"},
      {SFILE_PRESET, printer, "ZstVersion=322\r\nZstMachine=89\r\n"},
      {SFILE_QUALITY, printer, "ZstVersion=322\r\nZstMachine=89\r\n"},
      {SFILE_STAMP, printer, "ZstVersion=322\r\nzdm"},
      {SFILE_FREESIZE, printer, "ZstVersion=322\r\nwdm"},
      {SFILE_DEFAULTS_TEXT, "[ZUNTZsdSection]\r\n", "ZstVersion=322\r\nZstMachine=89\r\n"},
      {SFILE_DEVICE_CACHE, printer, "ZstVersion=322\r\nZstMachine=89\r\n"},
  };
  for (const Case& c : cases) {
    // A save keeps the other sections of an existing file, so each case starts without one.
    DeleteFileW(kFile);
    ASSERT_TRUE(SfileSave(Printer(), kFile, c.flags, a())) << c.flags;
    const std::string bytes = ReadMachineText(kFile);
    // Section line and header are compared as one prefix from byte 0. For SFILE_STAMP and
    // SFILE_FREESIZE the expected text ends in "zdm" or "wdm", the start of an item key, which
    // shows that items follow the version line directly with no ZstMachine line between.
    EXPECT_EQ(bytes.compare(0, c.section.size() + std::strlen(c.header), c.section + c.header), 0)
        << c.flags << ": " << bytes.substr(0, 120);
    // Several kinds write under a section other than the printer's, and none may leave that name
    // behind in the context.
    EXPECT_EQ(std::u16string(CtxGetPrinterName(a())), kSamplePrinter);
  }
  // A second save puts its section first and keeps the other one after it.
  DeleteFileW(kFile);
  ASSERT_TRUE(SfileSave(Printer(), kFile, SFILE_PRESET, a()));
  ASSERT_TRUE(SfileSave(Printer(), kFile, 0, a()));
  const std::string both = ReadMachineText(kFile);
  // The driver section was saved last and still stands at offset 0; the older printer section only
  // has to be present somewhere behind it.
  EXPECT_EQ(both.find("[" + Narrow(kSampleDriver) + "]"), 0u);
  EXPECT_NE(both.find(printer), std::string::npos);
}

TEST_F(SettingsFilesTest, APlainLoadReadsThePrinterSectionWhenTheDriverSectionHasNoHeader) {
  Choose(a());
  ASSERT_TRUE(SfileSave(Printer(), kFile, SFILE_PRESET, a()));  // the printer's section
  // With flags 0 the load looks for the driver section, finds no header there and falls back to
  // the printer's section. The fallback counts as a normal load, so the status is 0 and not a
  // header mismatch.
  ASSERT_TRUE(SfileLoad(Printer(), kFile, 0, b()));
  EXPECT_EQ(CtxGetLastError(b()), 0);
  EXPECT_EQ(Text(b(), ITM_zdmHFString), u"Quarterly report");
}

TEST_F(SettingsFilesTest, ARefusedHeaderTakesNothingAndReportsStatusOne) {
  // One above the context's own language id, so it differs whatever that id is.
  const std::string lang = std::to_string(ItmGetRawValue(a(), ITM_zdmLanguageID) + 1);
  // Has to live as long as the table below, which keeps only a pointer into it.
  const std::u16string otherLanguage(lang.begin(), lang.end());
  // Each case spoils one header key. The versions 299 and 400 leave the hundreds of the current
  // 322, which refuses the file, whereas 321 is accepted and converted in a later test. A null
  // value removes the key.
  struct Case {
    const char* what;
    const char16_t* key;
    const char16_t* value;
  } cases[] = {
      {"another model", u"ZstMachine", u"88"},
      {"another language", u"ZstLanguage", otherLanguage.c_str()},
      {"an older major", u"ZstVersion", u"299"},
      {"a newer major", u"ZstVersion", u"400"},
      {"no machine key", u"ZstMachine", nullptr},
  };
  for (const Case& c : cases) {
    SaveWithHeader(c.key, c.value);
    MsgClearRecordedWarnings();
    // The file holds "Quarterly report", so "mine" surviving the call shows that the header is
    // judged before the item is taken.
    ItmSetString(b(), ItmFindDescriptor(b(), ITM_zdmHFString), u"mine");
    EXPECT_FALSE(SfileLoad(Printer(), kFile, 0, b())) << c.what;
    EXPECT_EQ(CtxGetLastError(b()), kSfileStatusHeaderMismatch) << c.what;
    EXPECT_EQ(Text(b(), ITM_zdmHFString), u"mine") << c.what;
    const MsgRecordedWarning warning = MsgGetRecordedWarning();
    EXPECT_EQ(warning.id, kSfileWarningHeaderMismatch) << c.what;
    // The warning carries the path of the refused file as its text.
    EXPECT_EQ(std::u16string(warning.text), kFile) << c.what;
  }
  // Quality files and quiet loads give no warning; nor do the other libraries.
  SaveWithHeader(u"ZstMachine", u"88");
  struct Quiet {
    std::uint32_t flags;
    zunt::LibraryKind kind;
  } quiet[] = {{SFILE_QUALITY, zunt::LibraryKind::Interface},
               {SFILE_QUIET, zunt::LibraryKind::Interface},
               {0, zunt::LibraryKind::Graphics},
               {0, zunt::LibraryKind::Service}};
  for (const Quiet& q : quiet) {
    // The kind applies to the calls that follow, not to one context, so it is set for each case
    // before the load.
    zunt::CoreSetLibraryKind(q.kind);
    MsgClearRecordedWarnings();
    SfileLoad(Printer(), kFile, q.flags, b());
    // Only the warning is held back; the status still tells the caller why the load failed.
    EXPECT_EQ(CtxGetLastError(b()), kSfileStatusHeaderMismatch) << q.flags;
    EXPECT_EQ(MsgGetRecordedWarning().id, 0) << q.flags;
  }
  // Put back for whatever runs next. The loop uses EXPECT and not ASSERT, so this line is reached
  // even when a check fails.
  zunt::CoreSetLibraryKind(zunt::LibraryKind::Interface);
}

TEST_F(SettingsFilesTest, AnOlderMinorVersionIsConvertedOnceBeforeItsItemsAreRead) {
  const WCHAR* tonerKey = ItmGetMemberName(a(), ITM_zdmFuncSelectTonerSave);
  ASSERT_NE(tonerKey, nullptr);
  // 321 is one minor step behind and gets converted; 322 is current and serves as the control.
  for (const char16_t* version : {u"321", u"322"}) {
    SaveWithHeader(u"ZstVersion", version);
    // The conversion sets toner saving off; a file without the key leaves its result.
    ASSERT_TRUE(WritePrivateProfileStringW(kSampleDriver, tonerKey, nullptr, kFile));
    // Starting at 1 makes the conversion visible. With 321 it turns the 1 into 0 and no key in the
    // file sets it again; with 322 nothing touches the item and the 1 stays.
    ItmSetRawValue(b(), ITM_zdmFuncSelectTonerSave, 1);
    ASSERT_TRUE(SfileLoad(Printer(), kFile, 0, b())) << Narrow(version);
    const bool converted = std::u16string_view(version) == u"321";
    EXPECT_EQ(ItmGetRawValue(b(), ITM_zdmFuncSelectTonerSave), converted ? 0u : 1u) << Narrow(version);
    EXPECT_EQ(ItmGetRawValue(b(), ITM_dmCopies), 3u) << "read after the conversion";
  }
}

TEST_F(SettingsFilesTest, UnreadableMissingAndRelativeFilesFailWithoutCreatingAnything) {
  // A folder exists but cannot be read as a file, which gives the unreadable status. The missing
  // file below instead counts as one without a header.
  EXPECT_FALSE(SfileLoad(Printer(), u"C:\\ProgramData", 0, b()));
  EXPECT_EQ(CtxGetLastError(b()), kSfileStatusUnreadable);

  constexpr char16_t kMissing[] = u"C:\\ProgramData\\missing.zsd";
  EXPECT_FALSE(SfileLoad(Printer(), kMissing, 0, b()));
  EXPECT_EQ(CtxGetLastError(b()), kSfileStatusHeaderMismatch);
  // Even a failed load must not leave an empty file at the path.
  EXPECT_EQ(GetFileAttributesW(kMissing), INVALID_FILE_ATTRIBUTES);

  // Both directions refuse a path without a drive and folder, and the save creates nothing in the
  // current directory.
  EXPECT_FALSE(SfileLoad(Printer(), u"relative.zsd", SFILE_PRESET, b()));
  EXPECT_FALSE(SfileSave(Printer(), u"relative.zsd", SFILE_PRESET, b()));
  EXPECT_EQ(GetFileAttributesW(u"relative.zsd"), INVALID_FILE_ATTRIBUTES);
  // The preset flag addresses the printer's section, so a refusal must leave the context's name as
  // it was too.
  EXPECT_EQ(std::u16string(CtxGetPrinterName(b())), kSamplePrinter);
}

TEST_F(SettingsFilesTest, ALockedTrayThatDisagreesRefusesTheFileBeforeAnyItemIsRead) {
  // Set before the save, so the file carries tray 8; Choose does not touch this item.
  ItmSetRawValue(a(), ITM_dmDefaultSource, 8);
  // Null key: a plain save with its header left valid, so only the lock can refuse it.
  SaveWithHeader(nullptr, nullptr);
  // The lock is set in the loading context alone. Its tray 7 against the file's 8 is the
  // disagreement.
  ItmSetRawValue(b(), ITM_zdmLock000InfoBitTray, 1);
  ItmSetRawValue(b(), ITM_dmDefaultSource, 7);
  ItmSetRawValue(b(), ITM_zdmPresetNo, 4);
  ItmSetString(b(), ItmFindDescriptor(b(), ITM_zdmHFString), u"mine");
  EXPECT_FALSE(SfileLoad(Printer(), kFile, 0, b()));
  EXPECT_EQ(CtxGetLastError(b()), kSfileStatusLockDisagreement);
  EXPECT_EQ(Text(b(), ITM_zdmHFString), u"mine");
  EXPECT_EQ(ItmGetRawValue(b(), ITM_zdmPresetNo) & 0xFF, 4u);  // not normalised either
  EXPECT_EQ(MsgGetRecordedWarning().id, kSfileWarningLockDisagreement);

  // The same tray passes.
  ItmSetRawValue(b(), ITM_dmDefaultSource, 8);
  // With 8 on both sides the lock is still on but has nothing to object to, and the text comes in.
  EXPECT_TRUE(SfileLoad(Printer(), kFile, 0, b()));
  EXPECT_EQ(Text(b(), ITM_zdmHFString), u"Quarterly report");
}

TEST_F(SettingsFilesTest, SourceFreeSizesReadTheKeysOfTheCurrentFreeSize) {
  ItmSetString(a(), ItmFindDescriptor(a(), ITM_wdmFreeSizeName), u"Poster");
  ItmSetRawValue(a(), ITM_wdmFreeSizeWidth, 12000);
  {
    // Turns the section name to the free size for this save only; the end of the block restores
    // it.
    SfileSectionNameGuard entry(a(), u"FreeSize0us");
    ASSERT_TRUE(SfileSave(Printer(), kFile, SFILE_FREESIZE, a()));
  }
  const std::string bytes = ReadMachineText(kFile);
  EXPECT_TRUE(HasKey(bytes, ItmGetMemberName(a(), ITM_wdmFreeSizeWidth)));
  // The file knows only the current free size's keys; the source items have no keys of their own
  // in it.
  EXPECT_FALSE(HasKey(bytes, ItmGetMemberName(a(), ITM_wdmSrcFreeSizeName)));
  // The loading context needs the same section name, and keeps it until the test ends.
  SfileSectionNameGuard entry(b(), u"FreeSize0us");
  ASSERT_TRUE(SfileLoad(Printer(), kFile, SFILE_SOURCE_FREESIZE, b()));
  EXPECT_EQ(Text(b(), ITM_wdmSrcFreeSizeName), u"Poster");
  // The width was saved under the current size's key and lands in the item five ids higher, on the
  // source side.
  EXPECT_EQ(ItmGetRawValue(b(), ITM_wdmFreeSizeWidth + 5), 12000u);
}

TEST_F(SettingsFilesTest, TheSectionNameGuardRestoresAndRefusesTooLongNames) {
  {
    SfileSectionNameGuard guard(a(), u"Other");
    EXPECT_TRUE(guard.active());
    EXPECT_EQ(std::u16string(CtxGetPrinterName(a())), u"Other");
    // The new name points into the very buffer the guard overwrites, so it must not be lost on the
    // way. On leaving the block the inner guard goes first and restores "Other", then the outer
    // one restores the printer's name.
    SfileSectionNameGuard same(a(), CtxGetPrinterName(a()));  // its own name as the new one
    EXPECT_EQ(std::u16string(CtxGetPrinterName(a())), u"Other");
  }
  EXPECT_EQ(std::u16string(CtxGetPrinterName(a())), kSamplePrinter);
  const std::u16string tooLong(300, u'x');
  SfileSectionNameGuard refused(a(), tooLong.c_str());
  // A refused name leaves the guard inactive and the context untouched, so callers have to ask
  // active() before they rely on the section.
  EXPECT_FALSE(refused.active());
  EXPECT_EQ(std::u16string(CtxGetPrinterName(a())), kSamplePrinter);
}

TEST_F(SettingsFilesTest, ThePrinterLoginModesTravelWithAPlainFileAndAFileWithoutThemLeavesThem) {
  // The printer may take its data back, as on an installed printer.
  ASSERT_EQ(BidiCanWritePrinterData(b()), 1);
  ItmSetRawValue(a(), ITM_zdmPrnFuncAuthenticationMode, 1);
  ItmSetRawValue(a(), ITM_zdmPrnFuncAuthenticationSecureMode, 1);
  ItmSetString(a(), ItmFindDescriptor(a(), ITM_wdmAuthenticationNetworkKey), u"net-key-7");
  ASSERT_TRUE(SfileSave(Printer(), kFile, 0, a()));
  const std::string bytes = ReadMachineText(kFile);
  const std::u16string mode = ItmGetMemberName(a(), ITM_zdmPrnFuncAuthenticationMode);
  const std::u16string secure = ItmGetMemberName(a(), ITM_zdmPrnFuncAuthenticationSecureMode);
  EXPECT_TRUE(HasKey(bytes, mode));
  EXPECT_TRUE(HasKey(bytes, secure));
  // Searched by value and not by key, so the text would be found under any key in any section.
  EXPECT_EQ(bytes.find("net-key-7"), std::string::npos);  // the network key never
  ASSERT_TRUE(SfileLoad(Printer(), kFile, 0, b())) << CtxGetLastError(b());
  EXPECT_EQ(ItmGetRawValue(b(), ITM_zdmPrnFuncAuthenticationMode), 1u);
  EXPECT_EQ(ItmGetRawValue(b(), ITM_zdmPrnFuncAuthenticationSecureMode), 1u);

  // A file saved before the printer offered its login (or a preset) carries neither key:
  // it loads, and the modes stay as they were.
  ASSERT_TRUE(WritePrivateProfileStringW(kSampleDriver, mode.c_str(), nullptr, kFile));
  ASSERT_TRUE(WritePrivateProfileStringW(kSampleDriver, secure.c_str(), nullptr, kFile));
  ItmSetRawValue(b(), ITM_dmCopies, 1);
  // Leaves the two modes at 1 and 0. A load that filled in one default for both missing keys would
  // change one of them, whichever default it used.
  ItmSetRawValue(b(), ITM_zdmPrnFuncAuthenticationSecureMode, 0);
  ASSERT_TRUE(SfileLoad(Printer(), kFile, 0, b())) << CtxGetLastError(b());
  EXPECT_EQ(ItmGetRawValue(b(), ITM_dmCopies), ItmGetRawValue(a(), ITM_dmCopies));
  EXPECT_EQ(ItmGetRawValue(b(), ITM_zdmPrnFuncAuthenticationMode), 1u);
  EXPECT_EQ(ItmGetRawValue(b(), ITM_zdmPrnFuncAuthenticationSecureMode), 0u);
}

TEST_F(SettingsFilesTest, TheDeviceCacheLoadsItsListedInternalItemsOnly) {
  WCHAR cache[MAX_PATH] = {};
  // The call returns the buffer, so a first character of zero means that no path was made.
  ASSERT_TRUE(PathInDataDir(cache, MAX_PATH, u"zuntdev.ini", a())[0]);
  std::u16string folder = cache;
  // Cuts the file name off at the last backslash, leaving the folder to create.
  folder.resize(folder.rfind(u'\\'));
  CreateDirectoryW(folder.c_str(), nullptr);  // as the installation leaves it
  ItmSetRawValue(a(), ITM_zdmPrinterMemory, 512);
  ItmSetRawValue(a(), ITM_zdmPrnFuncAuthenticationMode, 1);
  ASSERT_TRUE(SfileSave(Printer(), cache, SFILE_DEVICE_CACHE, a())) << CtxGetLastError(a());
  const std::string bytes = ReadMachineText(cache);
  EXPECT_TRUE(HasKey(bytes, ItmGetMemberName(a(), ITM_zdmPrinterMemory)));
  for (std::uint16_t id : {10001, 10004, 10011, 10354, 10355, 13})
    EXPECT_FALSE(HasKey(bytes, ItmGetMemberName(a(), id))) << id;

  ItmSetRawValue(b(), ITM_zdmPrinterMemory, 64);
  // An item outside the cache's list, set to show that loading the cache leaves ordinary settings
  // alone.
  ItmSetRawValue(b(), ITM_dmCopies, 2);
  EXPECT_EQ(BidiLoadDeviceCache(b()), 1);
  EXPECT_EQ(ItmGetRawValue(b(), ITM_zdmPrinterMemory), 512u);
  EXPECT_EQ(ItmGetRawValue(b(), ITM_dmCopies), 2u);
}

TEST_F(SettingsFilesTest, AFilledDeviceCacheMovesIntoPrinterDataWhenTheStoredItemsLoad) {
  WCHAR cache[MAX_PATH] = {};
  ASSERT_TRUE(PathInDataDir(cache, MAX_PATH, u"zuntdev.ini", a())[0]);
  std::u16string folder = cache;
  folder.resize(folder.rfind(u'\\'));
  CreateDirectoryW(folder.c_str(), nullptr);
  ItmSetRawValue(a(), ITM_zdmPrinterMemory, 512);
  ASSERT_TRUE(SfileSave(Printer(), cache, SFILE_DEVICE_CACHE, a()));
  EXPECT_EQ(BidiHasDeviceCache(a()), 0);  // no "BidiFlag" yet: no entry
  // The entry's existence and its value are separate answers: "0" makes BidiHasDeviceCache say 1
  // while the cache does not count as filled, and "1" makes it filled.
  ASSERT_TRUE(IniWriteString(CtxGetPrinterName(a()), u"BidiFlag", u"0", cache));
  EXPECT_EQ(BidiHasDeviceCache(a()), 1);
  EXPECT_EQ(BidiIsDeviceCacheFilled(a()), 0);
  ASSERT_TRUE(IniWriteString(CtxGetPrinterName(a()), u"BidiFlag", u"1", cache));
  EXPECT_EQ(BidiIsDeviceCacheFilled(a()), 1);
  // A caller that may write printer data takes the cache in and removes it.
  DWORD flag = 0;
  // A writable array, because SetPrinterDataW takes its value name as a non-const pointer.
  WCHAR name[] = u"BidiFlag";
  ASSERT_EQ(SetPrinterDataW(Printer(), name, REG_DWORD, reinterpret_cast<BYTE*>(&flag), sizeof flag),
            static_cast<DWORD>(ERROR_SUCCESS));
  // A value unlike the cached 512, so only the cache can bring that number in.
  ItmSetRawValue(b(), ITM_zdmPrinterMemory, 64);
  PrnLoadStartupItems(b());
  EXPECT_EQ(ItmGetRawValue(b(), ITM_zdmPrinterMemory), 512u);
  EXPECT_EQ(BidiHasDeviceCache(b()), 0);
  // Overwritten in the first context and read again from printer data: 512 coming back shows that
  // the value was stored there and not just set in the other context.
  ItmSetRawValue(a(), ITM_zdmPrinterMemory, 64);
  PrnLoadItemSections(Printer(), -1, a());
  EXPECT_EQ(ItmGetRawValue(a(), ITM_zdmPrinterMemory), 512u);  // now in printer data
}

TEST_F(SettingsFilesTest, TheSelectedUserQualityListLoadsItsWorkSectionItems) {
  constexpr char16_t kQuality[] = u"C:\\ProgramData\\fine.zsq";
  // Both items differ from the zeros set in the second context below, so the pair shows which of
  // them the load takes.
  ItmSetRawValue(a(), ITM_wdmDitherTypeText, 3);
  ItmSetRawValue(a(), ITM_zdmDitherType, 2);
  ASSERT_TRUE(SfileSave(Printer(), kQuality, SFILE_QUALITY, a()));
  std::u16string folder = CtxGetSettingsIniPath(b());
  folder.resize(folder.rfind(u'\\'));
  CreateDirectoryW(folder.c_str(), nullptr);  // as the installation leaves it
  // The list entry holds only the path; the values come from the quality file itself.
  ASSERT_TRUE(IniWriteString(CtxGetPrinterName(b()), u"QualityList0", kQuality, CtxGetSettingsIniPath(b())));
  ItmSetRawValue(b(), ITM_zdmUseUserMacro, 1);
  // With the user macro switched on, this value selects the entry written just above.
  ItmSetRawValue(b(), ITM_zdmUserPrintMacro, 32);
  ItmSetRawValue(b(), ITM_wdmDitherTypeText, 0);
  ItmSetRawValue(b(), ITM_zdmDitherType, 0);
  ItmLoadUserQualityList(b());
  EXPECT_EQ(ItmGetRawValue(b(), ITM_wdmDitherTypeText), 3u);
  EXPECT_EQ(ItmGetRawValue(b(), ITM_zdmDitherType), 0u);  // not a work-section item
}

}  // namespace
}  // namespace zunt::test
