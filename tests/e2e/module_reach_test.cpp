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
    std::string script;  // a sheet script on the printing preferences
    // Pieces of the sheet's report, in order, that show the module acted.
    std::vector<const char*> changed;
};

constexpr char kChapters[] = "  control 2800 in \"Chapters\" shows:\n";
constexpr char kColourBox[] = "  control 2258 in \"Colour quality\" shows:\n";
// The colour-quality dialog's "Profiles...", and an entry added there with the profile the
// driver ships for photo paper (the machine has no other profile file).
constexpr char kOpenProfiles[] = "page 1006\nclick 2136\nclick 2283\n";
std::string AddProfile(const std::string& name) {
    return "click 2827\ntype 2823 " + name +
           "\ntype 2825 C:\\Windows\\System32\\spool\\drivers\\x64\\3\\zuntphoto.zcm\nok\n";
}
constexpr char kChangeEntry[] = "  control 2823 in \"Change colour profile\" shows:\n";
// One inserted sheet's media taken for every inserted sheet, from coated paper's 257.
const std::vector<const char*> kEverySheetsMedia = {
    "  zdmCoverMediaType (item 404): 1 -> 257\n", "  zdmBackCoverMediaType (item 405): 1 -> 257\n",
    "  zdmMPInputMediaType (item 406): 1 -> 257\n", "  zdmChapterMediaType (item 407): 1 -> 257\n",
    "  zdmReverseCoverMediaType (item 409): 1 -> 257\n"};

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
        // Colour-quality dialog opened while a user quality is in force: its name field holds
        // that quality's name (the third one chosen, not the first its file once noted), ready
        // to be stored again under it.
        {311, "OpenColourQuality", "1006, dialog 1021",
         "page 1006\nclick 2133\nchoose 2134 #2\nclick 2136\nlook 2281\ncancel\ncancel\n",
         {"  dialog \"Colour quality\"", "  control 2281 in \"Colour quality\" shows:\n    Fine detail\n"}},
        // Colour profiles dialog: "Change..." opens on the profile chosen in the box, its name
        // and its file ...
        {124, "OpenChangeProfile", "1006, dialog 1021, its profiles",
         std::string(kOpenProfiles) + AddProfile("Banner vinyl") +
             "click 2829\nlook 2823\nlook 2825\ncancel\ncancel\ncancel\ncancel\n",
         {kChangeEntry, "    Banner vinyl\n", "  control 2825 in \"Change colour profile\" shows:\n",
          "zuntphoto.zcm\n"}},
        // ... and "Add..." opens empty, not on the profile the change dialog showed.
        {2, "OpenAddProfile", "1006, dialog 1021, its profiles",
         std::string(kOpenProfiles) + AddProfile("Banner vinyl") +
             "click 2829\ncancel\nclick 2827\nlook 2823\nlook 2825\ncancel\ncancel\ncancel\n"
             "cancel\n",
         {"  dialog \"Change colour profile\"", "  control 2823 in \"Add colour profile\" shows no text\n",
          "  control 2825 in \"Add colour profile\" shows no text\n"}},
        // Colour profiles dialog: a profile added is chosen (the change dialog opens on it) and
        // becomes the page's colour matching.
        {123, "AddAndChooseProfile", "1006, dialog 1021, its profiles",
         std::string(kOpenProfiles) + AddProfile("Banner vinyl") + "click 2829\nlook 2823\ncancel\nok\nok\nok\nok\n",
         {kChangeEntry, "    Banner vinyl\n", "  zdmColorMatchingMode (item 133): 0 -> 2"}},
        // ... an added profile renamed in the change dialog is stored under the new name ...
        {122, "StoreChosenProfile", "1006, dialog 1021, its profiles",
         std::string(kOpenProfiles) + AddProfile("Site film") +
             "click 2829\ntype 2823 Backlit film\nok\nclick 2829\nlook 2823\ncancel\ncancel\ncancel\ncancel\n",
         {kChangeEntry, "    Backlit film\n"}},
        // ... and one deleted leaves the box on its first entry, the shipped standard matching.
        {112, "DeleteChosenProfile", "1006, dialog 1021, its profiles",
         std::string(kOpenProfiles) + AddProfile("Scrap proof") + "click 2828\nlook 2256\ncancel\ncancel\ncancel\n",
         {"  control 2256 in \"Colour profiles\" shows:\n    Standard\n"}},
        // Custom size dialog: a size for the sheet feed is turned portrait (24 x 18 in typed) and
        // its feed becomes the paper source.
        {202, "PortraitCustom", "1002, dialog of the custom size",
         ChooseCustomSize() + "type 2689 24\ntype 2682 18\nchoose 2697 Sheet feed\nok\nok\n",
         {"  zdmPaperFreeSizeWidth (item 340): 43200 -> 21600\n", "  zdmPaperFreeSizeLength (item 341): 57600 -> 28800\n"}},
        // "Custom size" opens the size dialog on the paper size's fields: 20 x 30 in typed are
        // the paper's free size, not the printed size's.
        {200, "OpenCustomSize", "1002, dialog of the custom size",
         ChooseCustomSize() + "type 2689 20\ntype 2682 30\nok\nok\n",
         {"  zdmPaperFreeSizeWidth (item 340): 43200 -> 24000\n", "  zdmPaperFreeSizeLength (item 341): 57600 -> 36000\n"}},
        // A stored custom size put on roll 2 and chosen as the paper brings its feed with it.
        {203, "FreeSizeFeed", "1002, its stored custom sizes",
         "page 1002\nclick 2018\nchoose 2364 #3\ntype 2365 Site plan 30 x 42 in\ntype 2224 30\ntype 2220 42\n"
         "choose 2217 Roll 2\nok\nchoose 2017 Site plan 30 x 42 in(30.00 x 42.00inch)\nok\n",
         {"  dmDefaultSource (item 13): 7 -> 288\n"}},
        // The printed size "Custom output size" opens the size dialog on the printed size's
        // fields: 20 x 30 in typed are the printed size, not the paper's ...
        {201, "OpenCustomPrintSize", "1002, dialog of the custom size",
         "page 1002\nchoose 2053 Custom output size\ntype 2689 20\ntype 2682 30\nok\nok\n",
         {"  zdmPrintFreeSizeWidth (item 344): 43200 -> 24000\n", "  zdmPrintFreeSizeLength (item 345): 57600 -> 36000\n"}},
        // ... and its OK brings the printed size's feed, roll 2 here, as the paper source.
        {204, "PrintSizeFeed", "1002, dialog of the custom size",
         "page 1002\nchoose 2053 Custom output size\nchoose 2697 Roll 2\nok\nok\n",
         {"  dmDefaultSource (item 13): 7 -> 288\n", "  zdmPrintFreeSizeTray (item 346): 287 -> 288\n"}},
        // A stored size's feed chosen in the stored sizes' dialog is kept in its slot: the
        // slot chosen again after another brings it back.
        {205, "KeepStoredSize", "1002, its stored custom sizes",
         "page 1002\nclick 2018\nchoose 2364 #2\nchoose 2217 Roll 2\nchoose 2364 #0\nchoose 2364 #2\nlook 2217\nok\nok\n",
         {"  control 2217 in \"Stored custom sizes\" shows:\n    Roll 2\n"}},
        // Quality page: the user quality switched on brings the first one's settings ...
        {310, "ApplyUserQuality", "1006", "page 1006\nclick 2133\nok\n",
         {"  zdmContrast (item 139): 0 -> 10\n", "  zdmUseUserMacro (item 176): 0 -> 1\n"}},
        // ... and a halftone changed in the colour-quality dialog while it is in force is kept
        // in it (the dialog's OK then stores the settings as a third quality): chosen again
        // after another, it brings that halftone.
        {325, "KeepInUserQuality", "1006, dialog 1021",
         "page 1006\nclick 2133\nclick 2136\nchoose 2258 Smooth gradations\nok\ntype 2455 Smooth\nchoose 2457 #2\nok\n"
         "choose 2134 #1\nchoose 2134 #0\n"
         "click 2136\nlook 2258\ncancel\nok\n",
         {kColourBox, "    Smooth gradations\n"}},
        // Covers page and chapter dialog: the media of one inserted sheet is every inserted sheet's.
        {303, "CoverMediaToAll", "1042, dialog 1030",
         "page 1042\nclick 2071\nclick 2716\nchoose 2445 Coated paper\nok\nok\n", kEverySheetsMedia},
        {304, "BackCoverMediaToAll", "1042, dialog 1043",
         "page 1042\nclick 2722\nclick 2723\nchoose 2755 Coated paper\nok\nok\n", kEverySheetsMedia},
        {305, "MarkMediaToAll", "1042, dialog 1031",
         "page 1042\nclick 2073\nclick 2721\nchoose 2446 Coated paper\nok\nok\n", kEverySheetsMedia},
        {306, "ChapterMediaToAll", "1005, dialog 1044",
         "page 1005\nclick 2112\nclick 2113\nchoose 2777 Coated paper\nok\nok\n", kEverySheetsMedia},
        {307, "ReverseCoverMediaToAll", "1042, dialog 4014",
         "page 1042\nclick 2724\nclick 2725\nchoose 2849 Coated paper\nok\nok\n", kEverySheetsMedia},
    };
    return rows;
}

