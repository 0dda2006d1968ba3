// Stamps on the sample printer: the count in the language section, storing and applying,
// the delete that moves the later stamps down (watched from another process), the
// refresh, the re-apply of the merge, and stamps of the model INI and of other files.
#include "items/devmode_members.h"
#include "items/item_access.h"
#include "items/item_ids.h"
#include "lifecycle/process_setup.h"
#include "printer/printer_info.h"
#include "rules_test_support.h"
#include "settingsfiles/stamps.h"
#include "storage/fast_ini.h"
#include "storage/ini_access.h"
#include "storage/printer_paths.h"
#include "storage/settings_lock.h"
#include "zunt/model/model_constants.h"
#include "zunt/model/model_tables.h"

#include "windows.h"

#include <cstdint>
#include <cstring>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace zunt::test {
namespace {

constexpr char16_t kPackage[] = u"C:\\ProgramData\\office.zsb";

std::u16string Text(DriverContext* ctx, std::uint16_t id) {
  WCHAR out[80] = {};
  ItmGetString(ctx, ItmFindDescriptor(ctx, id), out, 80);
  return out;
}

// A text watermark: its name, its text and its angle.
void PutStamp(DriverContext* ctx, const char16_t* name, const char16_t* text, std::uint32_t angle) {
  ItmSetRawValue(ctx, ITM_zdmWmKind, 1);
  ItmSetString(ctx, ItmFindDescriptor(ctx, ITM_wdmWmCharName), name);
  ItmSetString(ctx, ItmFindDescriptor(ctx, ITM_wdmWmChar), text);
  ItmSetRawValue(ctx, ITM_wdmWmAngle, angle);
}

std::string FileBytes(const WCHAR* path) {
  char* buffer = FastIniReadFile(path);
  std::string bytes = buffer ? buffer : "";
  FastIniFree(buffer);
  return bytes;
}

class StampsTest : public TwoContextsTest {
 protected:
  void SetUp() override {
    TwoContextsTest::SetUp();
    if (HasFatalFailure()) return;
    CreateSettingsIniFolder();
    // The tests' lists start empty: the model's default stamps, which the installation
    // copied into the settings INI, go with the file.
    DeleteFileW(Ini());
  }
  static std::u16string Section(std::int32_t n) {
    const std::string digits = std::to_string(n);
    return u"Stamp" + std::u16string(digits.begin(), digits.end()) + u"us";
  }
  std::u16string Stored(const WCHAR* file, std::int32_t n, std::uint16_t item) {
    WCHAR out[80] = {};
    GetPrivateProfileStringW(Section(n).c_str(), ItmGetMemberName(a(), item), u"(none)", out, 80, file);
    return out;
  }
  std::u16string StoredName(std::int32_t n) { return Stored(Ini(), n, ITM_wdmWmCharName); }
  // Stamps 0 .. names.size() - 1 stored through context a, one letter each.
  void StoreList(const std::u16string& names) {
    for (std::size_t i = 0; i < names.size(); ++i) {
      const std::u16string name(1, names[i]);
      PutStamp(a(), name.c_str(), (name + u" text").c_str(), static_cast<std::uint32_t>(10 * i));
      ASSERT_TRUE(UlistSaveStamp(a(), static_cast<std::int32_t>(i)));
    }
  }
  std::vector<std::uint8_t> Record(DriverContext* ctx) {
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(ctx->devmode);
    return std::vector<std::uint8_t>(bytes, bytes + DmGetRecordSize());
  }
};

TEST_F(StampsTest, AStoredStampAppliesInAnotherContextAndRaisesTheCountOnlyPastItsEnd) {
  EXPECT_EQ(UlistGetStampCount(a()), 0);  // no key yet
  StoreList(u"ABC");
  EXPECT_EQ(UlistGetStampCount(a()), 3);
  EXPECT_EQ(StoredName(1), u"B");
  EXPECT_EQ(Stored(Ini(), 1, ITM_wdmWmAngle), u"10");
  EXPECT_EQ(Stored(Ini(), 1, ITM_zdmWmID), u"1");  // the section carries its own number
  EXPECT_EQ(std::u16string(CtxGetPrinterName(a())), kSamplePrinter);

  PutStamp(b(), u"Editing", u"", 0);
  EXPECT_TRUE(UlistApplyStamp(b(), 1));
  EXPECT_EQ(Text(b(), ITM_wdmWmCharName), u"B");
  EXPECT_EQ(Text(b(), ITM_wdmWmChar), u"B text");
  EXPECT_EQ(ItmGetRawValue(b(), ITM_wdmWmAngle), 10u);
  EXPECT_EQ(ItmGetValue(b(), ITM_zdmWmID), 1u);
  EXPECT_EQ(std::u16string(CtxGetPrinterName(b())), kSamplePrinter);

  // Past the end: the count follows the new number; 256 is outside the list.
  PutStamp(a(), u"F", u"F text", 0);
  UlistSaveStamp(a(), 5);
  EXPECT_EQ(UlistGetStampCount(a()), 6);
  PutStamp(a(), u"Working", u"", 0);
  UlistSaveStamp(a(), kStampOutsideList);
  EXPECT_EQ(UlistGetStampCount(a()), 6);
  EXPECT_EQ(StoredName(kStampOutsideList), u"Working");
  UlistSaveStamp(a(), 2);
  EXPECT_EQ(UlistGetStampCount(a()), 6);

  // A stamp without a section reads nothing but is still the selected one.
  EXPECT_FALSE(UlistApplyStamp(b(), 4));
  EXPECT_EQ(Text(b(), ITM_wdmWmCharName), u"B");
  EXPECT_EQ(ItmGetValue(b(), ITM_zdmWmID), 4u);
  // A negative number names no stamp: nothing read or stored.
  const std::string before = FileBytes(Ini());
  EXPECT_FALSE(UlistSaveStamp(a(), -1));
  EXPECT_FALSE(UlistApplyStamp(b(), -1));
  EXPECT_EQ(FileBytes(Ini()), before);
  EXPECT_EQ(ItmGetValue(b(), ITM_zdmWmID), 4u);
}

TEST_F(StampsTest, CountsThatAreNoCountReadAsAnEmptyList) {
  for (const char16_t* value : {u"-3", u"", u"none"}) {
    ASSERT_TRUE(WritePrivateProfileStringW(u"us", u"StampCount", value, Ini()));
    EXPECT_EQ(UlistGetStampCount(a()), 0) << std::string(value, value + std::char_traits<char16_t>::length(value));
  }
  ASSERT_TRUE(UlistSetStampCount(a(), 4));
  EXPECT_EQ(GetPrivateProfileIntW(u"us", u"StampCount", 0, Ini()), 4u);
}

TEST_F(StampsTest, EachDisplayLanguageHasItsOwnList) {
  StoreList(u"AB");
  const std::int32_t german = []() -> std::int32_t {
    for (const LanguageRow* row = ItmGetLanguageTable(); row->languageId != -1; ++row)
      if (std::u16string(row->code) == u"gm") return row->languageId;
    return -1;
  }();
  ASSERT_NE(german, -1);
  ItmSetRawValue(b(), ITM_zdmLanguageID, static_cast<std::uint32_t>(german));
  EXPECT_EQ(UlistGetStampCount(b()), 0);
  PutStamp(b(), u"G", u"", 0);
  UlistSaveStamp(b(), 0);
  EXPECT_EQ(GetPrivateProfileIntW(u"gm", u"StampCount", 0, Ini()), 1u);
  EXPECT_EQ(UlistGetStampCount(a()), 2);
  EXPECT_EQ(StoredName(0), u"A");
}

TEST_F(StampsTest, DeletingMovesTheLaterStampsDownAndLeavesTheRecord) {
  StoreList(u"ABCD");
  PutStamp(a(), u"Editing", u"now", 90);
  ItmSetRawValue(a(), ITM_zdmWmID, 7);
  const std::vector<std::uint8_t> record = Record(a());

  EXPECT_TRUE(UlistDeleteStamp(a(), 1));
  EXPECT_EQ(UlistGetStampCount(a()), 3);
  EXPECT_EQ(StoredName(0), u"A");
  EXPECT_EQ(StoredName(1), u"C");
  EXPECT_EQ(StoredName(2), u"D");
  EXPECT_EQ(Stored(Ini(), 2, ITM_wdmWmAngle), u"30");
  EXPECT_EQ(Stored(Ini(), 2, ITM_zdmWmID), u"2");
  EXPECT_EQ(StoredName(3), u"D");  // beyond the count, left in the file
  EXPECT_EQ(Record(a()), record);
  EXPECT_EQ(std::u16string(CtxGetPrinterName(a())), kSamplePrinter);

  // The last stamp: only the count goes down.
  EXPECT_TRUE(UlistDeleteStamp(a(), 2));
  EXPECT_EQ(UlistGetStampCount(a()), 2);
  EXPECT_EQ(StoredName(2), u"D");
}

TEST_F(StampsTest, ANumberOutsideTheListDeletesNothing) {
  const std::string empty = FileBytes(Ini());
  EXPECT_FALSE(UlistDeleteStamp(a(), 0));  // an empty list: never a count of -1
  EXPECT_EQ(FileBytes(Ini()), empty);
  StoreList(u"AB");
  const std::string before = FileBytes(Ini());
  for (std::int32_t n : {-1, 2, 3, kStampOutsideList}) {
    EXPECT_FALSE(UlistDeleteStamp(a(), n)) << n;
    EXPECT_EQ(FileBytes(Ini()), before) << n;
  }
}

TEST_F(StampsTest, AStampWithoutASectionMovesDownAsOne) {
  StoreList(u"ABC");
  ASSERT_TRUE(WritePrivateProfileStringW(Section(2).c_str(), nullptr, nullptr, Ini()));
  EXPECT_TRUE(UlistDeleteStamp(a(), 0));
  EXPECT_EQ(UlistGetStampCount(a()), 2);
  EXPECT_EQ(StoredName(0), u"B");
  EXPECT_EQ(StoredName(1), u"(none)");  // not a second copy of B
}

// Another process watches the list while this one deletes stamp 0 over and over. Without
// the settings mutex it may see the list in the middle of a move, but never a count below
// the final one; under the mutex it sees whole lists only: a count and the names of the
// stamps that are left.
TEST_F(StampsTest, AnotherProcessNeverSeesAShortenedList) {
  // The process keeps one handle of the settings mutex: made again on this test's machine,
  // where the other process finds it.
  SysFreeLocks();
  SysInitLocks();
  const std::u16string names = u"ABCDEFGHIJ";
  StoreList(names);
  const std::u16string ini = Ini();
  int go[2], done[2];
  ASSERT_EQ(pipe(go), 0);
  ASSERT_EQ(pipe(done), 0);
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    close(go[0]);
    close(done[1]);
    fcntl(done[0], F_SETFL, O_NONBLOCK);
    HANDLE mutex = CreateMutexW(nullptr, FALSE, kSettingsMutexName);
    if (!mutex) _exit(10);
    if (write(go[1], "r", 1) != 1) _exit(11);
    int whole = 0;
    for (;;) {
      char byte = 0;
      const ssize_t got = read(done[0], &byte, 1);
      if (got == 0) break;  // the parent is done
      const UINT loose = GetPrivateProfileIntW(u"us", u"StampCount", 0, ini.c_str());
      if (loose < 2) _exit(1);
      if (WaitForSingleObject(mutex, INFINITE) != WAIT_OBJECT_0) _exit(12);
      const UINT count = GetPrivateProfileIntW(u"us", u"StampCount", 0, ini.c_str());
      bool consistent = count >= 2 && count <= names.size();
      std::u16string seen;
      for (UINT i = 0; i < count && i < names.size(); ++i) {
        WCHAR name[8] = {};
        GetPrivateProfileStringW(Section(static_cast<std::int32_t>(i)).c_str(), u"wdmWmCharName", u"", name, 8, ini.c_str());
        seen += name[0] ? name[0] : u'?';
      }
      ReleaseMutex(mutex);
      if (!consistent || seen != names.substr(names.size() - count)) _exit(2);
      ++whole;
    }
    _exit(whole > 0 ? 0 : 3);
  }
  close(go[1]);
  close(done[0]);
  char ready = 0;
  ASSERT_EQ(read(go[0], &ready, 1), 1);
  for (std::size_t left = names.size(); left > 2; --left) EXPECT_TRUE(UlistDeleteStamp(a(), 0));
  close(done[1]);
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0) << "1: a count below the final one was seen; 2: a list in the middle of a move";
  close(go[0]);
  EXPECT_EQ(UlistGetStampCount(a()), 2);
  EXPECT_EQ(StoredName(0), u"I");
  EXPECT_EQ(StoredName(1), u"J");
}

