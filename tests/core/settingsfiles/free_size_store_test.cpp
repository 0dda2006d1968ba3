// Free sizes on the sample printer: the paper-code table and the unit conversions, the
// sections of the settings INI each size is saved to and loaded from, the cache filled
// once per context, the model's count, and a plain settings file whose paper is a free
// size, which must leave that size as it was stored.
#include "core/library_kind.h"
#include "items/devmode_members.h"
#include "items/item_access.h"
#include "items/item_ids.h"
#include "language/resource_strings.h"
#include "printer/printer_info.h"
#include "rules_test_support.h"
#include "settingsfiles/free_size_store.h"
#include "settingsfiles/settings_files.h"
#include "storage/fast_ini.h"
#include "storage/ini_access.h"
#include "storage/printer_paths.h"
#include "userlists/free_sizes.h"

#include "windows.h"

#include <cstdint>
#include <cstring>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace zunt::test {
namespace {

constexpr char16_t kFile[] = u"C:\\ProgramData\\plans.zsd";

struct Size {
  const char16_t* name;
  std::uint32_t width, length, tray, orientation;
};
constexpr Size kPoster{u"Poster", 15000, 20000, 288, 2};
constexpr Size kBanner{u"Banner", 10800, 43200, 287, 1};

std::u16string Text(DriverContext* ctx, std::uint16_t id) {
  WCHAR out[80] = {};
  ItmGetString(ctx, ItmFindDescriptor(ctx, id), out, 80);
  return out;
}

// The five items from `first` (915 current, 920 source).
void PutSize(DriverContext* ctx, std::uint16_t first, const Size& s) {
  ItmSetString(ctx, ItmFindDescriptor(ctx, first), s.name);
  ItmSetRawValue(ctx, first + 1, s.width);
  ItmSetRawValue(ctx, first + 2, s.length);
  ItmSetRawValue(ctx, first + 3, s.tray);
  ItmSetRawValue(ctx, first + 4, s.orientation);
}

void ExpectSize(DriverContext* ctx, std::uint16_t first, const Size& s) {
  EXPECT_EQ(Text(ctx, first), s.name);
  EXPECT_EQ(ItmGetRawValue(ctx, first + 1), s.width);
  EXPECT_EQ(ItmGetRawValue(ctx, first + 2), s.length);
  EXPECT_EQ(ItmGetRawValue(ctx, first + 3), s.tray);
  EXPECT_EQ(ItmGetRawValue(ctx, first + 4), s.orientation);
}

// Size n's own items (1118 + 4n ...).
void ExpectOwnItems(DriverContext* ctx, std::int32_t n, const Size& s) {
  const auto first = static_cast<std::uint16_t>(ITM_wdmFreeSize1Width + 4 * n);
  EXPECT_EQ(ItmGetRawValue(ctx, first), s.width) << n;
  EXPECT_EQ(ItmGetRawValue(ctx, first + 1), s.length) << n;
  EXPECT_EQ(ItmGetRawValue(ctx, first + 2), s.tray) << n;
  EXPECT_EQ(ItmGetRawValue(ctx, first + 3), s.orientation) << n;
}

TEST(FreeSizeTables, PaperCodesIndexesAndUnits) {
  const struct {
    std::uint32_t paper;
    std::uint16_t index;
    bool freeSize;
  } codes[] = {{384, 0, true}, {386, 2, true}, {393, 9, true}, {256, 10, false}, {448, 11, false},
               {9, 0, false},  {394, 0, false}, {383, 0, false}, {0x10000 + 384, 0, true}};
  for (const auto& c : codes) {
    EXPECT_EQ(UlistPaperToFreeSizeIndex(c.paper, nullptr), c.index) << c.paper;
    EXPECT_EQ(UlistIsFreeSizePaper(c.paper), c.freeSize) << c.paper;
  }
  EXPECT_EQ(UlistFreeSizeIndexToPaper(10, 12, nullptr), 256);
  EXPECT_EQ(UlistFreeSizeIndexToPaper(11, 12, nullptr), 448);
  EXPECT_EQ(UlistFreeSizeIndexToPaper(4, 5, nullptr), 388);
  EXPECT_EQ(UlistFreeSizeIndexToPaper(7, 5, nullptr), 0);
  EXPECT_EQ(UlistFreeSizeIndexToPaper(12, 100, nullptr), 0);  // no such row, however many are asked for
  EXPECT_EQ(UlistGetFreeSizeSlots(nullptr), 10);
  EXPECT_EQ(UlistGetFreeSizeCodeCount(nullptr), 12);

  EXPECT_EQ(UlistInchToMm(100), 254u);
  EXPECT_EQ(UlistInchToMm(1), 3u);  // 2 would convert back to 0
  EXPECT_EQ(UlistInchToMm(0), 0u);
  EXPECT_EQ(UlistMmToInch(254), 100u);
  EXPECT_EQ(UlistMmToInch(3), 1u);
  // Values whose 32-bit products would wrap: no endless search, no wrapped result.
  EXPECT_EQ(UlistInchToMm(0xFFFFFFFFu), 0xFFFFFFFFu);
  EXPECT_EQ(UlistMmToInch(0xFFFFFFFFu), 1690932005u);
  for (std::uint32_t a : {7u, 1000u, 4200u, 12345u}) EXPECT_GE(UlistMmToInch(UlistInchToMm(a)), a) << a;
}

class FreeSizeStoreTest : public TwoContextsTest {
 protected:
  void SetUp() override {
    TwoContextsTest::SetUp();
    if (HasFatalFailure()) return;
    CreateSettingsIniFolder();
    // Sizes the tests never stored read empty: the model's default sizes, which the
    // installation copied into the settings INI, go with the file.
    DeleteFileW(Ini());
  }
  void TearDown() override {
    CoreSetLibraryKind(LibraryKind::Interface);
    TwoContextsTest::TearDown();
  }
  std::u16string Section(std::int32_t n) {
    return u"FreeSize" + std::u16string(1, static_cast<char16_t>(u'0' + n)) + UlistGetLanguageCode(a());
  }
  std::u16string Stored(std::int32_t n, std::uint16_t item) {
    WCHAR out[80] = {};
    GetPrivateProfileStringW(Section(n).c_str(), ItmGetMemberName(a(), item), u"(none)", out, 80, Ini());
    return out;
  }
  // Free size n of the settings INI := s, stored through context a.
  void Store(std::int32_t n, const Size& s) {
    PutSize(a(), ITM_wdmFreeSizeName, s);
    UlistSaveFreeSize(a(), n);
  }
};

TEST_F(FreeSizeStoreTest, ASavedSizeLoadsIntoAnotherContextWithItsOwnItems) {
  Store(2, kPoster);
  EXPECT_EQ(Stored(2, ITM_wdmFreeSizeWidth), u"15000");
  EXPECT_EQ(Stored(2, ITM_wdmFreeSizeName), u"Poster");
  ExpectOwnItems(a(), 2, kPoster);
  EXPECT_EQ(std::u16string(CtxGetPrinterName(a())), kSamplePrinter);

  PutSize(b(), ITM_wdmFreeSizeName, kBanner);
  UlistLoadFreeSize(b(), 2);
  ExpectSize(b(), ITM_wdmFreeSizeName, kPoster);
  ExpectOwnItems(b(), 2, kPoster);
  // The source items read the same section under the current items' keys.
  UlistLoadSourceFreeSize(b(), 2);
  ExpectSize(b(), ITM_wdmSrcFreeSizeName, kPoster);
  EXPECT_EQ(std::u16string(CtxGetPrinterName(b())), kSamplePrinter);

  // A size that was never stored loads as cleared items; the own items follow.
  UlistLoadFreeSize(b(), 5);
  ExpectSize(b(), ITM_wdmFreeSizeName, {u"", 0, 0, 0, 0});
  ExpectOwnItems(b(), 5, {u"", 0, 0, 0, 0});
}

TEST_F(FreeSizeStoreTest, NumbersOutsideTheTenSizesReadAndWriteNothing) {
  PutSize(a(), ITM_wdmFreeSizeName, kPoster);
  const std::uint64_t rewrites = FastIniGetFileCounts().rewrites;
  for (std::int32_t n : {-1, 10, 12, 1000}) {
    UlistSaveFreeSize(a(), n);
    UlistLoadFreeSize(a(), n);
    UlistLoadSourceFreeSize(a(), n);
    UlistPutFreeSizeItems(a(), n);
  }
  EXPECT_EQ(FastIniGetFileCounts().rewrites, rewrites);
  ExpectSize(a(), ITM_wdmFreeSizeName, kPoster);
  // Row transfers past the twelve rows leave the items alone.
  UlistFreeSizeToCurrent(a(), 12);
  UlistFreeSizeFromCustom(a(), 256, 40);
  ExpectSize(a(), ITM_wdmFreeSizeName, kPoster);
  EXPECT_EQ(UlistGetFreeSizeFields(a(), 12).width, 0u);
}

TEST_F(FreeSizeStoreTest, TheCacheIsFilledOnceAndTheCurrentItemsKeepTheirValues) {
  Store(0, kBanner);
  Store(3, kPoster);
  PutSize(b(), ITM_wdmFreeSizeName, {u"Editing", 9000, 9500, 4, 1});

  const std::uint64_t reads = FastIniGetFileCounts().reads;
  UlistLoadAllFreeSizes(b());
  EXPECT_GT(FastIniGetFileCounts().reads, reads);
  ExpectSize(b(), ITM_wdmFreeSizeName, {u"Editing", 9000, 9500, 4, 1});
  ExpectOwnItems(b(), 0, kBanner);
  ExpectOwnItems(b(), 3, kPoster);
  ExpectOwnItems(b(), 7, {u"", 0, 0, 0, 0});
  const FreeSizeFields row = UlistGetFreeSizeFields(b(), 3);
  EXPECT_EQ(row.width, kPoster.width);
  EXPECT_EQ(row.length, kPoster.length);
  EXPECT_EQ(row.tray, kPoster.tray);
  EXPECT_EQ(row.orientation, kPoster.orientation);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(b()->work->freeSizes[3].bytes + kFreeSizeRowNameAt)),
            "Poster");

  // The second call reads no file, so a later change of the INI is not seen.
  Store(3, kBanner);
  const std::uint64_t after = FastIniGetFileCounts().reads;
  UlistLoadAllFreeSizes(b());
  EXPECT_EQ(FastIniGetFileCounts().reads, after);
  EXPECT_EQ(UlistGetFreeSizeFields(b(), 3).width, kPoster.width);
}

