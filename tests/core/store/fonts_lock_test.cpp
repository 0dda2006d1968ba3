// The font lists in printer data, the lock data and the saved default record, and the
// user information file.
#include "core/library_kind.h"
#include "core/sys_memory.h"
#include "description/font_queries.h"
#include "items/devmode_copies.h"
#include "items/item_access.h"
#include "items/item_ids.h"
#include "lifecycle/context_life.h"
#include "storage/font_lists.h"
#include "storage/lock_data.h"
#include "store_test_support.h"

#include "windows.h"

#include <cstring>
#include <gtest/gtest.h>
#include <string>

namespace zunt::test {
namespace {

using zunt::LibraryKind;

// Yields 0 for anything that is not exactly two bytes long, so a missing value and one of the
// wrong width both read as 0. An expected count of 4 therefore also checks that the count was
// stored as 16 bits.
std::int16_t Count(const std::vector<std::uint8_t>& bytes) {
  std::int16_t n = 0;
  if (bytes.size() == 2) std::memcpy(&n, bytes.data(), 2);
  return n;
}

// The item holds a 32-bit list reference, not a pointer, so it has to be resolved through the
// context that attached the list.
const void* RecordList(DriverContext* ctx, std::uint16_t listItem) {
  return CtxResolveList(ctx, static_cast<std::uint32_t>(ItmGetRawValue(ctx, listItem)));
}

// A substitution table of `count` entries named T<n> and D<n>, handed to the record.
void SetSubstitutionTable(DriverContext* ctx, int count) {
  // The zeroed allocation supplies the terminators, since the loop fills only two characters of
  // each name.
  auto* list = static_cast<DescFontSubstitute*>(SysAllocZeroed(sizeof(DescFontSubstitute) * count));
  for (int i = 0; i < count; ++i) {
    list[i].fontName[0] = u'T';
    // One character numbers the entry: i = 0 gives T1 and D1, i = 4 gives T5 and D5. From the
    // tenth entry on it would no longer be a digit.
    list[i].fontName[1] = static_cast<WCHAR>(u'1' + i);
    list[i].substituteName[0] = u'D';
    list[i].substituteName[1] = static_cast<WCHAR>(u'1' + i);
  }
  // The old list is released while the item still holds its reference; overwriting the item first
  // would lose it. This lets a test replace a table of five with one of three by simply calling
  // again.
  CtxFreeList(ctx, static_cast<std::uint32_t>(ItmGetRawValue(ctx, ITM_zdmFontTable)));
  ItmSetRawValue(ctx, ITM_zdmFontTableNum, static_cast<std::uint64_t>(count));
  ItmSetRawValue(ctx, ITM_zdmFontTable, CtxAttachList(ctx, list));
}

TEST_F(DescribedStoreTest, APrinterWithoutFontCountsGetsTheDescriptionsListsWrittenAndLoaded) {
  ContextPtr ctx = OpenFull();
  ASSERT_NE(ctx, nullptr);
  // The absent count is the precondition of this test: it is what makes the load below write the
  // description's lists before reading them.
  ASSERT_FALSE(HasStored(u"DeviceFontNum"));
  ASSERT_EQ(PrnLoadFontTables(Printer(), ctx.get()), 1);

  EXPECT_EQ(Count(Stored(u"DeviceFontNum")), 4);
  // Four fonts at 68 bytes each are kept in a single value of 272 bytes, unlike the substitution
  // table, which is spread over numbered values.
  EXPECT_EQ(Stored(u"DeviceFont").size(), 4u * 68);
  EXPECT_EQ(Count(Stored(u"OptionFontNum")), 2);
  EXPECT_EQ(Count(Stored(u"FontTableNum")), 3);
  EXPECT_EQ(Count(Stored(u"LastFontTableNum")), 3);
  // An entry is stored as two values numbered from 1, TTFontTable for the font and DevFontTable
  // for its substitute. Each half is a 64-byte name, so an entry takes 128 bytes in memory.
  EXPECT_EQ(Stored(u"TTFontTable1").size(), 64u);

  EXPECT_EQ(ItmGetRawValue(ctx.get(), ITM_zdmDeviceFontNum), 4u);
  const auto* fonts = static_cast<const DescDeviceFont*>(RecordList(ctx.get(), ITM_zdmDeviceFont));
  ASSERT_NE(fonts, nullptr);
  // Looking at the second element also checks the spacing of the loaded array, which a look at the
  // first would not.
  EXPECT_EQ(fonts[1].id, 2u);
  EXPECT_EQ(std::u16string(fonts[1].name), u"Helvetica");
  const auto* table = static_cast<const DescFontSubstitute*>(RecordList(ctx.get(), ITM_zdmFontTable));
  ASSERT_NE(table, nullptr);
  EXPECT_EQ(std::u16string(table[1].fontName), u"Times New Roman");
  EXPECT_EQ(std::u16string(table[1].substituteName), u"Times");
}

TEST_F(StoreTest, AShorterSubstitutionTableDeletesTheOlderEntries) {
  ContextPtr ctx = OpenStore(CTX_KIND_GENERAL, 1);
  SetSubstitutionTable(ctx.get(), 5);
  ASSERT_EQ(PrnWriteFontSubstitution(Printer(), ctx.get(), 0), 1);
  EXPECT_TRUE(HasStored(u"DevFontTable5"));
  // Going from five entries to three has to remove both halves of entries 4 and 5, while entry 3
  // stays as the last one.
  SetSubstitutionTable(ctx.get(), 3);
  ASSERT_EQ(PrnWriteFontSubstitution(Printer(), ctx.get(), 0), 1);
  EXPECT_EQ(Count(Stored(u"FontTableNum")), 3);
  EXPECT_EQ(Count(Stored(u"LastFontTableNum")), 3);
  for (const char16_t* gone : {u"TTFontTable4", u"DevFontTable4", u"TTFontTable5", u"DevFontTable5"})
    EXPECT_FALSE(HasStored(gone));
  EXPECT_TRUE(HasStored(u"DevFontTable3"));

  // Read back whole through a second context.
  ContextPtr other = OpenStore();
  ASSERT_EQ(PrnLoadFontSubstitution(Printer(), other.get()), 1);
  ASSERT_EQ(ItmGetRawValue(other.get(), ITM_zdmFontTableNum), 3u);
  // All 384 bytes are compared, including the part of each name after its terminator, so the load
  // must reproduce those zeros too.
  EXPECT_EQ(std::memcmp(RecordList(other.get(), ITM_zdmFontTable), RecordList(ctx.get(), ITM_zdmFontTable), 3 * 128),
            0);

  // One half that cannot be read leaves both items 0.
  std::u16string name = u"DevFontTable2";
  ASSERT_EQ(DeletePrinterDataW(Printer(), name.data()), static_cast<DWORD>(ERROR_SUCCESS));
  // The context still holds the table from the successful load, so the zeros below show that a
  // failed load drops the earlier count and list instead of keeping them.
  EXPECT_EQ(PrnLoadFontSubstitution(Printer(), other.get()), 0);
  EXPECT_EQ(ItmGetRawValue(other.get(), ITM_zdmFontTableNum), 0u);
  EXPECT_EQ(ItmGetRawValue(other.get(), ITM_zdmFontTable), 0u);
}

TEST_F(DescribedStoreTest, TheDefaultSubstitutionTableIsWrittenOnceAndLoadedOnRequest) {
  ContextPtr ctx = OpenFull();
  ASSERT_NE(ctx, nullptr);
  ASSERT_EQ(PrnEnsureDefaultFontTable(Printer(), ctx.get()), 1);
  EXPECT_EQ(Count(Stored(u"DefFontTableNum")), 3);
  EXPECT_TRUE(HasStored(u"DevFontDefTable3"));
  EXPECT_FALSE(HasStored(u"LastFontTableNum"));  // the default table is a table of its own
  // Lowering the count to 1 leaves a mark: had the second ensure call written the table again, the
  // count would be back at 3. The load then takes one entry although three are stored.
  const std::int16_t one = 1;
  Store(u"DefFontTableNum", &one, 2);
  EXPECT_EQ(PrnEnsureDefaultFontTable(ReadOnlyPrinter(), ctx.get()), 1);  // present: nothing written
  // The default table is loaded into the same record items as the ordinary substitution table.
  ASSERT_EQ(PrnLoadDefaultFontSubstitution(Printer(), ctx.get()), 1);
  EXPECT_EQ(ItmGetRawValue(ctx.get(), ITM_zdmFontTableNum), 1u);
  const auto* table = static_cast<const DescFontSubstitute*>(RecordList(ctx.get(), ITM_zdmFontTable));
  ASSERT_NE(table, nullptr);
  EXPECT_EQ(std::u16string(table[0].fontName), u"Arial");
}

TEST_F(StoreTest, OnlyTheInterfaceLibraryDeletesTheEntriesOfAnOlderTable) {
  for (LibraryKind kind : {LibraryKind::Graphics, LibraryKind::Service}) {
    // The kind is set apart from any context, so it is chosen before the context is opened and the
    // tables are written.
    zunt::CoreSetLibraryKind(kind);
    ContextPtr ctx = OpenStore(CTX_KIND_GENERAL, 1);
    SetSubstitutionTable(ctx.get(), 5);
    ASSERT_EQ(PrnWriteFontSubstitution(Printer(), ctx.get(), 0), 1);
    SetSubstitutionTable(ctx.get(), 3);
    ASSERT_EQ(PrnWriteFontSubstitution(Printer(), ctx.get(), 0), 1);
    // Entries 4 and 5 survive although the count drops to 3, so the presence of a numbered value
    // does not prove that it belongs to the current table; the count decides.
    EXPECT_TRUE(HasStored(u"DevFontTable5"));
    EXPECT_EQ(Count(Stored(u"LastFontTableNum")), 3);
  }
}

TEST_F(StoreTest, AFullModeWriteWithTheChangeFlagSkipsAListEqualToTheShadows) {
  ContextPtr ctx = OpenStore();
  SetSubstitutionTable(ctx.get(), 2);
  CtxSaveShadowDevmode(ctx.get());
  // A handle without write rights would make a write fail, so the answer 1 shows that the equal
  // list was not written at all.
  EXPECT_EQ(PrnSaveChangedFontTables(ReadOnlyPrinter(), ctx.get()), 1);  // nothing to write
  EXPECT_FALSE(HasStored(u"FontTableNum"));
  // Three entries against the two in the shadow make the list differ, so the next save has
  // something to write.
  SetSubstitutionTable(ctx.get(), 3);
  PrnSaveChangedFontTables(Printer(), ctx.get());
  EXPECT_EQ(Count(Stored(u"FontTableNum")), 3);
}

TEST_F(StoreTest, ReleaseFreesTheFontListsOfTheRecord) {
  ContextPtr ctx = OpenStore();
  SetSubstitutionTable(ctx.get(), 2);
  CtxSaveShadowDevmode(ctx.get());
  EXPECT_EQ(PrnFreeFontTables(ctx.get()), 1);
  // The cleared reference matters for the next call, which hands the item's current value to
  // CtxFreeList before replacing it; a stale one would be released twice.
  EXPECT_EQ(ItmGetRawValue(ctx.get(), ITM_zdmFontTable), 0u);
  SetSubstitutionTable(ctx.get(), 4);  // freed with the context (LeakSanitizer checks)
}

TEST_F(StoreTest, LockDefaultDataIsStoredWithoutSecretsOrListReferences) {
  ContextPtr ctx = OpenStore();
  DevmodeRecord* reference = ctx->work->defaultDevmode;
  // The starts of the second and third sections, at indexes 1 and 2, are filled in before items
  // are written through this record.
  reference->priv.sectionStart[1] = kDmSection2Start;
  reference->priv.sectionStart[2] = kDmSection3Start;
  // The live pointer is kept so that the context gets its own record back before the store call.
  DevmodeRecord* live = ctx->devmode;
  ctx->devmode = reference;  // the item writers address the reference record for a moment
  for (std::uint16_t id : {ITM_zdmJOBPassword, ITM_zdmStoredPassword, ITM_zdmSavePrintPassword,
                           ITM_zdmPrintAndSavePassword, ITM_wdmAuthenticationPassword,
                           ITM_wdmAuthenticationNetworkKey, ITM_wdmChkAuthenticationPassword,
                           ITM_wdmChkAuthenticationNetworkKey})
    ItmSetString(ctx.get(), ItmFindDescriptor(ctx.get(), id), u"secret");
  // This number is only a marker and refers to no attached list, so it must not be resolved or
  // freed. The print method set next is the counterpart that has to survive the store.
  ItmSetRawValue(ctx.get(), ITM_zdmFontTable, 0x1234);
  ItmSetRawValue(ctx.get(), ITM_zdmPrnMethod, 2);
  ctx->devmode = live;
  ASSERT_TRUE(PrnStoreLockDefaultData(Printer(), ctx.get()));

  const std::vector<std::uint8_t> blob = Stored(u"LockDefaultData");
  ASSERT_EQ(blob.size(), sizeof(DevmodeRecord));
  // Building the string from the whole range keeps embedded zeros, so the search covers the entire
  // record instead of ending at the first zero.
  const std::string text(blob.begin(), blob.end());
  EXPECT_EQ(text.find("secret"), std::string::npos);
  auto* stored = static_cast<DevmodeRecord*>(SysAllocZeroed(sizeof(DevmodeRecord)));
  std::memcpy(stored, blob.data(), blob.size());
  // Item access goes through the context's record pointer, so the stored copy is put there for the
  // two reads and the live record is restored afterwards.
  ctx->devmode = stored;
  EXPECT_EQ(ItmGetRawValue(ctx.get(), ITM_zdmFontTable), 0u);
  EXPECT_EQ(ItmGetRawValue(ctx.get(), ITM_zdmPrnMethod), 2u);  // the rest of the blob is as it was
  ctx->devmode = live;

  // Put into a live record, the live record keeps its own secrets and font lists.
  ItmSetString(ctx.get(), ItmFindDescriptor(ctx.get(), ITM_zdmJOBPassword), u"mine");
  ItmSetString(ctx.get(), ItmFindDescriptor(ctx.get(), ITM_wdmAuthenticationPassword), u"own");
  // The stored copy has no list references, so a plain copy over the live record would wipe these
  // two values. 0x77 is again a marker, not a real list.
  ItmSetRawValue(ctx.get(), ITM_zdmDeviceFontNum, 2);
  ItmSetRawValue(ctx.get(), ITM_zdmDeviceFont, 0x77);
  PrnCopyStoredRecordIntoLive(live, stored);
  WCHAR text16[200] = {};
  ItmGetString(ctx.get(), ItmFindDescriptor(ctx.get(), ITM_zdmJOBPassword), text16, 200);
  EXPECT_EQ(std::u16string(text16), u"mine");
  ItmGetString(ctx.get(), ItmFindDescriptor(ctx.get(), ITM_wdmAuthenticationPassword), text16, 200);
  EXPECT_EQ(std::u16string(text16), u"own");
  EXPECT_EQ(ItmGetRawValue(ctx.get(), ITM_zdmDeviceFontNum), 2u);
  EXPECT_EQ(ItmGetRawValue(ctx.get(), ITM_zdmDeviceFont), 0x77u);
  // This test set the method only in the reference record, so the 2 is expected to arrive with the
  // copied record, while the passwords and font items above stay the live ones.
  EXPECT_EQ(ItmGetRawValue(ctx.get(), ITM_zdmPrnMethod), 2u);
  // Releasing the context frees the font lists its record refers to, so the marker is removed
  // before that can happen.
  ItmSetRawValue(ctx.get(), ITM_zdmDeviceFont, 0);
  SysFreeMemory(stored);

  // Loading it back fills the reference record.
  std::memset(reference, 0, sizeof(DevmodeRecord));
  // The reference record was wiped just before, so the match below has to come from the load. Only
  // the first 300 bytes are compared.
  ASSERT_TRUE(PrnLoadLockDefaultData(Printer(), ctx.get()));
  EXPECT_EQ(std::memcmp(reference, blob.data(), 300), 0);
}

TEST_F(StoreTest, LockDataIsAppliedInTableOrderUntilTheFirstMissingValue) {
  ContextPtr ctx = OpenStore();
  // A stored value is applied only for a group whose lock item is set, so the locks are switched
  // on before any data is stored.
  for (std::uint16_t lock : {ITM_zdmLock000InfoBitTray, ITM_zdmLock000InfoBitMedia, ITM_zdmLock000InfoBitPrintType,
                             ITM_zdmLock001InfoBitColor, ITM_zdmLock000InfoBitDuplex})
    ItmSetRawValue(ctx.get(), lock, 1);
  const std::uint32_t tray = 7, media = 3, method = 2;
  Store(u"LockTrayData", &tray, 4);
  Store(u"LockMediaData", &media, 4);
  Store(u"LockPrnMethodData", &method, 4);
  // "LockColorData" is missing: colour and the duplex lock after it are not applied.
  EXPECT_EQ(PrnApplyLockData(Printer(), ctx.get()), 0);
  EXPECT_EQ(ItmGetRawValue(ctx.get(), ITM_dmDefaultSource), 7u);
  EXPECT_EQ(ItmGetRawValue(ctx.get(), ITM_zdmMediaType), 3u);
  EXPECT_EQ(ItmGetRawValue(ctx.get(), ITM_zdmPrnMethod), 2u);
  // Applying the print method fills two items, the method itself and its lock copy, which the
  // store further down reads from.
  EXPECT_EQ(ItmGetRawValue(ctx.get(), ITM_zdmLockPrnMethod), 2u);
  EXPECT_EQ(ItmGetRawValue(ctx.get(), ITM_zdmFuncSelectDuplex), 0u);

  const std::uint32_t color = 2, duplex = 3;
  Store(u"LockColorData", &color, 4);
  Store(u"LockDuplexTypeData", &duplex, 4);
  // No printer data is stored for the resolution here; its 5 is taken from the lock item already
  // in the record.
  ItmSetRawValue(ctx.get(), ITM_zdmLock000InfoBitResolution, 1);
  ItmSetRawValue(ctx.get(), ITM_zdmLockDstResolutionBoth, 5);
  EXPECT_EQ(PrnApplyLockData(Printer(), ctx.get()), 1);
  EXPECT_EQ(ItmGetRawValue(ctx.get(), ITM_zdmDuplexType), 3u);
  // Applying duplex type 3 also switches this item on; it was still 0 after the first run, which
  // stopped before duplex.
  EXPECT_EQ(ItmGetRawValue(ctx.get(), ITM_zdmFuncSelectDuplex), 1u);
  EXPECT_EQ(ItmGetRawValue(ctx.get(), ITM_zdmDstResolutionBoth), 5u);

  // Storing writes the print method from zdmLockPrnMethod; a handle without the right
  // to write stops at the first value.
  ItmSetRawValue(ctx.get(), ITM_zdmLockPrnMethod, 5);
  EXPECT_EQ(PrnStoreLockData(ReadOnlyPrinter(), ctx.get()), 0);
  EXPECT_EQ(PrnStoreLockData(Printer(), ctx.get()), 1);
  EXPECT_EQ(Stored(u"LockPrnMethodData"), (std::vector<std::uint8_t>{5, 0, 0, 0}));
  std::uint8_t bits = 0;
  EXPECT_EQ(PrnGetLockBits(Printer(), &bits, ITM_zdmLock000InfoBitMedia), 0);  // not a group's first item
}

// Prepares the two files the user information passes through: the model INI names the second file,
// and that file holds a section name in Common and sixteen numbers under the model's section. A
// failed assertion in the helper leaves only the helper, not the test that called it.
class UserInfoTest : public StoreTest {
 protected:
  void WriteFiles(const char* sectionName) {
    // The path is written with %SYSTEMROOT%, so the loader has to expand it to reach the file
    // created below in C:\Windows.
    ASSERT_TRUE(WriteMachineFile(std::u16string(kDriverDirectory) + u"zuntmodel.ini",
                                 "[ZUNT Sample]\r\nUserInfomationFile=%SYSTEMROOT%\\userinfo.ini\r\n"));
    std::string info = std::string("[Common]\r\nSectionName=") + sectionName + "\r\n[ZUNT Sample]\r\n";
    // Each number is 100 plus its position, so Function3 holds 103 and a value landing in the
    // wrong item shows up.
    for (int n = 1; n <= 16; ++n) info += "Function" + std::to_string(n) + "=" + std::to_string(100 + n) + "\r\n";
    ASSERT_TRUE(WriteMachineFile(u"C:\\Windows\\userinfo.ini", info));
  }
};

TEST_F(UserInfoTest, TheFileReadsTheItemsOfTheBuildsFeatureBits) {
  struct Case {
    const char* sectionName;
    bool read;
  };
  // The section name has to match "printer" in any letter case; another name or an empty one keeps
  // the numbers from being read. The files are rewritten for each case before a new context is
  // opened.
  for (const Case& c : {Case{"printer", true}, Case{"PRINTER", true}, Case{"Office", false}, Case{"", false}}) {
    WriteFiles(c.sectionName);
    ContextPtr ctx = OpenStore();
    // Starting from 9 separates an item reset to 0 from one left alone: items that are not read
    // must end as 0.
    for (std::uint16_t id = ITM_wdmSpecial1; id < ITM_wdmSpecial1 + 16; ++id) ItmSetRawValue(ctx.get(), id, 9);
    PrnLoadUserInfo(ctx.get());
    for (std::uint16_t k = 0; k < 16; ++k) {
      // Only three of the sixteen items are enabled. k counts from 0 and the keys from 1, so k =
      // 2, 7 and 11 pick Function3, Function8 and Function12, giving 103, 108 and 112.
      const bool bit = k == 2 || k == 7 || k == 11;
      EXPECT_EQ(ItmGetRawValue(ctx.get(), ITM_wdmSpecial1 + k), c.read && bit ? 101u + k : 0u)
          << c.sectionName << " " << k;
    }
  }
}

TEST_F(StoreTest, ResettingTheCustomMediaEmptiesEverySlot) {
  ContextPtr ctx = OpenStore();
  ItmSetRawValue(ctx.get(), ITM_wdmCustomMediaMaxNum, 16);
  // Three used slots out of sixteen make the change visible: the reset sets this count to the
  // maximum instead of clearing it.
  ItmSetRawValue(ctx.get(), ITM_wdmCustomMediaDataNum, 3);
  for (std::uint16_t k = 0; k < 16; ++k) {
    // The items of the sixteen slots have consecutive ids, so adding k to the first id reaches the
    // matching item of each slot.
    ItmSetRawValue(ctx.get(), ITM_wdmCustomMedia1Quot + k, 7);
    ItmSetRawValue(ctx.get(), ITM_wdmMedia1NameCharSet + k, 128);
    ItemDescriptor* name = ItmFindDescriptor(ctx.get(), ITM_wdmCustomMedia1Name + k);
    ItmWriteMemberBytes(ctx.get(), name, "Glossy", 6);
  }
  PrnResetCustomMediaItems(ctx.get());
  EXPECT_EQ(ItmGetRawValue(ctx.get(), ITM_wdmCustomMediaDataNum), 16u);
  for (std::uint16_t k = 0; k < 16; ++k) {
    // An emptied slot has 1 here, not 0, while its character set goes back to 0.
    EXPECT_EQ(ItmGetRawValue(ctx.get(), ITM_wdmCustomMedia1Quot + k), 1u) << k;
    EXPECT_EQ(ItmGetRawValue(ctx.get(), ITM_wdmMedia1NameCharSet + k), 0u) << k;
    const ItemDescriptor* name = ItmFindDescriptor(ctx.get(), ITM_wdmCustomMedia1Name + k);
    const std::uint8_t* member = ItmGetMemberAddress(ctx.get(), name);
    ASSERT_NE(member, nullptr);
    // The whole member is checked, not just its first byte, because a reset that only ended the
    // text early would leave the rest of "Glossy" behind.
    for (std::uint32_t i = 0; i < ItmTypeSize(name->type); ++i) ASSERT_EQ(member[i], 0) << k;
  }
  PrnResetCustomMediaItems(nullptr);  // nothing to reset
}

}  // namespace
}  // namespace zunt::test
