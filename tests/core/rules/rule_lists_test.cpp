// Condition slots, alert lists, action lists and alert answers over rule records built
// in memory as a relocated image holds them (links are pointers).
#include "core/library_kind.h"
#include "items/item_access.h"
#include "items/item_ids.h"
#include "rules/action_lists.h"
#include "rules/alerts.h"
#include "rules/condition_slots.h"
#include "rules_test_support.h"

#include "user/winuser.h"

#include <gtest/gtest.h>

namespace zunt::test {
namespace {

// Builds condition, alert and action records in local variables and runs the rule functions over
// them. The helpers fill steps and entries and join them with LinkTo, where a link of 0 means no
// condition or the end of a list. Links refer to the objects themselves, so a linked object must
// stay in place until the run is over, and the lists are therefore built from their last element
// to their first. Results show in return values, in the context's items and in the keyboard focus.
const Program kTrue = {Const(1), End()};
const Program kFalse = {Const(0), End()};

// Zeroed first, so kind stays 0, which makes this a step that writes value into the item named by
// target. The step is returned by value; other steps must link to the caller's variable.
ActionStep SetStep(std::uint16_t item, std::int32_t value, const ActionStep* next = nullptr) {
  ActionStep step{};
  step.target = item;
  step.value = value;
  step.next = next ? LinkTo(*next) : 0;
  return step;
}

// Kind 1 turns target into a page number: running the step ends the list and returns that number.
ActionStep PageStep(std::uint16_t page, const ActionStep* next = nullptr) {
  ActionStep step = SetStep(page, 0, next);
  step.kind = 1;
  return step;
}

// A null condition leaves the link at 0, and such an entry runs unconditionally. An alert without
// a condition is treated the other way round and is never chosen.
ActionEntry Entry(const Program* condition, const ActionStep& steps, const ActionEntry* next = nullptr) {
  ActionEntry entry{};
  entry.condition = condition ? LinkTo(*condition) : 0;
  entry.steps = LinkTo(steps);
  entry.next = next ? LinkTo(*next) : 0;
  return entry;
}

class RuleListsTest : public RulesTest {};

TEST_F(RuleListsTest, SlotsOfTheOptionAndOfItsValues) {
  ContextPtr ctx = OpenFull();
  ASSERT_NE(ctx, nullptr);
  ValueConditionEntry later{};  // a second entry for value 5 is never reached
  later.valueId = 5;
  // All three slots hold here, so if the search went past the first entry for value 5, the
  // exclusion and lock results expected as 0 below would become 1.
  later.exclusion = later.disabling = later.lock = LinkTo(kTrue);
  ValueConditionEntry five{};
  five.valueId = 5;
  five.exclusion = LinkTo(kFalse);
  five.disabling = LinkTo(kTrue);
  five.next = LinkTo(later);
  ConditionRecord record{};
  record.exclusion = LinkTo(kTrue);
  record.lock = LinkTo(kFalse);  // disabling left empty
  record.valueConditions = LinkTo(five);
  OptionNode node{};
  node.conditions = LinkTo(record);
  const OptionNode bareNode{};

  EXPECT_EQ(RuleFindValueEntry(&record, 5), &five);
  EXPECT_EQ(RuleFindValueEntry(&record, 9), nullptr);
  EXPECT_EQ(RuleFindValueEntry(nullptr, 5), nullptr);
  struct Case {
    const ConditionRecord* record;
    std::uint16_t value;
    std::int32_t excluded, disabled, locked, excludedOrMissing;
  };
  // Value 0 asks the option's own slots, any other value the slots of its entry. The last column
  // is also 1 when there is no record or no entry: value 9 is not excluded but missing, while
  // value 5 has an entry whose exclusion fails and gives 0.
  const Case cases[] = {
      {&record, 0, 1, 0, 0, 1},
      {&record, 5, 0, 1, 0, 0},   // the entry's empty lock slot never holds
      {&record, 9, 0, 0, 0, 1},   // a value without an entry
      {nullptr, 0, 0, 0, 0, 1},
      {nullptr, 5, 0, 0, 0, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << (c.record ? "record" : "no record") << " value " << c.value);
    EXPECT_EQ(RuleTestExclusion(c.record, c.value, ctx.get()), c.excluded);
    EXPECT_EQ(RuleTestDisabled(c.record, c.value, ctx.get()), c.disabled);
    EXPECT_EQ(RuleTestLocked(c.record, c.value, ctx.get()), c.locked);
    EXPECT_EQ(RuleTestExclusionOrMissing(c.record, c.value, ctx.get()), c.excludedOrMissing);
    // The node always carries the record, so its answers can be compared only with the cases that
    // use that record.
    if (c.record) {
      EXPECT_EQ(RuleIsExcluded(&node, c.value, ctx.get()), c.excluded);
      EXPECT_EQ(RuleIsDisabled(&node, c.value, ctx.get()), c.disabled);
      EXPECT_EQ(RuleIsLocked(&node, c.value, ctx.get()), c.locked);
    }
    // A node without conditions, like no node at all, is neither excluded nor locked.
    EXPECT_EQ(RuleIsExcluded(&bareNode, c.value, ctx.get()), 0);
    EXPECT_EQ(RuleIsLocked(nullptr, c.value, ctx.get()), 0);
  }
}

TEST_F(RuleListsTest, TheFirstAlertWhoseConditionHoldsAndNeverOneWithout) {
  ContextPtr ctx = OpenFull();
  ASSERT_NE(ctx, nullptr);
  // Linked as unconditional, off, active, last: the search has to pass one entry without a
  // condition and one that is false, then stop at 7 before reaching 8.
  AlertEntry last{}, active{}, off{}, unconditional{};
  last.condition = LinkTo(kTrue);
  last.messageId = 8;
  active.condition = LinkTo(kTrue);
  active.messageId = 7;
  active.next = LinkTo(last);
  off.condition = LinkTo(kFalse);
  off.messageId = 6;
  off.next = LinkTo(active);
  unconditional.messageId = 5;
  unconditional.next = LinkTo(off);
  EXPECT_EQ(RuleFindActiveAlert(&unconditional, ctx.get()), &active);
  EXPECT_EQ(RuleFirstTrueValue(&unconditional, ctx.get()), 7);
  // Cuts the chain so that just the entry without a condition is left, which gives no alert and
  // the value 0.
  unconditional.next = 0;
  EXPECT_EQ(RuleFindActiveAlert(&unconditional, ctx.get()), nullptr);
  EXPECT_EQ(RuleFirstTrueValue(&unconditional, ctx.get()), 0);
  EXPECT_EQ(RuleFirstTrueValue(nullptr, ctx.get()), 0);

  ConditionRecord record{};
  // Starts the record's list at the false entry; its link to the active one is still in place, so
  // the node also gives 7.
  record.alerts = LinkTo(off);
  OptionNode node{};
  node.conditions = LinkTo(record);
  EXPECT_EQ(RuleGetActiveAlert(&node, ctx.get()), 7);
  EXPECT_EQ(RuleGetActiveAlert(nullptr, ctx.get()), 0);
}

TEST_F(RuleListsTest, ActionEntriesRunUnderTheirConditionsAndATrueSharedConditionIsAskedAgain) {
  ContextPtr ctx = OpenFull();
  ASSERT_NE(ctx, nullptr);
  const Program copiesIsOne = {Item(ITM_dmCopies), Const(1), Op(1), End()};
  const Program sameText = copiesIsOne;  // an equal copy is a program of its own
  // 1: copies == 1, sets copies 2 and scale 50. 2: the same program, now false.
  // 3: no condition, sets copies 3. 4: the equal copy, false.
  const ActionStep scale50 = SetStep(ITM_dmScale, 50), copies2 = SetStep(ITM_dmCopies, 2, &scale50);
  const ActionStep scale99 = SetStep(ITM_dmScale, 99), copies3 = SetStep(ITM_dmCopies, 3),
                   quality = SetStep(ITM_dmPrintQuality, 300);
  const ActionEntry fourth = Entry(&sameText, quality), third = Entry(nullptr, copies3, &fourth),
                    second = Entry(&copiesIsOne, scale99, &third), first = Entry(&copiesIsOne, copies2, &second);
  // With copies at 1 the first entry runs and leaves copies 2 and scale 50. The second then asks
  // the same program again and finds it false; reusing the earlier answer would set scale to 99.
  // The third sets copies to 3, so the fourth fails as well and the quality stays 600.
  ItmSetValue(ctx.get(), ITM_dmCopies, 1);
  ItmSetValue(ctx.get(), ITM_dmPrintQuality, 600);
  EXPECT_EQ(RuleRunActionList(&first, ctx.get()), 0);
  EXPECT_EQ(ItmGetValue(ctx.get(), ITM_dmScale), 50u);
  EXPECT_EQ(ItmGetValue(ctx.get(), ITM_dmCopies), 3u);
  EXPECT_EQ(ItmGetValue(ctx.get(), ITM_dmPrintQuality), 600u);
  EXPECT_EQ(RuleRunActionList(nullptr, ctx.get()), 0);
}

TEST_F(RuleListsTest, APageStepStopsTheWholeList) {
  ContextPtr ctx = OpenFull();
  ASSERT_NE(ctx, nullptr);
  // The steps run as copies 8, page 77, scale 11, so there is one step before the page step and
  // one after it.
  const ActionStep after = SetStep(ITM_dmScale, 11), page = PageStep(77, &after),
                   before = SetStep(ITM_dmCopies, 8, &page), later = SetStep(ITM_dmOrientation, 21);  // landscape
  const ActionEntry second = Entry(nullptr, later), first = Entry(&kTrue, before, &second);
  ItmSetValue(ctx.get(), ITM_dmScale, 100);
  ItmSetValue(ctx.get(), ITM_dmOrientation, 20);  // portrait
  // What ran before the page step is kept: copies is 8. The rest of this entry and the whole
  // second entry are dropped, so scale and orientation keep the values set above.
  EXPECT_EQ(RuleRunActionList(&first, ctx.get()), 77);
  EXPECT_EQ(ItmGetValue(ctx.get(), ITM_dmCopies), 8u);
  EXPECT_EQ(ItmGetValue(ctx.get(), ITM_dmScale), 100u);
  EXPECT_EQ(ItmGetValue(ctx.get(), ITM_dmOrientation), 20u);
}

TEST_F(RuleListsTest, BuiltInFunctionStepsRunOnlyInTheInterfaceLibrary) {
  // Function 0x10002 is cut to 16 bits: number 2 asks for the refresh 0x10000000.
  const ActionStep builtIn = SetStep(ITM_wdmBuiltInFunc, 0x10002);
  const ActionEntry entry = Entry(nullptr, builtIn);
  for (auto library : {LibraryKind::Interface, LibraryKind::Graphics, LibraryKind::Service}) {
    SCOPED_TRACE(static_cast<int>(library));
    // Set before the context is opened, so that opening and running both happen under the same
    // library kind.
    CoreSetLibraryKind(library);
    ContextPtr ctx = OpenFull();
    ASSERT_NE(ctx, nullptr);
    CtxAddPendingUpdates(ctx.get(), 0);
    EXPECT_EQ(RuleRunActionList(&entry, ctx.get()), 0);
    const bool interface = library == LibraryKind::Interface;
    EXPECT_EQ((CtxGetPendingUpdates(ctx.get()) & 0x10000000u) != 0, interface);
    // The interface library carries out the function and leaves the item at 0; in the others the
    // number cut from 0x10002 stays there as 2.
    EXPECT_EQ(ItmGetRawValue(ctx.get(), ITM_wdmBuiltInFunc), interface ? 0u : 2u);
  }
}

TEST_F(RuleListsTest, AnAnswerRunsTheActionsBoundToIt) {
  ContextPtr ctx = OpenFull();
  ASSERT_NE(ctx, nullptr);
  const ActionStep copies4 = SetStep(ITM_dmCopies, 4), page = PageStep(33);
  const ActionEntry okActions = Entry(nullptr, copies4), cancelActions = Entry(nullptr, page);
  AlertAnswer cancel{};
  cancel.answer = 2;
  cancel.actions = LinkTo(cancelActions);
  cancel.pageId = 999;  // no such page: no focus to move
  cancel.controlId = 5;
  AlertAnswer ok{};
  ok.answer = 1;
  ok.actions = LinkTo(okActions);
  ok.next = LinkTo(cancel);
  AlertEntry alert{};
  alert.answers = LinkTo(ok);

  ItmSetValue(ctx.get(), ITM_dmCopies, 1);
  // The answers are linked as 1, then 2, so a search for 3 reaches the end of the list.
  EXPECT_EQ(RuleRunAlertAnswer(nullptr, &alert, 3, ctx.get()), 0);  // no such answer: nothing runs
  EXPECT_EQ(ItmGetValue(ctx.get(), ITM_dmCopies), 1u);
  EXPECT_EQ(RuleRunAlertAnswer(nullptr, &alert, 1, ctx.get()), 0);
  EXPECT_EQ(ItmGetValue(ctx.get(), ITM_dmCopies), 4u);
  // The page number from the bound action list comes back as the result of the answer.
  EXPECT_EQ(RuleRunAlertAnswer(nullptr, &alert, 2, ctx.get()), 33);
  EXPECT_EQ(RuleRunAlertAnswer(nullptr, nullptr, 1, ctx.get()), 0);
  const AlertEntry noAnswers{};
  EXPECT_EQ(RuleRunAlertAnswer(nullptr, &noAnswers, 1, ctx.get()), 0);
}

// The answer's control takes the keyboard focus when its page's dialog is open; a page that
// is not shown has no window, and the focus stays where it was.
TEST_F(RuleListsTest, AnAnswerFocusesTheControlItNamesOnAnOpenPage) {
  ContextPtr ctx = OpenFull();
  ASSERT_NE(ctx, nullptr);
  // A plain popup window serves as the page's dialog. The two edit fields are its children, and
  // for a child window the menu argument carries the control id, here 4 and 5.
  HWND dialog = CreateWindowExW(0, u"Static", u"page", WS_POPUP | WS_VISIBLE, 0, 0, 200, 100, nullptr, nullptr,
                                nullptr, nullptr);
  ASSERT_NE(dialog, nullptr);
  HWND other = CreateWindowExW(0, u"Edit", u"", WS_CHILD | WS_VISIBLE, 0, 0, 50, 20, dialog,
                               reinterpret_cast<HMENU>(4), nullptr, nullptr);
  HWND named = CreateWindowExW(0, u"Edit", u"", WS_CHILD | WS_VISIBLE, 0, 30, 50, 20, dialog,
                               reinterpret_cast<HMENU>(5), nullptr, nullptr);
  PageRecord rows[1] = {};
  rows[0].pageId = 7;
  rows[0].hwnd = dialog;
  PageTable table{1, rows};
  // The table put in its place is a local declared after the context and so is gone before the
  // context is closed. The original pointer must be put back before the test ends.
  PageTable* const template_ = ctx->pages;
  ctx->pages = &table;
  AlertAnswer cancel{};
  // No actions are bound to this answer, so the result is 0 and the move of the focus is its one
  // effect.
  cancel.answer = 2;
  cancel.pageId = 7;
  cancel.controlId = 5;
  AlertEntry alert{};
  alert.answers = LinkTo(cancel);

  // The focus starts on control 4, so finding it on control 5 afterwards shows that the answer
  // moved it.
  SetFocus(other);
  EXPECT_EQ(RuleRunAlertAnswer(nullptr, &alert, 2, ctx.get()), 0);
  EXPECT_EQ(GetFocus(), named);
  // The page keeps its row but has no window, as when it is not open.
  rows[0].hwnd = nullptr;
  SetFocus(other);
  EXPECT_EQ(RuleRunAlertAnswer(nullptr, &alert, 2, ctx.get()), 0);
  EXPECT_EQ(GetFocus(), other);
  ctx->pages = template_;
  // Destroying the dialog destroys its two child controls with it.
  DestroyWindow(dialog);
}

}  // namespace
}  // namespace zunt::test
