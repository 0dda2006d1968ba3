// The descriptor backup, the pictures and notes of controls, and the build's feature
// bits with the server pulls they select.
#include "context/context_extensions.h"
#include "context/sys_memory.h"
#include "context_test_support.h"
#include "items/item_access.h"
#include "items/item_table.h"

namespace zunt::test {
namespace {

// Runs each check that needs live driver state on a context opened inside that test, so changes to
// rows or work-area fields don't carry over to the next. The fixture adds nothing to its base; the
// picture and build-bit checks use plain tests because they need no context. Checks of state plant
// a recognisable value, make the call, then read the same field back to tell a write from no
// action. Null arguments are passed throughout and must yield zero, null or no effect.
class ExtensionsTest : public SamplePrinterTest {};

TEST_F(ExtensionsTest, BackupRestoresTheDescriptorsAroundATrial) {
  ContextPtr ctx = OpenWithRecord();
  ASSERT_TRUE(ctx);
  ItemDescriptor* copies = ItmFindDescriptor(ctx.get(), ITM_dmCopies);
  // A copy by value, because the pointer leads to the live row that the test is about to change.
  const ItemDescriptor before = *copies;

  ItemTable* backup = ItmBackupDescriptors(ctx.get());
  ASSERT_TRUE(backup && backup->rows);
  EXPECT_EQ(backup->count, ctx->items->count);
  EXPECT_EQ(backup->rows[0].side, ctx->items->rows[0].side);  // shared, not copied

  ItmSetRawValue(ctx.get(), ITM_dmCopies, 4);  // marks the row changed
  copies->node = 999;
  copies->uiFlags = 7;
  // The restore call takes over the backup; the test neither frees it nor uses it afterwards.
  ItmRestoreDescriptors(ctx.get(), backup);
  EXPECT_EQ(copies->flags, before.flags);
  EXPECT_EQ(copies->node, before.node);
  EXPECT_EQ(copies->uiFlags, before.uiFlags);
  EXPECT_EQ(ItmGetRawValue(ctx.get(), ITM_dmCopies), 4u);  // the record is the snapshot's business
}

TEST_F(ExtensionsTest, RestoreRefusesBackupsItCannotUse) {
  ContextPtr ctx = OpenWithRecord();
  ContextPtr other = OpenWithRecord();
  ASSERT_TRUE(ctx && other);
  ItemDescriptor* copies = ItmFindDescriptor(ctx.get(), ITM_dmCopies);
  const std::int64_t node = copies->node;
  ItemSideBlock* side = copies->side;
  // A planted value: a restore that wrongly went ahead would overwrite it with the backed-up node.
  copies->node = 999;

  // Another context's rows point at that context's side blocks.
  ItmRestoreDescriptors(ctx.get(), ItmBackupDescriptors(other.get()));
  EXPECT_EQ(copies->node, 999);
  EXPECT_EQ(copies->side, side);

  // A header whose rows could not be had changes nothing and is freed.
  auto* empty = static_cast<ItemTable*>(SysAllocZeroed(sizeof(ItemTable)));
  ItmRestoreDescriptors(ctx.get(), empty);
  EXPECT_EQ(copies->node, 999);

  ItmRestoreDescriptors(ctx.get(), nullptr);
  EXPECT_EQ(ItmBackupDescriptors(nullptr), nullptr);
  // None of the refused restores undid the planted value, so it is put back by hand.
  copies->node = node;
}

TEST(ControlPictures, PicturesAndHintsByControlValueAndState) {
  struct Case {
    std::uint16_t control;
    std::uint16_t value;
    std::uint16_t state;
    std::uint16_t picture;
  };
  // Either of bits 2 and 3 selects the other picture: value 13139 gives 7445 in state 0x0 but 7449
  // in 0x4 or 0x8. An unlisted value or control gives 0.
  const Case cases[] = {
      {2937, 13139, 0x0, 7445},  {2937, 13139, 0x4, 7449}, {2937, 13139, 0x8, 7449},
      {2937, 13137, 0x3, 7447},  // bits 0-1 do not disable
      {2937, 13140, 0xC, 7452},  {2937, 13141, 0x0, 0},     {2937, 0, 0x0, 0},
      {2938, 13139, 0x0, 0},
  };
  for (const Case& c : cases) {
    ControlRecord control{};
    control.controlId = c.control;
    control.state = c.state;
    EXPECT_EQ(ItmGetValuePicture(&control, c.value), c.picture) << c.control << " " << c.value << " " << c.state;
    EXPECT_EQ(ItmGetValueHintId(&control, c.value), 0);
  }
  EXPECT_EQ(ItmGetValuePicture(nullptr, 13139), 0);
  EXPECT_EQ(ItmGetValueHintId(nullptr, 13139), 0);
}

TEST_F(ExtensionsTest, ControlNotesFollowTheFocusedControl) {
  ContextPtr ctx = OpenWithRecord();
  ASSERT_TRUE(ctx);
  const struct {
    std::uint16_t control;
    std::int16_t note;
  } cases[] = {{2002, -1}, {2003, 13187}, {2143, 13189}, {2803, 13196}, {3115, -1}, {2004, 0}, {0, 0}};
  for (const auto& c : cases) {
    // Set to 55 before each call, so an expected 0 proves that the note was written, not merely
    // left alone.
    ctx->work->controlNote = 55;
    ControlRecord control{};
    control.controlId = c.control;
    CtxSetControlNote(ctx.get(), &control);
    EXPECT_EQ(ctx->work->controlNote, c.note) << c.control;
  }
  CtxSetControlNote(ctx.get(), nullptr);
  EXPECT_EQ(ctx->work->controlNote, 0);
  ctx->work->controlNote = 13187;
  CtxClearControlNote(ctx.get());
  EXPECT_EQ(ctx->work->controlNote, 0);
  CtxSetControlNote(nullptr, nullptr);
  CtxClearControlNote(nullptr);
}

TEST(BuildFeatures, OnlyFourBitsAreSet) {
  for (std::uint32_t n = 0; n < 140; ++n) {
    const int expected = (n == 2 || n == 7 || n == 11 || n == 23) ? 1 : 0;
    EXPECT_EQ(CtxHasBuildFeature(n), expected) << n;
  }
  // The largest 32-bit number must also answer 0, so a lookup indexed by the number needs a range
  // check.
  EXPECT_EQ(CtxHasBuildFeature(0xFFFFFFFFu), 0);
}

TEST_F(ExtensionsTest, ServerPullsAndModelFeatures) {
  ContextPtr ctx = OpenWithRecord();
  ASSERT_TRUE(ctx);
  // Bit 0 is off, so the one-time pull never runs; bit 2 is on but names no pull.
  for (std::uint32_t n : {0u, 1u, 2u, 7u, 11u, 200u}) EXPECT_EQ(CtxRunServerPull(n, 0, ctx.get()), 0) << n;

  EXPECT_EQ(ctx->work->modelFeatures, 0u);
  EXPECT_EQ(CtxHasModelFeature(ctx.get(), 0xFFFFFFFFu), 0);
  ctx->work->modelFeatures = 0x10;
  // One shared bit is enough: 0x10 & 0x30 leaves 0x10, so the answer is 1, while 0x10 & 0x20
  // leaves nothing.
  EXPECT_EQ(CtxHasModelFeature(ctx.get(), 0x30), 1);
  EXPECT_EQ(CtxHasModelFeature(ctx.get(), 0x20), 0);
  EXPECT_EQ(CtxHasModelFeature(nullptr, 0x10), 0);
}

}  // namespace
}  // namespace zunt::test
