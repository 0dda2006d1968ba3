// The kept default record of a context open: a context laid from a kept outcome is the
// context a build gives, field by field, for modes 0 and 1 and each library; and a
// change of anything the build reads between two opens reaches the second one.
#include "context/context_extensions.h"
#include "core/library_kind.h"
#include "defaults/kept_default_record.h"
#include "defaults/kept_option_defaults.h"
#include "description/description_cache.h"
#include "items/devmode_copies.h"
#include "items/devmode_members.h"
#include "items/item_access.h"
#include "items/item_ids.h"
#include "items/item_table.h"
#include "lifecycle/context_life.h"
#include "rules/evaluator.h"
#include "storage/printer_paths.h"
#include "store_test_support.h"

#include "base/memory.h"
#include "windows.h"
#include "winspool.h"

#include <atomic>
#include <cstddef>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <gtest/gtest.h>
#include <iterator>
#include <memory>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace zunt::test {
namespace {

using zunt::LibraryKind;

// A stamp that vouches and stands still, or one that never vouches.
BOOL StillStamp(ZUNT_CHANGE_STAMP* stamp) {
  *stamp = ZUNT_CHANGE_STAMP{{7}};
  return TRUE;
}
BOOL NoStamp(ZUNT_CHANGE_STAMP* stamp) {
  *stamp = ZUNT_CHANGE_STAMP{};
  return FALSE;
}

// The font list pairs of the record: count item, list item, entry size.
struct FontList {
  std::uint16_t count, list;
  std::size_t entry;
};
constexpr FontList kFontLists[] = {{10006, 10007, 68}, {10008, 10009, 68}, {10004, 10005, 128}};

// A record's bytes with the list references (each context's own by design) cleared,
// followed by the lists they name.
std::vector<std::uint8_t> Comparable(DriverContext* ctx, bool shadow) {
  const DevmodeRecord* record = shadow ? ctx->work->shadowDevmode : ctx->devmode;
  auto copy = std::make_unique<DevmodeRecord>();
  std::memcpy(copy.get(), record, sizeof(DevmodeRecord));
  DmClearListReferences(copy.get());
  std::vector<std::uint8_t> bytes(reinterpret_cast<const std::uint8_t*>(copy.get()),
                                  reinterpret_cast<const std::uint8_t*>(copy.get()) + sizeof(DevmodeRecord));
  for (const FontList& pair : kFontLists) {
    auto value = [&](std::uint16_t id) { return shadow ? ItmGetShadowValue(ctx, id) : ItmGetRawValue(ctx, id); };
    const auto count = static_cast<std::int16_t>(value(pair.count));
    const auto* list = static_cast<const std::uint8_t*>(CtxResolveList(ctx, static_cast<std::uint32_t>(value(pair.list))));
    if (list && count > 0) bytes.insert(bytes.end(), list, list + count * pair.entry);
  }
  return bytes;
}

// The work area's bytes but for the blocks each context owns and the lazily filled
// descriptor cache.
std::vector<std::uint8_t> ComparableWork(const ContextWorkArea* work) {
  ContextWorkArea copy;
  std::memcpy(static_cast<void*>(&copy), work, sizeof copy);
  for (auto& s : copy.snapshots) s = nullptr;
  copy.conditionStack = nullptr;
  copy.modules = nullptr;
  copy.shadowDevmode = copy.defaultDevmode = nullptr;
  copy.lists = nullptr;
  for (auto& p : copy.judgeItemCache) p = nullptr;
  for (auto& p : copy.presetCache) p = nullptr;
  copy.savedFontTable = nullptr;
  const auto* bytes = reinterpret_cast<const std::uint8_t*>(&copy);
  return {bytes, bytes + sizeof copy};
}

void ExpectSameContext(DriverContext* built, DriverContext* laid, const std::string& what) {
  SCOPED_TRACE(what);
  EXPECT_EQ(Comparable(built, false), Comparable(laid, false));
  EXPECT_EQ(Comparable(built, true), Comparable(laid, true));
  ASSERT_EQ(built->items->count, laid->items->count);
  for (std::int64_t row = 0; row < built->items->count; ++row) {
    ItemDescriptor a = built->items->rows[row], b = laid->items->rows[row];
    ASSERT_EQ(std::memcmp(a.side, b.side, sizeof(ItemSideBlock)), 0) << "row " << row;
    a.side = b.side = nullptr;
    ASSERT_EQ(std::memcmp(&a, &b, sizeof a), 0) << "row " << row << " flags " << a.flags << " / " << b.flags;
  }
  const std::vector<std::uint8_t> workA = ComparableWork(built->work), workB = ComparableWork(laid->work);
  for (std::size_t i = 0; i < workA.size(); ++i) ASSERT_EQ(workA[i], workB[i]) << "work area byte " << i;
  EXPECT_EQ(std::memcmp(built->model, laid->model, sizeof(ModelConstants)), 0);
  EXPECT_EQ(std::memcmp(built->work->conditionStack, laid->work->conditionStack, kRuleStackCells * 4), 0);
}

class KeptRecordTest : public DescribedStoreTest, public ::testing::WithParamInterface<LibraryKind> {
 protected:
  void SetUp() override {
    DescribedStoreTest::SetUp();
    zunt::CoreSetLibraryKind(GetParam());
    Forget();
  }
  void TearDown() override {
    DmSetStampSource(nullptr);
    Forget();
    DescribedStoreTest::TearDown();
  }
  static void Forget() {
    DmForgetKeptDefaultRecords();
    ItmForgetOptionDefaults();
  }
};

class KeptRecordAllocationTest : public DescribedStoreTest {
 protected:
  void TearDown() override {
    ZuntFailAllocationAt(0);
    DmSetStampSource(nullptr);
    DmForgetKeptDefaultRecords();
    ItmForgetOptionDefaults();
    DescribedStoreTest::TearDown();
  }
};

TEST_P(KeptRecordTest, ALaidContextIsTheContextABuildGives) {
  for (std::uint16_t mode : {1, 0, 3, 1 | CTX_OPEN_LOAD_STORED_ITEMS, 1 | CTX_OPEN_NO_ADMIN_CHECK}) {
    const std::string what = "flags " + std::to_string(mode);
    Forget();
    DmSetStampSource(StillStamp);
    // The first open is only seen, the second keeps its outcome.
    ContextPtr first = OpenFull(mode), noted = OpenFull(mode);
    const std::uint64_t replays = DmKeptDefaultRecordReplays();
    SetLastError(0xBAD);
    ContextPtr laid = OpenFull(mode);
    const DWORD laidError = GetLastError();
    ASSERT_TRUE(first && noted && laid) << what;
    EXPECT_EQ(DmKeptDefaultRecordReplays(), replays + 1) << what;
    // A fresh build, with nothing kept from before.
    Forget();
    DmSetStampSource(NoStamp);
    SetLastError(0xBAD);
    ContextPtr built = OpenFull(mode);
    EXPECT_EQ(GetLastError(), laidError) << what;
    ASSERT_TRUE(built) << what;
    EXPECT_EQ(DmKeptDefaultRecordReplays(), replays + 1) << what;
    ExpectSameContext(built.get(), laid.get(), what);
    ExpectSameContext(first.get(), laid.get(), what + ", first");
    ExpectSameContext(noted.get(), laid.get(), what + ", noted");
  }
}

// A stamp that vouches and moves when the test says.
std::atomic<std::uint64_t> g_tick{7};
BOOL TickStamp(ZUNT_CHANGE_STAMP* stamp) {
  *stamp = ZUNT_CHANGE_STAMP{{g_tick.load()}};
  return TRUE;
}

// The first open of a key is only seen, the second keeps its outcome and the third is
// laid from it. A move of the stamp or of the description cache starts the count again;
// a build from another work area counts apart.
TEST_P(KeptRecordTest, TheSecondBuildKeepsAndTheThirdIsLaid) {
  enum Between { kNothing, kStampMoves, kCacheFreed };
  struct Open {
    std::uint16_t mode;
    Between before;
    bool laid;
  };
  constexpr std::uint16_t kOther = 1 | CTX_OPEN_NO_ADMIN_CHECK;  // another work area, the same key
  struct Case {
    const char* what;
    std::vector<Open> opens;
  };
  const Case cases[] = {
      {"nothing moves", {{1, kNothing, false}, {1, kNothing, false}, {1, kNothing, true}, {1, kNothing, true}}},
      {"the stamp moves after the first",
       {{1, kNothing, false}, {1, kStampMoves, false}, {1, kNothing, false}, {1, kNothing, true}}},
      {"the stamp moves after the second",
       {{1, kNothing, false}, {1, kNothing, false}, {1, kStampMoves, false}, {1, kNothing, false}, {1, kNothing, true}}},
      {"the description cache is freed after the first",
       {{1, kNothing, false}, {1, kCacheFreed, false}, {1, kNothing, false}, {1, kNothing, true}}},
      {"another work area between",
       {{1, kNothing, false},
        {kOther, kNothing, false},
        {kOther, kNothing, false},
        {kOther, kNothing, true},
        {1, kNothing, false},
        {1, kNothing, true}}},
  };
  // Opens seen once, more of them than sightings are held, leave a kept outcome alone.
  Case crowded{"nine other opens seen once", {{1, kNothing, false}, {1, kNothing, false}, {1, kNothing, true}}};
  for (std::uint16_t mode : {1, 3})
    for (std::uint16_t flags = 0; flags < 8; ++flags)
      if (mode == 3 || flags == 1)
        crowded.opens.push_back({static_cast<std::uint16_t>(
                                     mode | (flags & 1 ? CTX_OPEN_NO_SETTINGS_LOCK : 0) |
                                     (flags & 2 ? CTX_OPEN_NO_ADMIN_CHECK : 0) | (flags & 4 ? CTX_OPEN_LOAD_STORED_ITEMS : 0)),
                                 kNothing, false});
  crowded.opens.push_back({1, kNothing, true});
  DmSetStampSource(TickStamp);
  for (const Case& c : {cases[0], cases[1], cases[2], cases[3], cases[4], crowded}) {
    Forget();
    for (std::size_t i = 0; i < c.opens.size(); ++i) {
      const Open& open = c.opens[i];
      if (open.before == kStampMoves) ++g_tick;
      if (open.before == kCacheFreed) DescFreeCache();
      const std::uint64_t replays = DmKeptDefaultRecordReplays();
      ASSERT_TRUE(OpenFull(open.mode)) << c.what << ", open " << i;
      EXPECT_EQ(DmKeptDefaultRecordReplays(), replays + (open.laid ? 1 : 0)) << c.what << ", open " << i;
    }
  }
}

// Without a stamp that vouches nothing is kept or laid.
TEST_P(KeptRecordTest, NothingIsKeptWhileTheMachineCannotVouch) {
  DmSetStampSource(NoStamp);
  const std::uint64_t replays = DmKeptDefaultRecordReplays();
  ContextPtr a = OpenFull(1), b = OpenFull(1);
  ASSERT_TRUE(a && b);
  EXPECT_EQ(DmKeptDefaultRecordReplays(), replays);
}

// Each change of what a build reads, made between two opens, reaches the second open:
// through the spooler, the registry, the machine settings, a file edited by hand in
// another process, a module dropped into the driver folder, another user. The machine's
// own stamp decides; while it vouches, an open with nothing changed is laid.
TEST_P(KeptRecordTest, AChangeBetweenTwoOpensReachesTheSecond) {
  const bool ui = GetParam() == LibraryKind::Interface;
  const std::string driverFolder = MachineRoot() + "/drives/c/Windows/System32/spool/drivers/x64/3/";
  // Runs `write` in another process.
  auto elsewhere = [](const std::function<bool()>& write) {
    const pid_t writer = fork();
    if (writer == 0) _exit(write() ? 0 : 1);
    int status = -1;
    ASSERT_EQ(waitpid(writer, &status, 0), writer);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  };
  std::u16string dataName, iniKey, iniPath;
  {
    ContextPtr ctx = OpenFull(0);
    ASSERT_TRUE(ctx);
    dataName = ItmFindDescriptor(ctx.get(), ITM_zdmPrinterMemory)->storageName;
    iniKey = ItmFindDescriptor(ctx.get(), ITM_zdmPrnMethod)->storageName;
    iniPath = CtxGetSettingsIniPath(ctx.get());
  }
  struct Case {
    const char* what;
    std::function<void()> before, change;
    std::function<bool(DriverContext*)> seen;
    bool storedItems = false;  // seen by the opens that load them
    bool interfaceOnly = false;  // a step of the interface library's opens
  };
  const std::u16string batchIni = u"C:\\Windows\\System32\\ZUNT.ini";
  const Case cases[] = {
      {"the administrator setting", [] { ZuntMachineSetSetting("administrator", "1"); },
       [] { ZuntMachineSetSetting("administrator", "0"); },
       [](DriverContext* c) { return DmGetAdministratorFlag(c) == 0; }},
      {"the user", [] { ZuntMachineSetSetting("user", "Dana"); }, [] { ZuntMachineSetSetting("user", "SYSTEM"); },
       [](DriverContext* c) { return DmGetAdministratorFlag(c) == 1; }},
      // Only the interface library asks for the companions.
      {"the companions in the registry",
       [] {
         ZuntMachineSetSetting("user", nullptr);
         ZuntMachineSetSetting("administrator", "1");
       },
       [] {
         const std::uint32_t one = 1;
         HKEY key = nullptr;
         ASSERT_EQ(RegCreateKeyW(HKEY_LOCAL_MACHINE, u"Software\\TAVIK\\Toolhub\\Stackmate", &key), ERROR_SUCCESS);
         RegSetValueExW(key, u"INSTALL_COUNT", 0, REG_BINARY, reinterpret_cast<const BYTE*>(&one), 4);
         RegCloseKey(key);
       },
       [ui](DriverContext* c) { return ui && DmGetBinderAppFlag(c) == 1; }, false, true},
      {"a module dropped into the driver folder",
       [&] {
         ZuntMachineSetSetting("terminal_server", "1");
         std::filesystem::remove(driverFolder + "zunttse.dll");
       },
       [&] { std::filesystem::copy_file(ZUNT_TEST_TSE_MODULE, driverFolder + "zunttse.dll"); },
       [](DriverContext* c) { return DmGetTerminalServerFlag(c) == 1; }},
      {"the model INI edited by hand in another process", [] {},
       [&] {
         elsewhere([&] {
           std::ifstream in(driverFolder + "zuntmodel.ini", std::ios::binary);
           std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
           for (std::size_t at; (at = text.find("DriverID=51")) != std::string::npos;) text.replace(at, 11, "DriverID=77");
           return static_cast<bool>(std::ofstream(driverFolder + "zuntmodel.ini", std::ios::binary | std::ios::trunc)
                                    << text);
         });
       },
       [](DriverContext* c) { return ItmGetRawValue(c, ITM_zdmDriverID) == 77u; }},
      {"a printer-data value written by another process",
       [&] {
         const std::uint32_t one = 1;
         Store(dataName.c_str(), &one, 4);
       },
       [&] {
         elsewhere([&] {
           std::u16string name = kSamplePrinterName, value = dataName;
           PRINTER_DEFAULTSW all{nullptr, nullptr, PRINTER_ALL_ACCESS};
           HANDLE h = nullptr;
           if (!OpenPrinterW(name.data(), &h, &all)) return false;
           std::uint32_t two = 2;
           const bool written = SetPrinterDataW(h, value.data(), REG_BINARY, reinterpret_cast<LPBYTE>(&two), 4) ==
                                ERROR_SUCCESS;
           ClosePrinter(h);
           return written;
         });
       },
       [](DriverContext* c) { return ItmGetRawValue(c, ITM_zdmPrinterMemory) == 2u; }, true},
      {"the settings INI written by another process",
       [&] { ASSERT_TRUE(WritePrivateProfileStringW(kSamplePrinterName, iniKey.c_str(), u"1", iniPath.c_str())); },
       [&] {
         elsewhere([&] {
           return WritePrivateProfileStringW(kSamplePrinterName, iniKey.c_str(), u"2", iniPath.c_str()) != FALSE;
         });
       },
       [](DriverContext* c) { return ItmGetRawValue(c, ITM_zdmPrnMethod) == 2u; }, true},
      // A full open hands the waiting values to the job-control library (installed with the
      // driver) and clears the marker.
      {"the batch-install marker written by another process", [] {},
       [&] {
         elsewhere([&] {
           return WritePrivateProfileStringW(kSamplePrinterName, u"DrvInstSet", u"1", batchIni.c_str()) != FALSE;
         });
       },
       [&](DriverContext*) { return GetPrivateProfileIntW(kSamplePrinterName, u"DrvInstSet", 9, batchIni.c_str()) == 0; },
       true, true},
      // Last: the record adopted from here on carries the stored flags.
      {"the printer's device mode through the spooler", [] {},
       [&] {
         ContextPtr source = OpenFull(1);
         ASSERT_TRUE(source);
         ItmSetRawValue(source.get(), ITM_dmOrientation, 2);
         PRINTER_INFO_8W info{};
         std::vector<std::uint8_t> bytes(reinterpret_cast<const std::uint8_t*>(source->devmode),
                                         reinterpret_cast<const std::uint8_t*>(source->devmode) + kDmStoredSectionSize);
         info.pDevMode = reinterpret_cast<DEVMODEW*>(bytes.data());
         ASSERT_TRUE(SetPrinterW(Printer(), 8, reinterpret_cast<LPBYTE>(&info), 0));
       },
       [](DriverContext* c) { return ItmGetRawValue(c, ITM_dmOrientation) == 2u; }},
  };
  ZUNT_CHANGE_STAMP stamp{};
  const bool vouches = ZuntMachineChangeStamp(&stamp) != FALSE;
  // The first opens make the settings folders and write the first settings (changes of
  // the machine).
  for (std::uint16_t mode : {0, 0, 1}) ASSERT_TRUE(OpenFull(mode));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    c.before();
    if (!ui && c.interfaceOnly) continue;
    for (std::uint16_t mode : {1, 0}) {
      // The first open after a change is only seen, the second may keep its outcome, and
      // the next one is laid from it.
      ContextPtr first = OpenFull(mode);
      ASSERT_TRUE(OpenFull(mode));
      const std::uint64_t replays = DmKeptDefaultRecordReplays();
      ContextPtr again = OpenFull(mode);
      ASSERT_TRUE(first && again);
      EXPECT_EQ(Comparable(first.get(), false), Comparable(again.get(), false)) << mode;
      EXPECT_FALSE(c.seen(first.get())) << mode;
      EXPECT_EQ(DmKeptDefaultRecordReplays(), replays + (vouches ? 1 : 0)) << mode;
    }
    c.change();
    for (std::uint16_t mode : {1, 0}) {
      ContextPtr second = OpenFull(mode);
      ASSERT_TRUE(second);
      EXPECT_EQ(c.seen(second.get()), mode == 0 || !c.storedItems) << mode;
    }
  }
}

