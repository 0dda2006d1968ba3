// Presets on the sample printer: applying an entry from its file and again from the
// context's cache, the fallback to entry 0 for an unusable file, the cache's bit-exact
// restore, file names for new entries (also from two processes at once and with every
// name taken), the read-only tests and the refresh that rewrites only the data folders'
// files.
#include "context/feature_modules.h"
#include "core/library_kind.h"
#include "items/devmode_members.h"
#include "items/item_access.h"
#include "items/item_ids.h"
#include "language/resource_strings.h"
#include "lifecycle/process_setup.h"
#include "printer/printer_info.h"
#include "rules_test_support.h"
#include "settingsfiles/preset_append.h"
#include "settingsfiles/presets.h"
#include "settingsfiles/settings_files.h"
#include "settingsfiles/stamps.h"
#include "storage/data_folders.h"
#include "storage/fast_ini.h"
#include "storage/folder_security.h"
#include "storage/ini_access.h"
#include "storage/printer_paths.h"
#include "storage/settings_lock.h"

#include "base/machine.h"
#include "windows.h"

#include <cstring>
#include <fstream>
#include <gtest/gtest.h>
#include <set>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace zunt::test {
namespace {

// Copies one char per UTF-16 unit, which keeps ASCII names and paths whole; a unit above 0xFF
// would lose its upper byte.
std::string Narrow(std::u16string_view text) { return std::string(text.begin(), text.end()); }

// A null result from the reader becomes an empty string, so a file that cannot be read and an
// empty one look the same here. The bytes are copied out before the buffer is freed, and the copy
// ends at the first zero byte.
std::string FileBytes(const std::u16string& path) {
  char* buffer = FastIniReadFile(path.c_str());
  std::string bytes = buffer ? buffer : "";
  FastIniFree(buffer);
  return bytes;
}

// The buffer is zeroed first and the result ends at its first zero unit, so an item that leaves it
// untouched reads as an empty string.
std::u16string Text(DriverContext* ctx, std::uint16_t id) {
  WCHAR out[600] = {};
  ItmGetString(ctx, ItmFindDescriptor(ctx, id), out, 600);
  return out;
}

// A global, because a module's event hook is a plain function pointer and cannot capture the
// test's state. HearRevalidations sets it back to zero, so counts do not carry over from one test
// to the next.
int g_revalidations = 0;
std::int32_t CountRevalidation(DriverContext*, std::uint32_t event, void*, void*) {
  if (event == 11) ++g_revalidations;
  return 0;
}

// The fixture holds two contexts on one printer. Tests mostly store an entry through a() and apply
// it through b(), whose own cache has not seen the entry yet, so the first apply has to go to the
// settings INI and the preset file.
class PresetsTest : public TwoContextsTest {
 protected:
  void SetUp() override {
    TwoContextsTest::SetUp();
    // A fatal assertion in the base SetUp leaves just that function. Without this test the lines
    // below would go on with contexts that may not have been opened.
    if (HasFatalFailure()) return;
    CoreSetLibraryKind(LibraryKind::Interface);
    MsgClearRecordedWarnings();
    ASSERT_TRUE(PathCreateMachineDataDir(a()));
    std::array<WCHAR, MAX_PATH> folder{};
    ASSERT_GT(PathGetDataDir(folder.data(), MAX_PATH, a()), 0u);
    folder_ = folder.data();
    ini_ = CtxGetSettingsIniPath(a());
    ASSERT_FALSE(ini_.empty());
    // The list's workings from an empty list: the package's default presets that the
    // installation listed are the installation tests' own.
    UcfClearPresetList(a());
    for (int n = 0; n < 5; ++n)
      for (const char16_t* part : {u"", u"Name", u"Comment"})
        ASSERT_TRUE(WritePrivateProfileStringW(kSamplePrinter, Key(n, part).c_str(), nullptr, ini_.c_str()));
  }
  void TearDown() override {
    // The library kind is set for the process and not for a context, so a test that ended as
    // Service or Graphics would pass that on to the next one.
    CoreSetLibraryKind(LibraryKind::Interface);
    TwoContextsTest::TearDown();
  }
  // Builds names such as "PresetList3Name" from a single digit, so n must lie in 0 to 9; 10 would
  // give a colon in place of a number.
  std::u16string Key(int n, const char16_t* part = u"") {
    return u"PresetList" + std::u16string(1, static_cast<char16_t>(u'0' + n)) + part;
  }
  std::u16string ReadIni(const std::u16string& key) {
    WCHAR out[1100] = {};
    IniReadString(kSamplePrinter, key.c_str(), u"<none>", out, 1100, ini_.c_str());
    return out;
  }
  // A new entry stored from `ctx` with zdmScaleH = `scale`: its file path.
  std::u16string AddPreset(DriverContext* ctx, int scale, const char16_t* name, const char16_t* comment) {
    // The value goes into the context before the save, because the preset file is written from the
    // context's current items.
    ItmSetRawValue(ctx, ITM_zdmScaleH, static_cast<std::uint64_t>(scale));
    WCHAR file[kUlistPresetFileNameChars] = {};
    EXPECT_TRUE(UlistMakePresetFileName(ctx, file));
    // The count before the append is the number the new entry will get: with two entries listed,
    // the third is number 2.
    const std::int32_t n = UlistGetPresetCount(ctx);
    UcfAppendPreset(ctx, file, name, comment);
    // UlistSavePreset stores the name and comment held by the context, so both are set before it.
    // Otherwise texts left from an earlier entry would be saved over the ones just appended.
    ItmSetString(ctx, ItmFindDescriptor(ctx, ITM_wdmPresetName), name);
    ItmSetString(ctx, ItmFindDescriptor(ctx, ITM_wdmPresetComment), comment);
    UlistSavePreset(ctx, n);
    return file;
  }
  // Counts module event 11 of `ctx` through a module row without an event hook of its own.
  void HearRevalidations(DriverContext* ctx) {
    g_revalidations = 0;
    UcfModuleHolder* holder = ctx->work->modules;
    // Takes the first row whose hook is empty, so no module loses a hook it already has. If there
    // is none the test fails at once, since the counter would stay at zero and say nothing.
    for (std::int32_t i = 0; i < holder->count; ++i)
      if (!holder->entries[i].event) {
        holder->entries[i].event = CountRevalidation;
        return;
      }
    FAIL() << "no module row without an event hook";
  }
  std::u16string folder_, ini_;
};

TEST_F(PresetsTest, AnEntryAppliedTwiceIsReadFromItsFileOnce) {
  const std::u16string file = AddPreset(a(), 4, u"Drafts", u"Four copies");
  EXPECT_EQ(ReadIni(Key(0, u"Name")), u"Drafts");
  HearRevalidations(b());

  // The read counter runs on across calls, so the test notes its value here and compares
  // differences: one more after the first select, and still one more after the second.
  const std::uint64_t reads = FastIniGetFileCounts().reads;
  UlistSelectPreset(b(), 0);
  EXPECT_EQ(FastIniGetFileCounts().reads, reads + 1);
  EXPECT_EQ(ItmGetRawValue(b(), ITM_zdmScaleH), 4u);
  EXPECT_EQ(Text(b(), ITM_wdmPresetName), u"Drafts");
  EXPECT_EQ(Text(b(), ITM_wdmPresetComment), u"Four copies");
  // The load from the file raises event 11 once. The later apply from the cache leaves the count
  // at 1, so it does not raise the event again.
  EXPECT_EQ(g_revalidations, 1);

  // The second time comes from the cache: the file is not even needed.
  ItmSetRawValue(b(), ITM_zdmScaleH, 1);
  // With the file gone, a second select that went to the disk would take the fallback: it would
  // record a warning and empty the entry's path. The checks below show that neither happens and
  // that the scale is 4 again.
  ASSERT_TRUE(DeleteFileW(file.c_str()));
  UlistSelectPreset(b(), 0);
  EXPECT_EQ(FastIniGetFileCounts().reads, reads + 1);
  EXPECT_EQ(ItmGetRawValue(b(), ITM_zdmScaleH), 4u);
  EXPECT_EQ(g_revalidations, 1);
  EXPECT_EQ(MsgGetRecordedWarning().count, 0u);
  EXPECT_EQ(ReadIni(Key(0)), file);

  // A save anywhere empties the cache.
  UlistSavePresetFile(a(), 0);
  EXPECT_EQ(UlistPresetCache(b(), Key(0).c_str(), kUlistCacheApply), 1);  // b's own cache stays
  // A null key with kUlistCacheFree drops what b() has stored, so the apply of the same key that
  // answered 1 just before now answers 0.
  UlistPresetCache(b(), nullptr, kUlistCacheFree);
  EXPECT_EQ(UlistPresetCache(b(), Key(0).c_str(), kUlistCacheApply), 0);
}

TEST_F(PresetsTest, AnUnusableFileFallsBackToEntryZeroUnderItsOwnName) {
  AddPreset(a(), 2, u"Base", u"Entry zero");
  const std::u16string foreign = AddPreset(a(), 7, u"Foreign", u"Another model");
  // Changing ZstMachine in the printer's own section makes the file count as another model's,
  // while the entry keeps its path, name and comment in the settings INI.
  ASSERT_TRUE(WritePrivateProfileStringW(kSamplePrinter, u"ZstMachine", u"77", foreign.c_str()));

  // The fallback itself is the same for the three kinds. They differ in the report: Interface
  // records one warning with the file's path, Service and Graphics record none.
  struct Case {
    LibraryKind kind;
    std::uint32_t warnings;
  } cases[] = {{LibraryKind::Interface, 1}, {LibraryKind::Service, 0}, {LibraryKind::Graphics, 0}};
  for (const Case& c : cases) {
    CoreSetLibraryKind(c.kind);
    MsgClearRecordedWarnings();
    // The fallback empties the entry's path, so it is written again for each kind. Without this
    // the second round would meet an entry without a file, which falls back silently and would not
    // test the unusable file.
    ASSERT_TRUE(WritePrivateProfileStringW(kSamplePrinter, Key(1).c_str(), foreign.c_str(), ini_.c_str()));
    // A newly opened context has nothing cached for entry 1, so the select has to open the file.
    ContextPtr ctx = OpenFull();
    UlistSelectPreset(ctx.get(), 1);
    // The settings come from entry 0, whose scale is 2 and not 7, but the name and comment checked
    // below are still those listed for entry 1.
    EXPECT_EQ(ItmGetRawValue(ctx.get(), ITM_zdmScaleH), 2u) << static_cast<int>(c.kind);
    EXPECT_EQ(ReadIni(Key(1)), u"");
    EXPECT_EQ(Text(ctx.get(), ITM_wdmPresetName), u"Foreign");
    EXPECT_EQ(Text(ctx.get(), ITM_wdmPresetComment), u"Another model");
    const MsgRecordedWarning warning = MsgGetRecordedWarning();
    EXPECT_EQ(warning.count, c.warnings);
    if (c.warnings) {
      EXPECT_EQ(warning.id, kUlistPresetUnusableWarning);
      EXPECT_EQ(std::u16string(warning.text), foreign);
    }
  }
  // An entry without a file is entry 0, without a word.
  CoreSetLibraryKind(LibraryKind::Interface);
  MsgClearRecordedWarnings();
  UlistPresetCache(b(), nullptr, kUlistCacheFree);
  UlistSelectPreset(b(), 1);
  EXPECT_EQ(ItmGetRawValue(b(), ITM_zdmScaleH), 2u);
  EXPECT_EQ(MsgGetRecordedWarning().count, 0u);
}

TEST_F(PresetsTest, AStampPastTheListTurnsTheWatermarkOffUnlessTheCacheAnswers) {
  // The preset is saved with its watermark on and stamp number 1, which is valid if the stamp list
  // holds at least two stamps, numbers 0 and 1.
  ItmSetRawValue(a(), ITM_zdmFuncSelectWaterMark, 1);
  ItmSetRawValue(a(), ITM_zdmWmKind, 1);
  ItmSetRawValue(a(), ITM_zdmWmID, 1);
  AddPreset(a(), 5, u"Stamped", u"");
  // With 2 stamps number 1 exists, and both items stay at 1. With 1 stamp just number 0 exists, so
  // the watermark is switched off and the number goes back to 0; an empty list gives the same
  // result.
  struct Case {
    std::int32_t stamps;
    std::uint64_t on, id;
  } cases[] = {{2, 1, 1}, {1, 0, 0}, {0, 0, 0}};
  for (const Case& c : cases) {
    ASSERT_TRUE(UlistSetStampCount(a(), c.stamps));
    ContextPtr ctx = OpenFull();
    UlistSelectPreset(ctx.get(), 0);
    EXPECT_EQ(ItmGetRawValue(ctx.get(), ITM_zdmFuncSelectWaterMark), c.on) << c.stamps;
    EXPECT_EQ(ItmGetRawValue(ctx.get(), ITM_zdmWmID), c.id) << c.stamps;
  }
  // From the cache the check does not run again: the list shrank, the watermark stays.
  ASSERT_TRUE(UlistSetStampCount(a(), 2));
  // This select loads the file while two stamps exist and fills b's cache. The next one, after the
  // list was emptied, is answered from that cache, so the saved watermark and number come back
  // unchecked.
  UlistSelectPreset(b(), 0);
  ASSERT_TRUE(UlistSetStampCount(a(), 0));
  UlistSelectPreset(b(), 0);
  EXPECT_EQ(ItmGetRawValue(b(), ITM_zdmFuncSelectWaterMark), 1u);
  EXPECT_EQ(ItmGetRawValue(b(), ITM_zdmWmID), 1u);
}

TEST_F(PresetsTest, ANumberOutsideTheListEmptiesNameAndCommentOnly) {
  // These are the nearest numbers on either side of the valid range 0 to 15.
  for (std::int32_t n : {-1, 16}) {
    ItmSetString(b(), ItmFindDescriptor(b(), ITM_wdmPresetName), u"Old");
    ItmSetString(b(), ItmFindDescriptor(b(), ITM_wdmPresetComment), u"Old comment");
    ItmSetRawValue(b(), ITM_zdmScaleH, 9);
    // The expected record is the current one with the name and comment zeroed. Comparing whole
    // records shows both that these two are emptied and that nothing else moves, such as the scale
    // of 9.
    std::vector<std::uint8_t> expected(DmGetRecordSize());
    std::memcpy(expected.data(), b()->devmode, expected.size());
    for (std::uint16_t id : {ITM_wdmPresetName, ITM_wdmPresetComment}) {
      const ItemDescriptor* item = ItmFindDescriptor(b(), id);
      // The item's address points into b's live record, so subtracting the record's start gives
      // the offset of the same item in the copy.
      const std::size_t at = ItmGetMemberAddress(b(), item) - reinterpret_cast<std::uint8_t*>(b()->devmode);
      // Zeroes the item's full size and not just its first character, so leftovers of "Old" behind
      // a new terminator would be found.
      std::memset(expected.data() + at, 0, ItmTypeSize(item->type));
    }
    UlistSelectPreset(b(), n);
    EXPECT_EQ(std::memcmp(expected.data(), b()->devmode, expected.size()), 0) << n;
  }
}

TEST_F(PresetsTest, TheNameIsCutAtThirtySixBytesWithoutSplittingAPair) {
  ZuntMachineSetSetting("acp", "932");
  // Each of these characters takes two bytes in this code page, so 18 of them fill the limit
  // exactly. With an "x" in front, 17 pairs end at byte 35 and the next pair would need bytes 36
  // and 37, so it is dropped and 35 bytes remain.
  const std::u16string pairs(18, u'\u3042');  // 36 bytes in code page 932
  struct Case {
    std::u16string name;
    std::u16string shown;
  } cases[] = {
      {pairs, pairs},
      {u"x" + pairs, u"x" + pairs.substr(0, 17)},  // the pair that would end at byte 37 goes whole
      {std::u16string(40, u'a'), std::u16string(36, u'a')},
  };
  // The entry has an empty path, so the test needs no preset file; the name is still taken from
  // the settings INI.
  ASSERT_TRUE(WritePrivateProfileStringW(kSamplePrinter, Key(0).c_str(), u"", ini_.c_str()));
  for (const Case& c : cases) {
    ASSERT_TRUE(WritePrivateProfileStringW(kSamplePrinter, Key(0, u"Name").c_str(), c.name.c_str(), ini_.c_str()));
    // Without this the second and third names would be hidden by the entry cached in the round
    // before.
    UlistPresetCache(b(), nullptr, kUlistCacheFree);
    UlistSelectPreset(b(), 0);
    const char* member = reinterpret_cast<const char*>(UlistGetPresetNameItem(b()));
    ASSERT_NE(member, nullptr);
    // The cut name is also checked in its stored form: 36 bytes at most, with the terminator at
    // index 36.
    EXPECT_EQ(member[36], '\0');
    EXPECT_EQ(Text(b(), ITM_wdmPresetName), c.shown) << c.name.size();
  }
  ZuntMachineSetSetting("acp", "1252");
}

TEST_F(PresetsTest, TheCacheRestoresABitItemsOwnBitOnly) {
  std::uint32_t items = 0;
  const std::uint32_t bytes = UlistPresetCacheBytes(&items);
  // The number of cached items is pinned, so adding or removing a preset item makes this line fail
  // until the new count is entered here.
  EXPECT_EQ(items, 103u);
  EXPECT_GT(bytes, 0u);
  // zdmFuncSelectDuplex (bit 3, preset) shares its word with zdmFuncSelectPoster (bit 2, not).
  struct Case {
    std::uint64_t savedDuplex, poster;
  } cases[] = {{1, 0}, {1, 1}, {0, 1}, {0, 0}};
  for (const Case& c : cases) {
    ItmSetRawValue(b(), ITM_zdmFuncSelectDuplex, c.savedDuplex);
    // The neighbouring bit is stored with the opposite of the value expected at the end. For {1,
    // 0} the cache is filled with duplex 1 and poster 1, then both are set to 0, and the apply
    // must give duplex 1 and poster 0. Restoring the whole word would bring poster back as 1.
    ItmSetRawValue(b(), ITM_zdmFuncSelectPoster, 1 - c.poster);
    ASSERT_EQ(UlistPresetCache(b(), Key(3).c_str(), kUlistCacheStore), 1);
    ItmSetRawValue(b(), ITM_zdmFuncSelectDuplex, 1 - c.savedDuplex);
    ItmSetRawValue(b(), ITM_zdmFuncSelectPoster, c.poster);
    ASSERT_EQ(UlistPresetCache(b(), Key(3).c_str(), kUlistCacheApply), 1);
    EXPECT_EQ(ItmGetRawValue(b(), ITM_zdmFuncSelectDuplex), c.savedDuplex);
    EXPECT_EQ(ItmGetRawValue(b(), ITM_zdmFuncSelectPoster), c.poster);
  }
  // Only the keys of entries 0-15 have slots, compared exactly.
  for (const char16_t* key : {u"PresetList16", u"presetlist3", u"PresetList3Name", u""})
    EXPECT_EQ(UlistPresetCache(b(), key, kUlistCacheStore), 0) << Narrow(key);
  // A null key stands for the whole cache when freeing, but names no entry to apply, so the answer
  // is 0.
  EXPECT_EQ(UlistPresetCache(b(), nullptr, kUlistCacheApply), 0);
}

TEST_F(PresetsTest, ANewNameSkipsFilesThatHoldThisPrintersPreset) {
  const std::u16string first = folder_ + u"\\user0000.zst";
  // A name counts as taken if its file has this printer's section with a ZstMachine other than 0.
  // A section of another printer, or the value 0, leaves user0000.zst free to be used again, so
  // the second case alone moves on to user0001.zst.
  struct Case {
    const char* content;
    const char16_t* expected;
  } cases[] = {
      {"[Other printer]\r\nZstMachine=89\r\n", u"\\user0000.zst"},
      {"[ZUNT Sample]\r\nZstMachine=89\r\n", u"\\user0001.zst"},
      {"[ZUNT Sample]\r\nZstMachine=0\r\n", u"\\user0000.zst"},
  };
  for (const Case& c : cases) {
    // The second name asked for at the end of a round can take this file, and the case that
    // expects it needs it free again.
    DeleteFileW((folder_ + u"\\user0001.zst").c_str());
    ASSERT_TRUE(WriteMachineFile(first, c.content));
    WCHAR name[kUlistPresetFileNameChars] = {};
    EXPECT_TRUE(UlistMakePresetFileName(a(), name));
    EXPECT_EQ(std::u16string(name), folder_ + c.expected) << c.content;
    // The name is taken at once: the next one differs.
    WCHAR next[kUlistPresetFileNameChars] = {};
    // No preset was saved in between, so the first call itself must have marked its name as taken;
    // otherwise both calls would answer the same path.
    EXPECT_TRUE(UlistMakePresetFileName(a(), next));
    EXPECT_NE(std::u16string(next), std::u16string(name));
  }
}

TEST_F(PresetsTest, EnsureReplacesAnEmptyOrCopyKeyAndKeepsAFile) {
  const std::u16string own = folder_ + u"\\mine.zst";
  // A path with the copy extension .zsr, in either case, is replaced by a new file name just like
  // an empty one, while a path ending in .zst is kept as it is.
  struct Case {
    const char16_t* key;
    bool replaced;
  } cases[] = {{u"", true}, {u"C:\\_zunt\\office.zsr", true}, {u"C:\\_zunt\\OFFICE.ZSR", true}, {own.c_str(), false}};
  for (const Case& c : cases) {
    ASSERT_TRUE(WritePrivateProfileStringW(kSamplePrinter, Key(2).c_str(), c.key, ini_.c_str()));
    UlistEnsurePresetFileName(a(), 2);
    const std::u16string now = ReadIni(Key(2));
    // The path in force, new or kept, is also left in the context's text buffer for the caller.
    EXPECT_EQ(std::u16string(a()->work->textBuffer), now);
    if (c.replaced) {
      EXPECT_EQ(now.substr(0, folder_.size() + 5), folder_ + u"\\user") << Narrow(c.key);
      EXPECT_EQ(now.substr(now.size() - 4), u".zst");
    } else {
      EXPECT_EQ(now, own);
    }
  }
}

TEST_F(PresetsTest, WithEveryNameTakenNothingIsStored) {
  // Written straight into the machine folder: ten thousand files through the file API
  // would take minutes.
  ASSERT_EQ(folder_, u"C:\\_zunt");
  // File names carry four digits, so 0 to 9999 covers each one that can be given out. The content
  // marks the files as this printer's presets, without which they would be reused.
  for (int i = 0; i < 10000; ++i) {
    char leaf[32] = {};
    std::snprintf(leaf, sizeof leaf, "/user%04d.zst", i);
    std::ofstream(MachineRoot() + "/drives/c/_zunt" + leaf, std::ios::binary) << "[ZUNT Sample]\r\nZstMachine=89\r\n";
  }
  // The buffer starts with a character in it, so the check below shows that a failed call clears
  // it and does not just leave it alone.
  WCHAR name[kUlistPresetFileNameChars] = {u'x'};
  EXPECT_FALSE(UlistMakePresetFileName(a(), name));
  EXPECT_EQ(name[0], 0);

  UlistEnsurePresetFileName(a(), 0);
  EXPECT_EQ(a()->work->textBuffer[0], 0);
  EXPECT_EQ(ReadIni(Key(0)), u"<none>");
  ItmSetString(a(), ItmFindDescriptor(a(), ITM_wdmPresetName), u"Lost");
  // With no file name to be had, the save stops before the list is touched: the entry's name key
  // stays missing, and the last file on the disk keeps its content.
  UlistSavePreset(a(), 0);
  EXPECT_EQ(ReadIni(Key(0, u"Name")), u"<none>");
  EXPECT_EQ(FileBytes(folder_ + u"\\user9999.zst"), "[ZUNT Sample]\r\nZstMachine=89\r\n");
}

TEST_F(PresetsTest, TwoProcessesCreatingPresetsGetDistinctNames) {
  constexpr int kEach = 8;
  // The process keeps one handle of the settings mutex: the one of this test's machine is
  // opened anew (an earlier test's machine had its own), and by each process for itself.
  SysFreeLocks();
  SysInitLocks();
  // One pipe releases the child, the other carries the names it received back to the parent.
  int go[2], names[2];
  ASSERT_EQ(pipe(go), 0);
  ASSERT_EQ(pipe(names), 0);
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    char byte = 0;
    // The child waits here until the parent writes its byte after the fork, so the two loops run
    // at about the same time and compete for the same numbers.
    if (read(go[0], &byte, 1) != 1) _exit(2);
    for (int i = 0; i < kEach; ++i) {
      WCHAR name[kUlistPresetFileNameChars] = {};
      if (!UlistMakePresetFileName(a(), name)) _exit(3);
      // The line end separates the names, since the pipe itself keeps no boundaries between
      // writes.
      const std::string line = Narrow(name) + "\n";
      if (write(names[1], line.data(), line.size()) != static_cast<ssize_t>(line.size())) _exit(4);
    }
    // Leaves without running the fixture's teardown or the rest of the test program in the child,
    // which would otherwise work on the parent's machine folder.
    _exit(0);
  }
  // The parent gives up its writing end. While it stayed open, the read loop below would wait for
  // more data after the child had ended, instead of seeing the end of the pipe.
  close(names[1]);
  ASSERT_EQ(write(go[1], "x", 1), 1);
  std::set<std::string> seen;
  for (int i = 0; i < kEach; ++i) {
    WCHAR name[kUlistPresetFileNameChars] = {};
    ASSERT_TRUE(UlistMakePresetFileName(b(), name));
    // insert reports false for a name already in the set, so a repeat within one process shows
    // here and a repeat between the two shows when the child's names are added.
    EXPECT_TRUE(seen.insert(Narrow(name)).second) << Narrow(name);
  }
  int status = 0;
  // Waiting before reading is fine because eight short paths fit into the pipe's buffer, so the
  // child does not block on a full pipe.
  ASSERT_EQ(waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  std::string text;
  char chunk[256];
  for (ssize_t n; (n = read(names[0], chunk, sizeof chunk)) > 0;) text.append(chunk, static_cast<std::size_t>(n));
  for (std::size_t at = 0, end; (end = text.find('\n', at)) != std::string::npos; at = end + 1)
    EXPECT_TRUE(seen.insert(text.substr(at, end - at)).second) << text.substr(at, end - at);
  EXPECT_EQ(seen.size(), 2u * kEach);
  for (int fd : {go[0], go[1], names[0]}) close(fd);
}

TEST_F(PresetsTest, ReadonlyFilesAndIndexes) {
  const std::u16string file = AddPreset(a(), 2, u"Locked", u"");
  EXPECT_TRUE(UlistIsPresetIndexWritable(a(), 0));
  // The mark is the key Readonly in this printer's section of the preset file itself. The test of
  // the entry number follows the entry's path to the same mark.
  ASSERT_TRUE(WritePrivateProfileStringW(kSamplePrinter, u"Readonly", u"1", file.c_str()));
  EXPECT_FALSE(UlistIsPresetWritable(a(), file.c_str()));
  EXPECT_FALSE(UlistIsPresetIndexWritable(a(), 0));
  for (std::int32_t n : {-1, 16}) EXPECT_FALSE(UlistIsPresetIndexWritable(a(), n));
  // Another printer's mark does not count.
  ASSERT_TRUE(WritePrivateProfileStringW(kSamplePrinter, u"Readonly", u"0", file.c_str()));
  ASSERT_TRUE(WritePrivateProfileStringW(u"Other printer", u"Readonly", u"1", file.c_str()));
  EXPECT_TRUE(UlistIsPresetWritable(a(), file.c_str()));
}

TEST_F(PresetsTest, TheRefreshRewritesDataFolderFilesOnlyAndKeepsReadonly) {
  const std::u16string inside = AddPreset(a(), 3, u"Inside", u"");
  ASSERT_TRUE(WritePrivateProfileStringW(kSamplePrinter, u"Readonly", u"1", inside.c_str()));
  // An older driver's file: its items stay, its header is rewritten.
  ASSERT_TRUE(WritePrivateProfileStringW(kSamplePrinter, u"ZstOSKind", u"9", inside.c_str()));
  const std::u16string outside = u"C:\\Windows\\outside.zst";
  // This preset is complete and belongs to the printer, so its folder is the one reason the
  // refresh has for passing it over.
  ASSERT_TRUE(SfileSave(Printer(), outside.c_str(), SFILE_PRESET, a()));
  UcfAppendPreset(a(), outside.c_str(), u"Outside", u"");
  const std::u16string missing = u"C:\\Windows\\missing.zst";
  UcfAppendPreset(a(), missing.c_str(), u"Missing", u"");
  const std::string outsideBefore = FileBytes(outside);

  // b's own scale of 11 differs from the 3 in the file. The refresh loads presets through b(), so
  // the record must be put back afterwards, and the rewritten file must still hold 3.
  ItmSetRawValue(b(), ITM_zdmScaleH, 11);
  std::vector<std::uint8_t> before(DmGetRecordSize());
  std::memcpy(before.data(), b()->devmode, before.size());
  UlistRefreshPresets(b());
  EXPECT_EQ(std::memcmp(before.data(), b()->devmode, before.size()), 0);

  const std::string rewritten = FileBytes(inside);
  EXPECT_NE(rewritten.find("ZstOSKind=" + std::to_string(ItmGetRawValue(b(), ITM_707))), std::string::npos);
  EXPECT_NE(rewritten.find("Readonly=1"), std::string::npos);
  EXPECT_NE(rewritten.find("zdmScaleH=3"), std::string::npos) << rewritten.substr(0, 300);
  EXPECT_EQ(FileBytes(outside), outsideBefore);
  // The refresh does not create a file for an entry that lacks one, and it leaves the entry's path
  // listed.
  EXPECT_EQ(GetFileAttributesW(missing.c_str()), INVALID_FILE_ATTRIBUTES);
  EXPECT_EQ(ReadIni(Key(2)), missing);
}

TEST_F(PresetsTest, ADataFolderCopyIsReadFromItsLanguageSection) {
  const std::u16string file = folder_ + u"\\office.zsr";
  ASSERT_TRUE(WritePrivateProfileStringW(kSamplePrinter, Key(0).c_str(), file.c_str(), ini_.c_str()));
  ASSERT_TRUE(WritePrivateProfileStringW(kSamplePrinter, Key(0, u"Name").c_str(), u"Office", ini_.c_str()));
  ItmSetRawValue(a(), ITM_zdmScaleH, 6);
  // The list names office.zsr while the settings are saved in office.zsd beside it. The apply
  // below finds them through the shared base name, which shows in the scale of 6.
  ASSERT_TRUE(SfileSave(Printer(), (folder_ + u"\\office.zsd").c_str(), SFILE_PRESET | SFILE_SAVE_LANGUAGE, a()));

  UlistApplyPresetCopy(b(), 0);
  EXPECT_EQ(ItmGetRawValue(b(), ITM_zdmScaleH), 6u);
  EXPECT_EQ(Text(b(), ITM_wdmPresetName), u"Office");
  EXPECT_EQ(std::u16string(CtxGetPrinterName(b())), kSamplePrinter);
  // Numbers outside 0-15 and entries without a copy do nothing.
  ItmSetRawValue(b(), ITM_zdmScaleH, 1);
  // The scale was set to 1 beforehand, so if either call loaded anything the final check would see
  // another value.
  UlistApplyPresetCopy(b(), 16);
  ASSERT_TRUE(WritePrivateProfileStringW(kSamplePrinter, Key(1).c_str(), u"C:\\_zunt\\none.zst", ini_.c_str()));
  UlistApplyPresetCopy(b(), 1);
  EXPECT_EQ(ItmGetRawValue(b(), ITM_zdmScaleH), 1u);
}

}  // namespace
}  // namespace zunt::test
