// Item selection of settings files on the sample printer's item table: what each kind of
// walk takes, and the lock agreement check a plain load runs first.
#include <gtest/gtest.h>

#include <set>

#include "context_test_support.h"
#include "core/library_kind.h"
#include "items/item_access.h"
#include "items/item_ids.h"
#include "storage/ini_access.h"
#include "storage/settings_items.h"

namespace zunt::test {
namespace {

using SettingsItemsTest = SamplePrinterTest;

// The ids a walk over the first 1249 rows takes with these flags.
std::set<std::uint32_t> Walk(DriverContext* ctx, std::uint32_t flags) {
  std::set<std::uint32_t> taken;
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

  EXPECT_EQ(Walk(ctx.get(), SFILE_PRESET | SFILE_READ).size(), 78u);
  EXPECT_EQ(Walk(ctx.get(), SFILE_PRESET | SFILE_PRESET_TEST | SFILE_WRITE).size(), 78u);
  EXPECT_EQ(Walk(ctx.get(), SFILE_DEFAULTS_TEXT | SFILE_READ).size(), 78u);
  EXPECT_EQ(Walk(ctx.get(), SFILE_QUALITY | SFILE_READ).size(), 29u);
  const std::set<std::uint32_t> workOnly{928, 967, 968, 969, 970, 971, 972, 973, 974, 975};
  EXPECT_EQ(Walk(ctx.get(), SFILE_QUALITY | SFILE_WORK_ONLY | SFILE_READ), workOnly);
}

TEST_F(SettingsItemsTest, StampWalksOfTheOtherLibrariesCarryTheExtraStampItems) {
  const zunt::LibraryKind kept = zunt::CoreLibraryKind();
  struct Case {
    zunt::LibraryKind kind;
    std::size_t count;
  } cases[] = {{zunt::LibraryKind::Interface, 26}, {zunt::LibraryKind::Graphics, 37}, {zunt::LibraryKind::Service, 37}};
  for (const Case& c : cases) {
    zunt::CoreSetLibraryKind(c.kind);
    ContextPtr ctx = OpenWithRecord();
    ASSERT_TRUE(ctx);
    const auto stamp = Walk(ctx.get(), SFILE_STAMP | SFILE_WRITE);
    EXPECT_EQ(stamp.size(), c.count) << static_cast<int>(c.kind);
    EXPECT_EQ(stamp.count(ITM_zdmWmID), 1u);
  }
  zunt::CoreSetLibraryKind(kept);
}

TEST(SettingsItemPredicatesTest, TheDeviceCacheHoldsOnlyListedInternalItems) {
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
  static constexpr char16_t kSection[] = u"Sample [1]";
};

TEST_F(LockAgreementTest, ALockedItemMustBeInTheFileWithTheCurrentValue) {
  ContextPtr ctx = OpenWithRecord();
  ASSERT_TRUE(ctx);
  DriverContext* c = ctx.get();
  const WCHAR* source = ItmGetMemberName(c, ITM_dmDefaultSource);
  ASSERT_NE(source, nullptr);
  ItmSetRawValue(c, ITM_dmDefaultSource, 7);
  // Without the lock the file is not consulted.
  EXPECT_TRUE(SfileCheckLockItems(c, kFile, kSection, SFILE_READ));
  ItmSetRawValue(c, ITM_zdmLock000InfoBitTray, 1);
  EXPECT_FALSE(SfileCheckLockItems(c, kFile, kSection, SFILE_READ));  // key missing
  ASSERT_TRUE(IniWriteString(kSection, source, u"8", kFile));
  EXPECT_FALSE(SfileCheckLockItems(c, kFile, kSection, SFILE_READ));
  ASSERT_TRUE(IniWriteString(kSection, source, u"7", kFile));
  EXPECT_TRUE(SfileCheckLockItems(c, kFile, kSection, SFILE_READ));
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
  ItmSetRawValue(c, ITM_zdmNUPPOSTKind, 2);
  struct Case {
    const char16_t* text;
    bool passes;
  } cases[] = {{u"0", false}, {u"1", true}, {u"3", true}, {u"4", true}, {u"5", false}};
  for (const Case& k : cases) {
    ASSERT_TRUE(IniWriteString(kSection, kind, k.text, kFile));
    EXPECT_EQ(SfileCheckLockItem(c, kFile, kSection, kind, ITM_zdmNUPPOSTKind) != FALSE, k.passes)
        << std::string(k.text, k.text + 1);
  }
}

}  // namespace
}  // namespace zunt::test
