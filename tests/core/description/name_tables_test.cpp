// The words of the description's name tables: every listed word reads as its value, any
// other word as the table's end value.
#include "description/builder.h"
#include "description/compile_context.h"

#include <gtest/gtest.h>
#include <initializer_list>
#include <string>
#include <string_view>
#include <utility>

namespace zunt::desc {
namespace {

// Checks DescLookupName against name tables written out again by hand, so a changed word or value
// has to be changed here too. Each row pairs a table with the words and the end value expected of
// it. One loop compares sizes and end values, then looks up every listed word as written, with a
// letter added and with its first letter gone. Lookups of one table's words in another follow at
// the end.
TEST(DescNameTables, EveryWordReadsAsItsValue) {
    const struct {
        const NameTable& table;
        std::initializer_list<std::pair<const char*, int>> words;
        // What an unlisted word reads as. The alert tables use -1, since 0 is already the value of
        // MB_OK and AlertAtOnce.
        int end;
    } tables[] = {
        {kBooleanNames, {{"True", 1}, {"False", 0}}, 0},
        {kUiTypeNames,
         {{"PickOne", kTypePickOne}, {"PickMany", kTypePickMany}, {"Boolean", kTypeBoolean}, {"Numeric", kTypeNumeric},
          {"String", kTypeString}, {"PickPage", kTypePickPage}, {"PickSlot", kTypePickSlot},
          {"FontTbl", kTypeFontTable}, {"Identity", kTypeIdentity}, {"TypeUnknown", kTypeUnknownFlag}},
         kTypePickOne},
        {kStringTypeNames, {{"MultiByte", 1}, {"ASCII", 2}, {"Numeric", 4}, {"Capital", 8}, {"Small", 0x10}}, 1},
        {kStringDisplayNames, {{"Password", 0x100}, {"ShowCapital", 0x200}, {"ShowSmall", 0x400}}, 0},
        {kCommandEntryNames, {{"Command", 1}, {"Type", 2}}, 0},
        {kCommandTypeNames, {{"GroupType", 1}, {"StringType", 2}, {"FontType", 4}}, 0},
        {kCommandGroupNames,
         {{"JobStart", kGroupJobStart}, {"JobEnd", kGroupJobEnd}, {"PageStart", kGroupPageStart},
          {"PageEnd", kGroupPageEnd}, {"DocReset", kGroupDocReset}},
         0},
        {kAlertIconNames,
         {{"MB_ICONEXCLAMATION", 0x30}, {"MB_ICONINFORMATION", 0x40}, {"MB_ICONQUESTION", 0x20}, {"MB_ICONSTOP", 0x10}},
         -1},
        {kAlertButtonNames,
         {{"MB_ABORTRETRYIGNORE", 2}, {"MB_OK", 0}, {"MB_OKCANCEL", 1}, {"MB_RETRYCANCEL", 5}, {"MB_YESNO", 4},
          {"MB_YESNOCANCEL", 3}},
         -1},
        {kAlertKindNames, {{"AlertAtOnce", 0}, {"AlertProperty", 1}, {"AlertOkApply", 2}, {"AlertDialog", 3}}, -1},
    };
    for (const auto& t : tables) {
        // The loop below asks only for words listed here, so the count is what catches an extra
        // word in the table.
        EXPECT_EQ(t.table.count, t.words.size());
        EXPECT_EQ(t.table.endValue, t.end);
        for (const auto& [word, value] : t.words) {
            EXPECT_EQ(DescLookupName(t.table, word), value) << word;
            // A word differing in case, or cut short, is no word of the table.
            EXPECT_EQ(DescLookupName(t.table, std::string(word) + "x"), t.end) << word;
            // MB_OK is looked up as B_OK here, so a match has to start at the first letter.
            EXPECT_EQ(DescLookupName(t.table, std::string_view(word).substr(1)), t.end) << word;
        }
        EXPECT_EQ(DescLookupName(t.table, ""), t.end);
    }
    // A word of one table is none of another's.
    EXPECT_EQ(DescLookupName(kAlertKindNames, "MB_OK"), -1);
    // Numeric is a word of both kUiTypeNames and kStringTypeNames, yet it reads as the end value
    // here.
    EXPECT_EQ(DescLookupName(kStringDisplayNames, "Numeric"), 0);
}

}  // namespace
}  // namespace zunt::desc