TEST_F(StampsTest, TheRefreshRewritesEveryStampAndLeavesTheRecord) {
  StoreList(u"ABC");
  // Sections as an older driver left them: no version key; stamp 1 is missing.
  for (std::int32_t n : {0, 2}) ASSERT_TRUE(WritePrivateProfileStringW(Section(n).c_str(), u"ZstVersion", nullptr, Ini()));
  ASSERT_TRUE(WritePrivateProfileStringW(Section(1).c_str(), nullptr, nullptr, Ini()));
  PutStamp(a(), u"Editing", u"now", 90);
  const std::vector<std::uint8_t> record = Record(a());

  UlistRefreshStamps(a());
  EXPECT_NE(Stored(Ini(), 0, ITM_zdmWmID), u"(none)");
  WCHAR version[16] = {};
  GetPrivateProfileStringW(Section(2).c_str(), u"ZstVersion", u"", version, 16, Ini());
  EXPECT_NE(std::u16string(version), u"");
  EXPECT_EQ(StoredName(0), u"A");
  EXPECT_EQ(StoredName(2), u"C");
  EXPECT_EQ(StoredName(1), u"(none)");  // stays without a section
  EXPECT_EQ(Record(a()), record);
}

TEST_F(StampsTest, TheMergeReappliesTheSelectedStampOfASupportedKind) {
  StoreList(u"AB");
  ASSERT_TRUE(ItmIsSupportedValue(ITM_zdmWmKind, 1));
  PutStamp(b(), u"Editing", u"", 0);
  ItmSetRawValue(b(), ITM_zdmWmID, 1);
  ItmSetValue(b(), ITM_zdmFuncSelectWaterMark, 0);
  UlistReapplyStamp(b());
  EXPECT_EQ(Text(b(), ITM_wdmWmCharName), u"Editing");  // watermark off
  ItmSetValue(b(), ITM_zdmFuncSelectWaterMark, 1);
  ItmSetRawValue(b(), ITM_zdmWmKind, 99);
  ASSERT_FALSE(ItmIsSupportedValue(ITM_zdmWmKind, 99));
  UlistReapplyStamp(b());
  EXPECT_EQ(Text(b(), ITM_wdmWmCharName), u"Editing");  // no stamp kind
  ItmSetRawValue(b(), ITM_zdmWmKind, 1);
  UlistReapplyStamp(b());
  EXPECT_EQ(Text(b(), ITM_wdmWmCharName), u"B");
}

