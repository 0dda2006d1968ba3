// Judge expressions, rule blocks and Exclusive entries.
#include "compile_helpers.h"
#include "description/rule_expression.h"

#include <gtest/gtest.h>

namespace zunt::desc {
namespace {

using test::Cells;
using test::Compile;

// The program of a one-Judge description, or "refused".
std::string JudgeCells(const std::string& expression) {
    // The text holds a single statement, so an empty list of judges means that this statement was
    // refused.
    auto compiled = Compile("*Judge 1: " + expression + "\n");
    if (compiled->judges.empty()) return "refused";
    return Cells(compiled->judges[0].program);
}

std::string Repeat(const std::string& text, int count) {
    std::string out;
    for (int i = 0; i < count; ++i) out += text;
    return out;
}

TEST(DescJudges, ExpressionsCompileLeftToRight) {
    struct Case {
        std::string expression;
        std::string cells;
    };
    // In these cells 1 marks an option by item number, 2 a value and 3 an operator, which follows
    // its operands; {3,10} ends the program. So {1,12}{2,1}{3,1} is ZUD_Copies == 1. In the third
    // row the 2 is compared with the result of &&, not with ZUD_Scale; brackets give the other
    // reading. A value keeps only its low 16 bits, so 70000 becomes 70000 - 65536 = 4464. A
    // leading ! has no left operand and is refused.
    const Case cases[] = {
        {"ZUD_PrintQuality == DMRESO_600DPI", "{1,14}{2,600}{3,1}{3,10}"},
        {"( ZUD_PrintQuality == DMRESO_600DPI )", "{1,14}{2,600}{3,1}{3,10}"},
        // No precedence: ((A == B) && C) == D.
        {"ZUD_Copies == 1 && ZUD_Scale == 2", "{1,12}{2,1}{3,1}{1,11}{3,3}{2,2}{3,1}{3,10}"},
        {"( ( ZUD_Copies == 1 ) && ( ZUD_Scale == 2 ) )", "{1,12}{2,1}{3,1}{1,11}{2,2}{3,1}{3,3}{3,10}"},
        // An operator still pending after a group is applied before the end.
        {"( ZUD_Copies == 1 ) && ( ZUD_Scale == 2 )", "{1,12}{2,1}{3,1}{1,11}{2,2}{3,1}{3,3}{3,10}"},
        {"ZUD_Copies >= 70000", "{1,12}{2,4464}{3,8}{3,10}"},
        // Any other character ends the expression, also inside a group.
        {"ZUD_Copies > 1 - junk", "{1,12}{2,1}{3,6}{3,10}"},
        {"! ZUD_PrintQuality", "refused"},
        {"ZUD_Copies ==", "refused"},
        {"ZUD_Copies == NoSuchName", "refused"},
        {"ZUD_Copies =! 1", "refused"},
        {") ZUD_Copies", "refused"},
        {"", "refused"},
    };
    for (const Case& c : cases) EXPECT_EQ(JudgeCells(c.expression), c.cells) << c.expression;
}

TEST(DescJudges, NamesNumbersAndInlining) {
    auto compiled = Compile(
        "*Judge 12=Res600: ZUD_PrintQuality == DMRESO_600DPI\n"
        "*Judge 0=Zero: ZUD_Copies > 1\n"
        "*Judge 5=Broken: ZUD_Copies == Unknown\n"
        "*Judge 13: ( Res600 && ZUD_Copies > 1 )\n"
        "*Judge 14: Broken && Res600\n"
        "*Judge 12: ZUD_Copies > 9\n");
    ASSERT_EQ(compiled->judges.size(), 3u);
    EXPECT_EQ(compiled->judges[0].number, 12);
    // Four cells, the end cell included, at four bytes each.
    EXPECT_EQ(compiled->judges[0].Size(), 16);
    // Res600 is replaced by its own cells without their end cell. Reading then goes on from left
    // to right, which gives ((Res600 && ZUD_Copies) > 1).
    EXPECT_EQ(Cells(compiled->judges[1].program), "{1,14}{2,600}{3,1}{1,12}{3,3}{2,1}{3,6}{3,10}");
    // A later Judge with the same number does not change what the name gives.
    EXPECT_EQ(compiled->FindJudge(12), &compiled->judges[0]);
    for (std::uint32_t line : {2u, 3u, 5u}) EXPECT_TRUE(compiled.Refused(line)) << line;
}

TEST(DescJudges, StackDepthLimits) {
    // Puts all the values ahead of the operators, so the stack has to hold count of them at once:
    // 127 fit and 128 do not.
    auto values = [](int count) { return Repeat("1 ", count) + Repeat("== ", count - 1); };
    EXPECT_NE(JudgeCells(values(127)), "refused");
    EXPECT_EQ(JudgeCells(values(128)), "refused");
    // "A ! B" validates as a binary operator, but the evaluator applies '!' to one value
    // and leaves A behind: programs that would pile up past the stack limit are refused.
    EXPECT_EQ(JudgeCells("ZUD_Copies ! 1"), "{1,12}{2,1}{3,5}{3,10}");
    // Each further ! 1 leaves one more value behind, so 126 of them after the first 1 pile up to
    // 127, the deepest that passes. One more makes 128.
    EXPECT_NE(JudgeCells("1" + Repeat(" ! 1", 126)), "refused");
    EXPECT_EQ(JudgeCells("1" + Repeat(" ! 1", 127)), "refused");
}

TEST(DescJudges, NestingAndGrowthAreCapped) {
    // Nesting exactly as deep as the cap is still allowed; one bracket more is refused.
    EXPECT_NE(JudgeCells(Repeat("( ", kMaxGroupNesting) + "1" + Repeat(" )", kMaxGroupNesting)), "refused");
    EXPECT_EQ(JudgeCells(Repeat("( ", kMaxGroupNesting + 1) + "1" + Repeat(" )", kMaxGroupNesting + 1)), "refused");
    EXPECT_EQ(JudgeCells(Repeat("(", 100000)), "refused");

    // Each Judge doubles the one before; the compile stops at the length cap.
    std::string text = "*Judge 1=J1: ZUD_Copies > 1\n";
    // The first Judge has 3 cells before its end cell, and each next one twice as many plus the
    // &&: 7, 15, 31 and so on. Once one goes over the cap its name is not stored, so the Judges
    // built on it fail as well.
    for (int i = 2; i <= 20; ++i)
        text += "*Judge " + std::to_string(i) + "=J" + std::to_string(i) + ": ( J" + std::to_string(i - 1) + " && J" +
                std::to_string(i - 1) + " )\n";
    auto compiled = Compile(text);
    ASSERT_FALSE(compiled->judges.empty());
    EXPECT_LT(compiled->judges.size(), 20u);
    for (const auto& judge : compiled->judges) EXPECT_LE(judge.program.size(), kMaxProgramCells + 1);
}

TEST(DescJudges, LongTokensRefuseTheirStatement) {
    std::string name(128, 'A');
    EXPECT_EQ(JudgeCells("ZUD_Copies == " + name), "refused");
    EXPECT_EQ(JudgeCells("ZUD_Copies == " + std::string(130, '1')), "refused");
    // In an Item block an ordinary unknown word such as NotAValue only reads as 0, as the block
    // test below shows, so it is the length of this one that refuses the statement.
    auto block = Compile("*Item 1: { DMRESO_600DPI " + name + " NULL NULL }\n");
    EXPECT_TRUE(block->items.empty());
}

TEST(DescReferences, PrefixesNumbersAndNames) {
    EXPECT_EQ(RuleParseReference("Judge12"), kRefJudge | 12);
    // AlertAction3 also begins with Alert, so the longer prefix has to win over the shorter one.
    EXPECT_EQ(RuleParseReference("AlertAction3"), kRefAlertAction | 3);
    EXPECT_EQ(RuleParseReference("Alert3"), kRefAlert | 3);
    EXPECT_EQ(RuleParseReference("NULL"), 0);
    // Digits alone do not make a numbered reference: without a known prefix the whole word counts
    // as a name.
    EXPECT_EQ(RuleParseReference("Res600"), kRefName);
    EXPECT_EQ(RuleNumberInWord("12=PaperRules"), 12);
    // Letters between the digits are skipped and the minus ahead of them counts, so -1 and 2 join
    // to -12.
    EXPECT_EQ(RuleNumberInWord("a-1b2"), -12);
}

TEST(DescRuleBlocks, EntriesFillTheirFieldsInCycles) {
    auto compiled = Compile(
        "*Judge 7=Seven: ZUD_Copies > 7\n"
        "*OpenUI *ZUD_PrintQuality: PickOne\n*ZUD_PrintQuality DMRESO_600DPI: \"a\"\n"
        "*ZUD_PrintQuality DMRESO_300DPI: \"b\"\n*DefaultZUD_PrintQuality: DMRESO_300DPI\n*CloseUI\n"
        "*Item 3=Conditions: { DMRESO_600DPI Seven NULL Judge9 NotAValue Item3 Judge0 Seven }\n"
        "*Action 5=Steps: { ZUD_PrintQuality Default ZUD_Copies 12 NotAKeyword DMRESO_600DPI ZUD_TonerSave Junk }\n"
        "*Transact 2: { NULL Action5 Judge7 Steps Seven Action6 }\n"
        "*AlertAction 4: { IDOKBUTTON Transact2 NoPage NoControl IDNOBUTTON NULL }\n"
        "*Alert 1: { Seven ZUD_ManualFeedMessage MB_ICONSTOP MB_YESNO AlertOkApply AlertAction4 "
        "NULL NoMessage Bogus Bogus Bogus NULL }\n");
    ASSERT_EQ(compiled->items.size(), 1u);
    const auto& item = compiled->items[0].entries;
    // Eight words make two entries of value, exclusion, disabling and lock. A word that does not
    // fit its field reads as 0 but still uses up its place, so the fields after it stay in step.
    ASSERT_EQ(item.size(), 2u);
    EXPECT_EQ(item[0].valueId, 600);
    EXPECT_EQ(item[0].exclusion, 7);
    EXPECT_EQ(item[0].disabling, 0);
    EXPECT_EQ(item[0].lock, 9);  // a number that names no Judge is linked to nothing later
    EXPECT_EQ(item[1].valueId, 0);
    EXPECT_EQ(item[1].exclusion, 0);  // Item3 where a Judge is expected
    EXPECT_EQ(item[1].lock, 7);

    const auto& steps = compiled->actions[0].entries;
    ASSERT_EQ(steps.size(), 4u);
    EXPECT_EQ(steps[0].target, 14);
    // This is the value id 300, not the position 1 that the option node keeps as its default.
    EXPECT_EQ(steps[0].value, 300);  // the option's default
    EXPECT_EQ(steps[1].value, 12);
    EXPECT_EQ(steps[2].target, 0);
    EXPECT_EQ(steps[2].value, 600);
    EXPECT_EQ(steps[3].target, 68);
    EXPECT_EQ(steps[3].value, 0);

    const auto& transact = compiled->transacts[0].entries;
    ASSERT_EQ(transact.size(), 3u);
    EXPECT_EQ(transact[0].condition, 0);
    EXPECT_EQ(transact[0].steps, 5);
    EXPECT_EQ(transact[1].condition, 7);
    // Steps is the name given to Action 5, so the name and the reference Action5 yield the same
    // number.
    EXPECT_EQ(transact[1].steps, 5);
    // The text has no Action 6, yet its number is kept, so whatever follows the reference has to
    // allow for a missing block.
    EXPECT_EQ(transact[2].steps, 6);

    const auto& answers = compiled->alertActions[0].entries;
    // The second entry has only two of its four words and is stored all the same.
    ASSERT_EQ(answers.size(), 2u);
    EXPECT_EQ(answers[0].answer, 1);
    EXPECT_EQ(answers[0].actions, 2);
    EXPECT_EQ(answers[1].answer, 7);

    const auto& alerts = compiled->alerts[0].entries;
    ASSERT_EQ(alerts.size(), 2u);
    EXPECT_EQ(alerts[0].condition, 7);
    EXPECT_EQ(alerts[0].messageId, 502);
    EXPECT_EQ(alerts[0].icon, 0x10);
    EXPECT_EQ(alerts[0].buttons, 4);
    EXPECT_EQ(alerts[0].alertKind, 2);
    EXPECT_EQ(alerts[0].answers, 4);
    EXPECT_EQ(alerts[1].messageId, 0);
    // An unknown word gives the -1 of the alert tables, which is 0xFFFF in 16 bits. That keeps it
    // apart from 0, the value of MB_OK and AlertAtOnce.
    EXPECT_EQ(alerts[1].icon, 0xFFFF);
    EXPECT_EQ(alerts[1].buttons, 0xFFFF);
    EXPECT_EQ(alerts[1].alertKind, 0xFFFF);
}

TEST(DescRuleBlocks, PageTargetsComeFromTheTemplatePages) {
    PageRecord pages[1] = {};
    pages[0].pageId = 9;
    pages[0].name = "ZUD_IDD_BASIC";
    PageTable table{1, pages};
    const char* text = "*Action 1: { ZUD_IDD_BASIC 3 }\n*AlertAction 1: { IDOKBUTTON NULL ZUD_IDD_BASIC NULL }\n";
    auto with = Compile(text, &table);
    // The page table lets ZUD_IDD_BASIC be found by name, and kind records that the 9 is a page id
    // and not an item number.
    EXPECT_EQ(with->actions[0].entries[0].target, 9);
    EXPECT_EQ(with->actions[0].entries[0].kind, kTargetPage);
    EXPECT_EQ(with->alertActions[0].entries[0].pageId, 9);
    auto without = Compile(text);
    // Without a page table the same name is unknown, and the entry falls back to an item target.
    EXPECT_EQ(without->actions[0].entries[0].kind, kTargetItem);
    EXPECT_EQ(without->alertActions[0].entries[0].pageId, 0);
}

TEST(DescRuleBlocks, RefusedBlocksLeaveNothingBehind) {
    auto compiled = Compile(
        "*Exclusive: { ZUD_Copies NULL NULL NULL NULL NULL NULL NULL }\n"
        "*Item 0: { DMRESO_600DPI NULL NULL NULL }\n"
        "*Item 1: DMRESO_600DPI NULL\n"
        "*Exclusive: ZUD_Scale NULL\n"
        "*Exclusive: { ZUD_Scale Judge1 Judge2 Item3 Alert4 Transact5 Transact6 Judge7 ZUD_Orientation }\n");
    EXPECT_TRUE(compiled->items.empty());
    ASSERT_EQ(compiled->exclusives.size(), 3u);
    EXPECT_EQ(compiled->exclusives[0].uiNumber, 12);
    // The references are stored as bare numbers, although the text defines none of the rules they
    // point to.
    const ConditionRecord& full = compiled->exclusives[1];
    EXPECT_EQ(full.uiNumber, 11);
    EXPECT_EQ(full.exclusion, 1);
    EXPECT_EQ(full.disabling, 2);
    EXPECT_EQ(full.valueConditions, 3);
    EXPECT_EQ(full.alerts, 4);
    EXPECT_EQ(full.actions, 5);
    EXPECT_EQ(full.actions2, 6);
    EXPECT_EQ(full.lock, 7);
    EXPECT_EQ(compiled->exclusives[2].uiNumber, 7);  // a partial cycle still makes an entry
    for (std::uint32_t line : {2u, 3u, 4u}) EXPECT_TRUE(compiled.Refused(line)) << line;
}

}  // namespace
}  // namespace zunt::desc
