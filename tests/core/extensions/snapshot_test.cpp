// The snapshot stack: levels, restore and discard, and the font-substitution table
// that the font page parks under a snapshot.
#include "context/context_extensions.h"
#include "context/feature_modules.h"
#include "context_test_support.h"
#include "core/sys_memory.h"
#include "items/item_access.h"
#include "items/item_table.h"

#include <cstring>
#include <vector>

namespace zunt::test {
namespace {

class SnapshotTest : public SamplePrinterTest {
 protected:
  void SetUp() override {
    SamplePrinterTest::SetUp();
    ctx_ = OpenWithRecord();
    ASSERT_TRUE(ctx_);
    events_.clear();
    // Module 3 records the events it sees.
    ctx_->work->modules->entries[3].event = [](DriverContext*, std::uint32_t event, void*, void*) {
      events_.push_back(event);
      return 0;
    };
  }
  DriverContext* Ctx() { return ctx_.get(); }
  std::uint32_t Copies() { return static_cast<std::uint32_t>(ItmGetRawValue(Ctx(), ITM_dmCopies)); }

  // A font-substitution table of `count` entries, installed as the record's table.
  std::uint32_t InstallTable(std::int16_t count) {
    void* table = SysAllocZeroed(128 * static_cast<std::size_t>(count));
    const std::uint32_t reference = CtxAttachList(Ctx(), table);
    ItmSetRawValue(Ctx(), ITM_zdmFontTableNum, static_cast<std::uint16_t>(count));
    ItmSetRawValue(Ctx(), ITM_zdmFontTable, reference);
    return reference;
  }
  // What the font page does on its first replacement: park the record's table.
  void ParkTable() {
    ContextWorkArea& w = *Ctx()->work;
    const auto reference = static_cast<std::uint32_t>(ItmGetRawValue(Ctx(), ITM_zdmFontTable));
    w.savedFontTable = CtxResolveList(Ctx(), reference);
    w.savedFontTableCount = static_cast<std::int32_t>(ItmGetRawValue(Ctx(), ITM_zdmFontTableNum));
    ItmSetRawValue(Ctx(), ITM_zdmFontTable, 0);
  }

