// Every built-in function number the feature modules answer, as a person reaches it on the
// sample printer: an action of the shipped description sets ZUD_BuiltInFunc to the number,
// a rule of a page runs that action, and a sheet script playing that page shows what the
// module then did. One row per number; a number the description raises without a row here
// fails the coverage check.
#include "run_host.h"
#include "sheet_machine_test.h"
#include "support/machine_fixture.h"

#include <gtest/gtest.h>
#include <regex>
#include <set>
#include <string>
#include <vector>

namespace zunt::test {
namespace {

struct Reach {
    int number;
    const char* action;  // the description's action that raises it
    const char* page;    // where the person does it
    const char* script;  // a sheet script on the printing preferences
    // Pieces of the sheet's report, in order, that show the module acted.
    std::vector<const char*> changed;
};

constexpr char kChapters[] = "  control 2800 in \"Chapters\" shows:\n";
constexpr char kColourBox[] = "  control 2258 in \"Colour quality\" shows:\n";

const std::vector<Reach>& Rows() {
    static const std::vector<Reach> rows = {
        // Colour quality dialog: the boxes are bound to the whole page's settings again.
        {108, "BindWholePage", "1006, dialog 1021",
         "page 1006\nclick 2136\nclick 2634\nclick 2636\nchoose 2258 Smooth gradations\nclick 2633\nlook 2258\n"
         "cancel\ncancel\n",
         {kColourBox, "    Automatic\n"}},
        // ... or to the chosen kind of object's, which keeps its own halftone.
        {109, "BindObjectKind", "1006, dialog 1021",
         "page 1006\nclick 2136\nclick 2634\nclick 2636\nchoose 2258 Smooth gradations\nclick 2633\nclick 2634\n"
         "look 2258\ncancel\ncancel\n",
         {kColourBox, "    Smooth gradations\n"}},
        // Chapter dialog: Add puts the typed pages into the list.
        {300, "AddChapterPages", "1005, dialog 1044",
         "page 1005\nclick 2112\nclick 2113\ntype 2776 9\nclick 2801\nlook 2800\ncancel\ncancel\n",
         {kChapters, "    1\n    9\n    Insert a sheet\n"}},
        // Delete removes the selected chapter once confirmed.
        {301, "DeleteChapter", "1005, dialog 1044",
         "page 1005\nclick 2112\nclick 2113\ntype 2776 9\nclick 2801\ntype 2776 3\nclick 2801\nchoose 2800 #0\n"
         "click 2802\nanswer ok\nlook 2800\ncancel\ncancel\n",
         {"  message box \"Do you want to delete the selected chapter?\"", kChapters,
          "    1\n    9\n    Insert a sheet\n    Sheet feed\n    Blank\n    2\n    3\n    4\n"}},
        // Delete all empties the list once confirmed.
        {302, "DeleteAllChapters", "1005, dialog 1044",
         "page 1005\nclick 2112\nclick 2113\ntype 2776 9\nclick 2801\nclick 2803\nanswer ok\nlook 2800\n"
         "cancel\ncancel\n",
         {"  message box \"Do you want to delete all chapters?\"", kChapters, "    1\n    2\n    3\n"}},
    };
    return rows;
}

// The module numbers the shipped description raises: 1-4 are the framework's own.
std::set<int> RaisedModuleNumbers(const std::string& description) {
    std::set<int> numbers;
    static const std::regex action(R"(\*Action \d+=\w+: \{ ZUD_BuiltInFunc (\d+) \})");
    for (auto it = std::sregex_iterator(description.begin(), description.end(), action); it != std::sregex_iterator();
         ++it) {
        const int number = std::stoi((*it)[1]);
        if (number > 4) numbers.insert(number);
    }
    return numbers;
}

class ModuleReachTest : public SheetMachineTest {
 protected:
    ModuleReachTest() : SheetMachineTest(false) {}
};

// Each row's action sets its number, a transaction runs the action, and an option or
// control of a page names the transaction; every module number raised has a row.
TEST_F(ModuleReachTest, TheShippedDescriptionRaisesEachNumberFromARule) {
    const std::string description = SampleDescriptionText();
    ASSERT_FALSE(description.empty());
    std::set<int> covered;
    for (const Reach& row : Rows()) {
        SCOPED_TRACE(row.number);
        covered.insert(row.number);
        std::smatch found;
        const std::regex action(std::string(R"(\*Action \d+=)") + row.action + R"(: \{ ZUD_BuiltInFunc )" +
                                std::to_string(row.number) + R"( \})");
        EXPECT_TRUE(std::regex_search(description, found, action)) << row.action;
        const std::regex transact(std::string(R"(\*Transact \d+=(\w+): \{[^}]*\b)") + row.action + R"(\b[^}]*\})");
        ASSERT_TRUE(std::regex_search(description, found, transact)) << row.action;
        const std::regex bound(R"(\n  ZUD_\w+( \w+){4} )" + found[1].str() + R"(\b)");
        EXPECT_TRUE(std::regex_search(description, bound)) << found[1].str();
    }
    for (int number : RaisedModuleNumbers(description)) EXPECT_TRUE(covered.count(number)) << number << " has no row";
}

// Played on the page that carries the rule, each number reaches the module that answers it.
TEST_F(ModuleReachTest, EachNumberReachesItsModule) {
    for (const Reach& row : Rows()) {
        SCOPED_TRACE(std::to_string(row.number) + " on page " + row.page);
        const HostResult r = Sheet(row.script);
        ASSERT_EQ(r.code, 0) << r.out;
        std::size_t at = 0;
        for (const char* piece : row.changed) {
            at = r.out.find(piece, at);
            ASSERT_NE(at, std::string::npos) << piece << "\n" << r.out;
            at += std::string(piece).size();
        }
    }
}

}  // namespace
}  // namespace zunt::test