TEST_F(StampsTest, DefaultStampsAndStampsOfOtherFilesLoadWithoutSelectingThem) {
  const WCHAR* model = CtxGetModelIniPath(a());
  // The sample model ships five: draft, confidential, not for construction, preliminary,
  // as built.
  EXPECT_EQ(UlistGetDefaultStampCount(a()), 5);
  EXPECT_TRUE(UlistLoadDefaultStamp(a(), 2));
  EXPECT_EQ(Text(a(), ITM_wdmWmCharName), u"Not for construction");
  EXPECT_EQ(ItmGetRawValue(a(), ITM_zdmWmKind), 1u);
  ASSERT_TRUE(WritePrivateProfileStringW(u"us", u"StampCount", u"1", model));
  ASSERT_TRUE(WritePrivateProfileStringW(Section(0).c_str(), u"wdmWmCharName", u"Confidential", model));
  ASSERT_TRUE(WritePrivateProfileStringW(Section(0).c_str(), u"wdmWmAngle", u"45", model));
  EXPECT_EQ(UlistGetDefaultStampCount(a()), 1);
  ItmSetRawValue(a(), ITM_zdmWmID, 3);
  EXPECT_TRUE(UlistLoadDefaultStamp(a(), 0));
  EXPECT_EQ(Text(a(), ITM_wdmWmCharName), u"Confidential");
  EXPECT_EQ(ItmGetRawValue(a(), ITM_wdmWmAngle), 45u);
  EXPECT_EQ(ItmGetRawValue(a(), ITM_zdmWmID), 3u);
  EXPECT_FALSE(UlistLoadDefaultStamp(a(), 5));

  ASSERT_TRUE(WritePrivateProfileStringW(u"us", u"StampCount", u"2", kPackage));
  ASSERT_TRUE(WritePrivateProfileStringW(Section(1).c_str(), u"wdmWmCharName", u"Draft", kPackage));
  EXPECT_EQ(UlistGetStampCountOfFile(kPackage, u"us", a()), 2);
  EXPECT_EQ(UlistGetStampCountOfFile(kPackage, u"gm", a()), 0);
  EXPECT_EQ(UlistGetStampCountOfFile(u"C:\\ProgramData\\missing.zsb", u"us", a()), 0);
  EXPECT_TRUE(UlistLoadStampOfFile(kPackage, 1, a()));
  EXPECT_EQ(Text(a(), ITM_wdmWmCharName), u"Draft");
  EXPECT_EQ(ItmGetRawValue(a(), ITM_zdmWmID), 3u);
  EXPECT_FALSE(UlistLoadStampOfFile(kPackage, 0, a()));
  EXPECT_EQ(std::u16string(CtxGetPrinterName(a())), kSamplePrinter);
}

}  // namespace
}  // namespace zunt::test
