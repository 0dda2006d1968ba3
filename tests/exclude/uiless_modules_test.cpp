// The module table of the service and graphics libraries: contexts opened as each library
// opens them take the hooks that work on settings alone, and the pages' hooks stay out.
#include "context/context_extensions.h"
#include "context/feature_modules.h"
#include "context/uiless_modules.h"
#include "core/library_kind.h"
#include "items/item_access.h"
#include "items/item_ids.h"
#include "settingsfiles/stamps.h"
#include "storage/ini_access.h"
#include "support/rules_test_support.h"

#include <cstring>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace zunt::test {
namespace {

class UiLessModulesTest : public RulesTest, public ::testing::WithParamInterface<LibraryKind> {
protected:
    void SetUp() override {
        RulesTest::SetUp();
        CoreSetLibraryKind(GetParam());
        ctx_ = OpenFull();
        ASSERT_NE(ctx_, nullptr);
        ASSERT_NE(ctx_->work->modules, nullptr);
        ASSERT_EQ(ctx_->work->modules->count, kUcfModuleCount);
    }
    DriverContext* ctx() { return ctx_.get(); }
    std::vector<std::uint8_t> Record() {
        const auto* p = reinterpret_cast<const std::uint8_t*>(ctx()->devmode);
        return {p, p + sizeof(DevmodeRecord)};
    }
    ContextPtr ctx_;
};

TEST_P(UiLessModulesTest, RowsKeepTheInterfaceTablesShapeWithoutPages) {
    const UcfModuleHolder& holder = *ctx()->work->modules;
    for (int i = 0; i < holder.count; ++i) {
        SCOPED_TRACE(i);
        // Only the chapters keep a state block (8 bytes: the saved rows' pointer).
        EXPECT_EQ(holder.entries[i].stateSize, i == 4 ? 8 : 0);
        EXPECT_EQ(holder.entries[i].state != nullptr, i == 4);
        EXPECT_NE(holder.entries[i].message, nullptr);
    }
    // No module answers a page message: the dispatch answers what the built-in hook does.
    for (std::uint32_t message : {0x110u, 0x111u, 0x8007u})
        EXPECT_EQ(CtxDispatchModuleMessage(ctx(), nullptr, nullptr, message, 0, 0), 0);
}

TEST_P(UiLessModulesTest, NumbersOfThePagesChangeNothing) {
    // Custom paper size (200-205), the lock page (318-323, 326), the print-method page (250,
    // 324) and a number no module owns (152).
    const auto before = Record();
    for (std::uint16_t code : {200, 203, 205, 318, 322, 323, 326, 250, 324, 152}) {
        SCOPED_TRACE(code);
        EXPECT_EQ(CtxNotifyModules(ctx(), code), 0);
    }
    EXPECT_EQ(Record(), before);
}

TEST_P(UiLessModulesTest, RestoreNumbersAnswerOnlyWhileTheDefaultLockIsOn) {
    // 10005 restores item 40 ("BF_" and its member key) from the reference copy.
    const std::uint64_t reference = ItmGetReferenceValue(ctx(), 40);
    ItmSetRawValue(ctx(), 40, reference + 1);
    ASSERT_EQ(ItmGetRawValue(ctx(), ITM_zdmLock000InfoBitDefault), 0u);
    EXPECT_EQ(CtxNotifyModules(ctx(), 10005), 0);
    EXPECT_EQ(ItmGetRawValue(ctx(), 40), reference + 1);
    ItmSetRawValue(ctx(), ITM_zdmLock000InfoBitDefault, 1);
    EXPECT_EQ(CtxNotifyModules(ctx(), 10005), 1);
    EXPECT_EQ(ItmGetRawValue(ctx(), 40), reference);
    // A number of the range that names no item is not answered.
    const auto before = Record();
    EXPECT_EQ(CtxNotifyModules(ctx(), 11976), 0);
    EXPECT_EQ(Record(), before);
}

TEST_P(UiLessModulesTest, LockSnapshotAndSeparationCycle) {
    ItmSetRawValue(ctx(), ITM_dmDefaultSource, 261);
    ItmSetRawValue(ctx(), ITM_zdmMediaType, 3);
    ItmSetRawValue(ctx(), ITM_zdmPrnMethod, 2);
    ItmSetRawValue(ctx(), ITM_dmColor, 2);
    EXPECT_EQ(CtxNotifyModules(ctx(), 312), 1);
    EXPECT_EQ(ItmGetRawValue(ctx(), ITM_wdmLock001Info), 261u);
    EXPECT_EQ(ItmGetRawValue(ctx(), ITM_wdmLock002Info), 3u);
    EXPECT_EQ(ItmGetRawValue(ctx(), ITM_wdmLock006Info), 2u);
    EXPECT_EQ(ItmGetRawValue(ctx(), ITM_wdmLock008Info), 2u);

    ItmSetRawValue(ctx(), ITM_zdmSeparationSheetCycle, 5);
    ItmSetRawValue(ctx(), ITM_dmCopies, 0);
    EXPECT_EQ(CtxNotifyModules(ctx(), 901), 1);  // no copies: the cycle stays
    EXPECT_EQ(ItmGetRawValue(ctx(), ITM_zdmSeparationSheetCycle), 5u);
    ItmSetRawValue(ctx(), ITM_dmCopies, 3);
    EXPECT_EQ(CtxNotifyModules(ctx(), 901), 1);
    EXPECT_EQ(ItmGetRawValue(ctx(), ITM_zdmSeparationSheetCycle), 3u);
}

// 327 keeps the current watermark in the stamp zdmWmID names, while the watermark is on
// and that stamp is listed; it is answered either way.
TEST_P(UiLessModulesTest, KeepTheWatermarkInItsListedStamp) {
    ItemDescriptor* text = ItmFindDescriptor(ctx(), ITM_wdmWmChar);
    ItmSetRawValue(ctx(), ITM_zdmWmKind, 1);
    for (const char16_t* stored : {u"first", u"second"}) {
        ItmSetString(ctx(), text, stored);
        ASSERT_GE(UlistAppendStamp(ctx()), 0);
    }
    const std::int32_t count = UlistGetStampCount(ctx());
    ItmSetString(ctx(), text, u"changed");
    struct Case {
        std::uint32_t on;
        std::int32_t stamp;
        const char16_t* kept;
    } const cases[] = {{0, count - 1, u"second"}, {1, count, u"second"}, {1, count - 1, u"changed"}};
    for (const Case& c : cases) {
        ItmSetRawValue(ctx(), ITM_zdmFuncSelectWaterMark, c.on);
        ItmSetRawValue(ctx(), ITM_zdmWmID, static_cast<std::uint64_t>(c.stamp));
        EXPECT_EQ(CtxNotifyModules(ctx(), 327), 1);
        CtxPushSnapshot(ctx());
        UlistApplyStamp(ctx(), count - 1);
        WCHAR read[80] = {};
        ItmGetString(ctx(), text, read, 80);
        CtxPopSnapshot(ctx(), 1);
        EXPECT_EQ(std::u16string(read), c.kept) << c.on << " " << c.stamp;
        EXPECT_EQ(UlistGetStampCount(ctx()), count);
    }
}

TEST_P(UiLessModulesTest, LockEventsForceTheTrayIntoTheListedPresetsUntilLifted) {
    // One preset file listed in the settings INI, naming its own paper source.
    const WCHAR* ini = CtxGetSettingsIniPath(ctx());
    const WCHAR* section = CtxGetSectionName(ctx());
    std::u16string folder = ini;
    folder.resize(folder.rfind(u'\\'));
    CreateDirectoryW(folder.c_str(), nullptr);
    const std::u16string preset = folder + u"\\Drawing.zsd";
    const std::u16string key = ItmGetMemberName(ctx(), ITM_dmDefaultSource);
    const std::u16string lockKey = key + u"Lock";
    ASSERT_TRUE(IniWriteString(section, key.c_str(), u"256", preset.c_str()));
    ASSERT_TRUE(IniWriteString(section, u"Count", u"1", ini));
    ASSERT_TRUE(IniWriteString(section, u"PresetList0", preset.c_str(), ini));
    auto read = [&](const std::u16string& name) {
        WCHAR value[64] = {};
        IniReadString(section, name.c_str(), u"absent", value, 64, preset.c_str());
        return std::u16string(value);
    };

    // The merge of a connection raises 60, then 59; the locked tray replaces the preset's.
    ItmSetRawValue(ctx(), ITM_dmDefaultSource, 261);
    ItmSetRawValue(ctx(), ITM_zdmLock000InfoBitTray, 1);
    EXPECT_EQ(CtxFireModuleEvent(ctx(), 60, nullptr), 1);
    EXPECT_EQ(CtxFireModuleEvent(ctx(), 59, nullptr), 1);
    EXPECT_EQ(read(key), u"261");
    EXPECT_EQ(read(lockKey), u"256");
    // Forced again, the preset's own source stays the one first kept.
    ItmSetRawValue(ctx(), ITM_dmDefaultSource, 262);
    EXPECT_EQ(CtxFireModuleEvent(ctx(), 59, nullptr), 1);
    EXPECT_EQ(read(key), u"262");
    EXPECT_EQ(read(lockKey), u"256");
    // The stamps and the export are the pages' library's: not answered here.
    for (std::uint32_t event : {61u, 62u, 63u, 64u}) EXPECT_EQ(CtxFireModuleEvent(ctx(), event, nullptr), 0);

    ItmSetRawValue(ctx(), ITM_zdmLock000InfoBitTray, 0);
    EXPECT_EQ(CtxFireModuleEvent(ctx(), 59, nullptr), 1);
    EXPECT_EQ(read(key), u"256");
    EXPECT_EQ(read(lockKey), u"absent");
}

TEST_P(UiLessModulesTest, ChapterStateStaysNullThroughSnapshotsAndPageEnds) {
    const UcfModuleEntry& chapters = ctx()->work->modules->entries[4];
    ASSERT_NE(chapters.state, nullptr);
    auto isNull = [&] {
        void* saved = nullptr;
        std::memcpy(&saved, chapters.state, sizeof saved);
        return saved == nullptr;
    };
    CtxPushSnapshot(ctx());  // event 26
    EXPECT_TRUE(isNull());
    CtxPopSnapshot(ctx(), 1);  // event 27
    EXPECT_TRUE(isNull());
    for (std::uint32_t event : {3u, 25u, 26u, 27u}) EXPECT_EQ(CtxFireModuleEvent(ctx(), event, nullptr), 0);
    EXPECT_TRUE(isNull());
    // The member-key passes still keep every item but the chapters' own out (events 4, 5).
    PrnMemberKeyVeto veto{2, ItmFindDescriptor(ctx(), 40), 0};
    EXPECT_EQ(CtxFireModuleEvent(ctx(), kPrnEventMemberKeyLoad, &veto), 1);
    EXPECT_EQ(veto.veto, 1u);
    PrnMemberKeyVeto own{2, ItmFindDescriptor(ctx(), 996), 0};
    EXPECT_EQ(CtxFireModuleEvent(ctx(), kPrnEventMemberKeySave, &own), 0);
    EXPECT_EQ(own.veto, 0u);
}

INSTANTIATE_TEST_SUITE_P(Libraries, UiLessModulesTest, ::testing::Values(LibraryKind::Service, LibraryKind::Graphics),
                         [](const auto& info) { return info.param == LibraryKind::Service ? "Service" : "Graphics"; });

// Each library takes its table by the kind it sets at attach: the interface library keeps
// its own, with the pages' modules.
using InterfaceModulesTest = RulesTest;

TEST_F(InterfaceModulesTest, EachLibraryTakesItsOwnTable) {
    std::int32_t count = 0;
    EXPECT_NE(UcfGetModuleTable(&count), UcfUiLessModuleTable());
    EXPECT_EQ(count, kUcfModuleCount);
    for (LibraryKind kind : {LibraryKind::Service, LibraryKind::Graphics}) {
        CoreSetLibraryKind(kind);
        EXPECT_EQ(UcfGetModuleTable(&count), UcfUiLessModuleTable());
    }
}

}  // namespace
}  // namespace zunt::test