// The numbers the shipped description raises by number, in single-step actions and in
// those that set items or open a dialog too. 1, 3 and 4 are the framework's own paper
// refreshes; 2 marks the next entry dialog to open empty, which the modules read.
std::set<int> RaisedModuleNumbers(const std::string& description) {
    std::set<int> numbers;
    static const std::regex action(R"(\*Action \d+=\w+: \{([^}]*)\})");
    static const std::regex number(R"(\bZUD_BuiltInFunc (\d+)\b)");
    for (auto it = std::sregex_iterator(description.begin(), description.end(), action); it != std::sregex_iterator();
         ++it) {
        const std::string steps = (*it)[1];
        for (auto n = std::sregex_iterator(steps.begin(), steps.end(), number); n != std::sregex_iterator(); ++n) {
            const int value = std::stoi((*n)[1]);
            if (value != 1 && value != 3 && value != 4) numbers.insert(value);
        }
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
        const std::regex action(std::string(R"(\*Action \d+=)") + row.action + R"(: \{[^}]* ZUD_BuiltInFunc )" +
                                std::to_string(row.number) + R"( [^}]*\})");
        EXPECT_TRUE(std::regex_search(description, found, action)) << row.action;
        // A transaction names the action, or its number where it comes before the action.
        const std::regex number(std::string(R"(\*Action (\d+)=)") + row.action + ":");
        std::smatch numbered;
        ASSERT_TRUE(std::regex_search(description, numbered, number)) << row.action;
        const std::regex transact(std::string(R"(\*Transact \d+=(\w+): \{[^}]*\b()") + row.action + "|Action" +
                                  numbered[1].str() + R"()\b[^}]*\})");
        ASSERT_TRUE(std::regex_search(description, found, transact)) << row.action;
        const std::regex bound(R"(\n  ZUD_\w+( \w+){4} )" + found[1].str() + R"(\b)");
        EXPECT_TRUE(std::regex_search(description, bound)) << found[1].str();
    }
    // A number whose module shows nothing in the sheet's report is reached by a test of its
    // own, named here: 250 reads the printer's versions again, which only the job-control
    // library's call log shows.
    covered.insert(250);  // DeviceDialogsTest.ThePrinterVersionsListTheUserCodeAndAskTheLibraryAgain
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

// The module dialogs that open only from inside another dialog or by a gesture, each as a
// person reaches it on the sample printer: the report names the dialog once it is open.
struct DialogReach {
    int page;
    const char* title;   // as the sheet's report names it
    std::string script;
    bool defaults = false;  // played on the user's default settings, not a document's
};

const std::vector<DialogReach>& DialogRows() {
    static const std::vector<DialogReach> rows = {
        // The colour-quality dialog's OK asks where its settings are stored.
        {1033, "Store user quality", "page 1006\nclick 2136\nok\ncancel\ncancel\ncancel\n"},
        // Ctrl+Shift right double-click on the about dialog's version text.
        {1065, "Service functions", "page 1005\nclick 2118\nservice 2361\ncancel\nok\ncancel\n", true},
        // The service functions' OK with the disk kept within a limit.
        {4029, "Disk limit", "page 1005\nclick 2118\nservice 2361\nclick 2783\nok\ncancel\ncancel\nok\ncancel\n",
         true},
        // ... or on the family's name in the printer versions the about dialog opens.
        {1065, "Service functions", "page 1005\nclick 2118\nclick 2362\nservice 3085\ncancel\nok\nok\ncancel\n", true},
        // Toner saving on, its "Density..." with the kind of saving.
        {4024, "Toner saving", "page 1006\nclick 2129\nclick 2123\nchoose 3029 All normal\ncancel\ncancel\n"},
        // The header and footer dialog with the page number's place.
        {1024, "Header and footer", "page 1003\nclick 2094\nchoose 2650 Top left\ncancel\ncancel\n"},
    };
    return rows;
}

TEST_F(ModuleReachTest, EachDialogOpensWhereAPersonReachesIt) {
    for (const DialogReach& row : DialogRows()) {
        SCOPED_TRACE(row.page);
        const HostResult r = row.defaults ? DefaultsSheet(row.script) : Sheet(row.script);
        ASSERT_EQ(r.code, 0) << r.out;
        EXPECT_NE(r.out.find(std::string("  dialog \"") + row.title + "\": "), std::string::npos) << r.out;
    }
}

}  // namespace
}  // namespace zunt::test
