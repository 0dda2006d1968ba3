// The statement scanner, the file readers and the FileVersion probe.
#include "compile_helpers.h"
#include "description/char_class.h"
#include "description/scanner.h"
#include "support/machine_fixture.h"

#include "base/machine.h"

#include <fstream>
#include <gtest/gtest.h>
#include <vector>

namespace zunt::desc {
namespace {

// The order of the members matters: the tables below fill them by position as result, keyword,
// option, third word and value.
struct Scanned {
    int result;
    std::string keyword, option, third, value;
};

// Runs the scanner over the text to its end and keeps the outcome of each statement, refused ones
// included. The views are copied into strings because the same record is handed to the scanner for
// every statement.
std::vector<Scanned> ScanAll(std::string_view text) {
    auto reader = DescReader::FromBytes(text);
    auto record = StatementRecord::Create();
    StatementScanner scanner(*reader);
    std::vector<Scanned> out;
    for (;;) {
        int result = scanner.ReadStatement(*record);
        // The end is not a statement and leaves no entry, so a text without statements gives an
        // empty list.
        if (result == kScanEnd) break;
        out.push_back({result, std::string(record->keyword.View()), std::string(record->option.View()),
                       std::string(record->third.View()), std::string(record->value.View())});
        // Running out of memory is recorded first and then ends the loop, so a test sees it as the
        // last entry.
        if (result == kScanNoMemory) break;
    }
    return out;
}

TEST(DescScanner, CutsStatementsIntoTheirFields) {
    struct Case {
        const char* text;
        std::vector<Scanned> expected;
    };
    // In these rows 0 marks a whole statement and 3 a refused one, after which scanning goes on.
    // For example, "*CloseUI", "*CloseUI" with blanks and "*K: v" give 0, 3, 0: a keyword directly
    // at the line end stands alone, but blanks after it call for a colon.
    const Case cases[] = {
        {"*OpenUI *ZUD_PrintQuality: PickOne\n", {{0, "OpenUI", "*ZUD_PrintQuality", "", "PickOne"}}},
        {"*OpenUI *ZUD_PrintQuality 2 : PickOne\n", {{0, "OpenUI", "*ZUD_PrintQuality", "2", "PickOne"}}},
        // A keyword followed by blanks and the line end has no colon: not a statement.
        {"*CloseUI\n*CloseUI  \t\n*K: v\n",
         {{0, "CloseUI", "", "", ""}, {3, "CloseUI", "", "", ""}, {0, "K", "", "", "v"}}},
        {"*Empty:\n*Next: x\n", {{0, "Empty", "", "", ""}, {0, "Next", "", "", "x"}}},
        // Comments, text outside statements, and a '*' before a blank.
        {"*% note\nplain text\n\n* Blank: x\n*K: v\n", {{3, "", "", "", ""}, {0, "K", "", "", "v"}}},
        // A slash after the option word, and three words before the colon.
        {"*ZUD_PrintQuality DMRESO_600DPI/600: \"x\"\n*A b c d: x\n*K: v\n",
         {{3, "ZUD_PrintQuality", "DMRESO_600DPI", "", ""}, {3, "A", "b", "c", ""}, {0, "K", "", "", "v"}}},
        // Brackets inside quotes must be escaped; the escapes stay for the handlers.
        {"*A: \"a(b\"\n*B: \"a%(b%)%{%}%\"\"\n",
         {{3, "A", "", "", "\"a("}, {0, "B", "", "", "\"a%(b%)%{%}%\"\""}}},
        // Values continue over line ends inside braces, parentheses and quotes; blanks before
        // the line end stay.
        {"*A: { x\r\n y }\n*B: ( p\n q )  \n*C: \"l1\nl2\"\n",
         {{0, "A", "", "", "{ x\r\n y }"}, {0, "B", "", "", "( p\n q )  "}, {0, "C", "", "", "\"l1\nl2\""}}},
        // The last statement stands without a final line end.
        {"*A: x\n*B: last", {{0, "A", "", "", "x"}, {0, "B", "", "", "last"}}},
        {"*A: x\n*CloseUI", {{0, "A", "", "", "x"}, {0, "CloseUI", "", "", ""}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        auto got = ScanAll(c.text);
        // The counts must agree before the loop indexes both lists. A scanner that lost its place
        // after a refused statement would usually show up here first.
        ASSERT_EQ(got.size(), c.expected.size());
        for (std::size_t i = 0; i < got.size(); ++i) {
            EXPECT_EQ(got[i].result, c.expected[i].result) << i;
            EXPECT_EQ(got[i].keyword, c.expected[i].keyword) << i;
            // A refused statement is held to its result and keyword only. The other fields in such
            // rows, like DMRESO_600DPI before the slash, show where the cut happened but are not
            // compared.
            if (c.expected[i].result == 0) {
                EXPECT_EQ(got[i].option, c.expected[i].option) << i;
                EXPECT_EQ(got[i].third, c.expected[i].third) << i;
                EXPECT_EQ(got[i].value, c.expected[i].value) << i;
            }
        }
    }
}

TEST(DescScanner, AStatementCutOffByTheEndIsNotDispatched) {
    auto compiled = test::Compile("*FileVersion: 1\n*CommandString 1: \"open quote\n");
    ASSERT_TRUE(compiled.builder);
    EXPECT_TRUE(compiled->commandStrings.empty());
    ASSERT_EQ(compiled.refused.size(), 1u);
    EXPECT_EQ(compiled.refused[0].line, 2u);
}

TEST(DescScanner, LongValuesGrowTheBuffer) {
    // The value is 100002 characters with its quotes; the stored text has 100000 because the
    // handler drops them.
    std::string text = "*CommandString 1: \"" + std::string(100000, 'x') + "\"\n";
    auto compiled = test::Compile(text);
    ASSERT_TRUE(compiled.builder);
    ASSERT_EQ(compiled->commandStrings.size(), 1u);
    EXPECT_EQ(compiled->commandStrings[0].text.size(), 100000u);
}

class DescFiles : public zunt::test::MachineTest {
protected:
    // Writes the bytes to the host file behind a Windows path and hands the path back. The
    // function returns a value, so it can only use EXPECT: ASSERT macros need a void function. The
    // temporary stream is closed before the return, so a reader finds the whole file.
    std::u16string WriteFile(const char16_t* windowsPath, std::string_view bytes) {
        win::MappedPath mapped;
        EXPECT_EQ(win::MapWindowsPath(windowsPath, mapped), 0u);
        std::ofstream(mapped.host, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        return windowsPath;
    }
};

TEST_F(DescFiles, CompilesAMappedFileAndFailsOnMissingOrEmptyFiles) {
    // The second statement has no line end after it and must still be counted.
    auto path = WriteFile(u"C:\\Windows\\sample.zpd", "*FileVersion: 8.61\n*CommandString 4: \"x\"");
    auto builder = DescCompileFile(path.c_str());
    ASSERT_TRUE(builder);
    EXPECT_EQ(builder->fileVersion, u"8.61");
    EXPECT_EQ(builder->commandStrings.size(), 1u);

    EXPECT_FALSE(DescCompileFile(u"C:\\Windows\\missing.zpd"));
    EXPECT_EQ(DescReadFileVersion(u"C:\\Windows\\missing.zpd"), u"");
    // An empty file behaves like a missing one: no builder from the compile and an empty version
    // from the probe.
    auto empty = WriteFile(u"C:\\Windows\\empty.zpd", "");
    EXPECT_FALSE(DescCompileFile(empty.c_str()));
    EXPECT_EQ(DescReadFileVersion(empty.c_str()), u"");
}

// The probe reads the file's head first; what it finds must be what a scan of the whole
// file finds first, wherever the version stands and wherever the head's end cuts a line.
TEST_F(DescFiles, FileProbeFindsTheFirstVersionWhereverItStands) {
    // Long enough to push what follows it beyond offset 4096. In the cut case the note line takes
    // 8 + 4080 + 2 = 4090 bytes, so the 19-byte version line covers offsets 4090 to 4108. In the
    // case inside a value, a false version line starts at offset 4009 but belongs to a quoted text
    // that closes only after the filler, so 1.00 must be passed over and 8.64 found.
    const std::string filler(5000, 'x');
    struct Case {
        const char* name;
        std::string text;
        std::u16string expected;
    } cases[] = {
        {"in the head", "*FileVersion: 8.61\n*Note: \"" + filler + "\"\n", u"8.61"},
        {"past the head", "*Note: \"" + filler + "\"\n*FileVersion: 8.62\n", u"8.62"},
        {"cut by the head's end", "*Note: \"" + std::string(4080, 'y') + "\"\n*FileVersion: 8.63\n", u"8.63"},
        {"inside a value across the head's end", "*Note: \"" + std::string(4000, 'z') + "\n*FileVersion: 1.00\n" +
                                                     filler + "\"\n*FileVersion: 8.64\n", u"8.64"},
        {"none", "*Note: \"" + filler + "\"\n", u""},
    };
    for (const Case& c : cases) {
        // Each case overwrites the same file; opening the stream for output truncates it, so no
        // tail of a longer case remains.
        auto path = WriteFile(u"C:\\Windows\\probe.zpd", c.text);
        EXPECT_EQ(DescReadFileVersion(path.c_str()), c.expected) << c.name;
        // The same text is probed without a file, which ties the reading in pieces to the plain
        // scan.
        EXPECT_EQ(DescReadFileVersionText(c.text), c.expected) << c.name;
    }
}

TEST(DescFileVersion, ProbeTakesTheFirstAndTheCompileTheLast) {
    const char* text = "*OpenUI *X: PickOne\n*FileVersion: 8.61  \n*FileVersion: 9.00\n";
    // The blanks before the line end belong to the value and are kept; only the line end is cut
    // off. The earlier OpenUI statement does not stop the probe.
    EXPECT_EQ(DescReadFileVersionText(text), u"8.61  ");
    auto compiled = test::Compile(text);
    EXPECT_EQ(compiled->fileVersion, u"9.00");
    // At most 14 characters are kept.
    EXPECT_EQ(DescReadFileVersionText("*FileVersion: 123456789012345678\n"), u"12345678901234");
    EXPECT_EQ(DescReadFileVersionText("*Other: 1\n"), u"");
}

TEST_F(DescFiles, TrailBytesOfTheDoubleByteCodePageAreNotStructure) {
    // The code page has to be set before the compile, because it decides which bytes count as lead
    // bytes.
    ASSERT_TRUE(win::SetMachineSetting("acp", "932"));
    // 0x81 0x7B and 0x81 0x7D are characters whose trail bytes equal '{' and '}'.
    std::string text = "*CommandString 1: \"a\x81\x7D" "b\"\n*CommandString 2: x\x81\x7B\n*CommandString 3: \"c\"\n";
    auto compiled = test::Compile(text);
    // Statement 2 is not kept, since its value is not quoted. Had its last byte been taken for an
    // opening brace, the value would have run on and swallowed statement 3 as well, leaving one
    // string instead of two.
    ASSERT_EQ(compiled->commandStrings.size(), 2u);
    // The literal is split before the b because b is a hex digit and would otherwise be read as
    // part of the escape.
    EXPECT_EQ(compiled->commandStrings[0].text, "a\x81\x7D" "b");
    EXPECT_EQ(compiled->commandStrings[1].number, 3);
}

TEST(DescCharClasses, DigitAndAlnumTests) {
    // The empty string passes, so a caller that needs at least one digit has to test the length
    // itself.
    EXPECT_TRUE(DescIsDigitString(""));
    EXPECT_TRUE(DescIsDigitString("0129"));
    EXPECT_FALSE(DescIsDigitString("12a"));
    EXPECT_TRUE(DescIsAlnumString("Ab09"));
    EXPECT_FALSE(DescIsAlnumString("A_b"));
    EXPECT_EQ(HexDigitValue('7'), 7);
    EXPECT_EQ(HexDigitValue('b'), 11);
    EXPECT_EQ(HexDigitValue('F'), 15);
}

}  // namespace
}  // namespace zunt::desc
