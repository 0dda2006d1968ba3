// The descriptor backup, the pictures and notes of controls, and the build's feature
// bits with the server pulls they select.
#include "context/context_extensions.h"
#include "context/feature_modules.h"
#include "context/server_pull.h"
#include "context_test_support.h"
#include "core/sys_memory.h"
#include "items/item_access.h"
#include "items/item_table.h"
#include "language/resource_strings.h"

#include <array>
#include <cstdint>
#include <utility>
#include <vector>

namespace zunt::test {
namespace {

class ExtensionsTest : public SamplePrinterTest {};

TEST_F(ExtensionsTest, BackupRestoresTheDescriptorsAroundATrial) {
  ContextPtr ctx = OpenWithRecord();
  ASSERT_TRUE(ctx);
  ItemDescriptor* copies = ItmFindDescriptor(ctx.get(), ITM_dmCopies);
  const ItemDescriptor before = *copies;

  ItemTable* backup = ItmBackupDescriptors(ctx.get());
  ASSERT_TRUE(backup && backup->rows);
  EXPECT_EQ(backup->count, ctx->items->count);
  EXPECT_EQ(backup->rows[0].side, ctx->items->rows[0].side);  // shared, not copied

  ItmSetRawValue(ctx.get(), ITM_dmCopies, 4);  // marks the row changed
  copies->node = 999;
  copies->uiFlags = 7;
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
  copies->node = node;
}

TEST(ControlPictures, PicturesAndHintsByControlValueAndState) {
  struct Case {
    std::uint16_t control;
    std::uint16_t value;
    std::uint16_t state;
    std::uint16_t picture;
  };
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
  EXPECT_EQ(CtxHasBuildFeature(0xFFFFFFFFu), 0);
}

TEST(ServerPulls, OnlyTheSetFeatureBitsSelectAPull) {
  // Bit 0 is off, so the one-time pull never runs; bits 2, 11 and 23 are on but name
  // no pull; bit 7 selects the pull with the user lists.
  for (std::uint32_t n = 0; n < 140; ++n)
    EXPECT_EQ(CtxSelectServerPull(n), n == 7 ? &SrvPullWithUserLists : nullptr) << n;
  EXPECT_EQ(CtxSelectServerPull(0xFFFFFFFFu), nullptr);
}

TEST_F(ExtensionsTest, ModelFeatures) {
  ContextPtr ctx = OpenWithRecord();
  ASSERT_TRUE(ctx);
  EXPECT_EQ(ctx->work->modelFeatures, 0u);
  EXPECT_EQ(CtxHasModelFeature(ctx.get(), 0xFFFFFFFFu), 0);
  ctx->work->modelFeatures = 0x10;
  EXPECT_EQ(CtxHasModelFeature(ctx.get(), 0x30), 1);
  EXPECT_EQ(CtxHasModelFeature(ctx.get(), 0x20), 0);
  EXPECT_EQ(CtxHasModelFeature(nullptr, 0x10), 0);
}

// The three broadcasts over hooks that record which module heard and answer as the
// case says: module order, the first non-zero answer stops, modules without a hook are
// passed over, and the pages' own handling comes before any module's message hook.
std::vector<int> g_heard;
std::array<std::int32_t, kUcfModuleCount> g_answers;
std::int32_t g_pageAnswer = 0;

template <int I>
std::int32_t HeardNotify(DriverContext*, std::uint16_t, void*) {
  g_heard.push_back(I);
  return g_answers[I];
}
template <int I>
std::int32_t HeardMessage(DriverContext*, PageRecord*, ControlRecord*, std::uint32_t, std::uintptr_t, std::intptr_t,
                          void*) {
  g_heard.push_back(I);
  return g_answers[I];
}
template <int I>
std::int32_t HeardEvent(DriverContext*, std::uint32_t, void*, void*) {
  g_heard.push_back(I);
  return g_answers[I];
}
std::int32_t PageHandler(DriverContext*, PageRecord*, ControlRecord*, std::uint32_t, std::uintptr_t, std::intptr_t) {
  g_heard.push_back(-1);
  return g_pageAnswer;
}

template <std::size_t... I>
void InstallRecorders(UcfModuleHolder& holder, std::index_sequence<I...>) {
  ((holder.entries[I].notify = HeardNotify<I>, holder.entries[I].message = HeardMessage<I>,
    holder.entries[I].event = HeardEvent<I>),
   ...);
}

TEST_F(ExtensionsTest, BroadcastsRunInModuleOrderUntilOneAnswers) {
  ContextPtr ctx = OpenWithRecord();
  ASSERT_TRUE(ctx && ctx->work->modules);
  UcfModuleHolder& holder = *ctx->work->modules;
  ASSERT_EQ(holder.count, kUcfModuleCount);
  CtxSetBuiltInMessageHook(PageHandler);

  struct Case {
    const char* what;
    std::vector<std::pair<int, std::int32_t>> answers;  // module, answer
    int withoutHook;                                     // -1: every module has hooks
    std::vector<int> heard;
    std::int32_t result;
  };
  const Case cases[] = {
      {"nobody answers", {}, -1, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9}, 0},
      {"module 3 answers", {{3, 5}}, -1, {0, 1, 2, 3}, 5},
      {"the first answer wins", {{6, 2}, {8, 4}}, -1, {0, 1, 2, 3, 4, 5, 6}, 2},
      {"a negative answer stops too", {{0, -1}}, -1, {0}, -1},
      {"the last module answers", {{9, 7}}, -1, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9}, 7},
      {"a module without hooks is passed over", {{4, 3}}, 2, {0, 1, 3, 4}, 3},
  };
  enum class Kind { Notify, Message, Event };
  for (const Kind kind : {Kind::Notify, Kind::Message, Kind::Event})
    for (const Case& c : cases) {
      InstallRecorders(holder, std::make_index_sequence<kUcfModuleCount>());
      if (c.withoutHook >= 0) {
        holder.entries[c.withoutHook].notify = nullptr;
        holder.entries[c.withoutHook].message = nullptr;
        holder.entries[c.withoutHook].event = nullptr;
      }
      g_answers.fill(0);
      for (const auto& [module, answer] : c.answers) g_answers[module] = answer;
      g_heard.clear();
      g_pageAnswer = 0;
      std::int32_t result = 0;
      std::vector<int> heard = c.heard;
      switch (kind) {
        case Kind::Notify: result = CtxNotifyModules(ctx.get(), 500); break;
        case Kind::Event: result = CtxFireModuleEvent(ctx.get(), 500, nullptr); break;
        case Kind::Message:
          result = CtxDispatchModuleMessage(ctx.get(), nullptr, nullptr, 0x110, 0, 0);
          heard.insert(heard.begin(), -1);  // the pages' handling first
          break;
      }
      EXPECT_EQ(g_heard, heard) << c.what << " kind " << static_cast<int>(kind);
      EXPECT_EQ(result, c.result) << c.what << " kind " << static_cast<int>(kind);
    }