// A thread that impersonates is neither served from a kept outcome nor keeps one. (The
// administrator check of a build ends any impersonation of its thread.)
TEST_P(KeptRecordTest, AnImpersonatingThreadBuildsItsOwn) {
  DmSetStampSource(StillStamp);
  const std::uint64_t replays = DmKeptDefaultRecordReplays();
  auto impersonated = [&] {
    EXPECT_TRUE(ImpersonateSelf(SecurityImpersonation));
    return OpenFull(1);
  };
  ContextPtr a = impersonated(), b = impersonated();
  ASSERT_TRUE(a && b);
  EXPECT_EQ(DmKeptDefaultRecordReplays(), replays);
  ContextPtr c = OpenFull(1), d = OpenFull(1), laid = OpenFull(1), e = impersonated();
  EXPECT_EQ(DmKeptDefaultRecordReplays(), replays + 1);
}

// The opens laid from one outcome read its item rows in place until one changes them: a
// write through a row pointer taken while they were shared lands in the writer's own row,
// and no other context sees it; a backup and restore work on the writer's own rows. Page
// rows are read from the template until a finder hands one out.
TEST_P(KeptRecordTest, LaidOpensShareRowsUntilOneChangesThem) {
  DmSetStampSource(StillStamp);
  ContextPtr first = OpenFull(1), noted = OpenFull(1), writer = OpenFull(1), reader = OpenFull(1);
  ASSERT_TRUE(first && noted && writer && reader);
  ASSERT_TRUE(ItmSharesRows(writer->items) && ItmSharesRows(reader->items));
  EXPECT_EQ(writer->items->rows, reader->items->rows);
  EXPECT_FALSE(ItmSharesRows(noted->items));  // a build's table is its own

  // Reads that keep no row leave the rows shared.
  const std::uint64_t copies = ItmGetRawValue(writer.get(), ITM_dmCopies);
  EXPECT_EQ(ItmGetValue(writer.get(), ITM_dmOrientation), ItmGetValue(reader.get(), ITM_dmOrientation));
  EXPECT_TRUE(ItmSharesRows(writer->items));

  const std::int64_t row = ItmFindDescriptor(noted.get(), ITM_dmCopies) - noted->items->rows;
  ItemDescriptor* held = &writer->items->rows[row];  // a row of the shared rows
  const std::uint64_t sharedFlags = held->flags & ~kGroupChangeMarkMask;
  ItmWriteMember(writer.get(), held, copies + 3);
  EXPECT_FALSE(ItmSharesRows(writer->items));
  EXPECT_NE(writer->items->rows, reader->items->rows);
  EXPECT_EQ(ItmGetRawValue(writer.get(), ITM_dmCopies), copies + 3);
  EXPECT_EQ(writer->items->rows[row].flags & kGroupChangeMarkMask, 1u);
  EXPECT_EQ(ItmGetRawValue(reader.get(), ITM_dmCopies), copies);
  EXPECT_EQ(reader->items->rows[row].flags & ~kGroupChangeMarkMask, sharedFlags);
  EXPECT_EQ(reader->items->rows[row].flags, held->flags);  // the image itself is untouched
  EXPECT_TRUE(ItmSharesRows(reader->items));
  // A lookup hands out the reader's own row.
  ItemDescriptor* own = ItmFindDescriptor(reader.get(), ITM_dmCopies);
  EXPECT_FALSE(ItmSharesRows(reader->items));
  EXPECT_EQ(own, &reader->items->rows[row]);
  EXPECT_EQ(own->side->map, held->side->map);

  // A backup of a laid context's descriptors puts back what it held.
  ContextPtr trial = OpenFull(1);
  ASSERT_TRUE(trial && ItmSharesRows(trial->items));
  const std::uint64_t marks = trial->items->rows[row].flags;
  ItemTable* backup = ItmBackupDescriptors(trial.get());
  ASSERT_NE(backup, nullptr);
  ItmFindDescriptor(trial.get(), ITM_dmCopies)->flags = marks ^ kGroupPreset;
  ItmRestoreDescriptors(trial.get(), backup);
  EXPECT_EQ(trial->items->rows[row].flags, marks);

  // The pages: the graphics library reads the template's own table; the others a header of
  // their own whose rows stay the template's until a page or control is handed out.
  const PageTable* pages = CtxGetTemplate().pages;
  if (GetParam() == LibraryKind::Graphics) {
    EXPECT_EQ(reader->pages, pages);
    return;
  }
  ASSERT_NE(reader->pages, pages);
  EXPECT_EQ(reader->pages->rows, pages->rows);
  ASSERT_GT(pages->count, 0);
  ASSERT_GT(pages->rows[0].controlCount, 0);
  const std::uint16_t controlId = pages->rows[0].controls[0].controlId;
  const std::uint32_t templateFlags = pages->rows[0].controls[0].flags;
  ControlRecord* control = CtxFindControl(reader.get(), nullptr, controlId);
  ASSERT_NE(control, nullptr);
  EXPECT_NE(reader->pages->rows, pages->rows);
  EXPECT_NE(control, &pages->rows[0].controls[0]);
  control->flags ^= 0x80000000u;
  EXPECT_EQ(pages->rows[0].controls[0].flags, templateFlags);
  EXPECT_EQ(writer->pages->rows, pages->rows);
}

