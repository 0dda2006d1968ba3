// The chapter rows of the sample printer: typed page entries turned into sorted rows free
// of overlaps (every refusal leaves the rows as they were), deletes and their selection,
// the rows stored with the settings and found again by another context, a hand-edited
// store held to what the list can keep, and the tray table.
#include "context/feature_modules.h"
#include "core/library_kind.h"
#include "items/item_access.h"
#include "items/item_ids.h"
#include "printer/printer_info.h"
#include "rules_test_support.h"
#include "settingsfiles/chapters.h"
#include "settingsfiles/settings_files.h"
#include "settingsfiles/userlist_events.h"
#include "storage/ini_access.h"
#include "storage/item_store.h"
#include "storage/printer_paths.h"

#include "windows.h"

#include <cstdint>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace zunt::test {
namespace {

class ChaptersTest : public RulesTest {
 protected:
  void SetUp() override {
    RulesTest::SetUp();
    ctx_ = OpenFull();
    ASSERT_NE(ctx_, nullptr);
    Limits(ctx_.get(), 10, 2);
  }
  static void Limits(DriverContext* ctx, std::uint16_t rows, std::uint16_t trays) {
    ItmSetRawValue(ctx, ITM_wdmChapterMax, rows);
    ItmSetRawValue(ctx, ITM_wdmChapterTrayMax, trays);
  }
  // The rows as "page" or "page:text" (kind 3), in order.
  static std::vector<std::string> Rows(DriverContext* ctx) {
    std::vector<std::string> out;
    for (std::int32_t i = 0; const ChapterEntry* row = UcfGetChapterEntry(ctx, i); ++i) {
      std::string s = std::to_string(row->page);
      if (row->text[0]) {
        s += ':';
        for (const WCHAR* c = row->text; *c; ++c) s += static_cast<char>(*c);
      }
      out.push_back(s);
    }
    return out;
  }
  std::uint16_t Add(const char16_t* text, std::uint8_t kind = 0) {
    ItmSetRawValue(ctx(), ITM_wdmChapterKind, kind);
    return UcfChapterAddPages(ctx(), text, &select_);
  }
  ContextPtr OpenReadingStore() {
    return ContextPtr(CtxCreate(Printer(), Printer(), nullptr, 0, CTX_KIND_GENERAL, 0, nullptr));
  }
  DriverContext* ctx() { return ctx_.get(); }
  ContextPtr ctx_;
  std::int32_t select_ = -1;
};

TEST_F(ChaptersTest, TypedEntriesBecomeSortedRowsOrAreRefused) {
  using V = std::vector<std::string>;
  struct Case {
    const char16_t* entry;
    std::uint8_t kind;
    std::uint16_t refused;
    V rows;
  } const cases[] = {
      {u"3-5,1", 0, 0, {"1", "3", "4", "5"}},
      {u"3-5,1", 3, 0, {"1:1", "3:3-5"}},
      {u"5-3", 0, 0, {"3", "4", "5"}},
      {u"1,2,", 0, 0, {"1", "2"}},
      {u"3-5,3-7", 3, 0, {"3:3-5"}},
      {u"", 0, 0, {}},
      {u",1", 0, kChapterMsgMalformed, {}},
      {u"1,,2", 0, kChapterMsgMalformed, {}},
      {u"-3", 0, kChapterMsgMalformed, {}},
      {u"3-", 0, kChapterMsgMalformed, {}},
      {u"3--5", 0, kChapterMsgMalformed, {}},
      {u"1-3-5", 0, kChapterMsgMalformed, {}},
      {u"0", 0, kChapterMsgMalformed, {}},
      {u"30001", 0, kChapterMsgMalformed, {}},
      {u"99999999999999", 0, kChapterMsgMalformed, {}},
      {u"1 2", 0, kChapterMsgBadCharacter, {}},
      {u"1-11", 0, kChapterMsgTooMany, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.entry, c.entry + std::char_traits<char16_t>::length(c.entry)));
    UcfChapterDeleteAll(ctx());
    EXPECT_EQ(Add(c.entry, c.kind), c.refused);
    EXPECT_EQ(Rows(ctx()), c.rows);
  }
}

