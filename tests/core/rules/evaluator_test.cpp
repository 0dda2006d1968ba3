// The condition evaluator: cells, operators, item values, the shared stack and its
// bounds; the core judge hook.
#include "items/item_access.h"
#include "items/item_ids.h"
#include "rules/judge_hooks.h"
#include "rules_test_support.h"

#include <cstring>
#include <gtest/gtest.h>
#include <string>

namespace zunt::test {
namespace {

// Runs small condition programs through RuleEvaluate and checks both the result and the stack
// depth left behind. Eval closes a program with its end cell, and Cells views the context's
// condition stack as 32-bit values so that a test can plant or inspect entries. Stack and depth
// belong to the context and are shared by successive and nested runs, so a run must put the depth
// back to where it found it. The last test sets the items behind the core judge hook and asks it
// directly and through a program.
std::int32_t* Cells(DriverContext* ctx) { return static_cast<std::int32_t*>(ctx->work->conditionStack); }

// The program is taken by value, so the end cell goes onto a copy and the caller's cells stay as
// they were.
std::int32_t Eval(Program cells, DriverContext* ctx) {
  cells.push_back(End());
  return RuleEvaluate(cells.data(), ctx);
}

class EvaluatorTest : public RulesTest {};

TEST_F(EvaluatorTest, ProgramsGiveTheirLastValueAndLeaveTheDepthAsFound) {
  ContextPtr ctx = OpenFull();
  ASSERT_NE(ctx, nullptr);
  ItmSetValue(ctx.get(), ITM_dmCopies, 5);
  ItmSetRawValue(ctx.get(), ITM_dmScale, 0xFFFF);  // reads as -1
  // A text item enters a condition as its length, so this one pushes 3.
  ItmSetString(ctx.get(), ItmFindDescriptor(ctx.get(), ITM_dmFormName), u"ABC");
  ItmSetString(ctx.get(), ItmFindDescriptor(ctx.get(), ITM_zdmUserID), u"");
  struct Case {
    const char* what;
    Program cells;
    std::int32_t expected;
  };
  // Cells run in postfix order: copies, 5, Op(1) pushes 5 and 5, then replaces both with 1.
  // Comparisons are unsigned, so -1 counts as 4294967295 and is above 65535. The missing-item case
  // expects 0 although 1 || 0 would give 1, which shows that the run stops there.
  const Case cases[] = {
      {"item == constant", {Item(ITM_dmCopies), Const(5), Op(1)}, 1},
      {"1 > 2", {Const(1), Const(2), Op(6)}, 0},
      {"-1 > 65535, unsigned", {Item(ITM_dmScale), Const(65535), Op(6)}, 1},
      {"-1 < 0, unsigned", {Item(ITM_dmScale), Const(0), Op(7)}, 0},
      {"3 != 3", {Const(3), Const(3), Op(2)}, 0},
      {"2 && 0", {Const(2), Const(0), Op(3)}, 0},
      {"0 || 7", {Const(0), Const(7), Op(4)}, 1},
      {"4 >= 4", {Const(4), Const(4), Op(8)}, 1},
      {"5 <= 4", {Const(5), Const(4), Op(9)}, 0},
      {"! 0", {Const(0), Op(5)}, 1},
      {"! 9", {Const(9), Op(5)}, 0},
      {"the item's value, not 0/1", {Item(ITM_dmCopies)}, 5},
      {"a negative value unchanged", {Item(ITM_dmScale)}, -1},
      {"the same item twice", {Item(ITM_dmCopies), Const(1), Op(6), Item(ITM_dmCopies), Op(3)}, 1},
      {"two items alternating", {Item(ITM_dmCopies), Item(ITM_dmScale), Op(7), Item(ITM_dmCopies), Op(4)}, 1},
      {"an item without a descriptor", {Item(9999)}, 0},
      {"a missing item ends the run at once", {Const(1), Item(9999), Op(4)}, 0},
      {"other kinds and operators are skipped", {Const(7), {9, 1}, Op(11), {0, 0}}, 7},
      {"text length", {Item(ITM_dmFormName)}, 3},
      {"empty text", {Item(ITM_zdmUserID)}, 0},
      {"computed condition", {Item(723), Const(0), Op(1)}, 1},
      {"core hook 1421", {Item(1421)}, 0},
      // Counted as binary by the validator: the evaluator pops one value, and the value
      // left under it must not stay on the stack.
      {"A ! B", {Const(5), Const(0), Op(5)}, 1},
      {"a pop of nothing", {Op(5)}, 0},
      {"an operator short of a value", {Const(1), Op(3)}, 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Eval(c.cells, ctx.get()), c.expected) << c.what;
    // The cases share one context, so a value left behind by one would lie under the next.
    EXPECT_EQ(ctx->work->conditionDepth, 0) << c.what;
  }
  EXPECT_EQ(RuleEvaluate(static_cast<const ConditionCell*>(nullptr), ctx.get()), 0);
  EXPECT_EQ(RuleEvaluate(std::uint64_t{0}, ctx.get()), 0);
}

TEST_F(EvaluatorTest, NestedRunsNeitherEatTheValuesBelowNorWritePastTheStack) {
  ContextPtr ctx = OpenFull();
  ASSERT_NE(ctx, nullptr);
  // An outer evaluation holds two values when an inner one runs.
  Cells(ctx.get())[0] = 11;
  Cells(ctx.get())[1] = 22;
  ctx->work->conditionDepth = 2;
  // The inner run has one value of its own; borrowing the outer 22 would make 1 && 22 give 1.
  EXPECT_EQ(Eval({Const(1), Op(3)}, ctx.get()), 0);
  // Here !22 would give 0 too, so the depth and cell checks below are what show that 22 was left
  // alone.
  EXPECT_EQ(Eval({Op(5)}, ctx.get()), 0);
  EXPECT_EQ(Eval({Const(4), Const(4), Op(1)}, ctx.get()), 1);
  EXPECT_EQ(ctx->work->conditionDepth, 2);
  EXPECT_EQ(Cells(ctx.get())[0], 11);
  EXPECT_EQ(Cells(ctx.get())[1], 22);

  // Pushes past the 256 cells are refused (the sanitizer sees any write past them).
  Program deep(300, Const(1));
  // With two cells in use 254 pushes fit, and a program that needs more gives 0, not the 1 it
  // pushed last.
  EXPECT_EQ(Eval(deep, ctx.get()), 0);
  EXPECT_EQ(ctx->work->conditionDepth, 2);
  ctx->work->conditionDepth = 250;
  // Six pushes from depth 250 fill the stack exactly to 256; a seventh has no cell.
  EXPECT_EQ(Eval(Program(6, Const(1)), ctx.get()), 1);
  EXPECT_EQ(Eval(Program(7, Const(1)), ctx.get()), 0);
  EXPECT_EQ(ctx->work->conditionDepth, 250);
  ctx->work->conditionDepth = 400;  // a depth that is not possible refuses the run
  EXPECT_EQ(Eval({Const(1)}, ctx.get()), 0);
}

TEST_F(EvaluatorTest, TheStackBelongsToContextsWithADescription) {
  ContextPtr bare = OpenWithRecord();
  ASSERT_NE(bare, nullptr);
  ASSERT_EQ(bare->work->conditionStack, nullptr);
  EXPECT_EQ(Eval({Const(1)}, bare.get()), 0);  // no stack, no rules
  ASSERT_EQ(RuleAllocStack(bare.get()), 0);
  EXPECT_NE(bare->work->conditionStack, nullptr);
  EXPECT_EQ(Eval({Const(1)}, bare.get()), 1);
  // Freeing also clears the pointer, and a second call must accept a context that has no stack.
  RuleFreeStack(bare.get());
  EXPECT_EQ(bare->work->conditionStack, nullptr);
  RuleFreeStack(bare.get());
  EXPECT_EQ(RuleAllocStack(nullptr), -1);
  EXPECT_EQ(Eval({Const(1)}, nullptr), 0);
}

TEST_F(EvaluatorTest, CoreJudgeHookHoldsOnlyForAPreviewOfAFrontEndApplication) {
  ContextPtr ctx = OpenFull();
  ASSERT_NE(ctx, nullptr);
  struct Case {
    const char* what;
    std::uint64_t front, api, flags, preview, previewApp;
    std::int32_t expected;
  };
  // The hook needs bit 0x100 set, the API item 0, bit 0 of item 704 clear, and both preview items
  // nonzero. The second row keeps to this with other bits set, and each later row breaks one
  // condition.
  const Case cases[] = {
      {"all hold", 0x100, 0, 0, 1, 1, 1},
      {"other bits do not matter", 0x1FF, 0, 0xFE, 0x80, 0x40, 1},
      {"front-end bit clear", 0x200, 0, 0, 1, 1, 0},
      {"through the API", 0x100, 1, 0, 1, 1, 0},
      {"private flag bit 0", 0x100, 0, 1, 1, 1, 0},
      {"no preview print", 0x100, 0, 0, 0, 1, 0},
      {"no preview application", 0x100, 0, 0, 1, 0, 0},
  };
  for (const Case& c : cases) {
    ItmSetRawValue(ctx.get(), ITM_zdmFrontFunc, c.front);
    ItmSetRawValue(ctx.get(), ITM_zdmAPIUseFlag, c.api);
    ItmSetRawValue(ctx.get(), 704, c.flags);
    ItmSetRawValue(ctx.get(), ITM_zdmPreviewPrint, c.preview);
    ItmSetRawValue(ctx.get(), 705, c.previewApp);
    EXPECT_EQ(JudgeCoreHook(ctx.get(), kJudgeHookCoreFirst), c.expected) << c.what;
    // An item cell with a hook's number pushes the hook's answer.
    EXPECT_EQ(Eval({Item(kJudgeHookCoreFirst)}, ctx.get()), c.expected) << c.what;
    // Only the first core hook has a meaning.
    EXPECT_EQ(JudgeCoreHook(ctx.get(), 1421), 0) << c.what;
    EXPECT_EQ(JudgeCoreHook(ctx.get(), kJudgeHookCoreLast), 0) << c.what;
  }
}

}  // namespace
}  // namespace zunt::test