  // A message the pages handle reaches no module, whatever the modules would answer.
  g_answers.fill(1);
  g_heard.clear();
  g_pageAnswer = 9;
  EXPECT_EQ(CtxDispatchModuleMessage(ctx.get(), nullptr, nullptr, 0x110, 0, 0), 9);
  EXPECT_EQ(g_heard, std::vector<int>{-1});

  // Without modules only the pages see a message; the other broadcasts answer 0.
  UcfModuleHolder* saved = ctx->work->modules;
  ctx->work->modules = nullptr;
  g_heard.clear();
  g_pageAnswer = 0;
  EXPECT_EQ(CtxDispatchModuleMessage(ctx.get(), nullptr, nullptr, 0x110, 0, 0), 0);
  EXPECT_EQ(CtxNotifyModules(ctx.get(), 500), 0);
  EXPECT_EQ(CtxFireModuleEvent(ctx.get(), 500, nullptr), 0);
  EXPECT_EQ(g_heard, std::vector<int>{-1});
  ctx->work->modules = saved;
  CtxSetBuiltInMessageHook(nullptr);
  // The context is freed with event 2, which must not reach the recorders any more.
  for (std::int32_t i = 0; i < holder.count; ++i) holder.entries[i].event = nullptr;
}

}  // namespace
}  // namespace zunt::test
