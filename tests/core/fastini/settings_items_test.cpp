// Item selection of settings files on the sample printer's item table: what each kind of
// walk takes, and the lock agreement check a plain load runs first.
#include "context_test_support.h"
#include "core/library_kind.h"
#include "items/item_access.h"
#include "items/item_ids.h"
#include "storage/ini_access.h"
#include "storage/settings_items.h"

#include <gtest/gtest.h>
#include <set>

namespace zunt::test {
namespace {

using SettingsItemsTest = SamplePrinterTest;

// The ids a walk over the first 1249 rows takes with these flags.
std::set<std::uint32_t> Walk(DriverContext* ctx, std::uint32_t flags) {
  // A row has to pass two tests in turn, first the group test by its row number, then the item
  // test, which is also given the row itself. Collecting ids in a set lets a test compare a whole
  // walk with an expected set, without regard to the order of the table.
  std::set<std::uint32_t> taken;
  // The limit is the smaller of the table's length and 1249, so a shorter table is not read past
  // its end. With 1300 rows the last one visited would be row 1248.
  const auto rows = static_cast<std::uint32_t>(std::min<std::int64_t>(ctx->items->count, 1249));
  for (std::uint32_t row = 0; row < rows; ++row) {
    if (!SfileRowPassesGroupTests(ctx, row, flags)) continue;
    WCHAR fallback[12];
    if (SfileItemPassesTests(ctx, row, &ctx->items->rows[row], flags, fallback))
      taken.insert(static_cast<std::uint32_t>(ctx->items->rows[row].id));
  }
  return taken;
}

TEST_F(SettingsItemsTest, EachKindOfWalkTakesItsItems) {
  ContextPtr ctx = OpenWithRecord();
  ASSERT_TRUE(ctx);
  const auto plainSave = Walk(ctx.get(), SFILE_WRITE);
  const auto plainLoad = Walk(ctx.get(), SFILE_READ);
  const auto presetSave = Walk(ctx.get(), SFILE_PRESET | SFILE_WRITE);
  const auto install = Walk(ctx.get(), SFILE_INSTALL | SFILE_READ);
  // The rows refer to the four sets above instead of copying them, so those sets must outlive the
  // table. One id can appear under several walks: 681 is omitted by a plain save but taken by a
  // plain load and a preset save.
  struct Case {
    const char* what;
    const std::set<std::uint32_t>& walk;
    std::uint32_t id;
    bool taken;
  } cases[] = {
      {"save writes the header words", plainSave, 1, true},
      {"save writes dmDriverExtra", plainSave, 5, true},
      {"load skips the header words", plainLoad, 5, false},
      {"save omits zdmDiskSpace", plainSave, 681, false},
      {"load reads zdmDiskSpace", plainLoad, 681, true},
      {"save omits stamp extras", plainSave, 1022, false},
      {"load skips job notices", plainLoad, 562, false},
      {"save keeps job notices", plainSave, 562, true},
      {"no job password", plainLoad, 207, false},
      {"no authentication secret", plainSave, 1113, false},
      {"no lock table", plainLoad, 1201, false},
      {"no private rows", plainSave, 700, false},
      {"preset save keeps file names", presetSave, 608, true},
      {"preset save drops passwords", presetSave, 610, false},
      {"preset save keeps disk space", presetSave, 681, true},
      {"install skips header words", install, 3, false},
      {"install skips job notices", install, 530, false},
      {"install reads job passwords", install, 207, true},
  };
  for (const Case& c : cases) EXPECT_EQ(c.walk.count(c.id) == 1, c.taken) << c.what;

  // These sizes match the marked lists further down: 78 ids in kPresetMarked and 29 in
  // kQualityMarked. An item added to or dropped from either group has to be changed in both
  // places.
  EXPECT_EQ(Walk(ctx.get(), SFILE_PRESET | SFILE_READ).size(), 78u);
  EXPECT_EQ(Walk(ctx.get(), SFILE_PRESET | SFILE_PRESET_TEST | SFILE_WRITE).size(), 78u);
  EXPECT_EQ(Walk(ctx.get(), SFILE_DEFAULTS_TEXT | SFILE_READ).size(), 78u);
  EXPECT_EQ(Walk(ctx.get(), SFILE_QUALITY | SFILE_READ).size(), 29u);
  // These ten ids are the tail of kQualityMarked, so the extra flag narrows the quality walk from
  // 29 items to 10 and adds none.
  const std::set<std::uint32_t> workOnly{928, 967, 968, 969, 970, 971, 972, 973, 974, 975};
  EXPECT_EQ(Walk(ctx.get(), SFILE_QUALITY | SFILE_WORK_ONLY | SFILE_READ), workOnly);
}

// The ids of [first, last] without those listed.
std::set<std::uint32_t> Range(std::uint32_t first, std::uint32_t last, std::set<std::uint32_t> except = {}) {
  // Both ends belong to the result, so Range(1201, 1216) gives 16 ids. The last id must be below
  // the largest 32-bit value, or the counter would wrap and the loop would not end.
  std::set<std::uint32_t> ids;
  for (std::uint32_t id = first; id <= last; ++id)
    if (!except.count(id)) ids.insert(id);
  return ids;
}
std::set<std::uint32_t> Union(std::set<std::uint32_t> a, const std::set<std::uint32_t>& b) {
  // The first set is taken by value and extended, so the caller's own set stays as it was. Ids
  // found in both appear once.
  a.insert(b.begin(), b.end());
  return a;
}
// The ids the walk can key: a member key, or one of the public fields 1-34.
std::set<std::uint32_t> Keyable(DriverContext* ctx, const std::set<std::uint32_t>& ids) {
  // The expected sets are written as whole ranges, which also cover numbers that have no item or
  // no key. This filter removes those, so a range need not list each gap.
  std::set<std::uint32_t> keyed;
  for (std::uint32_t id : ids) {
    const WCHAR* key = ItmGetMemberName(ctx, static_cast<std::uint16_t>(id));
    // An id needs a descriptor in any case. An empty key counts as no key, but ids up to 34 are
    // kept even then.
    if (ItmFindDescriptor(ctx, static_cast<std::uint16_t>(id)) && ((key && key[0]) || id <= 34)) keyed.insert(id);
  }
  return keyed;
}
// Every row of the table, as a device-cache walk visits them.
std::set<std::uint32_t> WalkAllRows(DriverContext* ctx, std::uint32_t flags) {
  // This repeats the two tests of Walk without the limit of 1249 rows, so items further down a
  // longer table are reached too.
  std::set<std::uint32_t> taken;
  for (std::uint32_t row = 0; row < static_cast<std::uint32_t>(ctx->items->count); ++row) {
    if (!SfileRowPassesGroupTests(ctx, row, flags)) continue;
    WCHAR fallback[12];
    if (SfileItemPassesTests(ctx, row, &ctx->items->rows[row], flags, fallback))
      taken.insert(static_cast<std::uint32_t>(ctx->items->rows[row].id));
  }
  return taken;
}

const std::set<std::uint32_t> kPresetMarked = {
    13,  53,  54,  55,  56,  58,  60,  61,  64,  65,  67,  71,  79,  87,  88,  89,  90,  91,  92,  93,
    94,  95,  96,  97,  98,  99,  100, 101, 102, 103, 108, 109, 110, 111, 112, 113, 114, 115, 116, 118,
    122, 123, 124, 125, 183, 184, 187, 192, 193, 201, 388, 389, 411, 512, 513, 514, 515, 516, 517, 518,
    519, 520, 522, 523, 524, 525, 526, 527, 528, 529, 543, 544, 545, 693, 694, 925, 926, 988};
const std::set<std::uint32_t> kQualityMarked = {38,  39,  68,  128, 129, 135, 137, 138, 139, 164,
                                                165, 167, 174, 175, 179, 180, 181, 182, 444, 928,
                                                967, 968, 969, 970, 971, 972, 973, 974, 975};
// The list has 26 ids; 934 is left out of the run from 929 to 952. The stamp test below expects
// the same count for the Interface library.
const std::set<std::uint32_t> kStampMarked = {117, 118, 929, 930, 931, 932, 933, 935, 936, 937, 938, 939, 940,
                                              941, 942, 943, 944, 945, 946, 947, 948, 949, 950, 951, 952, 1098};

TEST_F(SettingsItemsTest, EveryKindOfFileHoldsExactlyTheItemsOfItsRow) {
  ContextPtr ctx = OpenWithRecord();
  ASSERT_TRUE(ctx);
  DriverContext* c = ctx.get();
  const std::set<std::uint32_t> common = {1113, 1114, 1115, 1116};
  const auto lockTable = Range(1201, 1216);
  // Builds an expected set from two blocks, first to 696 and 915 to 1249, less the exceptions of
  // the case, the four common ids and the lock table. Ids 697 to 914 therefore belong to no body,
  // which is why 700 is refused above. Starting at 6 instead of 1 leaves out the header words 1 to
  // 5, as the loads and the installation do.
  const auto body = [&](std::uint32_t first, std::set<std::uint32_t> except) {
    except.insert(common.begin(), common.end());
    except.insert(lockTable.begin(), lockTable.end());
    return Union(Range(first, 696, except), Range(915, 1249, except));
  };
  struct Case {
    const char* kind;
    std::uint32_t flags;
    std::set<std::uint32_t> expected;
  } cases[] = {
      {"plain load", SFILE_READ, body(6, {207, 208, 562, 563, 608, 609, 610, 682, 683})},
      {"plain save", SFILE_WRITE, body(1, Union({207, 208, 608, 609, 610, 681, 682, 683}, Range(1022, 1032)))},
      {"preset load", SFILE_PRESET | SFILE_READ, kPresetMarked},
      {"preset test load", SFILE_PRESET | SFILE_PRESET_TEST | SFILE_READ, kPresetMarked},
      {"preset test save", SFILE_PRESET | SFILE_PRESET_TEST | SFILE_WRITE, kPresetMarked},
      {"language-section preset copy", SFILE_PRESET | SFILE_LANGUAGE_SECTION | SFILE_WRITE, kPresetMarked},
      {"preset save", SFILE_PRESET | SFILE_WRITE, body(1, Union({207, 208, 610, 682}, Range(1022, 1032)))},
      {"quality load", SFILE_QUALITY | SFILE_READ, kQualityMarked},
      {"quality save", SFILE_QUALITY | SFILE_WRITE, kQualityMarked},
      {"stamp load", SFILE_STAMP | SFILE_READ, kStampMarked},
      {"stamp save", SFILE_STAMP | SFILE_WRITE, kStampMarked},
      {"defaults text", SFILE_DEFAULTS_TEXT | SFILE_READ, kPresetMarked},
      {"install", SFILE_INSTALL | SFILE_READ, body(6, {530, 531, 562, 563})},
  };
  // Both sides hold keyable items only if the walk itself refuses items without a key; a walk that
  // took one would fail here, since Keyable has removed it from the expected set.
  for (const Case& k : cases) EXPECT_EQ(Walk(c, k.flags), Keyable(c, k.expected)) << k.kind;
  // The two ranges leave a gap at 10354 and 10355, the same gap that the predicate test below
  // checks id by id.
  EXPECT_EQ(WalkAllRows(c, SFILE_DEVICE_CACHE | SFILE_READ),
            Keyable(c, Union(Range(10012, 10353), Range(10356, 10434))));
}

TEST_F(SettingsItemsTest, StampWalksOfTheOtherLibrariesCarryTheExtraStampItems) {
  // The library kind is set without a context, so it outlasts the contexts opened here. It is
  // remembered first and put back after the loop for the tests that follow.
  const zunt::LibraryKind kept = zunt::CoreLibraryKind();
  struct Case {
    zunt::LibraryKind kind;
    // Graphics and Service take 11 items more than Interface, 37 against 26. That is as many as
    // the ids 1022 to 1032, which the plain save leaves out.
    std::size_t count;
  } cases[] = {{zunt::LibraryKind::Interface, 26}, {zunt::LibraryKind::Graphics, 37}, {zunt::LibraryKind::Service, 37}};
  for (const Case& c : cases) {
    zunt::CoreSetLibraryKind(c.kind);
    // The context is opened after the switch, so both its opening and the walk run under the kind
    // being tested.
    ContextPtr ctx = OpenWithRecord();
    ASSERT_TRUE(ctx);
    const auto stamp = Walk(ctx.get(), SFILE_STAMP | SFILE_WRITE);
    EXPECT_EQ(stamp.size(), c.count) << static_cast<int>(c.kind);
    EXPECT_EQ(stamp.count(ITM_zdmWmID), 1u);
  }
  zunt::CoreSetLibraryKind(kept);
}

TEST(SettingsItemPredicatesTest, TheDeviceCacheHoldsOnlyListedInternalItems) {
  // The ids sit on both sides of each boundary: 10011 and 10012, 10353 and 10354, 10355 and 10356,
  // 10434 and 10435. An off-by-one error in either range changes at least one answer.
  struct Case {
    std::uint32_t id;
    bool listed;
  } cases[] = {{10001, false}, {10004, false}, {10011, false}, {10012, true}, {10353, true},
               {10354, false}, {10355, false}, {10356, true},  {10434, true}, {10435, false}, {500, false}};
  for (const Case& c : cases) EXPECT_EQ(SfileIsListedInternalItem(c.id), c.listed) << c.id;
  EXPECT_FALSE(SfileIsCustomMediaItem(1500));
  EXPECT_TRUE(SfileIsLockItem(10386));
  EXPECT_FALSE(SfileIsLockItem(10417));
}

class LockAgreementTest : public SamplePrinterTest {
 protected:
  static constexpr char16_t kFile[] = u"C:\\ProgramData\\locked.zsd";
  // The name contains brackets, which also enclose section headers in an INI file. The writes and
  // the checks are given it in this same form.
  static constexpr char16_t kSection[] = u"Sample [1]";
};

TEST_F(LockAgreementTest, ALockedItemMustBeInTheFileWithTheCurrentValue) {
  ContextPtr ctx = OpenWithRecord();
  ASSERT_TRUE(ctx);
  DriverContext* c = ctx.get();
  // The key comes from the item table, so the test writes the entry under the name it also hands
  // to the single-item check.
  const WCHAR* source = ItmGetMemberName(c, ITM_dmDefaultSource);
  ASSERT_NE(source, nullptr);
  ItmSetRawValue(c, ITM_dmDefaultSource, 7);
  // Without the lock the file is not consulted.
  EXPECT_TRUE(SfileCheckLockItems(c, kFile, kSection, SFILE_READ));
  // From here on the file must agree. Nothing has been written to it yet, so the first check fails
  // for want of the key; then 8 fails against the current 7, and 7 passes.
  ItmSetRawValue(c, ITM_zdmLock000InfoBitTray, 1);
  EXPECT_FALSE(SfileCheckLockItems(c, kFile, kSection, SFILE_READ));  // key missing
  ASSERT_TRUE(IniWriteString(kSection, source, u"8", kFile));
  EXPECT_FALSE(SfileCheckLockItems(c, kFile, kSection, SFILE_READ));
  ASSERT_TRUE(IniWriteString(kSection, source, u"7", kFile));
  EXPECT_TRUE(SfileCheckLockItems(c, kFile, kSection, SFILE_READ));
  // The file agrees at this point, so the missing path and the missing key are the sole reasons
  // for these two refusals.
  EXPECT_FALSE(SfileCheckLockItem(c, nullptr, kSection, source, ITM_dmDefaultSource));
  EXPECT_FALSE(SfileCheckLockItem(c, kFile, kSection, nullptr, ITM_dmDefaultSource));
}

TEST_F(LockAgreementTest, WithTheNupAllLockAnyKindFromOneToFourPasses) {
  ContextPtr ctx = OpenWithRecord();
  ASSERT_TRUE(ctx);
  DriverContext* c = ctx.get();
  const WCHAR* kind = ItmGetMemberName(c, ITM_zdmNUPPOSTKind);
  ASSERT_NE(kind, nullptr);
  ItmSetRawValue(c, ITM_zdmLock000InfoBitNupKind, 1);
  ItmSetRawValue(c, ITM_zdmLock000InfoBitNupKindAll, 1);
  // The current value 2 is absent from the cases on purpose: 1, 3 and 4 differ from it and still
  // pass, so the result cannot come from comparing values. The texts 0 and 5 lie just outside the
  // accepted range.
  ItmSetRawValue(c, ITM_zdmNUPPOSTKind, 2);
  struct Case {
    const char16_t* text;
    bool passes;
  } cases[] = {{u"0", false}, {u"1", true}, {u"3", true}, {u"4", true}, {u"5", false}};
  for (const Case& k : cases) {
    ASSERT_TRUE(IniWriteString(kSection, kind, k.text, kFile));
    // The check returns a BOOL, so it is compared with FALSE to get a bool. The digits are plain
    // ASCII, so narrowing one character for the message loses nothing.
    EXPECT_EQ(SfileCheckLockItem(c, kFile, kSection, kind, ITM_zdmNUPPOSTKind) != FALSE, k.passes)
        << std::string(k.text, k.text + 1);
  }
}

}  // namespace
}  // namespace zunt::test
