// The record's font tables: names across device and option fonts, the substitute of a
// TrueType face, and the substitution table that the font page swaps under a snapshot
// (the parked table must survive every replacement). Also the chapter limits read from
// the settings INI, and the font of the sheets' own texts.
#include "context/context_extensions.h"
#include "core/sys_memory.h"
#include "defaults/derived_items.h"
#include "description/font_queries.h"
#include "items/item_access.h"
#include "items/item_ids.h"
#include "lifecycle/context_life.h"
#include "printer/printer_info.h"
#include "rules_test_support.h"
#include "settingsfiles/font_tables.h"
#include "settingsfiles/user_list_reload.h"
#include "storage/font_lists.h"
#include "storage/printer_paths.h"
#include "zunt/model/model_constants.h"

#include "windows.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <gtest/gtest.h>
#include <string>
#include <utility>
#include <vector>

namespace zunt::test {
namespace {

// A 32-unit name field (no zero when the name fills it).
void PutName(std::uint8_t* at, std::u16string_view name) {
  std::memcpy(at, name.data(), std::min<std::size_t>(name.size(), 32) * sizeof(char16_t));
}

class FontTablesTest : public RulesTest {
 protected:
  void SetUp() override {
    RulesTest::SetUp();
    ctx_ = OpenFull();
    ASSERT_TRUE(ctx_);
  }
  DriverContext* ctx() { return ctx_.get(); }

  // A device-font or option-font list of these names, given to the record; `count` is
  // what the count item says (the list's own size by default).
  void PutFonts(std::uint16_t countItem, std::uint16_t listItem, const std::vector<std::u16string>& names,
                std::int32_t count = -1) {
    auto* list = static_cast<std::uint8_t*>(SysAllocZeroed(names.size() * kFontEntrySize));
    for (std::size_t i = 0; i < names.size(); ++i) PutName(list + i * kFontEntrySize + 4, names[i]);
    ItmSetRawValue(ctx(), countItem, static_cast<std::uint16_t>(count < 0 ? static_cast<std::int32_t>(names.size()) : count));
    ItmSetRawValue(ctx(), listItem, CtxAttachList(ctx(), list));
  }
  // A substitution table block of {face, device font} pairs, not yet given to anyone.
  static void* Table(const std::vector<std::pair<std::u16string, std::u16string>>& pairs) {
    auto* table = static_cast<std::uint8_t*>(SysAllocZeroed(pairs.size() * kFontTableEntrySize));
    for (std::size_t i = 0; i < pairs.size(); ++i) {
      PutName(table + i * kFontTableEntrySize, pairs[i].first);
      PutName(table + i * kFontTableEntrySize + 64, pairs[i].second);
    }
    return table;
  }
  std::u16string Name(std::int32_t n) {
    WCHAR out[kFontNameCapacity] = {};
    return UlistGetFontName(ctx(), n, out, kFontNameCapacity);
  }
  std::u16string Substitute(const char16_t* face) {
    WCHAR out[kFontNameCapacity] = {};
    return UlistFindFontSubst(ctx(), face, out, kFontNameCapacity);
  }
  std::uint32_t TableReference() { return static_cast<std::uint32_t>(ItmGetRawValue(ctx(), ITM_zdmFontTable)); }

