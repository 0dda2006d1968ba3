// The descriptor cache of the computed conditions.
#include "judge_test_support.h"
#include "judges/judge_items.h"

#include <set>

namespace zunt::test {
namespace {

using JudgeCacheTest = JudgeTest;

// The items the conditions keep descriptors of: the often-read settings, the tray
// paper, orientation and lock items, the tray options, the finisher members and the
// folding units.
std::set<std::uint16_t> CachedItems() {
  std::set<std::uint16_t> ids = {7, 13, 56, 58, 62, 63, 92, 94, 120, 121, 123, 125, 693, 694,
                                 10018, 10021, 10022, 10049, 10050, 10296, 10297};
  auto range = [&](std::uint16_t first, std::uint16_t last) {
    for (std::uint16_t id = first; id <= last; ++id) ids.insert(id);
  };
  range(10143, 10146), range(10148, 10149), range(10157, 10162), ids.insert(10168), range(10170, 10172);
  range(10175, 10178), range(10180, 10181), range(10189, 10194), ids.insert(10200), range(10202, 10204);
  range(10239, 10242), range(10244, 10245), range(10253, 10258), ids.insert(10264), range(10266, 10267);
  range(10058, 10061), range(10074, 10084), range(10086, 10103);
  return ids;
}

TEST_F(JudgeCacheTest, ExactlyTheOftenReadItemsHaveASlot) {
  const std::set<std::uint16_t> cached = CachedItems();
  EXPECT_EQ(JudgeCacheSlotCount(), static_cast<int>(cached.size()));
  std::set<int> slots;
  for (std::uint16_t id : cached) {
    EXPECT_GE(JudgeCacheSlotOf(id), 0) << id;
    slots.insert(JudgeCacheSlotOf(id));
  }
  EXPECT_EQ(slots.size(), cached.size());
  // Read each time: the other special trays, the papers of 744 and 745, the free sizes.
  for (std::uint16_t id : {127, 408, 1003, 8, 46, 340, 341, 342, 916, 917, 918, 14, 227, 47, 48, 10085, 10147})
    EXPECT_EQ(JudgeCacheSlotOf(id), -1) << id;
}

TEST_F(JudgeCacheTest, ASecondEvaluationLooksUpNoCachedItem) {
  // Settings that walk the whole automatic scan and every finisher and folding path.
  Set({{ITM_dmDefaultSource, tc::Auto}, {ITM_zdmSourceOptionTypeLCT1, 1}, {ITM_zdmSourceOptionTypeManual, 1},
       {ITM_zdmSourceOptionTypeMulti, 1}, {ITM_zdmFuncSelectNup, 1}, {ITM_zdmFuncSelectDuplex, 1},
       {ITM_zdmFuncSelectPunch, 1}, {ITM_zdmFuncSelectStaple, 1}, {ITM_zdmStapleType, 0x21}, {ITM_zdmPunchType, 1},
       {ITM_zdmOutputOption2TypeFIN2NA, 1}, {ITM_zdmFoldingType, 5}, {ITM_zdmCoverInputTray, tc::Tray3}});
  for (std::uint16_t id = 10175; id <= 10204; ++id) Set({{id, pc::A4}});
  Output(pc::A4);
  std::vector<std::uint32_t> first;
  for (std::uint16_t id = kJudgeConditionFirst; id <= kJudgeRangeLast; ++id) first.push_back(Judge(id));
  int filled = 0;
  for (const ItemDescriptor* slot : ctx_->work->judgeItemCache) filled += slot != nullptr;
  EXPECT_GT(filled, 60);

  DescriptorLookups().clear();
  for (std::uint16_t id = kJudgeConditionFirst; id <= kJudgeRangeLast; ++id)
    EXPECT_EQ(Judge(id), first[id - kJudgeConditionFirst]) << id;
  const std::set<std::uint16_t> cached = CachedItems();
  for (const auto& [id, count] : DescriptorLookups()) EXPECT_EQ(cached.count(id), 0u) << id << " looked up " << count;
  // The items read each time are looked up again (the counter sees the lookups).
  EXPECT_GT(DescriptorLookups()[ITM_zdmOutPaperSize], 0);
  EXPECT_GT(DescriptorLookups()[ITM_wdmChapterTray], 0);
}

}  // namespace
}  // namespace zunt::test