TEST_F(FreeSizeStoreTest, SavingAllRowsAndTheRefreshLeaveTheRecordAsItWas) {
  PutSize(a(), ITM_wdmFreeSizeName, kPoster);
  UlistFreeSizeFromCurrent(a(), 6);
  PutSize(a(), ITM_wdmFreeSizeName, kBanner);
  UlistFreeSizeFromCurrent(a(), 9);
  PutSize(a(), ITM_wdmFreeSizeName, {u"Editing", 9000, 9500, 4, 1});
  std::vector<std::uint8_t> before(DmGetRecordSize());
  std::memcpy(before.data(), a()->devmode, before.size());

  UlistSaveAllFreeSizes(a());
  EXPECT_EQ(std::memcmp(before.data(), a()->devmode, before.size()), 0);
  EXPECT_EQ(Stored(6, ITM_wdmFreeSizeName), u"Poster");
  EXPECT_EQ(Stored(9, ITM_wdmFreeSizeLength), u"43200");
  EXPECT_EQ(Stored(0, ITM_wdmFreeSizeWidth), u"0");  // an empty row is stored as one

  UlistRefreshFreeSizes(a());
  EXPECT_EQ(std::memcmp(before.data(), a()->devmode, before.size()), 0);
  EXPECT_EQ(Stored(6, ITM_wdmFreeSizeWidth), u"15000");
  EXPECT_EQ(Stored(9, ITM_wdmFreeSizeName), u"Banner");
  EXPECT_EQ(std::u16string(CtxGetPrinterName(a())), kSamplePrinter);
}