  ContextPtr ctx_;
};

TEST_F(FontTablesTest, FontNumbersRunThroughTheDeviceFontsThenTheOptionFonts) {
  PutFonts(ITM_zdmDeviceFontNum, ITM_zdmDeviceFont, {u"Courier", u"Letter Gothic", u"Univers"});
  PutFonts(ITM_zdmOptionFontNum, ITM_zdmOptionFont, {u"OCR-B", u"Barcode 3of9"});
  EXPECT_EQ(UlistCountFonts(ctx()), 5);
  const struct {
    std::int32_t n;
    const char16_t* name;
  } names[] = {{0, u"Courier"}, {2, u"Univers"}, {3, u"OCR-B"}, {4, u"Barcode 3of9"}, {5, u""}, {-1, u""}, {1000, u""}};
  for (const auto& c : names) EXPECT_EQ(Name(c.n), c.name) << c.n;

  // A name that fills its 32 units has no zero of its own; a short buffer cuts it.
  const std::u16string full = u"ABCDEFGHIJKLMNOPQRSTUVWXYZ012345";
  PutFonts(ITM_zdmOptionFontNum, ITM_zdmOptionFont, {full});
  EXPECT_EQ(Name(3), full);
  WCHAR cut[5] = {};
  EXPECT_EQ(std::u16string(UlistGetFontName(ctx(), 3, cut, 5)), u"ABCD");
}

TEST_F(FontTablesTest, ACountLargerThanItsListNamesOnlyWhatTheListHolds) {
  PutFonts(ITM_zdmDeviceFontNum, ITM_zdmDeviceFont, {u"Courier", u"Univers"}, 40);
  PutFonts(ITM_zdmOptionFontNum, ITM_zdmOptionFont, {u"OCR-B"}, 3);
  EXPECT_EQ(Name(1), u"Univers");
  EXPECT_EQ(Name(2), u"");  // past the list, inside the count
  EXPECT_EQ(Name(40), u"OCR-B");
  EXPECT_EQ(Name(41), u"");
  // A count item without a list, and a list reference that names nothing.
  ItmSetRawValue(ctx(), ITM_zdmDeviceFont, 0);
  EXPECT_EQ(Name(0), u"");
  ItmSetRawValue(ctx(), ITM_zdmDeviceFont, 0x7777);
  EXPECT_EQ(Name(0), u"");
}

TEST_F(FontTablesTest, AFaceIsReplacedByItsEntryOrElseByTheFirstDeviceFont) {
  EXPECT_EQ(Substitute(u"Arial"), u"");  // no fonts, no table
  PutFonts(ITM_zdmDeviceFontNum, ITM_zdmDeviceFont, {u"Courier", u"Univers"});
  ItmSetRawValue(ctx(), ITM_zdmFontTable, 0);
  EXPECT_EQ(Substitute(u"Arial"), u"Courier");
  ASSERT_EQ(UlistSetFontSubstTable(ctx(), 2, Table({{u"Arial", u"Univers"}, {u"Times New Roman", u"Dutch"}})), 1);
  EXPECT_EQ(Substitute(u"Arial"), u"Univers");
  EXPECT_EQ(Substitute(u"Times New Roman"), u"Dutch");
  EXPECT_EQ(Substitute(u"ARIAL"), u"Courier");  // letter case counts
  EXPECT_EQ(Substitute(u"Arial Black"), u"Courier");
  EXPECT_EQ(Substitute(nullptr), u"Courier");
}

// The font page installs tables under a snapshot; the parked table is the record's table
// from before the first replacement. The leak checker sees any table lost or freed twice.
TEST_F(FontTablesTest, ReplacementsNeverFreeTheParkedTableAndARestoreBringsItBack) {
  ASSERT_EQ(UlistSetFontSubstTable(ctx(), 1, Table({{u"Arial", u"Univers"}})), 1);
  ctx()->work->savedFontTable = nullptr;  // that was the page's earlier session
  const std::uint32_t original = TableReference();
  void* originalTable = CtxResolveList(ctx(), original);

  CtxPushSnapshot(ctx());
  ASSERT_EQ(UlistSetFontSubstTable(ctx(), 2, Table({{u"Arial", u"Courier"}, {u"Symbol", u"Univers"}})), 1);
  const std::uint32_t first = TableReference();
  EXPECT_EQ(ctx()->work->savedFontTable, originalTable);
  EXPECT_EQ(ctx()->work->savedFontTableCount, 1);
  ASSERT_EQ(UlistSetFontSubstTable(ctx(), 1, Table({{u"Arial", u"Dutch"}})), 1);
  EXPECT_EQ(CtxResolveList(ctx(), first), nullptr);  // the first replacement is freed
  EXPECT_EQ(CtxResolveList(ctx(), original), originalTable);
  EXPECT_EQ(Substitute(u"Arial"), u"Dutch");
  const std::uint32_t second = TableReference();

  CtxPopSnapshot(ctx(), 1);
  EXPECT_EQ(TableReference(), original);
  EXPECT_EQ(ItmGetRawValue(ctx(), ITM_zdmFontTableNum), 1u);
  EXPECT_EQ(Substitute(u"Arial"), u"Univers");
  EXPECT_EQ(CtxResolveList(ctx(), second), nullptr);
  EXPECT_EQ(ctx()->work->savedFontTable, nullptr);
}

TEST_F(FontTablesTest, ADiscardingPopKeepsTheReplacementAndTheDefaultTableComesFromPrinterData) {
  ASSERT_EQ(PrnEnsureDefaultFontTable(Printer(), ctx()), 1);
  ASSERT_EQ(UlistSetFontSubstTable(ctx(), 1, Table({{u"Arial", u"Univers"}})), 1);
  ctx()->work->savedFontTable = nullptr;
  const std::uint32_t original = TableReference();

  CtxPushSnapshot(ctx());
  ASSERT_EQ(UlistSetFontSubstTable(ctx(), 1, Table({{u"Arial", u"Dutch"}})), 1);
  // The page's reset: the printer's default table, read from printer data.
  EXPECT_EQ(UlistSetFontSubstTable(ctx(), 0, nullptr), 1);
  std::int32_t described = 0;
  SysMemoryPtr<void> fromDescription(DescGetFontSubstitutes(ctx(), &described));
  ASSERT_GT(described, 0);
  EXPECT_EQ(static_cast<std::int16_t>(ItmGetRawValue(ctx(), ITM_zdmFontTableNum)), described);
  const std::uint32_t reset = TableReference();

  CtxPopSnapshot(ctx(), 0);
  EXPECT_EQ(TableReference(), reset);
  EXPECT_EQ(CtxResolveList(ctx(), original), nullptr);  // the parked table goes
  EXPECT_EQ(ctx()->work->savedFontTable, nullptr);
}

TEST_F(FontTablesTest, ATableThatCannotBeTakenIsFreedAndRefused) {
  void* shortTable = Table({{u"Arial", u"Univers"}});
  EXPECT_EQ(UlistSetFontSubstTable(ctx(), 3, shortTable), 0);  // 3 entries claimed, 1 given
  EXPECT_EQ(UlistSetFontSubstTable(ctx(), -1, Table({})), 0);
  EXPECT_EQ(TableReference(), 0u);
  EXPECT_EQ(UlistSetFontSubstTable(nullptr, 1, Table({{u"Arial", u"Univers"}})), 0);
}

TEST_F(FontTablesTest, TheSheetsTextFontFollowsTheResourceLibrarysLanguage) {
  const auto languageOf = [](std::u16string_view code) -> std::int32_t {
    for (const LanguageRow* row = ItmGetLanguageTable(); row->languageId != -1; ++row)
      if (code == row->code) return row->languageId;
    return -1;
  };
  WCHAR font[32] = {};
  UlistGetUiFontName(ctx(), font);
  EXPECT_EQ(std::u16string(font), u"Arial");
  ASSERT_NE(languageOf(u"jp"), -1);
  ItmSetRawValue(ctx(), ITM_zdmLanguageID, static_cast<std::uint32_t>(languageOf(u"jp")));
  ASSERT_TRUE(CtxIsJapaneseResource(ctx()));
  UlistGetUiFontName(ctx(), font);
  EXPECT_EQ(std::u16string(font), u"\uFF2D\uFF33 \uFF30\u30B4\u30B7\u30C3\u30AF");
}

TEST_F(FontTablesTest, ChapterLimitsComeFromThePrinterSectionOfTheSettingsIni) {
  const std::u16string ini = CtxGetSettingsIniPath(ctx());
  std::u16string folder = ini.substr(0, ini.rfind(u'\\'));
  CreateDirectoryW(folder.c_str(), nullptr);
  ItmSetRawValue(ctx(), ITM_wdmChapterMax, 7);
  ItmSetRawValue(ctx(), ITM_wdmChapterTrayMax, 7);
  // The installation wrote the sample's limits: without the keys, 0 each.
  WritePrivateProfileStringW(CtxGetPrinterName(ctx()), u"ChapterMax", nullptr, ini.c_str());
  WritePrivateProfileStringW(CtxGetPrinterName(ctx()), u"ChapterTrayMax", nullptr, ini.c_str());
  IniReadChapterLimits(ctx());
  EXPECT_EQ(ItmGetRawValue(ctx(), ITM_wdmChapterMax), 0u);
  EXPECT_EQ(ItmGetRawValue(ctx(), ITM_wdmChapterTrayMax), 0u);
  ASSERT_TRUE(WritePrivateProfileStringW(CtxGetPrinterName(ctx()), u"ChapterMax", u"99", ini.c_str()));
  ASSERT_TRUE(WritePrivateProfileStringW(CtxGetPrinterName(ctx()), u"ChapterTrayMax", u"4", ini.c_str()));
  ASSERT_TRUE(WritePrivateProfileStringW(u"Another Printer", u"ChapterMax", u"5", ini.c_str()));
  IniReadChapterLimits(ctx());
  EXPECT_EQ(ItmGetRawValue(ctx(), ITM_wdmChapterMax), 99u);
  EXPECT_EQ(ItmGetRawValue(ctx(), ITM_wdmChapterTrayMax), 4u);
}

}  // namespace
}  // namespace zunt::test
