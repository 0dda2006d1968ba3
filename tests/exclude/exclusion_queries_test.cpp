// The queries on an exclusion handle: the words of a printer option on the installed
// hardware, printer values as words, and the stored watermarks as PJL lines.
#include "exclusion_fixture.h"
#include "items/devmode_members.h"
#include "items/item_access.h"
#include "items/item_ids.h"
#include "service/exclusion_lookup.h"
#include "service/exclusion_queries.h"
#include "service/pjl_lines.h"
#include "service/settings_ini_name.h"
#include "service/watermark_pjl.h"
#include "settingsfiles/stamps.h"
#include "storage/printer_paths.h"
#include "storage/system_info.h"

#include "base/machine.h"
#include "windows.h"

#include <cstring>
#include <filesystem>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace zunt::test {
namespace {

using Query = std::int32_t (*)(ExcHandle&, const char*, std::int32_t, void*, std::int32_t*);

// The NUL-separated parts of an answer (words, or blocks of lines).
std::vector<std::string> SplitAtNuls(const std::vector<char>& bytes) {
    std::vector<std::string> parts;
    // The step is the length of the part just added plus its NUL: "SORT" and "OFF" move on by 5
    // and 4, and the empty part after them ends the walk. The size test comes first so that an
    // empty answer is never indexed.
    for (std::size_t at = 0; at < bytes.size() && bytes[at]; at += parts.back().size() + 1)
        parts.emplace_back(&bytes[at]);
    return parts;
}

// Opens the sample printer for each test and puts every query through the same two-step exchange,
// so the size rules are checked along with each answer.
class ExclusionQueriesTest : public ExclusionTest {
 protected:
    void SetUp() override {
        // The base set-up must run first: it prepares the machine and empties the description
        // cache before Open installs the printer.
        ExclusionTest::SetUp();
        Open();
    }
    // The whole answer, asked first with size 0 (which must answer 1 unless empty).
    std::vector<char> Ask(Query query, const char* name) {
        // No answer can have this length, so a query that fails to write it does not go unnoticed.
        std::int32_t length = -5;
        const std::int32_t sized = query(Handle(), name, 0, nullptr, &length);
        // 1 says the buffer is too small and length tells the size needed. An empty answer needs 0
        // bytes and already fits, so it returns 0.
        EXPECT_EQ(sized, length > 0 ? 1 : 0) << name;
        // Holds one byte more than the query is told about. That byte must still be 'x'
        // afterwards, and it is dropped before the answer is returned.
        std::vector<char> buffer(static_cast<std::size_t>(length) + 1, 'x');
        std::int32_t again = -5;
        EXPECT_EQ(query(Handle(), name, length, buffer.data(), &again), 0) << name;
        EXPECT_EQ(again, length);
        EXPECT_EQ(buffer.back(), 'x');  // nothing past the answer
        buffer.pop_back();
        return buffer;
    }
    std::vector<std::string> Option(const char* name) { return SplitAtNuls(Ask(ExcListPrinterOption, name)); }
    std::string Value(const char* name) {
        const std::vector<char> bytes = Ask(ExcReadPrinterValue, name);
        return bytes.empty() ? "<none>" : std::string(bytes.data());
    }
    void SetText(std::uint16_t item, const char16_t* text) {
        ItmSetString(Ctx(), ItmFindDescriptor(Ctx(), item), text);
    }
};

TEST_F(ExclusionQueriesTest, PrinterOptionsListTheOfferedWordsOnce) {
    EXPECT_EQ(Option("COLLATE"), (std::vector<std::string>{"SORT", "ROTATEALL", "OFF"}));
    const std::vector<std::string> papers = Option("PAPER");
    // Several stored sizes go out as CUSTOM, yet the word may stand in the list only once.
    EXPECT_EQ(std::count(papers.begin(), papers.end(), "CUSTOM"), 1);
    EXPECT_EQ(papers.front(), "SAME");
    // Commands that are no printer option, and names the table lacks.
    for (const char* name : {"APLPAGESIZE", "COPIES", "MEMORYSIZE", "collate", "NOSUCH", ""})
        EXPECT_TRUE(Option(name).empty()) << name;
    // A null name is treated like an unknown one: the call succeeds and the length is still
    // written, as 0.
    std::int32_t length = -5;
    EXPECT_EQ(ExcListPrinterOption(Handle(), nullptr, 0, nullptr, &length), 0);
    EXPECT_EQ(length, 0);
}

TEST_F(ExclusionQueriesTest, OutputBinsAndTraysFollowTheInstalledOptions) {
    const PjlCommandRow* outbin = FindPjlCommand(Ctx(), "OUTBIN", kPjlUsePrinterOption);
    ASSERT_NE(outbin, nullptr);
    // The cases below index these rows, so rows 1 and 2 must stay the two LOWER rows if the table
    // is reordered.
    const PjlValueRow* rows = ExcValueRows(*outbin);
    struct Case {
        std::uint64_t folder, fan;
        // With both folding options at 0 the first LOWER row applies; either option, or both,
        // switches to the second.
        const PjlValueRow* lower;  // the LOWER row offered
    } cases[] = {{0, 0, &rows[1]}, {1, 0, &rows[2]}, {0, 1, &rows[2]}, {1, 1, &rows[2]}};
    for (const Case& c : cases) {
        ItmSetRawValue(Ctx(), ITM_zdmOutputOption3TypeFoldingFolder, c.folder);
        ItmSetRawValue(Ctx(), ITM_zdmOutputOption3TypeFoldingFan, c.fan);
        EXPECT_EQ(Option("OUTBIN"), (std::vector<std::string>{"UPPER", "LOWER"})) << c.folder << c.fan;
        // The word list reads UPPER, LOWER in every case and cannot tell which LOWER row produced
        // it, so the rows are asked one by one: the expected one is offered and its twin is not.
        EXPECT_TRUE(ExcIsValueOffered(Ctx(), *c.lower));
        EXPECT_FALSE(ExcIsValueOffered(Ctx(), c.lower == &rows[1] ? rows[2] : rows[1]));
    }
    // With all three source options at 0, the words left are ALL, ROLL1 and MANUAL.
    ItmSetRawValue(Ctx(), ITM_zdmSourceOptionTypeRoll, 0);
    ItmSetRawValue(Ctx(), ITM_zdmSourceOptionTypeCut, 0);
    ItmSetRawValue(Ctx(), ITM_zdmSourceOptionTypeSingle, 0);
    EXPECT_EQ(Option("TRAY"), (std::vector<std::string>{"ALL", "ROLL1", "MANUAL"}));
    // Roll and cut together add TRAY2 and not ROLL2, and the word takes its place before MANUAL
    // instead of going to the end.
    ItmSetRawValue(Ctx(), ITM_zdmSourceOptionTypeRoll, 1);
    ItmSetRawValue(Ctx(), ITM_zdmSourceOptionTypeCut, 1);
    EXPECT_EQ(Option("TRAY"), (std::vector<std::string>{"ALL", "ROLL1", "TRAY2", "MANUAL"}));
}

TEST_F(ExclusionQueriesTest, AnswersFollowTheBufferConvention) {
    std::int32_t length = -5;
    // 8 bytes are too few for the 20 needed. The call must report the size without writing part of
    // the list, so this text has to survive.
    char small[8] = "unused";
    EXPECT_EQ(ExcListPrinterOption(Handle(), "COLLATE", sizeof small, small, &length), 1);
    // The sum is 5 + 10 + 4 for the words with their NULs, plus 1.
    EXPECT_EQ(length, 20);  // SORT, ROTATEALL, OFF and the final NUL
    EXPECT_STREQ(small, "unused");
    EXPECT_EQ(ExcListPrinterOption(Handle(), "COLLATE", 4096, nullptr, &length), 1);  // null counts as size 0
    EXPECT_EQ(length, 20);
    // A buffer of exactly the needed size is enough, and the length pointer may be null.
    char exact[20];
    EXPECT_EQ(ExcListPrinterOption(Handle(), "COLLATE", sizeof exact, exact, nullptr), 0);
    EXPECT_EQ(exact[19], '\0');
    // The per-row length table is the list's one allocation.
    ZuntFailAllocationAt(1);
    // Even a call that only asks for the size needs the table, so it fails too. -1 keeps that
    // apart from 1, the answer for a buffer that is too small.
    EXPECT_EQ(ExcListPrinterOption(Handle(), "COLLATE", 0, nullptr, &length), -1);
    // Set back at once so that the planned failure does not reach past this query.
    ZuntFailAllocationAt(0);
}

TEST_F(ExclusionQueriesTest, PrinterValuesAsWords) {
    // The numbers in item and command names do not match: the item for tray 17 answers ROLLPAPER1,
    // and the one for tray 15 answers TRAYPAPERMEDIA1.
    ItmSetRawValue(Ctx(), ITM_zdmTray17Paper, 538);
    ItmSetRawValue(Ctx(), ITM_zdmTray15Media, 263);
    ItmSetRawValue(Ctx(), ITM_zdmTrayOrient16, 1);
    EXPECT_EQ(Value("ROLLPAPER1"), "A0");
    EXPECT_EQ(Value("TRAYPAPERMEDIA1"), "TRANSLUCENT");
    EXPECT_EQ(Value("ROLLPAPERORIENT1"), "LANDSCAPE");
    // Node-based: the memory as the name of its choice entry (the description's default).
    EXPECT_EQ(Value("MEMORYSIZE"), "512");
    ItmSetRawValue(Ctx(), ITM_zdmTray17Paper, 12345);  // no word for it
    // A stored number without a word is no error; the query still returns 0, with length 0.
    EXPECT_EQ(Value("ROLLPAPER1"), "<none>");
    // Commands that are no printer value.
    EXPECT_EQ(Value("APLPAGESIZE"), "<none>");
    // OUTBIN is in the table as a printer option, so it is refused here for its use and not as an
    // unknown name.
    EXPECT_EQ(Value("OUTBIN"), "<none>");
}

TEST_F(ExclusionQueriesTest, UserCodeInQuotesUnlessEmptyOrUnsafe) {
    ItemDescriptor* code = ItmFindDescriptor(Ctx(), ITM_zdmUserCode);
    ASSERT_NE(code, nullptr);
    struct Case {
        const char* code;
        const char* word;
    } cases[] = {{"", "<none>"}, {"1234", "\"1234\""}, {"12\"", "<none>"}, {"12\r\n@PJL", "<none>"}};
    for (const Case& c : cases) {
        ItmWriteMemberBytes(Ctx(), code, c.code, std::strlen(c.code) + 1);
        // The quotes belong to the word: code 1234 is answered with six characters.
        EXPECT_EQ(Value("USERCODE"), c.word) << c.code;
    }
}

// Stamps stored through the handle's own context, as the interface library stores them.
class WatermarkListTest : public ExclusionQueriesTest {
 protected:
    void SetUp() override {
        ExclusionQueriesTest::SetUp();
        std::u16string folder = CtxGetSettingsIniPath(Ctx());
        // The list starts from the test's own stamps: the model's stamps the installation
        // stored go.
        DeleteFileW(folder.c_str());
        // Cuts the path at its last backslash, leaving the folder. The file has to be deleted
        // before this, while the string still names it.
        folder.resize(folder.rfind(u'\\'));
        // The result is not checked, since the call also fails when the folder already exists.
        CreateDirectoryW(folder.c_str(), nullptr);
    }
    // Fills the stamp items in the context and saves them as stamp n. The first and last page are
    // stored every time, but their lines appear only with pages 1, RANGE; with 0 the block says
    // ALL and leaves them out.
    void StoreText(std::int32_t n, const char16_t* text, std::uint64_t pages) {
        ItmSetRawValue(Ctx(), ITM_zdmWmKind, 1);
        SetText(ITM_wdmWmChar, text);
        SetText(ITM_wdmWmFontName, u"Arial");
        ItmSetRawValue(Ctx(), ITM_wdmWmPage, pages);
        ItmSetRawValue(Ctx(), ITM_wdmWmStartPage, 2);
        ItmSetRawValue(Ctx(), ITM_wdmWmEndPage, 5);
        ItmSetRawValue(Ctx(), ITM_wdmWmPosi, 16);
        ItmSetRawValue(Ctx(), ITM_wdmWmDensity, 40);
        ItmSetRawValue(Ctx(), ITM_wdmWmAngle, 45);
        ItmSetRawValue(Ctx(), ITM_wdmWmFontPoint, 96);
        // Some numbers come back as words, here style 3 as BOLDITALIC, like position 16 as
        // BOTTOMCENTER and effect 1 as FRAME. Density, angle and point size stay figures.
        ItmSetRawValue(Ctx(), ITM_wdmWmFontStyle, 3);
        ItmSetRawValue(Ctx(), ITM_wdmWmEffect, 1);
        ItmSetRawValue(Ctx(), ITM_wdmWmColorR, 200);
        // A failed save leaves only this helper; the calling test goes on.
        ASSERT_TRUE(UlistSaveStamp(Ctx(), n));
    }
    // Sets only what an image needs. Items it does not write, such as the position, keep what the
    // context holds, for example from an earlier StoreText.
    void StoreImage(std::int32_t n, const char16_t* path) {
        ItmSetRawValue(Ctx(), ITM_zdmWmKind, 2);
        SetText(ITM_wdmWmImage, path);
        ItmSetRawValue(Ctx(), ITM_wdmWmPage, 0);
        ItmSetRawValue(Ctx(), ITM_wdmWmFontScale, 150);
        ItmSetRawValue(Ctx(), ITM_wdmWmOpaque, 1);
        ASSERT_TRUE(UlistSaveStamp(Ctx(), n));
    }
    // Selector 0 asks for text stamps. The result has one string per stamp, with all the lines of
    // its block in it.
    std::vector<std::string> Blocks(std::int32_t selector) {
        std::int32_t length = -5;
        const std::int32_t sized = ExcListWatermarks(Handle(), selector, 0, nullptr, &length);
        EXPECT_EQ(sized, length > 0 ? 1 : 0);
        std::vector<char> bytes(static_cast<std::size_t>(length));
        // The length goes in by value as the buffer size and is written again by the same call, so
        // the buffer must be sized before it.
        EXPECT_EQ(ExcListWatermarks(Handle(), selector, length, bytes.data(), &length), 0);
        if (!bytes.empty()) {
            EXPECT_EQ(bytes.back(), '\0');
            EXPECT_EQ(bytes[bytes.size() - 2], '\0');  // each block's NUL and the list's
        }
        return SplitAtNuls(bytes);
    }
};

TEST_F(WatermarkListTest, NothingWithoutStampsOfTheAskedKind) {
    EXPECT_TRUE(Blocks(0).empty());
    // An image alone must leave the text list empty, which shows that stamps are chosen by kind
    // and not merely counted.
    StoreImage(0, u"C:\\stamps\\logo.bmp");
    EXPECT_TRUE(Blocks(0).empty());
    EXPECT_EQ(Blocks(1).size(), 1u);
    EXPECT_EQ(Blocks(7).size(), 1u);  // any other selector asks for images
}

TEST_F(WatermarkListTest, TextAndImageBlocksInTemplateOrder) {
    // The image sits between the two texts, so the text list has to step over number 1 and carry
    // on to number 2.
    StoreText(0, u"CONFIDENTIAL", 0);
    StoreImage(1, u"C:\\stamps\\logo.bmp");
    StoreText(2, u"DRAFT", 1);
    const std::vector<std::string> texts = Blocks(0);
    // Stops here on a wrong count, because both blocks are indexed below.
    ASSERT_EQ(texts.size(), 2u);
    EXPECT_EQ(texts[0],
              "@PJL SET WMKTEXT = \"CONFIDENTIAL\" \r\n"
              "@PJL SET WMKPAGES = ALL \r\n"
              "@PJL SET WMKORDER = PAPER \r\n"
              "@PJL SET WMKPOSITION = BOTTOMCENTER \r\n"
              "@PJL SET WMKOPAQUE = OFF \r\n"
              "@PJL SET WMKDENSITY = 40 \r\n"
              "@PJL SET WMKEFFECT = FRAME \r\n"
              "@PJL SET WMKANGLE = 45 \r\n"
              "@PJL SET WMKFONT = \"Arial\" \r\n"
              "@PJL SET WMKFONTSIZE = 96 \r\n"
              "@PJL SET WMKFONTSTYLE = BOLDITALIC \r\n"
              "@PJL SET WMKCOLORR = 200 \r\n"
              "@PJL SET WMKCOLORG = 128 \r\n"  // the description's defaults
              "@PJL SET WMKCOLORB = 128 \r\n");
    // A page range brings its first and last page.
    EXPECT_NE(texts[1].find("@PJL SET WMKPAGES = RANGE \r\n@PJL SET WMKSTARTPAGE = 2 \r\n@PJL SET WMKENDPAGE = 5 \r\n"
                            "@PJL SET WMKORDER = PAPER \r\n"),
              std::string::npos)
        << texts[1];
    // An image block has no density, effect, angle, font or colour lines and ends with its scale
    // instead.
    const std::vector<std::string> images = Blocks(1);
    ASSERT_EQ(images.size(), 1u);
    EXPECT_EQ(images[0],
              "@PJL SET WMKIMAGE = \"C:\\stamps\\logo.bmp\" \r\n"
              "@PJL SET WMKPAGES = ALL \r\n"
              "@PJL SET WMKORDER = PAPER \r\n"
              "@PJL SET WMKPOSITION = BOTTOMCENTER \r\n"
              "@PJL SET WMKOPAQUE = ON \r\n"
              "@PJL SET WMKSCALE = 150 \r\n");
    // Every line reads back as the service reads lines.
    for (const std::string& block : texts) {
        PjlSetLine line{};
        for (const char* at = block.c_str(); *at;) {
            const std::int32_t used = ParsePjlSetLine(at, line);
            // The parser returns the characters it used, which leads to the next line. Stopping on
            // 0 or less also keeps the loop from standing still on a line it cannot read.
            ASSERT_GT(used, 0) << at;
            at += used;
        }
    }
}

TEST_F(WatermarkListTest, ATextThatWouldBreakItsLineDropsOnlyThatLine) {
    // The quote inside the text would close the quoted value early.
    StoreText(0, u"TOP\"SECRET", 0);
    // The settings INI keeps no line end inside a value; a tab stands for the control bytes.
    StoreText(1, u"TAB\tTEXT", 0);
    const std::vector<std::string> blocks = Blocks(0);
    // Both stamps still have a block: an unusable text costs its own line, not the stamp.
    ASSERT_EQ(blocks.size(), 2u);
    for (const std::string& block : blocks) {
        EXPECT_EQ(block.find("WMKTEXT"), std::string::npos);
        // Searching backwards from position 0 can match only at the start, so the block must begin
        // with the pages line.
        EXPECT_EQ(block.rfind("@PJL SET WMKPAGES = ALL \r\n", 0), 0u) << block;  // the rest of the block stands
        EXPECT_NE(block.find("@PJL SET WMKFONT = \"Arial\" \r\n"), std::string::npos);
    }
}

TEST_F(WatermarkListTest, TheDeviceModeComesBackAndTheWorkSectionKeepsTheLastStamp) {
    StoreText(0, u"FIRST", 0);
    StoreText(1, u"LAST", 0);
    // Makes the working values differ from both stored stamps, so a listing that left a stamp's
    // values in the device mode would show in the comparison.
    SetText(ITM_wdmWmChar, u"WORKING");
    ItmSetRawValue(Ctx(), ITM_zdmWmID, 7);
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(Ctx()->devmode);
    // A real copy is needed because bytes points into the live record, which is read again after
    // the listing.
    const std::vector<std::uint8_t> before(bytes, bytes + DmGetDevmodeSize());
    EXPECT_EQ(Blocks(0).size(), 2u);
    EXPECT_EQ(std::vector<std::uint8_t>(bytes, bytes + DmGetDevmodeSize()), before);
    WCHAR text[80] = {};
    ItmGetString(Ctx(), ItmFindDescriptor(Ctx(), ITM_wdmWmChar), text, 80);
    // The text was WORKING before the listing and is now that of the last stamp, although the
    // record's bytes are unchanged. It is therefore read from outside those bytes, and a caller
    // that needs its old text must store it again.
    EXPECT_EQ(std::u16string(text), u"LAST");
    // Out of memory (the working text is the first allocation) fails the list.
    std::int32_t length = -5;
    ZuntFailAllocationAt(1);
    EXPECT_EQ(ExcListWatermarks(Handle(), 0, 0, nullptr, &length), -1);
    ZuntFailAllocationAt(0);
    // A handle whose context is gone fails.
    Handle().context.reset();
    // All three queries answer -1 without a context, which is distinct from 0 for an empty answer.
    // This check comes last because the helpers that go through Ctx() need the context.
    EXPECT_EQ(ExcListWatermarks(Handle(), 0, 0, nullptr, &length), -1);
    EXPECT_EQ(ExcListPrinterOption(Handle(), "COLLATE", 0, nullptr, &length), -1);
    EXPECT_EQ(ExcReadPrinterValue(Handle(), "ROLLPAPER1", 0, nullptr, &length), -1);
}


// The settings INI's name is the machine's, or the user's own on a terminal server.
TEST_F(ExclusionQueriesTest, SettingsIniNameFollowsTheTerminalServer) {
    // The terminal-server library the driver asks, installed beside the driver.
    std::filesystem::copy_file(ModuleDir() + "/zunttse.so",
                               MachineRoot() + "/drives/c/Windows/System32/spool/drivers/x64/3/zunttse.dll",
                               std::filesystem::copy_options::overwrite_existing);
    for (const bool terminal : {false, true}) {
        ZuntMachineSetSetting("terminal_server", terminal ? "1" : "0");
        // Must follow the change of the setting and precede the query; otherwise the answer kept
        // from the pass before could be used.
        SysForgetSystemAnswers();  // the answer is kept per process
        WCHAR wide[MAX_PATH] = {};
        // The expected path is built by asking for the machine's form with 0 or the user's with 1,
        // without relying on the terminal-server setting.
        ASSERT_TRUE(CtxBuildSettingsIniPath(wide, MAX_PATH, terminal ? 1 : 0, printer_)) << terminal;
        char expected[MAX_PATH] = {};
        // The query answers in char, so the wide path is converted to the ANSI code page first.
        // The length -1 takes the closing NUL along.
        ASSERT_GT(WideCharToMultiByte(CP_ACP, 0, wide, -1, expected, MAX_PATH, nullptr, nullptr), 0);
        char answer[MAX_PATH] = {};
        std::int32_t length = 0;
        // This query takes the printer's name instead of the exclusion handle.
        EXPECT_EQ(ExcQueryIniFileName("ZUNT Sample", MAX_PATH, answer, &length), 0) << terminal;
        EXPECT_STREQ(answer, expected) << terminal;
        // The reported length counts the NUL.
        EXPECT_EQ(length, static_cast<std::int32_t>(std::strlen(expected) + 1));
    }
    WCHAR machine[MAX_PATH] = {}, user[MAX_PATH] = {};
    ASSERT_TRUE(CtxBuildSettingsIniPath(machine, MAX_PATH, 0, printer_));
    ASSERT_TRUE(CtxBuildSettingsIniPath(user, MAX_PATH, 1, printer_));
    // If both paths were equal, the loop above would pass even for a query that ignored the
    // setting.
    EXPECT_NE(std::u16string(machine), std::u16string(user));  // the two cases are told apart
    // The setting and the answer kept from it both go back, since the kept answer would otherwise
    // last beyond this test in the same process.
    ZuntMachineSetSetting("terminal_server", "0");
    SysForgetSystemAnswers();
}

}  // namespace
}  // namespace zunt::test