TEST_F(FreeSizeStoreTest, TheListNameCarriesTheSizeExceptInTheGraphicsLibrary) {
  const auto listName = [](DriverContext* ctx, std::uint16_t row) {
    return std::string(reinterpret_cast<const char*>(ctx->work->freeSizes[row].bytes + kFreeSizeRowListNameAt));
  };
  PutSize(a(), ITM_wdmFreeSizeName, kPoster);
  CoreSetLibraryKind(LibraryKind::Graphics);
  UlistFreeSizeFromCurrent(a(), 1);
  EXPECT_EQ(listName(a(), 1), "Poster");
  PutSize(a(), ITM_wdmSrcFreeSizeName, kBanner);
  UlistFreeSizeFromSource(a(), 2);
  EXPECT_EQ(listName(a(), 2), "Banner");
  EXPECT_EQ(UlistGetFreeSizeFields(a(), 2).length, kBanner.length);

  // The other two list it under its name with its size (resource string 110 decorated),
  // in the display unit: inches for a printer installed on a US machine.
  for (LibraryKind kind : {LibraryKind::Interface, LibraryKind::Service}) {
    CoreSetLibraryKind(kind);
    UlistFreeSizeFromCurrent(a(), 1);
    EXPECT_EQ(listName(a(), 1), "Poster(12.50 x 16.67inch)");
  }
  CoreSetLibraryKind(LibraryKind::Interface);
}