  ContextPtr ctx_;
  static inline std::vector<std::uint32_t> events_;
};

TEST_F(SnapshotTest, PopsBringBackTheLevelsNewestFirst) {
  ItmSetRawValue(Ctx(), ITM_dmCopies, 1);
  CtxPushSnapshot(Ctx());
  ItmSetRawValue(Ctx(), ITM_dmCopies, 2);
  Ctx()->work->pendingUpdates = 0x20;
  CtxPushSnapshot(Ctx());
  ItmSetRawValue(Ctx(), ITM_dmCopies, 3);
  Ctx()->work->pendingUpdates = 0x40;
  ASSERT_EQ(Ctx()->work->changed, 1);

  CtxPopSnapshot(Ctx(), 1);  // the second push
  EXPECT_EQ(Copies(), 2u);
  EXPECT_EQ(Ctx()->work->pendingUpdates, 0x20);
  EXPECT_EQ(Ctx()->work->changed, 0);
  EXPECT_EQ(ItmFindDescriptor(Ctx(), ITM_dmCopies)->flags & kGroupChangeMarkMask, 0u);

  ItmSetRawValue(Ctx(), ITM_dmCopies, 7);
  CtxPopSnapshot(Ctx(), 0);  // the first push is dropped, the record stays
  EXPECT_EQ(Copies(), 7u);
  EXPECT_EQ(events_, (std::vector<std::uint32_t>{26, 26, 27}));
}

TEST_F(SnapshotTest, PopsBeyondThePushesRestoreNothing) {
  struct Case {
    std::uint32_t pushes;
    std::vector<std::uint32_t> restored;  // dmCopies after each of four pops
  };
  // Before each pop the record holds 9; a pop that restores nothing leaves it. A fourth
  // push drops the oldest level.
  const Case cases[] = {
      {1, {1, 9, 9, 9}},
      {3, {3, 2, 1, 9}},
      {4, {4, 3, 2, 9}},
  };
  for (const Case& c : cases) {
    for (std::uint32_t copies = 1; copies <= c.pushes; ++copies) {
      ItmSetRawValue(Ctx(), ITM_dmCopies, copies);
      CtxPushSnapshot(Ctx());
    }
    std::vector<std::uint32_t> restored;
    for (int i = 0; i < 4; ++i) {
      ItmSetRawValue(Ctx(), ITM_dmCopies, 9);
      CtxPopSnapshot(Ctx(), 1);
      restored.push_back(Copies());
    }
    EXPECT_EQ(restored, c.restored) << c.pushes << " pushes";
    EXPECT_EQ(Ctx()->work->changed, 1) << "the last pop restored a level";
  }
}

TEST_F(SnapshotTest, APopWithoutAPushLeavesTheRecord) {
  ItmSetRawValue(Ctx(), ITM_dmCopies, 5);
  Ctx()->work->pendingUpdates = 0x10;
  CtxPopSnapshot(Ctx(), 1);
  EXPECT_EQ(Copies(), 5u);
  EXPECT_EQ(Ctx()->work->pendingUpdates, 0x10);
  const std::uint16_t extensionStart = Ctx()->devmode->priv.sectionStart[1];  // packed member
  EXPECT_EQ(extensionStart, kDmSection2Start);
  EXPECT_TRUE(events_.empty());
}

TEST_F(SnapshotTest, ContextsWithoutARecordIgnoreTheStack) {
  ContextPtr bare(CtxCreate(Printer(), Printer(), nullptr, CTX_OPEN_BARE, CTX_KIND_GENERAL, 0, nullptr));
  ASSERT_TRUE(bare);
  ASSERT_EQ(bare->devmode, nullptr);
  CtxPushSnapshot(bare.get());
  CtxPopSnapshot(bare.get(), 1);
  CtxPushSnapshot(nullptr);
  CtxPopSnapshot(nullptr, 0);
}

// The font page parks the old table at its first replacement and installs a new one;
// the pop settles which of the two survives. The leak checker sees any table lost.
TEST_F(SnapshotTest, RestoreBringsTheParkedFontTableBack) {
  const std::uint32_t old = InstallTable(2);
  void* oldTable = CtxResolveList(Ctx(), old);
  CtxPushSnapshot(Ctx());
  ParkTable();
  const std::uint32_t replacement = InstallTable(5);

  CtxPopSnapshot(Ctx(), 1);
  EXPECT_EQ(ItmGetRawValue(Ctx(), ITM_zdmFontTable), old);
  EXPECT_EQ(ItmGetRawValue(Ctx(), ITM_zdmFontTableNum), 2u);
  EXPECT_EQ(CtxResolveList(Ctx(), old), oldTable);
  EXPECT_EQ(CtxResolveList(Ctx(), replacement), nullptr);  // freed
  EXPECT_EQ(Ctx()->work->savedFontTable, nullptr);
  EXPECT_EQ(Ctx()->work->savedFontTableCount, 0);
}

TEST_F(SnapshotTest, DiscardKeepsTheReplacementAndFreesTheParkedTable) {
  const std::uint32_t old = InstallTable(2);
  CtxPushSnapshot(Ctx());
  ParkTable();
  const std::uint32_t replacement = InstallTable(5);
  void* replacementTable = CtxResolveList(Ctx(), replacement);

  CtxPopSnapshot(Ctx(), 0);
  EXPECT_EQ(ItmGetRawValue(Ctx(), ITM_zdmFontTable), replacement);
  EXPECT_EQ(CtxResolveList(Ctx(), replacement), replacementTable);
  EXPECT_EQ(CtxResolveList(Ctx(), old), nullptr);  // freed
  EXPECT_EQ(Ctx()->work->savedFontTable, nullptr);
}

TEST_F(SnapshotTest, AReleasedContextFreesAStillParkedTableOnce) {
  InstallTable(2);
  CtxPushSnapshot(Ctx());
  ParkTable();
  InstallTable(3);
  ctx_.reset();  // ASan reports a double free or a leak here
}

}  // namespace
}  // namespace zunt::test
