// The PJL variables of the command exclusion: each tied to its item, with the value
// words and the links and conditions the rules rely on.
#include "zunt/pjl/pjl_commands.h"

#include <gtest/gtest.h>
#include <string>

namespace {

// Compares the PJL variable table with a written-out copy of its names and item numbers, then
// follows its pointers downwards. A command row leads to a value list, the list to its value rows,
// and a value row to two chains of terms, one for links and one for its condition. Row order
// matters, because the later tests reach variables by index, such as rows[27] for NUP. The count
// lookup works from an address, so it is also given addresses that belong to no list.
TEST(PjlCommandTable, RowsTieEachVariableToItsItem) {
    const PjlCommandTable& table = ItmGetPjlCommandTable();
    // The capacity is one more than the 35 variables; the extra row has a null name, checked at
    // the end of this test, and ends the table.
    EXPECT_EQ(table.capacity, 36);
    ASSERT_EQ(ItmGetPjlCommandCount(), 35);
    const struct { const char* name; std::uint64_t item; } expected[] = {
        {"COLLATE", 119},         {"OUTBIN", 53},           {"TRAY", 13},             {"MEMORYSIZE", 10012},
        {"USERCODE", 203},        {"ROLLPAPER1", 10191},    {"ROLLPAPER2", 10192},    {"TRAYPAPER2", 10189},
        {"ROLLPAPERORIENT1", 10159}, {"ROLLPAPERORIENT2", 10160}, {"TRAYPAPERORIENT1", 10157},
        {"TRAYPAPERORIENT2", 10158}, {"MANUALPAPERORIENT", 10170}, {"ROLLPAPERMEDIA1", 10223},
        {"ROLLPAPERMEDIA2", 10224}, {"TRAYPAPERMEDIA1", 10221}, {"TRAYPAPERMEDIA2", 10222},
        {"MANUALPAPERMEDIA", 10234}, {"APLPAGESIZE", 8},    {"APLPAGELAYOUT", 7},     {"PAPER", 46},
        {"COPIES", 12},           {"SCALETYPE", 87},        {"PAPERSCALEH", 90},      {"PAPERSCALEW", 89},
        {"MARGINODD", 98},        {"MARGINEVEN", 99},       {"NUP", 92},              {"NUPENCLOSURE", 93},
        {"MEDIATYPE", 54},        {"DSTRESOLUTIONH", 39},   {"DSTRESOLUTIONW", 38},   {"SRCRESOLUTIONH", 17},
        {"SRCRESOLUTIONW", 14},   {"COLORSELECT", 15},
    };
    for (int i = 0; i < 35; ++i) {
        const PjlCommandRow& row = table.rows[i];
        EXPECT_EQ(std::string(row.name), expected[i].name);
        EXPECT_EQ(row.item, expected[i].item) << row.name;
        // These two fields are unset in all 35 rows, so a row that starts to use one needs this
        // check changed.
        EXPECT_EQ(row.nodeSelector, 0u);
        EXPECT_EQ(row.links, nullptr);
        // A listed choice carries its list; a node row has none (a range at most).
        if (row.source == kPjlSourceList) {
            ASSERT_NE(row.values, nullptr) << row.name;
            EXPECT_GT(ItmGetPjlValueCount(row.values), 0) << row.name;
        } else {
            EXPECT_EQ(row.source, kPjlSourceNode);
            if (row.values) {
                // A node row may still point to a list object. That object then has no rows and
                // can carry a range condition, as the scale rows do.
                EXPECT_EQ(row.values->count, 0);
            }
        }
    }
    EXPECT_EQ(table.rows[35].name, nullptr);
    // Index 4 is USERCODE, a text, and index 21 is COPIES, a number.
    EXPECT_EQ(table.rows[4].kind, kPjlKindText);
    EXPECT_EQ(table.rows[21].kind, kPjlKindNumber);
    // usage is a set of bits: COLLATE carries two of them, while ROLLPAPER1 in row 5 carries a
    // single one.
    EXPECT_EQ(table.rows[0].usage, kPjlUseCommand | kPjlUsePrinterOption);
    EXPECT_EQ(table.rows[5].usage, kPjlUsePrinterValue);
}

TEST(PjlCommandTable, ValueCountsByListAddress) {
    const PjlCommandRow* rows = ItmGetPjlCommandTable().rows;
    const struct { int row; std::int32_t count; } lists[] = {
        {0, 3}, {1, 4}, {2, 6}, {5, 24}, {7, 10}, {8, 2}, {13, 11}, {18, 24}, {19, 2}, {20, 35}, {22, 3},
        {27, 16}, {28, 2}, {30, 2}, {31, 2}, {34, 1},
    };
    for (const auto& l : lists) {
        EXPECT_EQ(ItmGetPjlValueCount(rows[l.row].values), l.count) << rows[l.row].name;
        // The address of a list's first row gives the same count as the address of the list
        // itself, so callers may hold either.
        EXPECT_EQ(ItmGetPjlValueCount(rows[l.row].values->rows), l.count) << rows[l.row].name;
    }
    int known = 0;
    for (const PjlValueList* const* list = ItmGetPjlValueLists(); known < kPjlValueListCount; ++list, ++known)
        ASSERT_NE(*list, nullptr);
    int unrelated = 0;
    // The argument points to a plain int. The lookup has to compare the address with the known
    // lists before reading through it, since there is no list behind this pointer.
    EXPECT_EQ(ItmGetPjlValueCount(&unrelated), 0);
    EXPECT_EQ(ItmGetPjlValueCount(nullptr), 0);
    // The command table is a real table of this module but not a value list, so its address gives
    // 0 too.
    EXPECT_EQ(ItmGetPjlValueCount(&ItmGetPjlCommandTable()), 0);
}

TEST(PjlCommandTable, LinksAndConditions) {
    const PjlCommandRow* rows = ItmGetPjlCommandTable().rows;
    // NUP 4IN1P2: zdmNUPPOSTKind := 2 and zdmFuncSelectNup := 1, the first term joined.
    const PjlValueRow& fourUp = rows[27].values->rows[4];
    EXPECT_EQ(std::string(fourUp.text), "4IN1P2");
    EXPECT_EQ(fourUp.value, 37u);
    ASSERT_NE(fourUp.links, nullptr);
    // join 1 on the first term ties it to the next one, so both settings belong to the choice; the
    // last term has join 0 and a null next.
    EXPECT_EQ(fourUp.links->join, 1u);
    EXPECT_EQ(fourUp.links->item, 91u);
    EXPECT_EQ(fourUp.links->value, 2u);
    ASSERT_NE(fourUp.links->next, nullptr);
    EXPECT_EQ(fourUp.links->next->item, 56u);
    EXPECT_EQ(fourUp.links->next->join, 0u);
    EXPECT_EQ(fourUp.links->next->next, nullptr);
    // OUTBIN LOWER=49 is offered with the folder or the fan: two alternatives.
    const PjlValueRow& lower = rows[1].values->rows[2];
    EXPECT_EQ(lower.value, 49u);
    ASSERT_NE(lower.condition, nullptr);
    // Here join is 0 although a further term follows. That is the difference from the NUP chain
    // above: the terms are alternatives, and either one is enough.
    EXPECT_EQ(lower.condition->join, 0u);
    EXPECT_EQ(lower.condition->next->item, 10296u);
    // OFF rows have no value of their own; the CUSTOM free sizes are output only.
    EXPECT_EQ(rows[0].values->rows[2].flags, kPjlValueNoValue);
    EXPECT_EQ(rows[20].values->rows[34].flags, kPjlValueOutputOnly);
    // CUSTOM has the value 393 in the PAPER list but 256 in the other lists that end with it, so
    // the word alone does not fix the value.
    EXPECT_EQ(rows[20].values->rows[34].value, 393u);
    // The scale percentages apply while zdmScaleType is 1.
    ASSERT_NE(rows[23].values, nullptr);
    // Item 87 is the one that the SCALETYPE row carries, which ties the range of PAPERSCALEH to
    // that variable.
    EXPECT_EQ(rows[23].values->rangeCondition->item, 87u);
    EXPECT_EQ(rows[23].values->rangeCondition->value, 1u);
}

// Every list in table order: its count, its first and last words and the last one's value,
// and every row a PJL word whose chains end.
TEST(PjlCommandTable, EveryListHoldsItsRows) {
    // A word need not be unique within a list: the second list both begins and ends with UPPER, so
    // its rows are told apart by more than their text.
    const struct {
        std::int32_t count;
        const char* first;
        const char* last;
        std::uint64_t lastValue;
    } expected[kPjlValueListCount] = {
        {3, "SORT", "OFF", 0},          {4, "UPPER", "UPPER", 0},       {6, "ALL", "MANUAL", 4},
        {24, "NONE", "CUSTOM", 256},    {10, "NONE", "CUSTOM", 256},    {2, "PORTRAIT", "LANDSCAPE", 1},
        {11, "PLAINORRECYCLED", "VELLUM", 275}, {24, "A0", "CUSTOM", 256}, {2, "PORTRAIT", "LANDSCAPE", 2},
        {35, "SAME", "CUSTOM", 393},    {3, "PAPERDEFSCALE", "OFF", 0}, {16, "2IN1P1", "OFF", 0},
        {2, "CHAINSTITCH", "OFF", 0},   {2, "300", "600", 600},         {2, "300", "600", 600},
        {1, "MONO", "MONO", 1},         {0, nullptr, nullptr, 0},
    };
    const PjlValueList* const* lists = ItmGetPjlValueLists();
    for (int i = 0; i < kPjlValueListCount; ++i) {
        const PjlValueList& list = *lists[i];
        SCOPED_TRACE(i);
        // Fatal because the count is used as an index bound for the rest of the loop body.
        ASSERT_EQ(list.count, expected[i].count);
        EXPECT_EQ(ItmGetPjlValueCount(&list), list.count);
        if (!list.count) {
            EXPECT_EQ(list.rows, nullptr);
            // A list without rows has a null row pointer, so the reads of the first and last row
            // must be skipped.
            continue;
        }
        EXPECT_EQ(ItmGetPjlValueCount(list.rows), list.count);
        EXPECT_STREQ(list.rows[0].text, expected[i].first);
        EXPECT_STREQ(list.rows[list.count - 1].text, expected[i].last);
        EXPECT_EQ(list.rows[list.count - 1].value, expected[i].lastValue);
        for (int r = 0; r < list.count; ++r) {
            const PjlValueRow& row = list.rows[r];
            const std::string text = row.text;
            EXPECT_FALSE(text.empty());
            // The allowed characters are capitals, digits and the small x; a space, a sign or
            // another small letter in a word fails here.
            EXPECT_EQ(text.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789x"), std::string::npos) << text;
            EXPECT_EQ(row.commandName, nullptr);
            EXPECT_EQ(row.extraLines, nullptr);
            // Masking out the two known flags leaves 0 unless a row sets some other bit.
            EXPECT_EQ(row.flags & ~(kPjlValueNoValue | kPjlValueOutputOnly), 0u) << text;
            // Either chain may be null, in which case the inner loop does not run.
            for (const PjlValueLink* chain : {row.links, row.condition}) {
                int terms = 0;
                for (const PjlValueLink* term = chain; term; term = term->next) {
                    EXPECT_GT(term->item, 0u) << text;
                    // A chain may have two terms at most: the counter reaches 3 on a third term
                    // and the check fails. Being fatal, it also stops a chain that leads back to
                    // itself, which would otherwise keep the loop running.
                    ASSERT_LT(++terms, 3) << text;
                }
            }
        }
    }
    // The range of the scale rows is a list of no rows that only carries its condition.
    EXPECT_EQ(lists[kPjlValueListCount - 1]->rangeCondition->item, 87u);
    EXPECT_EQ(lists[kPjlValueListCount - 1]->rangeCondition->next, nullptr);
}

}  // namespace