TEST_F(FreeSizeStoreTest, TheModelCountCountsOnlyWhenItIsTen) {
  const WCHAR* model = CtxGetModelIniPath(a());
  const WCHAR* language = UlistGetLanguageCode(a());
  const struct {
    const char16_t* value;
    std::int32_t count;
  } counts[] = {{u"10", 10}, {u"9", 0}, {u"11", 0}, {u"", 0}};
  for (const auto& c : counts) {
    ASSERT_TRUE(WritePrivateProfileStringW(language, u"FreeSizeCount", c.value, model));
    EXPECT_EQ(UlistGetDefaultFreeSizeCount(a()), c.count) << c.count;
  }
  ASSERT_TRUE(UlistSetFreeSizeCount(a(), 7));
  EXPECT_EQ(GetPrivateProfileIntW(language, u"FreeSizeCount", 0, Ini()), 7u);
}

TEST_F(FreeSizeStoreTest, ADefaultSizeComesFromTheModelIniAndKeepsTrayAndOrientation) {
  const WCHAR* model = CtxGetModelIniPath(a());
  // The sample model's fifth default size, a 27 x 40 in poster from roll 1.
  UlistLoadDefaultFreeSize(a(), 4);
  ExpectSize(a(), ITM_wdmFreeSizeName, {u"Poster 27 x 40 in", 32400, 48000, 287, 1});
  // Keys the model INI lacks leave the items as they are (the name is cleared).
  for (std::uint16_t item : {ITM_wdmFreeSizeName, ITM_wdmFreeSizeTray, ITM_wdmFreeSizeOrient})
    ASSERT_TRUE(WritePrivateProfileStringW(Section(4).c_str(), ItmGetMemberName(a(), item), nullptr, model));
  ASSERT_TRUE(WritePrivateProfileStringW(Section(4).c_str(), ItmGetMemberName(a(), ITM_wdmFreeSizeWidth), u"21600", model));
  ASSERT_TRUE(WritePrivateProfileStringW(Section(4).c_str(), ItmGetMemberName(a(), ITM_wdmFreeSizeLength), u"28800", model));
  PutSize(a(), ITM_wdmFreeSizeName, kPoster);
  const std::uint64_t ownWidth = ItmGetRawValue(a(), ITM_wdmFreeSize1Width + 16);
  UlistLoadDefaultFreeSize(a(), 4);
  ExpectSize(a(), ITM_wdmFreeSizeName, {u"", 21600, 28800, kPoster.tray, kPoster.orientation});
  EXPECT_EQ(ItmGetRawValue(a(), ITM_wdmFreeSize1Width + 16), ownWidth);
}

// A plain settings file chosen with free size 2 as its paper: saving it and loading it
// back must leave free size 2 of the settings INI as it was stored.
TEST_F(FreeSizeStoreTest, APlainSaveAndLoadWithAFreeSizePaperKeepsThatSize) {
  Store(2, kPoster);
  ItmSetRawValue(a(), ITM_dmPaperSize, 386);
  ASSERT_TRUE(SfileSave(Printer(), kFile, 0, a()));
  SfileLoad(Printer(), kFile, 0, b());
  EXPECT_EQ(Stored(2, ITM_wdmFreeSizeWidth), u"15000");
  EXPECT_EQ(Stored(2, ITM_wdmFreeSizeLength), u"20000");
  EXPECT_EQ(Stored(2, ITM_wdmFreeSizeName), u"Poster");
  UlistLoadFreeSize(b(), 2);
  ExpectSize(b(), ITM_wdmFreeSizeName, kPoster);

  // A file whose source size has no width (an older file, or one edited by hand) stores
  // nothing over the size either.
  const std::u16string driver = CtxGetDriverName(a());
  ASSERT_TRUE(WritePrivateProfileStringW(driver.c_str(), ItmGetMemberName(a(), ITM_wdmSrcFreeSizeWidth), u"0", kFile));
  SfileLoad(Printer(), kFile, 0, b());
  EXPECT_EQ(Stored(2, ITM_wdmFreeSizeWidth), u"15000");
  EXPECT_EQ(Stored(2, ITM_wdmFreeSizeName), u"Poster");
}

}  // namespace
}  // namespace zunt::test