TEST_F(ChaptersTest, AddingMergesReplacesAndKeepsEverythingOnARefusal) {
  ItmSetRawValue(ctx(), ITM_wdmChapterTray, 3);
  ASSERT_EQ(Add(u"4,7,9"), 0);
  EXPECT_EQ(select_, 2);
  // Page 7 again takes the current kind, tray and print setting.
  ItmSetRawValue(ctx(), ITM_wdmChapterTray, 5);
  ItmSetRawValue(ctx(), ITM_wdmChapterPrint, 1);
  ASSERT_EQ(Add(u"7", 1), 0);
  EXPECT_EQ(Rows(ctx()), (std::vector<std::string>{"4", "7", "9"}));
  const ChapterEntry* seven = UcfGetChapterEntry(ctx(), 1);
  ASSERT_NE(seven, nullptr);
  EXPECT_EQ(seven->kind, 1);
  EXPECT_EQ(seven->tray, 0);  // kinds 1 and 2 insert no sheet
  // A range over a page already listed overlaps it.
  EXPECT_EQ(Add(u"3-5", 3), kChapterMsgOverlap);
  EXPECT_EQ(Rows(ctx()), (std::vector<std::string>{"4", "7", "9"}));
  // A second tray for inserted sheets is taken, a third is not.
  ItmSetRawValue(ctx(), ITM_wdmChapterPrint, 0);
  ASSERT_EQ(Add(u"10"), 0);
  ItmSetRawValue(ctx(), ITM_wdmChapterTray, 6);
  EXPECT_EQ(Add(u"12"), kChapterMsgTooManyTrays);
  EXPECT_EQ(Rows(ctx()), (std::vector<std::string>{"4", "7", "9", "10"}));
  // Printing with setting 2 from a tray another row prints from with setting 1.
  ItmSetRawValue(ctx(), ITM_wdmChapterTray, 3);
  ItmSetRawValue(ctx(), ITM_wdmChapterPrint, 1);
  ASSERT_EQ(Add(u"11"), 0);
  ItmSetRawValue(ctx(), ITM_wdmChapterPrint, 2);
  EXPECT_EQ(Add(u"13"), kChapterMsgPrintClash);
  EXPECT_EQ(Rows(ctx()), (std::vector<std::string>{"4", "7", "9", "10", "11"}));
  EXPECT_EQ(ItmGetRawValue(ctx(), ITM_wdmChapterNum), 5u);

  // Three rows at most, two used: two more are refused whole.
  UcfChapterDeleteAll(ctx());
  Limits(ctx(), 3, 2);
  ASSERT_EQ(Add(u"2,4"), 0);
  EXPECT_EQ(Add(u"6,8"), kChapterMsgTooMany);
  EXPECT_EQ(Rows(ctx()), (std::vector<std::string>{"2", "4"}));
}

TEST_F(ChaptersTest, DeletesMoveTheRowsUpAndTheSelectionFollows) {
  ASSERT_EQ(Add(u"1,2,3"), 0);
  std::int32_t select = -1;
  EXPECT_EQ(UcfChapterDeleteRow(ctx(), 1, &select), 0);  // a middle row: the index stays
  EXPECT_EQ(select, 1);
  EXPECT_EQ(Rows(ctx()), (std::vector<std::string>{"1", "3"}));
  EXPECT_EQ(UcfChapterDeleteRow(ctx(), 1, &select), 0);  // the last: the selection moves up
  EXPECT_EQ(select, 0);
  EXPECT_EQ(UcfChapterDeleteRow(ctx(), 5, &select), 1);  // no such row
  EXPECT_EQ(Rows(ctx()), (std::vector<std::string>{"1"}));
  // A cancelled dialog puts the count back.
  UcfChapterDeleteAll(ctx());
  EXPECT_EQ(ItmGetRawValue(ctx(), ITM_wdmChapterNum), 0u);
  UcfChapterRestoreCount(ctx());
  EXPECT_EQ(ItmGetRawValue(ctx(), ITM_wdmChapterNum), 1u);
}

