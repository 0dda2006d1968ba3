// The model's default free sizes, the resolution codes by x resolution, the
// environment-flag setters and the runs of the option nodes' actions.
#include "items/devmode_members.h"
#include "items/name_tables.h"
#include "paper/environment_flags.h"
#include "paper/resolution_codes.h"
#include "paper_test_support.h"
#include "storage/ini_access.h"
#include "userlists/free_sizes.h"
#include "userlists/quality_keys.h"
#include "validation/item_actions.h"
#include "zunt/model/model_tables.h"

#include "modules/resources.h"
#include "windows.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <set>
#include <string>

namespace zunt::test {
namespace {

using ListsAndFlagsTest = PaperTest;

TEST_F(ListsAndFlagsTest, DefaultFreeSizesFromTheModelIni) {
    // Size 4 (index 3) has a section of its own in the model INI; the others take the
    // built-in defaults (A4 in 1/1200 inch, the bypass, portrait).
    std::u16string section = u"FreeSize3";
    // The section name is the zero-based index followed by the language code, so the test has to
    // build it with the same code the loader uses.
    section += UlistGetLanguageCode(Ctx());
    WCHAR* ini = Ctx()->work->modelIniPath;
    const std::u16string path = u"C:\\Windows\\zuntmodel.ini";
    std::copy(path.begin(), path.end(), ini);
    // std::copy moves only the characters of the path, so the terminating zero is added by hand
    // before the buffer is used as a file name.
    ini[path.size()] = 0;
    ASSERT_TRUE(WritePrivateProfileStringW(section.c_str(), u"wdmFreeSizeWidth", u"24000", ini));
    ASSERT_TRUE(WritePrivateProfileStringW(section.c_str(), u"wdmFreeSizeTray", u"287", ini));
    // The load comes after both writes, since it is what carries the INI values into the rows.
    UlistLoadDefaultFreeSizes(Ctx());
    for (std::uint16_t i = 0; i < 10; ++i) {
        const FreeSizeFields f = UlistGetFreeSizeFields(Ctx(), i);
        // Only width and tray are written for index 3. Its length and orientation still come out
        // as the defaults, which shows that each key falls back on its own and not the section as
        // a whole.
        EXPECT_EQ(f.width, i == 3 ? 24000u : 9921u) << i;
        EXPECT_EQ(f.length, 14031u) << i;
        EXPECT_EQ(f.tray, i == 3 ? 287 : 4) << i;
        EXPECT_EQ(f.orientation, 1) << i;
    }
}

TEST_F(ListsAndFlagsTest, FreeSizesAreNamedByStrings109To118) {
    // The free-size rows, their list and the free-size papers are all named by strings
    // 109 + i; no other paper may take those ids.
    HMODULE library = LoadLibraryExW(u"zuntrus.dll", nullptr, LOAD_LIBRARY_AS_DATAFILE);
    ASSERT_NE(library, nullptr);
    for (std::uint16_t i = 0; i < 10; ++i) {
        WCHAR text[64] = {};
        LoadStringW(library, 109u + i, text, 64);
        // Names count from 1 while the index counts from 0. The tenth needs its own branch, since
        // '1' + 9 would give a colon instead of a digit.
        EXPECT_EQ(std::u16string(text), u"Free size " + std::u16string(i == 9 ? u"10" : std::u16string(1, char16_t(u'1' + i))));
        const std::string symbol = "IDS_PAPERSIZE_FREESIZE" + std::to_string(i + 1);
        const ValueSymbolRow* row = CtxFindValueNameByText(symbol.c_str());
        ASSERT_NE(row, nullptr) << symbol;
        // The symbols also count from 1, so IDS_PAPERSIZE_FREESIZE1 pairs with string 109 and
        // IDS_PAPERSIZE_FREESIZE10 with 118.
        EXPECT_EQ(row->option, 109 + i) << symbol;
    }
    FreeLibrary(library);
}

TEST_F(ListsAndFlagsTest, FreeSizeRowsAndItems) {
    Set({{ITM_wdmFreeSizeWidth, 15000}, {ITM_wdmFreeSizeLength, 20000}, {ITM_wdmFreeSizeTray, 288},
         {ITM_wdmFreeSizeOrient, 2}});
    ItmSetString(Ctx(), ItmFindDescriptor(Ctx(), ITM_wdmFreeSizeName), u"Poster");
    // Row 5 is the only link between the two sets of items: the current items are stored in it
    // first, then it is copied to the source items. The calls must run in this order for the
    // source side to show the new values.
    UlistFreeSizeFromCurrent(Ctx(), 5);
    UlistFreeSizeToSource(Ctx(), 5);
    EXPECT_EQ(Raw(ITM_wdmSrcFreeSizeWidth), 15000u);
    EXPECT_EQ(Raw(ITM_wdmSrcFreeSizeLength), 20000u);
    EXPECT_EQ(Raw(ITM_wdmSrcFreeSizeTray), 288u);
    EXPECT_EQ(Raw(ITM_wdmSrcFreeSizeOrient), 2u);
    WCHAR name[40] = {};
    ItmGetString(Ctx(), ItmFindDescriptor(Ctx(), ITM_wdmSrcFreeSizeName), name, 40);
    EXPECT_EQ(std::u16string(name), u"Poster");
}

TEST_F(ListsAndFlagsTest, QualityListKeys) {
    WCHAR key[20] = {};
    UlistFormatQualityKey(key, 20, 7);
    // The text is 12 characters long and needs 13 with its terminating zero, so 20 is enough and
    // 12 is one short.
    EXPECT_EQ(std::u16string(key), u"QualityList7");
    UlistFormatQualityKey(key, 12, 7);  // no room for the terminating zero
    // The buffer still held the earlier key, so a zero here shows that the failed call empties it
    // instead of leaving old or cut text.
    EXPECT_EQ(key[0], 0);
}

TEST_F(ListsAndFlagsTest, ResolutionCodesByX) {
    std::set<std::uint16_t> seen;
    for (std::uint16_t code = ItmFindResolutionCodeByX(600); code; code = ItmNextResolutionCodeByX(600, code)) {
        // A code seen twice ends the test at once; otherwise a chain that looped back would never
        // reach 0.
        ASSERT_TRUE(seen.insert(code).second) << code;
        EXPECT_EQ(ItmFindResolution(code)->x, 600);
    }
    std::size_t rows = 0;
    // The table ends at the row whose code is 0. Counting its rows with x 600 independently shows
    // that the chain skipped none.
    for (const ResolutionRow* r = ItmGetResolutionTable(); r->code; ++r) rows += r->x == 600;
    EXPECT_EQ(seen.size(), rows);
    EXPECT_EQ(ItmFindResolutionCodeByX(0), 0);
    EXPECT_EQ(ItmFindResolutionCodeByX(601), 0);
    // A code that is not in the table has no successor, and an x of 0 matches nothing even after a
    // valid code.
    EXPECT_EQ(ItmNextResolutionCodeByX(600, 9999), 0);
    EXPECT_EQ(ItmNextResolutionCodeByX(0, ItmFindResolutionCodeByX(600)), 0);
}

TEST_F(ListsAndFlagsTest, EnvironmentFlagSetters) {
    struct Setter {
        void (*clear)(DriverContext*);
        void (*mark)(DriverContext*);
        EnvFlag flag;
    };
    const Setter setters[] = {
        {DmClearPreviewAppFlag, DmMarkPreviewAppFlag, EnvFlag::PreviewApp},
        {DmClearUserDefaultFlag, DmMarkUserDefaultFlag, EnvFlag::UserDefault},
        {DmClearDefaultFileFlag, DmMarkDefaultFileFlag, EnvFlag::DefaultFile},
        {DmClearBatchUserCodeFlag, DmMarkBatchUserCodeFlag, EnvFlag::BatchUserCode},
        {DmClearDeviceInfoFlag, DmMarkDeviceInfoFlag, EnvFlag::DeviceInfo},
        {DmClearNoPermissionFlag, DmMarkNoPermissionFlag, EnvFlag::NoPermission},
        {DmClearUiModeChangeFlag, DmMarkUiModeChangeFlag, EnvFlag::UiModeChange},
        {DmClearBidiEnabledFlag, DmMarkBidiEnabledFlag, EnvFlag::BidiEnabled},
        {DmClearConnectionFlag, DmMarkConnectionFlag, EnvFlag::Connection},
        {DmClearUserCodeFixedFlag, DmMarkUserCodeFixedFlag, EnvFlag::UserCodeFixed},
        {DmClearProviderUserCodeFlag, DmMarkProviderUserCodeFlag, EnvFlag::ProviderUserCode},
        {DmClearBinderAppFlag, DmMarkBinderAppFlag, EnvFlag::BinderApp},
        {DmClearDeviceSheetFlag, DmMarkDeviceSheetFlag, EnvFlag::DeviceSheet},
        {DmClearProviderUserCodeFlag2, DmMarkProviderUserCodeFlag2, EnvFlag::ProviderUserCode2},
        {DmSetOsClassLegacy, DmSetOsClassNt5, EnvFlag::OsClass},
    };
    // Marking comes first so that clearing has a set flag to reset. OsClass is not a plain on/off
    // flag: its pair stores 2 and 1 where the others store 1 and 0.
    for (const Setter& s : setters) {
        s.mark(Ctx());
        EXPECT_EQ(DmGetEnvFlag(Ctx(), s.flag), s.flag == EnvFlag::OsClass ? 2 : 1);
        s.clear(Ctx());
        EXPECT_EQ(DmGetEnvFlag(Ctx(), s.flag), s.flag == EnvFlag::OsClass ? 1 : 0);
    }
}

TEST_F(ListsAndFlagsTest, ItemActionsRunTheirNodesRules) {
    // The description drops the resolution to 300 dpi for A0 and A1 at 600 dpi.
    Set({{ITM_dmPaperSize, 267}, {ITM_dmPrintQuality, 600}});
    // The rule hangs on the print quality item, so running the orientation's actions leaves 600 in
    // place.
    ItmRunItemActions(Ctx(), ITM_dmOrientation);
    EXPECT_EQ(Raw(ITM_dmPrintQuality), 600u);
    ItmRunItemActions(Ctx(), ITM_dmPrintQuality);
    EXPECT_EQ(Raw(ITM_dmPrintQuality), 300u);
    // The previous run lowered the value, so it goes back to 600 before the run over all items.
    Set({{ITM_dmPrintQuality, 600}});
    ItmRunAllItemActions(Ctx());
    EXPECT_EQ(Raw(ITM_dmPrintQuality), 300u);
    // Paper 9 is A4 in DEVMODE terms, which the rule does not cover, so even a full run keeps 600.
    Set({{ITM_dmPaperSize, 9}, {ITM_dmPrintQuality, 600}});
    ItmRunAllItemActions(Ctx());
    EXPECT_EQ(Raw(ITM_dmPrintQuality), 600u);
}

}  // namespace
}  // namespace zunt::test
