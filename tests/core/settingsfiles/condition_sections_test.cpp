// Condition and disable sections of preset and quality files on the sample printer: the
// line evaluator, the group rules over the description's ZUD_ConditionOption, the
// disable and watermark tests, the converted copy, name resolution and the list helpers.
#include "items/devmode_members.h"
#include "items/item_access.h"
#include "items/item_ids.h"
#include "lifecycle/context_life.h"
#include "printer/printer_info.h"
#include "rules_test_support.h"
#include "settingsfiles/condition_sections.h"
#include "settingsfiles/settings_files.h"
#include "storage/data_folders.h"
#include "storage/path_compose.h"
#include "storage/printer_paths.h"

#include "windows.h"

#include <cstring>
#include <gtest/gtest.h>
#include <map>
#include <string>
#include <tuple>
#include <vector>

namespace zunt::test {
namespace {

constexpr char16_t kPreset[] = u"C:\\ProgramData\\pkg\\office.zsd";
constexpr char16_t kCopy[] = u"C:\\ProgramData\\pkg\\office.zsr";

// ---------------------------------------------------------------- the line evaluator

struct LineCase {
    const char16_t* line;
    std::map<std::u16string, int> values;  // names not listed are unknown (-1)
    BOOL expected;
    std::vector<std::u16string> asked;  // the names looked at, in order
};

// Checks the answer and also which names were asked for, because the skipping of terms is part of
// the rule and would not show in the result alone.
TEST(ConditionLine, TruthTableAndTheTermsThatDecide) {
    // Terms are taken from left to right and neither separator binds tighter. After a term that
    // holds, a | skips the next term and an & goes on to it; after one that fails, an & ends the
    // line and a | goes on. The result is that of the last term looked at, so "A&" with A holding
    // is still true.
    const LineCase cases[] = {
        // A|B&C: A holding skips B and takes C.
        {u"A|B&C", {{u"A", 1}, {u"B", 0}, {u"C", 0}}, FALSE, {u"A", u"C"}},
        {u"A|B&C", {{u"A", 1}, {u"B", 0}, {u"C", 1}}, TRUE, {u"A", u"C"}},
        // A not holding, B holding: C decides.
        {u"A|B&C", {{u"A", 0}, {u"B", 1}, {u"C", 0}}, FALSE, {u"A", u"B", u"C"}},
        {u"A|B&C", {{u"A", 0}, {u"B", 1}, {u"C", 1}}, TRUE, {u"A", u"B", u"C"}},
        {u"A|B&C", {{u"A", 0}, {u"B", 0}, {u"C", 1}}, FALSE, {u"A", u"B"}},
        // A&B|C: A not holding ends the line without C.
        {u"A&B|C", {{u"A", 0}, {u"B", 1}, {u"C", 1}}, FALSE, {u"A"}},
        {u"A&B|C", {{u"A", 1}, {u"B", 1}, {u"C", 0}}, TRUE, {u"A", u"B"}},
        {u"A&B|C", {{u"A", 1}, {u"B", 0}, {u"C", 1}}, TRUE, {u"A", u"B", u"C"}},
        // Negation; an unknown name never holds, negated or not.
        {u"!X", {{u"X", 0}}, TRUE, {u"X"}},
        {u"!X", {{u"X", 1}}, FALSE, {u"X"}},
        {u"U", {}, FALSE, {u"U"}},
        {u"!U", {}, FALSE, {u"U"}},
        {u"!", {}, FALSE, {u""}},
        {u"!U|X", {{u"X", 1}}, TRUE, {u"U", u"X"}},
        // Blanks and tabs around terms; an empty term or a missing separator ends the line.
        {u" \tA \t&\t B ", {{u"A", 1}, {u"B", 1}}, TRUE, {u"A", u"B"}},
        {u"A||B", {{u"A", 0}, {u"B", 1}}, FALSE, {u"A"}},
        {u"A&", {{u"A", 1}}, TRUE, {u"A"}},
        {u"A B", {{u"A", 0}, {u"B", 1}}, FALSE, {u"A"}},
        {u"", {}, FALSE, {}},
        {u"|A", {{u"A", 1}}, FALSE, {}},
    };
    for (const LineCase& c : cases) {
        std::vector<std::u16string> asked;
        // The lookup answers 1, 0 or -1 for unknown. It has to keep -1 apart from 0, since
        // negating a 0 gives a term that holds and negating an unknown name does not.
        const BOOL result = SfileEvaluateConditionLine(c.line, [&](std::u16string_view name) {
            asked.emplace_back(name);
            const auto it = c.values.find(std::u16string(name));
            return it == c.values.end() ? -1 : it->second;
        });
        const std::string shown(c.line, c.line + std::char_traits<char16_t>::length(c.line));
        EXPECT_EQ(result, c.expected) << shown;
        EXPECT_EQ(asked, c.asked) << shown;
    }
}

// ---------------------------------------------------------------- on the sample printer

class ConditionSectionsTest : public RulesTest {
 protected:
    // The base class comes first, because the context is opened on the printer it sets up. The
    // profile calls create a missing file but not a missing folder, so the preset folder and the
    // folder of the settings INI are both made here. If one exists already the call fails, and
    // that does no harm.
    void SetUp() override {
        RulesTest::SetUp();
        ctx_ = OpenFull();
        ASSERT_TRUE(ctx_);
        CreateDirectoryW(u"C:\\ProgramData\\pkg", nullptr);
        std::u16string folder = CtxGetSettingsIniPath(ctx());
        // Cuts the file name off at the last backslash, which leaves the folder without a trailing
        // separator.
        folder.resize(folder.rfind(u'\\'));
        CreateDirectoryW(folder.c_str(), nullptr);
    }
    DriverContext* ctx() { return ctx_.get(); }
    // COND_LARGEPAPER is excluded (its term holds) exactly when the paper is wider than the
    // sheet feed takes (A0 here) and not for A4.
    void LargePaper(bool large) { ItmSetValue(ctx(), ITM_dmPaperSize, large ? 13036 : 41); }
    void Line(int group, int n, const char16_t* text) {
        const std::u16string key = u"ConditionOption" + std::u16string(1, u'0' + group) + u"_" + std::u16string(1, u'0' + n);
        ASSERT_TRUE(WritePrivateProfileStringW(u"condition", key.c_str(), text, kPreset));
    }
    // Both files go, because a profile write adds to a file that exists and the lines of an
    // earlier case would still count.
    void Fresh() {
        DeleteFileW(kPreset);
        DeleteFileW(kCopy);
    }
    ContextPtr ctx_;
};

// The same file is asked twice with a paper change between, so the answer must come from the
// context's current setting and not from an earlier check.
TEST_F(ConditionSectionsTest, ALargePaperTermFollowsThePaper) {
    Fresh();
    Line(0, 0, u"COND_LARGEPAPER");
    LargePaper(true);
    EXPECT_TRUE(SfileCheckConditions(kPreset, ctx()));
    LargePaper(false);
    EXPECT_FALSE(SfileCheckConditions(kPreset, ctx()));
}

TEST_F(ConditionSectionsTest, GroupRules) {
    struct Case {
        const char* what;
        std::vector<std::tuple<int, int, const char16_t*>> lines;
        BOOL withSmallPaper;
    } cases[] = {
        {"no section", {}, TRUE},
        {"line 0 false, line 1 true", {{0, 0, u"COND_LARGEPAPER"}, {0, 1, u"!COND_LARGEPAPER"}}, TRUE},
        {"line 0 false, no line 1", {{0, 0, u"COND_LARGEPAPER"}}, FALSE},
        {"line 0 false, line 2 true behind a gap", {{0, 0, u"COND_LARGEPAPER"}, {0, 2, u"!COND_LARGEPAPER"}}, FALSE},
        {"group 1 alone, holding", {{1, 0, u"!COND_LARGEPAPER"}}, TRUE},
        {"group 1 alone, failing", {{1, 0, u"COND_LARGEPAPER"}}, FALSE},
        {"group 0 holds, group 9 fails", {{0, 0, u"!COND_LARGEPAPER"}, {9, 0, u"COND_LARGEPAPER"}}, FALSE},
        {"group 0 and group 9 hold", {{0, 0, u"!COND_LARGEPAPER"}, {9, 0, u"!COND_LARGEPAPER"}}, TRUE},
        {"a group without line 0 is skipped", {{0, 0, u"!COND_LARGEPAPER"}, {9, 3, u"COND_NOSUCH"}}, TRUE},
        {"an unknown name", {{0, 0, u"COND_NOSUCH"}}, FALSE},
        {"an unknown name negated", {{0, 0, u"!COND_NOSUCH"}}, FALSE},
        {"a second line after an unknown one", {{0, 0, u"!COND_NOSUCH"}, {0, 1, u"COND_NOSUCH|!COND_LARGEPAPER"}}, TRUE},
    };
    // With small paper COND_LARGEPAPER fails and its negation holds, so the table can build true
    // and false lines from one name.
    LargePaper(false);
    for (const Case& c : cases) {
        Fresh();
        for (const auto& [group, n, text] : c.lines) Line(group, n, text);
        EXPECT_EQ(SfileCheckConditions(kPreset, ctx()), c.withSmallPaper) << c.what;
    }
}

TEST_F(ConditionSectionsTest, ALineIsCutAt259Characters) {
    LargePaper(false);
    // "!COND_LARGEPAPER" holds with small paper; behind 231 blanks it ends at character
    // 259 and is read whole, one blank more and its last character is cut away.
    const std::u16string term = u"!COND_LARGEPAPER";
    // The unknown first name fails and hands the decision to the last term. The prefix takes 12
    // characters and the term 16, so 231 blanks fill the line to exactly 259.
    const std::u16string fits = u"COND_NOSUCH|" + std::u16string(259 - 12 - term.size(), u' ') + term;
    ASSERT_EQ(fits.size(), 259u);
    Fresh();
    Line(0, 0, fits.c_str());
    EXPECT_TRUE(SfileCheckConditions(kPreset, ctx()));
    // At 260 characters the final R is lost. What remains is a name the description does not know,
    // and an unknown name fails even when negated.
    const std::u16string cut = u"COND_NOSUCH|" + std::u16string(259 - 12 - term.size() + 1, u' ') + term;
    Fresh();
    Line(0, 0, cut.c_str());
    EXPECT_FALSE(SfileCheckConditions(kPreset, ctx()));
}

// The key is the driver's name, so one file can be switched off for one driver and stay usable for
// another. A value of 0 counts the same as no key.
TEST_F(ConditionSectionsTest, DisableSectionNamesTheDriver) {
    struct Case {
        const char16_t* driver;
        const char16_t* value;
        BOOL enabled;
    } cases[] = {
        {nullptr, nullptr, TRUE},
        {kSampleDriver, u"1", FALSE},
        {kSampleDriver, u"0", TRUE},
        {u"Another Driver", u"1", TRUE},
    };
    for (const Case& c : cases) {
        Fresh();
        if (c.driver) {
            ASSERT_TRUE(WritePrivateProfileStringW(u"disable", c.driver, c.value, kPreset));
        }
        EXPECT_EQ(SfileIsEnabledForDriver(kPreset, ctx()), c.enabled) << (c.value ? c.value[0] : '-');
    }
}

// With the switch off, the rows that hold the key at 1 still pass. With it on, a .zsr file is
// judged by the printer's section and a .zsd file by the language section, and a 1 found there
// refuses the file. The same .zsr test with the extension in capitals gives another answer, so the
// case of the extension matters.
TEST_F(ConditionSectionsTest, WatermarkKeyWhileTheTintBlockSwitchIsOn) {
    const WCHAR* key = ItmGetMemberName(ctx(), ITM_zdmFuncSelectWaterMark);
    const std::u16string language = CtxGetLanguageCode(ctx());
    struct Case {
        const char16_t* file;
        const char16_t* section;
        const char16_t* value;  // null: no key
        std::uint64_t tintBlock;
        BOOL expected;
    } cases[] = {
        {u"C:\\ProgramData\\pkg\\w.zsr", kSamplePrinter, u"1", 0, TRUE},
        {u"C:\\ProgramData\\pkg\\w.zsq", kSamplePrinter, u"1", 0, TRUE},
        {u"C:\\ProgramData\\pkg\\w.zsr", kSamplePrinter, u"1", 1, FALSE},
        {u"C:\\ProgramData\\pkg\\w.zsr", kSamplePrinter, u"0", 1, TRUE},
        {u"C:\\ProgramData\\pkg\\w.zsr", kSamplePrinter, nullptr, 1, TRUE},
        {u"C:\\ProgramData\\pkg\\w.zsr", language.c_str(), u"1", 1, TRUE},  // the other section
        {u"C:\\ProgramData\\pkg\\w.zsd", language.c_str(), u"1", 1, FALSE},
        {u"C:\\ProgramData\\pkg\\w.zsd", language.c_str(), u"0", 1, TRUE},
        {u"C:\\ProgramData\\pkg\\w.zsq", kSamplePrinter, u"0", 1, FALSE},
        {u"C:\\ProgramData\\pkg\\w.ZSR", kSamplePrinter, u"0", 1, FALSE},
    };
    int i = 0;
    for (const Case& c : cases) {
        DeleteFileW(c.file);
        // An unrelated key makes sure that the file exists, so the row without a watermark key
        // tests a missing key and not a missing file.
        WritePrivateProfileStringW(u"x", u"y", u"z", c.file);
        if (c.value) {
            ASSERT_TRUE(WritePrivateProfileStringW(c.section, key, c.value, c.file));
        }
        ItmSetRawValue(ctx(), ITM_zdmFunc2SelectTintBlockUI, c.tintBlock);
        // Several rows share a file name, which is why a failure reports the row's index.
        EXPECT_EQ(SfileCheckWatermarkKey(c.file, ctx()), c.expected) << "case " << i;
        ++i;
    }
}

// ---------------------------------------------------------------- name resolution

TEST_F(ConditionSectionsTest, ExpandNameInBothModes) {
    WCHAR windows[MAX_PATH] = {}, system[MAX_PATH] = {}, data[MAX_PATH] = {};
    GetWindowsDirectoryW(windows, MAX_PATH);
    GetSystemDirectoryW(system, MAX_PATH);
    ASSERT_GT(PathGetDataDir(data, MAX_PATH, ctx()), 0u);
    // kDriverDirectory already ends in a backslash, unlike the folders the system calls return, so
    // the expected names below add a separator to those and not to it.
    const std::u16string win = windows, sys = system, dataDir = data, driver = kDriverDirectory;
    const std::u16string parent = sys.substr(0, sys.rfind(u'\\'));
    // The name by itself would fit into the 400 characters passed below, so its refusal shows a
    // limit on the length that is lower than the buffer.
    const std::u16string tooLong(300, u'a');
    std::u16string manyUps;
    // Twenty steps up are more than the system folder has levels, so there is no parent left to
    // resolve to.
    for (int i = 0; i < 20; ++i) manyUps += u"..\\";
    manyUps += u"pre.zsd";
    struct Case {
        std::u16string name;
        int mode;
        BOOL ok;
        std::u16string result;
    } cases[] = {
        {u"C:\\pkg\\pre.zsd", 0, TRUE, u"C:\\pkg\\pre.zsd"},
        {u"C:\\pkg\\pre.zsd", 1, TRUE, u"C:\\pkg\\pre.zsd"},
        {u"%windir%pre.zsd", 0, TRUE, win + u"\\pre.zsd"},
        {u"%WinDir%pre.zsd", 1, TRUE, driver + u"pre.zsd"},
        {u"%sysdir%pre.zsd", 0, TRUE, sys + u"\\pre.zsd"},
        {u"%SYSDIR%pre.zsd", 1, TRUE, dataDir + u"\\pre.zsd"},
        {u"..\\pre.zsd", 0, TRUE, parent + u"\\pre.zsd"},
        {u"..\\pre.zsd", 1, TRUE, parent + u"\\pre.zsd"},
        {u".\\pre.zsd", 0, TRUE, sys + u"\\pre.zsd"},
        {u".\\pre.zsd", 1, TRUE, driver + u"pre.zsd"},
        {u"pre.zsd", 0, TRUE, sys + u"\\pre.zsd"},
        {u"pre.zsd", 1, TRUE, driver + u"pre.zsd"},
        {manyUps, 0, FALSE, manyUps},
        {manyUps, 1, FALSE, manyUps},
        {u"%windir%" + tooLong, 0, FALSE, u"%windir%" + tooLong},
        {u".\\" + tooLong, 1, FALSE, u".\\" + tooLong},
        {tooLong, 1, FALSE, tooLong},
    };
    for (const Case& c : cases) {
        // The buffer is filled with zeros, so the copied name is terminated without further work.
        std::vector<WCHAR> path(400, 0);
        std::copy(c.name.begin(), c.name.end(), path.begin());
        const std::string shown(c.name.begin(), c.name.end());
        EXPECT_EQ(SfileExpandNameEx(path.data(), 400, c.mode, ctx()), c.ok) << shown << " mode " << c.mode;
        // For the refused names the expected result is the input itself: a failure must not leave
        // a half-expanded path behind.
        EXPECT_EQ(std::u16string(path.data()), c.result) << shown << " mode " << c.mode;
    }
}

TEST_F(ConditionSectionsTest, ResolveNameNeedsAShortExtensionAndRoom) {
    WCHAR path[MAX_PATH] = u"pre";
    EXPECT_FALSE(SfileResolveName(path, MAX_PATH, ctx()));
    // An extension with no name in front of it does not count as a file name.
    WCHAR dotted[MAX_PATH] = u".\\.zsd";
    EXPECT_FALSE(SfileResolveName(dotted, MAX_PATH, ctx()));
    WCHAR fine[MAX_PATH] = u"pre.zsd";
    EXPECT_TRUE(SfileResolveName(fine, MAX_PATH, ctx()));
    // A buffer too small for the result keeps the name.
    WCHAR small[16] = u"pre.zsd";
    EXPECT_FALSE(SfileExpandNameEx(small, 16, 1, ctx()));
    EXPECT_EQ(std::u16string(small), u"pre.zsd");
    // A name without its zero inside the buffer is refused, not read past the end.
    WCHAR unterminated[4] = {u'a', u'.', u'z', u's'};
    EXPECT_FALSE(SfileExpandNameEx(unterminated, 4, 0, ctx()));
}

TEST_F(ConditionSectionsTest, DriverDirRelativeAndPresetExtension) {
    WCHAR path[MAX_PATH] = u"pkg\\default.zst";
    PathMakeDriverDirRelative(path, MAX_PATH, ctx());
    EXPECT_EQ(std::u16string(path), std::u16string(kDriverDirectory) + u"pkg\\default.zst");
    // A path with a drive is already complete, so it has to come back unchanged.
    WCHAR absolute[MAX_PATH] = u"D:\\default.zst";
    PathMakeDriverDirRelative(absolute, MAX_PATH, ctx());
    EXPECT_EQ(std::u16string(absolute), u"D:\\default.zst");
    WCHAR out[MAX_PATH] = {};
    EXPECT_TRUE(PathSetPresetExtension(out, u"C:\\a\\p.zsr", MAX_PATH));
    EXPECT_EQ(std::u16string(out), u"C:\\a\\p.zsd");
}

// The copy keeps the file's own name, moves to the machine data folder and takes the extension
// .zsq.
TEST_F(ConditionSectionsTest, QualityCopyNameInTheMachineDataFolder) {
    WCHAR machine[MAX_PATH] = {};
    ASSERT_GT(PathGetMachineDataDir(machine, MAX_PATH, ctx()), 0u);
    const std::u16string dir = machine;
    // The third row has a dot in its folder and none in its name, so the dot must be searched for
    // behind the last backslash, and no extension is added. In the fourth only the last extension
    // is exchanged: Q1.x.zsd becomes Q1.x.zsq.
    struct Case {
        const char16_t* file;
        std::u16string copy;
    } cases[] = {
        {u"C:\\pkg\\Q1.zsq", dir + u"\\Q1.zsq"},
        {u"C:\\pkg\\Q1.zst", dir + u"\\Q1.zsq"},
        {u"C:\\pkg\\v1.2\\Q1", dir + u"\\Q1"},
        {u"Q1.x.zsd", dir + u"\\Q1.x.zsq"},
    };
    for (const Case& c : cases) {
        WCHAR out[MAX_PATH] = u"old";
        EXPECT_TRUE(PathMakeQualityCopyName(out, c.file, MAX_PATH, ctx()));
        EXPECT_EQ(std::u16string(out), c.copy);
    }
    // On failure the old text is cleared, unlike SfileExpandNameEx, which keeps the name it was
    // given.
    WCHAR small[8] = u"old";
    EXPECT_FALSE(PathMakeQualityCopyName(small, u"C:\\pkg\\Q1.zsq", 8, ctx()));
    EXPECT_EQ(small[0], 0);
}

// ---------------------------------------------------------------- the converted copy

TEST_F(ConditionSectionsTest, RewriteCopyConvertsTheSourceAndLeavesTheRecord) {
    Fresh();
    // A second context writes the source with scaling on, while the test's own context has it off
    // below. The 1 found in the copy at the end can then have come from the source alone.
    ContextPtr source = OpenFull();
    ASSERT_TRUE(source);
    ItmSetRawValue(source.get(), ITM_zdmFuncSelectScale, 1);
    ASSERT_TRUE(SfileSave(Printer(), kPreset, SFILE_SAVE_LANGUAGE, source.get()));
    const std::u16string language = CtxGetLanguageCode(ctx());
    // The flag is set under the language section, and the copy is expected to carry it under the
    // printer's name.
    ASSERT_TRUE(WritePrivateProfileStringW(language.c_str(), u"Readonly", u"1", kPreset));
    ASSERT_TRUE(WritePrivateProfileStringW(u"disable", u"Old Driver", u"1", kPreset));
    // A [condition] section larger than the first copy buffer (30,720 characters).
    std::u16string notes;
    // An entry takes 7 characters for its name, one for the equals sign, 90 for its value and one
    // for the zero, 99 in all. Four hundred of them make 39,600, well past 30,720. The last, with
    // i at 399, gets the name NotePJ3.
    for (int i = 0; i < 400; ++i) {
        notes += u"Note" + std::u16string(1, u'A' + i / 26 % 26) + std::u16string(1, u'A' + i % 26) +
                 std::u16string(1, u'0' + i / 100) + u"=" + std::u16string(90, u'x');
        notes += u'\0';
    }
    // The section call expects a list closed by an additional zero after the last entry's own.
    notes += u'\0';
    ASSERT_TRUE(WritePrivateProfileSectionW(u"condition", notes.c_str(), kPreset));
    // This line must follow the section write, which replaces the whole section and would remove
    // it.
    Line(0, 0, u"!COND_LARGEPAPER");
    // The old copy's own sections go.
    ASSERT_TRUE(WritePrivateProfileStringW(u"disable", u"Stale", u"1", kCopy));

    ItmSetRawValue(ctx(), ITM_zdmFuncSelectScale, 0);
    // The conversion has to read the source's settings in some record, so the caller's own is
    // compared byte for byte before and after, and the printer name is checked as well.
    std::vector<std::uint8_t> before(DmGetRecordSize());
    std::memcpy(before.data(), ctx()->devmode, before.size());
    SfileRewriteCopy(kCopy, kPreset, SFILE_PRESET, ctx());
    EXPECT_EQ(std::memcmp(before.data(), ctx()->devmode, before.size()), 0);
    EXPECT_EQ(std::u16string(CtxGetPrinterName(ctx())), kSamplePrinter);

    WCHAR text[64] = {};
    GetPrivateProfileStringW(u"condition", u"ConditionOption0_0", u"", text, 64, kCopy);
    EXPECT_EQ(std::u16string(text), u"!COND_LARGEPAPER");
    GetPrivateProfileStringW(u"condition", u"NotePJ3", u"", text, 64, kCopy);  // the 400th key
    // The value has 90 characters and the buffer takes 63 and a zero. A full buffer is enough to
    // show that the last entry survived the larger copy.
    EXPECT_EQ(std::u16string(text).size(), 63u);
    EXPECT_EQ(GetPrivateProfileIntW(u"disable", u"Old Driver", 0, kCopy), 1u);
    EXPECT_EQ(GetPrivateProfileIntW(u"disable", u"Stale", 0, kCopy), 0u);
    EXPECT_EQ(GetPrivateProfileIntW(kSamplePrinter, u"Readonly", 0, kCopy), 1u);
    EXPECT_EQ(GetPrivateProfileIntW(kSamplePrinter, u"ZstVersion", 0, kCopy), 322u);
    EXPECT_TRUE(SfileHasVersionKey(kCopy, ctx()));
    // The version key marks a converted copy. The source must not gain one, as the conversion only
    // reads it.
    EXPECT_FALSE(SfileHasVersionKey(kPreset, ctx()));
    // The default of 7 separates a key that was not written from one written as 0.
    EXPECT_EQ(GetPrivateProfileIntW(kSamplePrinter, ItmGetMemberName(ctx(), ITM_zdmFuncSelectScale), 7, kCopy), 1u);
}

// The old sections of the copy may be dropped only once there is a source to replace them, so a
// missing source must leave the copy as it is.
TEST_F(ConditionSectionsTest, RewriteFromAMissingSourceChangesNothing) {
    Fresh();
    ASSERT_TRUE(WritePrivateProfileStringW(u"disable", u"Kept", u"1", kCopy));
    SfileRewriteCopy(kCopy, u"C:\\ProgramData\\pkg\\none.zsd", SFILE_PRESET, ctx());
    EXPECT_EQ(GetPrivateProfileIntW(u"disable", u"Kept", 0, kCopy), 1u);
}

// ---------------------------------------------------------------- list helpers

TEST_F(ConditionSectionsTest, PresetsAreAddedOnlyWhenApplicable) {
    Fresh();
    const WCHAR* ini = CtxGetSettingsIniPath(ctx());
    const auto count = [&] { return GetPrivateProfileIntW(kSamplePrinter, u"Count", 0, ini); };
    // The list may already have entries from the printer's setup, so the checks count from here
    // and not from zero.
    const UINT start = count();
    ASSERT_TRUE(WritePrivateProfileStringW(u"disable", kSampleDriver, u"1", kPreset));
    // With 0x40 the disabled file is left out, and with 0 the same file is added. Both calls
    // return TRUE, so the count is what tells them apart.
    EXPECT_TRUE(SfileAddPresetIfApplicable(ini, kPreset, u"Office", u"", 0x40, ctx()));
    EXPECT_EQ(count(), start);
    EXPECT_TRUE(SfileAddPresetIfApplicable(ini, kPreset, u"", u"Kept comment", 0, ctx()));
    EXPECT_EQ(count(), start + 1);
    // The old count is the index of the new entry. It is written as one digit, so the list must
    // have fewer than ten entries at this point.
    const std::u16string key = u"PresetList" + std::u16string(1, u'0' + start);
    WCHAR text[MAX_PATH] = {};
    GetPrivateProfileStringW(kSamplePrinter, key.c_str(), u"", text, MAX_PATH, ini);
    EXPECT_EQ(std::u16string(text), kPreset);
    GetPrivateProfileStringW(kSamplePrinter, (key + u"Name").c_str(), u"", text, MAX_PATH, ini);
    EXPECT_EQ(std::u16string(text), u"NoName");
    GetPrivateProfileStringW(kSamplePrinter, (key + u"Comment").c_str(), u"", text, MAX_PATH, ini);
    EXPECT_EQ(std::u16string(text), u"Kept comment");
}

TEST_F(ConditionSectionsTest, QualityEntriesAppendAndClear) {
    const WCHAR* ini = CtxGetSettingsIniPath(ctx());
    // Resetting the count makes the next entry number 0, which the fixed key names below rely on.
    UlistClearQualityCount(ctx());
    EXPECT_TRUE(SfileAddQualityEntry(ini, u"C:\\q\\a.zsq", nullptr, 1, ctx()));
    EXPECT_TRUE(SfileAddQualityEntry(ini, u"C:\\q\\b.zsq", u"", 2, ctx()));
    EXPECT_EQ(GetPrivateProfileIntW(kSamplePrinter, u"QualityCount", 9, ini), 2u);
    WCHAR text[MAX_PATH] = {};
    // The two names differ on purpose: a null name is stored as NoName, an empty one stays empty.
    // The default "?" shows that the empty text was read from the key and not supplied for a
    // missing one.
    GetPrivateProfileStringW(kSamplePrinter, u"QualityList0Name", u"?", text, MAX_PATH, ini);
    EXPECT_EQ(std::u16string(text), u"NoName");
    GetPrivateProfileStringW(kSamplePrinter, u"QualityList1Name", u"?", text, MAX_PATH, ini);
    EXPECT_EQ(std::u16string(text), u"");
    GetPrivateProfileStringW(kSamplePrinter, u"QualityList1", u"", text, MAX_PATH, ini);
    EXPECT_EQ(std::u16string(text), u"C:\\q\\b.zsq");
    UlistClearQualityCount(ctx());
    // The default of 9 shows that clearing writes a 0 and does not remove the key.
    EXPECT_EQ(GetPrivateProfileIntW(kSamplePrinter, u"QualityCount", 9, ini), 0u);

    ASSERT_TRUE(WritePrivateProfileStringW(u"Q", u"qualityname", u"Fine lines", kPreset));
    EXPECT_TRUE(SfileReadQualityName(kPreset, u"Q", text));
    EXPECT_EQ(std::u16string(text), u"Fine lines");
    // A key that is present is not enough to count as set: text does not, the number 2 does, and
    // 32767 does not.
    EXPECT_TRUE(IniIsKeySet(kPreset, u"Q", u"qualityname") == FALSE);
    ASSERT_TRUE(WritePrivateProfileStringW(u"Q", u"Flag", u"2", kPreset));
    EXPECT_TRUE(IniIsKeySet(kPreset, u"Q", u"Flag"));
    ASSERT_TRUE(WritePrivateProfileStringW(u"Q", u"Flag", u"32767", kPreset));
    EXPECT_FALSE(IniIsKeySet(kPreset, u"Q", u"Flag"));
}

}  // namespace
}  // namespace zunt::test