// Every settings-file save carries the chapter limits that the printer's section of the
// settings INI holds, the first save from a fresh context as every later one: the save
// runs under the driver's section name, and the limits are still the printer's.
TEST_F(ChaptersTest, EverySettingsFileSaveCarriesThePrintersChapterLimits) {
  const std::u16string ini = CtxGetSettingsIniPath(ctx());
  const std::u16string section = CtxGetPrinterName(ctx());
  ASSERT_TRUE(WritePrivateProfileStringW(section.c_str(), u"ChapterMax", u"30", ini.c_str()));
  ASSERT_TRUE(WritePrivateProfileStringW(section.c_str(), u"ChapterTrayMax", u"2", ini.c_str()));
  ContextPtr fresh = OpenReadingStore();
  ASSERT_NE(fresh, nullptr);
  const std::u16string file = u"C:\\ProgramData\\chapters.zsd";
  for (int save = 0; save < 2; ++save) {
    SCOPED_TRACE(save == 0 ? "the first save" : "a later save");
    ASSERT_TRUE(SfileSave(fresh->hPrinter, file.c_str(), 0, fresh.get()));
    WCHAR value[16] = {};
    GetPrivateProfileStringW(CtxGetDriverName(fresh.get()), u"wdmChapterMax", u"", value, 16, file.c_str());
    EXPECT_EQ(std::u16string(value), u"30");
    GetPrivateProfileStringW(CtxGetDriverName(fresh.get()), u"wdmChapterTrayMax", u"", value, 16, file.c_str());
    EXPECT_EQ(std::u16string(value), u"2");
  }
}

TEST_F(ChaptersTest, StoredRowsReachAnotherContextAndAHandEditedStoreIsHeldToTheList) {
  const std::u16string ini = CtxGetSettingsIniPath(ctx());
  const std::u16string section = CtxGetPrinterName(ctx());
  Limits(ctx(), 6, 2);
  ItmSetRawValue(ctx(), ITM_wdmChapterTray, 3);
  ASSERT_EQ(Add(u"2-4", 3), 0);
  ASSERT_EQ(Add(u"8"), 0);
  ASSERT_EQ(PrnSaveItems(ctx()->hPrinter, ctx(), 3, 0), 1);

  // A context that reads the stored items, as the sheets and the job open one.
  ContextPtr other = OpenReadingStore();
  ASSERT_NE(other, nullptr);
  UlistQueryPluginHook(other.get());
  EXPECT_EQ(ItmGetRawValue(other.get(), ITM_wdmChapterMax), 6u);
  EXPECT_EQ(Rows(other.get()), (std::vector<std::string>{"2:2-4", "8"}));
  EXPECT_EQ(ItmGetRawValue(other.get(), ITM_wdmChapterTrayNum), 1u);
  EXPECT_EQ(ItmGetRawValue(other.get(), ITM_wdmChapterUseTray1), 3u);

  // A count past the list and a page out of range: the list ends before them.
  WritePrivateProfileStringW(section.c_str(), u"wdmChapterNum", u"40", ini.c_str());
  WritePrivateProfileStringW(section.c_str(), u"wdmChapterPage3", u"0", ini.c_str());
  ContextPtr third = OpenReadingStore();
  ASSERT_NE(third, nullptr);
  UlistQueryPluginHook(third.get());
  EXPECT_EQ(Rows(third.get()), (std::vector<std::string>{"2:2-4", "8"}));
  EXPECT_EQ(ItmGetRawValue(third.get(), ITM_wdmChapterNum), 2u);
  EXPECT_EQ(UcfGetChapterEntry(third.get(), 2), nullptr);
}

TEST_F(ChaptersTest, TheTrayTableNamesTraysByTheirOptionValue) {
  std::uint16_t name = 1;
  EXPECT_EQ(UcfFindTrayOfValue(2, &name), 0);
  EXPECT_EQ(name, 13445);
  EXPECT_EQ(UcfFindTrayOfValue(13552, &name), 299);
  EXPECT_EQ(name, 13552);
  EXPECT_EQ(UcfFindTrayOfValue(9999, &name), -1);
  EXPECT_EQ(name, 0);
  EXPECT_EQ(UcfTrayNumber(9999), 0u);
  EXPECT_EQ(UcfTrayNumber(618), 27u);
  // 303 copies the front cover's media type to the other four.
  ItmSetRawValue(ctx(), ITM_zdmCoverMediaType, 13302);
  EXPECT_EQ(CtxNotifyModules(ctx(), 303), 1);
  EXPECT_EQ(ItmGetRawValue(ctx(), ITM_zdmReverseCoverMediaType), 13302u);
  EXPECT_EQ(ItmGetRawValue(ctx(), ITM_zdmChapterMediaType), 13302u);
}

}  // namespace
}  // namespace zunt::test
