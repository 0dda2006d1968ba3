// Opening and releasing contexts on the sample printer, as each of the three libraries.
#include "context/feature_modules.h"
#include "context_test_support.h"
#include "core/library_kind.h"
#include "core/sys_memory.h"
#include "items/devmode_copies.h"
#include "items/item_access.h"
#include "items/item_table.h"
#include "lifecycle/context_cache.h"
#include "lifecycle/context_life.h"
#include "printer/printer_info.h"

#include "windows.h"

#include <cstring>
#include <gtest/gtest.h>
#include <string>
#include <thread>

namespace zunt::test {
namespace {

using zunt::LibraryKind;

// A null pointer becomes an empty string, so a missing name shows up as a failed comparison and
// not as a crash.
std::u16string Text(const WCHAR* text) { return text ? std::u16string(text) : std::u16string(); }

// Runs each TEST_P once per library kind, with the sample printer installed anew for each run.
class ContextTest : public SamplePrinterTest, public ::testing::WithParamInterface<LibraryKind> {
 protected:
  void SetUp() override {
    SamplePrinterTest::SetUp();
    // This must follow the base SetUp, which sets the kind to Interface and would overwrite the
    // parameter. The printer is therefore installed as Interface in all three runs, and only the
    // test body sees the other kinds.
    zunt::CoreSetLibraryKind(GetParam());
  }
};

TEST_P(ContextTest, BareContextOpensOnTheSamplePrinter) {
  ContextPtr ctx(CtxCreate(Printer(), Printer(), nullptr, CTX_OPEN_BARE, CTX_KIND_GENERAL, 0, nullptr));
  ASSERT_NE(ctx, nullptr);
  EXPECT_EQ(ctx->hPrinter, Printer());
  EXPECT_EQ(ctx->description, nullptr);
  EXPECT_EQ(ctx->devmode, nullptr);
  const ContextWorkArea& w = *ctx->work;
  EXPECT_EQ(Text(w.printerName), kSamplePrinter);
  EXPECT_EQ(Text(w.driverName), kSampleDriver);
  EXPECT_EQ(Text(w.languageCode), u"us");
  // These are the values of an open without extra flags: the lock and the administrator check are
  // both on. The next test turns them off with 0x100 and 0x200.
  EXPECT_EQ(w.connectionState, 2);
  EXPECT_EQ(w.attributesKnown, 1);
  EXPECT_EQ(w.mode, 4);
  EXPECT_EQ(w.takeSettingsLock, 1);
  EXPECT_EQ(w.checkAdministrator, 1);
  EXPECT_EQ(w.modelFeatures, 0u);
  // The work area's own records exist from the start, even though the context's devmode is still
  // null after a bare open.
  for (DevmodeRecord* s : w.snapshots) EXPECT_NE(s, nullptr);
  EXPECT_NE(w.shadowDevmode, nullptr);
  EXPECT_NE(w.defaultDevmode, nullptr);
  ASSERT_NE(w.modules, nullptr);
  EXPECT_EQ(w.modules->count, 10);
  EXPECT_NE(w.modules->entries[4].state, nullptr);  // the one module with state

  // Every item of both runs is the context's own row.
  ASSERT_EQ(ctx->items->count, 1989);
  // The static rows come first in the context's table and in the same order, so index i means the
  // same item in both. Comparing addresses proves that the lookup returns the context's row and
  // not the static one.
  for (std::int64_t i = 0; i < ItmStaticTable().count; ++i) {
    const auto id = static_cast<std::uint16_t>(ItmStaticTable().rows[i].id);
    ASSERT_EQ(ItmFindDescriptor(ctx.get(), id), &ctx->items->rows[i]) << id;
  }
  // The named items are shared by address, while the model data checked below is a copy, separate
  // from the template's.
  EXPECT_EQ(ctx->namedItems, &ItmNamedItemTable());
  EXPECT_EQ(ctx->model->slot[36], 89u);
  EXPECT_NE(ctx->model, CtxGetTemplate().model);
  // The graphics library shares the template's pages; the others copy them.
  EXPECT_EQ(ctx->pages == CtxGetTemplate().pages, GetParam() == LibraryKind::Graphics);
}

TEST_P(ContextTest, FlagsAndKindsReachTheWorkArea) {
  struct Case {
    std::uint16_t flags;
    std::uint32_t kind;
    bool initFlag;
    std::uint32_t expectKind;
    int lock, admin;
  };
  // Flag 0x100 turns the settings lock off, 0x200 the administrator check, and 0x300 both. Kind
  // 0x10000 becomes CTX_KIND_GRAPHICS only on an exact match. With the initialisation flag set,
  // the machine bit is added before that comparison: 0x10000 has become 0x50000 by then, no longer
  // matches, and is kept.
  const Case cases[] = {
      {CTX_OPEN_BARE, 0x10000, false, CTX_KIND_GRAPHICS, 1, 1},
      {CTX_OPEN_BARE, 0x50000, false, 0x50000, 1, 1},  // not exactly 0x10000: kept
      {CTX_OPEN_BARE | 0x100, CTX_KIND_SETTINGS_API, false, CTX_KIND_SETTINGS_API, 0, 1},
      {CTX_OPEN_BARE | 0x200, CTX_KIND_EXCLUSION, false, CTX_KIND_EXCLUSION, 1, 0},
      {CTX_OPEN_BARE | 0x300, CTX_KIND_GENERAL, true, CTX_KIND_GENERAL | CTX_KIND_MACHINE_SETTINGS, 0, 0},
      {CTX_OPEN_BARE, 0x10000, true, 0x50000, 1, 1},  // the machine bit comes first
  };
  for (const Case& c : cases) {
    CtxSetContextInitFlag(c.initFlag);
    ContextPtr ctx(CtxCreate(Printer(), Printer(), nullptr, c.flags, c.kind, 0, nullptr));
    // The flag is cleared before the first assertion, because a failing ASSERT leaves the test at
    // once and would otherwise leave the flag set for later tests on this thread.
    CtxSetContextInitFlag(false);
    ASSERT_NE(ctx, nullptr);
    EXPECT_EQ(ctx->work->kind, c.expectKind) << std::hex << c.kind;
    EXPECT_EQ(ctx->work->takeSettingsLock, c.lock);
    EXPECT_EQ(ctx->work->checkAdministrator, c.admin);
  }
}

TEST_P(ContextTest, ModesThatNeedADescriptionFailWithoutOneAndLeaveNothing) {
  // No compiled description can be had (the data file is gone): every mode 0-3 fails,
  // the half-built context is freed (the leak checker sees to it), and the next open
  // starts afresh.
  ASSERT_TRUE(DeleteFileW(u"C:\\Windows\\System32\\spool\\drivers\\x64\\3\\zunt510.zpd"));
  // The mode sits in the low bits, beside the other flags: 0x300 and 0x1b00 are mode 0, 0x401 and
  // 0x701 are mode 1.
  for (std::uint16_t flags : {0x0, 0x1, 0x2, 0x3, 0x300, 0x401, 0x701, 0x1b00})
    EXPECT_EQ(CtxCreate(Printer(), Printer(), nullptr, flags, CTX_KIND_GENERAL, 0, nullptr), nullptr) << flags;
  // A bare open has no description to load, so it succeeds without the data file.
  ContextPtr bare(CtxCreate(Printer(), Printer(), nullptr, CTX_OPEN_BARE, CTX_KIND_GENERAL, 0, nullptr));
  EXPECT_NE(bare, nullptr);
}

TEST_P(ContextTest, EveryReleaseTypeFreesOrParksTheContextWholeWithItsLists) {
  for (std::uint16_t type : {0, 1, 2, 4, 5}) {
    // release() takes the context out of its smart pointer, because CtxRelease below ends its use;
    // otherwise it would be released twice.
    DriverContext* ctx = OpenWithRecord().release();
    ASSERT_NE(ctx, nullptr);
    // A font list in the record and its shadow copy: both freed at release, type 1
    // included.
    void* list = SysAllocZeroed(3 * 68);
    // Item 10006 holds the number of entries and 10007 the reference to the list, so the 3 has to
    // agree with the 3 * 68 bytes allocated above.
    ItmSetRawValue(ctx, 10006, 3);
    ItmSetRawValue(ctx, 10007, CtxAttachList(ctx, list));
    // The save gives the shadow a second list of its own, so the release has two lists to deal
    // with.
    ASSERT_EQ(CtxSaveShadowDevmode(ctx), 1);
    CtxRelease(ctx, type);
  }
  // Types 0 and 4 park their contexts in the cache; emptying it frees them whole, so
  // the leak checker sees every list go.
  CtxPurgeCache(1);
}

TEST_P(ContextTest, TwoContextsAreIndependent) {
  ContextPtr a = OpenWithRecord(), b = OpenWithRecord();
  ASSERT_TRUE(a && b);
  ItemDescriptor* paperA = ItmFindDescriptor(a.get(), 8);
  // The array is static because the descriptor keeps only its address. The all-zero row ends the
  // map.
  static const ValueMapRow kOther[] = {{9, 999, 0}, {0, 0, 0}};
  paperA->side->map = kOther;
  ItmSetRawValue(a.get(), 8, 9);
  // The same stored value 9 reads as 999 through a's replaced map and, below, as 41 through b's.
  EXPECT_EQ(ItmGetValue(a.get(), 8), 999u);
  EXPECT_EQ(ItmGetRawValue(b.get(), 8), 0u);
  ItmSetRawValue(b.get(), 8, 9);
  EXPECT_EQ(ItmGetValue(b.get(), 8), 41u);  // b keeps the shared map
  // The low two flag bits are the item's change mark, and a write sets them to 1.
  EXPECT_EQ(ItmFindDescriptor(b.get(), 8)->flags & 3, 1u);
  // With b's mark cleared first, a write to the same item in a would show here if the two contexts
  // shared descriptors.
  ItmFindDescriptor(b.get(), 7)->flags &= ~std::uint64_t{3};
  ItmSetRawValue(a.get(), 7, 2);
  EXPECT_EQ(ItmFindDescriptor(b.get(), 7)->flags & 3, 0u);
}

INSTANTIATE_TEST_SUITE_P(EachLibrary, ContextTest,
                         ::testing::Values(LibraryKind::Interface, LibraryKind::Graphics, LibraryKind::Service),
                         [](const auto& info) {
                           // gtest accepts only letters and digits in these names, and they must
                           // differ from each other within the suite.
                           switch (info.param) {
                             case LibraryKind::Interface: return std::string("Interface");
                             case LibraryKind::Graphics: return std::string("Graphics");
                             default: return std::string("Service");
                           }
                         });

using ShadowTest = SamplePrinterTest;

TEST_F(ShadowTest, ShadowGetsListsOfItsOwn) {
  ContextPtr ctx = OpenWithRecord();
  ASSERT_NE(ctx, nullptr);
  auto* fonts = static_cast<std::uint8_t*>(SysAllocZeroed(2 * 68));
  // The non-zero fill makes the comparison below meaningful: a shadow list that was allocated but
  // not copied would not match it.
  std::memset(fonts, 0x5A, 2 * 68);
  ItmSetRawValue(ctx.get(), 10006, 2);
  const auto reference = CtxAttachList(ctx.get(), fonts);
  ItmSetRawValue(ctx.get(), 10007, reference);
  ItmSetRawValue(ctx.get(), 10008, 4);  // a count without a list: the shadow gets none
  ItmSetRawValue(ctx.get(), 12, 7);

  ASSERT_EQ(CtxSaveShadowDevmode(ctx.get()), 1);
  EXPECT_EQ(ItmGetShadowValue(ctx.get(), 12), 7u);
  EXPECT_EQ(ItmGetShadowValue(ctx.get(), 10006), 2u);
  const auto shadowRef = static_cast<std::uint32_t>(ItmGetShadowValue(ctx.get(), 10007));
  EXPECT_NE(shadowRef, reference);
  // A different address with the same 136 bytes shows that the list itself was copied, not just
  // the reference to it.
  auto* copy = static_cast<std::uint8_t*>(CtxResolveList(ctx.get(), shadowRef));
  ASSERT_NE(copy, nullptr);
  EXPECT_NE(copy, fonts);
  EXPECT_EQ(std::memcmp(copy, fonts, 2 * 68), 0);
  EXPECT_EQ(ItmGetShadowValue(ctx.get(), 10008), 0u);
  EXPECT_EQ(ItmGetShadowValue(ctx.get(), 10009), 0u);

  // Saving again replaces the shadow's lists instead of leaking them.
  ASSERT_EQ(CtxSaveShadowDevmode(ctx.get()), 1);
  // The old reference no longer resolves, so a reference to a shadow list must not be kept across
  // a save.
  EXPECT_EQ(CtxResolveList(ctx.get(), shadowRef), nullptr);
  ASSERT_EQ(CtxFreeShadowLists(ctx.get()), 1);
  EXPECT_EQ(ItmGetShadowValue(ctx.get(), 10007), 0u);
  EXPECT_EQ(CtxResolveList(ctx.get(), reference), fonts);  // the record's list stays
}

TEST_F(ShadowTest, ShadowSaveNeedsARecord) {
  ContextPtr bare(CtxCreate(Printer(), Printer(), nullptr, CTX_OPEN_BARE, CTX_KIND_GENERAL, 0, nullptr));
  // A bare context has no record to copy, so the save reports 0, as it does for a null context.
  EXPECT_EQ(CtxSaveShadowDevmode(bare.get()), 0);
  EXPECT_EQ(CtxSaveShadowDevmode(nullptr), 0);
  EXPECT_EQ(CtxFreeShadowLists(nullptr), 0);
}

using ContextNamesTest = SamplePrinterTest;

TEST_F(ContextNamesTest, ModelListAndNames) {
  ContextPtr ctx(CtxCreate(Printer(), Printer(), nullptr, CTX_OPEN_BARE, CTX_KIND_GENERAL, 0, nullptr));
  ASSERT_NE(ctx, nullptr);
  EXPECT_EQ(CtxGetModelCount(ctx.get()), 11);
  ASSERT_NE(CtxFindModelEntry(ctx.get(), u"VBX TX 730 ZUNT"), nullptr);
  // The lookup returns the table's own entry, so addresses can be compared. It is case-sensitive,
  // and valid indexes run from 0 to 10 for the 11 models.
  EXPECT_EQ(CtxFindModelEntry(ctx.get(), u"VBX TX 730 ZUNT"), CtxGetModelEntry(ctx.get(), 9));
  EXPECT_EQ(CtxFindModelEntry(ctx.get(), u"vbx tx 730 zunt"), nullptr);
  EXPECT_EQ(CtxFindModelEntry(ctx.get(), nullptr), nullptr);
  EXPECT_EQ(CtxFindModelEntry(ctx.get(), u"TAVIK Vornel OX 3045 ZUNT"), CtxGetModelEntry(ctx.get(), 10));
  EXPECT_EQ(CtxGetModelEntry(ctx.get(), 11), nullptr);

  EXPECT_EQ(Text(CtxGetSectionName(ctx.get())), kSamplePrinter);
  EXPECT_EQ(Text(CtxGetInstallSectionName(nullptr, ctx.get())), kSamplePrinter);
  EXPECT_EQ(Text(CtxGetFileSectionName(ctx.get())), u"us");
  EXPECT_EQ(Text(CtxGetBatchInstallDoneKey()), u"BatchInstallDone");

  SysMemoryPtr<WCHAR> name(CtxQueryPrinterNameAlloc(Printer()));
  EXPECT_EQ(Text(name.get()), kSamplePrinter);
  EXPECT_EQ(CtxQueryPrinterNameAlloc(nullptr), nullptr);
  // The printer name needs 12 units with its terminator, so it cannot fit in 5. The old text shows
  // that not even a cut name is written.
  WCHAR small[5] = u"keep";
  EXPECT_EQ(Text(CtxQueryPrinterNameCopy(Printer(), small, 5)), u"keep");  // does not fit: untouched
  WCHAR big[64] = {};
  EXPECT_EQ(Text(CtxQueryPrinterNameCopy(Printer(), big, 64)), kSamplePrinter);
}

// A driver name longer than the 260-unit buffer is cut to 259 units, as the work area's
// field cuts it to 31; only a printer without a driver name gives "US". The printer
// interface library would refuse to initialise a printer of a model it does not know, so
// this driver's configuration module is one that handles no printer event.
TEST_F(ContextNamesTest, LongDriverNamesAreCutNotReplaced) {
  std::u16string longName(300, u'D');
  std::u16string environment = ZUNT_SPOOLER_ENVIRONMENT, driverPath = u"zuntgr.dll", dataFile = u"zunt510.zpd",
                 config = u"zuntexc.dll", raw = u"RAW", printerName = u"Long Driver Printer", port = u"FILE:",
                 processor = u"winprint";
  DRIVER_INFO_3W driver{};
  driver.cVersion = 3;
  driver.pName = longName.data();
  driver.pEnvironment = environment.data();
  driver.pDriverPath = driverPath.data();
  driver.pDataFile = dataFile.data();
  driver.pConfigFile = config.data();
  driver.pDefaultDataType = raw.data();
  ASSERT_TRUE(AddPrinterDriverW(nullptr, 3, reinterpret_cast<LPBYTE>(&driver)));
  PRINTER_INFO_2W info{};
  info.pPrinterName = printerName.data();
  info.pPortName = port.data();
  info.pDriverName = longName.data();
  info.pPrintProcessor = processor.data();
  info.pDatatype = raw.data();
  info.Attributes = PRINTER_ATTRIBUTE_LOCAL;
  HANDLE printer = AddPrinterW(nullptr, 2, reinterpret_cast<LPBYTE>(&info));
  ASSERT_NE(printer, nullptr) << GetLastError();

  // 259 characters and the terminator fill the 260 units, so 41 of the 300 characters are dropped.
  WCHAR buffer[260];
  EXPECT_EQ(Text(CtxQueryDriverName(printer, buffer)), longName.substr(0, 259));
  ContextPtr ctx(CtxCreate(printer, printer, nullptr, CTX_OPEN_BARE, CTX_KIND_GENERAL, 0, nullptr));
  ASSERT_NE(ctx, nullptr);
  EXPECT_EQ(Text(CtxGetDriverName(ctx.get())), longName.substr(0, 31));
  // The context uses this printer handle, so it has to go before the handle is closed.
  ctx.reset();
  ClosePrinter(printer);
}

// The initialisation flag belongs to the thread that set it, and nests.
TEST_F(ContextNamesTest, ContextInitFlagIsTheSettingThreadsOwn) {
  CtxSetContextInitFlag(true);
  CtxSetContextInitFlag(true);
  // Two sets and one clear leave one set outstanding, so the flag still reads true.
  CtxSetContextInitFlag(false);  // an inner scope ends: the outer one still holds
  EXPECT_TRUE(CtxGetContextInitFlag());
  std::uint32_t kind = 0;
  std::thread other([&] {
    // This open runs while the main thread's flag is set, yet its kind must come out without the
    // machine bit.
    ContextPtr ctx(CtxCreate(Printer(), Printer(), nullptr, CTX_OPEN_BARE, CTX_KIND_GENERAL, 0, nullptr));
    kind = ctx ? ctx->work->kind : 0;
  });
  // The join has to come before kind is read, since the other thread writes it through a
  // reference.
  other.join();
  ContextPtr own(CtxCreate(Printer(), Printer(), nullptr, CTX_OPEN_BARE, CTX_KIND_GENERAL, 0, nullptr));
  // This balances the remaining set, and comes before the assertions so that a failure cannot
  // leave the flag on.
  CtxSetContextInitFlag(false);
  EXPECT_FALSE(CtxGetContextInitFlag());
  EXPECT_EQ(kind, CTX_KIND_GENERAL);
  ASSERT_NE(own, nullptr);
  EXPECT_EQ(own->work->kind, CTX_KIND_GENERAL | CTX_KIND_MACHINE_SETTINGS);
}

TEST(PageTableCopy, EveryPageGetsItsOwnControls) {
  // Pages with two, one and no controls cover both the copying of arrays and the page whose
  // control pointer must stay null.
  ControlRecord first[2] = {}, second[1] = {};
  first[0].controlId = 2001;
  first[1].controlId = 2002;
  second[0].controlId = 2100;
  PageRecord pages[3] = {};
  pages[0] = {1001, 0, 0, "Setup", 0, first, 2, nullptr, 0};
  pages[1] = {1002, 0, 0, "Paper", 0, second, 1, nullptr, 0};
  pages[2] = {1003, 0, 0, "Empty", 0, nullptr, 0, nullptr, 0};
  const PageTable source = {3, pages};

  PageTable* copy = CtxCopyPageTable(&source);
  ASSERT_NE(copy, nullptr);
  ASSERT_EQ(copy->count, 3);
  EXPECT_NE(copy->rows, pages);
  EXPECT_NE(copy->rows[0].controls, first);
  EXPECT_EQ(copy->rows[0].controls[1].controlId, 2002);
  EXPECT_EQ(copy->rows[1].controls[0].controlId, 2100);
  EXPECT_EQ(copy->rows[2].controls, nullptr);
  // Writing to the copy and then reading the source shows that they share no control storage.
  copy->rows[0].controls[0].controlId = 9;
  EXPECT_EQ(first[0].controlId, 2001);
  CtxFreePageTable(copy);

  // A null source gives an empty table and not null, and the caller has to free it all the same.
  PageTable* empty = CtxCopyPageTable(nullptr);
  ASSERT_NE(empty, nullptr);
  EXPECT_EQ(empty->count, 0);
  CtxFreePageTable(empty);
}

}  // namespace
}  // namespace zunt::test
