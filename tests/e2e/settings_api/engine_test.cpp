// The status engine: supported ids, version checks, refused and failed sets, the preset
// mark and the stores a set writes.
#include "settings_api_fixture.h"

#include <array>

namespace zunt::e2e {
namespace {

constexpr std::size_t kDmPresetNo = 370;  // zdmPresetNo in the stored device mode

class SettingsEngineTest : public SettingsApiTest {};

TEST_F(SettingsEngineTest, SupportedStatusesAtTheNewestVersion) {
    ZuntDrvHandle h = Open(16);
    EXPECT_EQ(Ids(Bitmap(h)), Range({{1, 36}, {38, 43}, {45, 79}, {257, 262}, {264, 269}}));
    api_.Disable(h);
}

TEST_F(SettingsEngineTest, GetComparesVersionsAndRowsWithoutHandlers) {
    ZuntDrvHandle h = Open();
    StatusValueRecord record{};
    // Version 0 takes the row's version; a later one is refused before the handler runs.
    EXPECT_EQ(api_.GetStatus(h, 22, &record, 0), 32);
    EXPECT_EQ(record.version, 1u);
    record = StatusValueRecord{};
    record.value = 0xABCD;
    EXPECT_EQ(api_.GetStatus(h, 22, &record, 2), -1);
    EXPECT_EQ(api_.GetLastError(h), kZuntDrvErrorVersionTooNew);
    EXPECT_EQ(record.value, 0xABCDu);
    EXPECT_EQ(record.version, 0u);
    // Rows without handlers: the set fails with 100, the get with no code of its own.
    for (std::uint32_t id : {36u, 258u, 259u, 260u, 261u}) {
        EXPECT_EQ(api_.SetStatus(h, id, &record, nullptr, 0), -1) << id;
        EXPECT_EQ(api_.GetLastError(h), kZuntDrvErrorGeneral) << id;
        api_.SetStatus(h, 37, &record, nullptr, 0);  // code 2
        EXPECT_EQ(api_.GetStatus(h, id, &record, 0), -1) << id;
        EXPECT_EQ(api_.GetLastError(h), kZuntDrvErrorUnsupported) << id;
    }
    api_.Disable(h);
}

TEST_F(SettingsEngineTest, ARulesRefusedSetChangesNothing) {
    ZuntDrvHandle h = Open();
    // Landscape on A1 paper disables the orientation option.
    StatusPaperRecord a1{1, 268, 0, 0, 0, {}};
    ASSERT_EQ(api_.SetStatus(h, 7, &a1, nullptr, 0), 0) << api_.GetLastError(h);
    ASSERT_EQ(Set(h, 6, 2), 0);
    const auto before = Devmode(h);
    const auto stores = Stores();
    std::array<std::uint8_t, 64> changed;
    changed.fill(0xFF);
    EXPECT_EQ(Set(h, 6, 1, changed.data()), -1);
    EXPECT_EQ(api_.GetLastError(h), kZuntDrvErrorRefused);
    EXPECT_EQ(changed, (std::array<std::uint8_t, 64>{}));
    EXPECT_EQ(Devmode(h), before);
    EXPECT_EQ(Stores(), stores);
    // A value the handler's check refuses (an output direction the option lacks) likewise.
    changed.fill(0xFF);
    EXPECT_EQ(Set(h, 9, 5000, changed.data()), -1);
    EXPECT_EQ(api_.GetLastError(h), kZuntDrvErrorRefused);
    EXPECT_EQ(changed, (std::array<std::uint8_t, 64>{}));
    EXPECT_EQ(Devmode(h), before);
    EXPECT_EQ(Stores(), stores);
    api_.Disable(h);
}

TEST_F(SettingsEngineTest, ARecordNewerThanTheRow) {
    ZuntDrvHandle h = Open();
    const std::int64_t copies = Value(h, 9);
    ASSERT_GT(copies, 0);
    // Mode 2: the row's version, nothing changed.
    StatusValueRecord newer{5, 7, {}};
    EXPECT_EQ(api_.SetStatus(h, 9, &newer, nullptr, 2), 1);
    EXPECT_EQ(Value(h, 9), copies);
    // Any other mode sets and answers the row's version.
    EXPECT_EQ(api_.SetStatus(h, 9, &newer, nullptr, 1), 1);
    EXPECT_EQ(Value(h, 9), 7);
    api_.Disable(h);
}

TEST_F(SettingsEngineTest, ASuccessfulSetLeavesThePresetAndReportsWhatChanged) {
    ZuntDrvHandle h = Open();
    EXPECT_NE(Devmode(h)[kDmPresetNo], 0xFF);
    // The copies move no other status, and the set status's own bit is reported only for
    // the statuses whose value the after-set actions may turn: nothing here.
    std::array<std::uint8_t, 64> changed;
    changed.fill(0xFF);
    ASSERT_EQ(Set(h, 9, 3, changed.data()), 0);
    EXPECT_EQ(changed, (std::array<std::uint8_t, 64>{}));
    const auto dm = Devmode(h);
    EXPECT_EQ(dm[kDmPresetNo], 0xFF);
    EXPECT_EQ(DmShort(dm, kDmCopies), 3);
    // The resolution (the list's second, 300 dpi: the finest one, on a paper that allows
    // it, turns another status along) and the orientation likewise; each set leaves the
    // preset mark.
    const auto codes = List(h, 54);
    ASSERT_GE(codes.size(), 2u);
    changed.fill(0xFF);
    ASSERT_EQ(Set(h, 34, codes[1], changed.data()), 0);
    EXPECT_EQ(changed, (std::array<std::uint8_t, 64>{}));
    changed.fill(0xFF);
    ASSERT_EQ(Set(h, 6, 2, changed.data()), 0);
    EXPECT_EQ(changed, (std::array<std::uint8_t, 64>{}));
    EXPECT_EQ(Devmode(h)[kDmPresetNo], 0xFF);
    api_.Disable(h);
}

TEST_F(SettingsEngineTest, AVerifyUndoneByTheRulesRestoresTheStores) {
    // A sister model whose copies fall back to 1 above 99 in the option's own actions: a
    // set of 200 copies is written, undone by the actions, and fails its verify.
    UseDescription([](std::string& text) {
        ReplaceOnce(text, "*Transact 4: { Judge2 Action2 }",
                    "*Transact 4: { Judge2 Action2 }\n*Action 20=CopiesBack: { ZUD_Copies 1 }\n"
                    "*Transact 20=UndoMany: { ManyCopies CopiesBack }");
        ReplaceOnce(text, "ZUD_Copies NULL NULL NULL ManyCopiesAlert NULL NULL ManyCopies",
                    "ZUD_Copies NULL NULL NULL NULL UndoMany NULL NULL");
    });
    ZuntDrvHandle h = Open();
    const std::u16string ini = SettingsIni();
    WritePrivateProfileStringW(kPrinterW, u"PrnMethod", u"0", ini.c_str());
    WritePrivateProfileStringW(kPrinterW, u"zdmAction", u"0", ini.c_str());
    Devmode(h);
    const auto before = Devmode(h);
    const auto stores = Stores();
    EXPECT_EQ(Set(h, 9, 200), -1);
    EXPECT_EQ(api_.GetLastError(h), kZuntDrvErrorRefused);
    EXPECT_EQ(ReadSetting(u"PrnMethod"), u"0");
    EXPECT_EQ(ReadSetting(u"zdmAction"), u"0");
    EXPECT_EQ(Stores(), stores);
    const auto after = Devmode(h);
    EXPECT_TRUE(after == before) << Differences(before, after);
    // A value the actions keep is set.
    EXPECT_EQ(Set(h, 9, 20), 0);
    EXPECT_EQ(Value(h, 9), 20);
    api_.Disable(h);
}

TEST_F(SettingsEngineTest, JobActionStatusWithoutItsOptionStoresNothing) {
    // The sample has no proof-print option: the set is refused and the action word keeps
    // what it held.
    ZuntDrvHandle h = Open();
    const std::u16string ini = SettingsIni();
    WritePrivateProfileStringW(kPrinterW, u"zdmAction", u"5", ini.c_str());
    const auto stores = Stores();
    EXPECT_EQ(Set(h, 30, 1), -1);
    EXPECT_EQ(api_.GetLastError(h), kZuntDrvErrorRefused);
    EXPECT_EQ(ReadSetting(u"zdmAction"), u"5");
    EXPECT_EQ(Stores(), stores);
    api_.Disable(h);
}

}  // namespace
}  // namespace zunt::e2e