// An open during which an allocation failed keeps nothing: the next open is the context
// a build gives, whichever allocation it was. Each failing open is one that would keep
// its outcome (the second of its key).
TEST_F(KeptRecordAllocationTest, AnOpenThatRanOutOfMemoryKeepsNothing) {
  DmSetStampSource(NoStamp);
  ContextPtr reference = OpenFull(0);
  ASSERT_TRUE(reference);
  DmSetStampSource(StillStamp);
  for (DWORD n = 1;; ++n) {
    DmForgetKeptDefaultRecords();
    ItmForgetOptionDefaults();
    ASSERT_TRUE(OpenFull(0)) << n;
    ZuntFailAllocationAt(n);
    ContextPtr failed = OpenFull(0);
    const bool reached = ZuntFailAllocationAt(0) == 0;
    failed.reset();
    ContextPtr next = OpenFull(0);
    ASSERT_TRUE(next) << n;
    ExpectSameContext(reference.get(), next.get(), "allocation " + std::to_string(n));
    if (!reached || HasFailure()) break;
  }
  DmSetStampSource(nullptr);
}

INSTANTIATE_TEST_SUITE_P(Libraries, KeptRecordTest,
                         ::testing::Values(LibraryKind::Interface, LibraryKind::Graphics, LibraryKind::Service));

}  // namespace
}  // namespace zunt::test
