// The strict PJL SET line reader, the writer whose lines always read back, and the value
// lookup over a text of lines.
#include "service/pjl_lines.h"

#include <gtest/gtest.h>
#include <string>

namespace {

TEST(PjlLinesTest, ReaderAcceptsOnlyTheStrictForm) {
    const std::string name271(271, 'N'), value271(271, 'v');
    struct Case {
        std::string text;
        std::int32_t used;  // -1 malformed, 0 end of text
        const char* name;
        const char* value;
    } cases[] = {
        {"@PJL SET PAPER = A4 \r\n", 22, "PAPER", "A4"},
        {"  @PJLSET PAPER =A4\r\n", 21, "PAPER", "A4"},           // the two words may touch
        {"@PJL SET PAPER\t= A4\t\r\nrest", 22, "PAPER", "A4"},      // tabs are blanks
        {"@PJL SET COPIES = \r\n", 20, "COPIES", ""},             // an empty value
        {"@PJL SET " + name271 + " = " + value271 + "\r\n", 556, nullptr, nullptr},
        {"@PJL SET " + name271 + "N = A\r\n", -1, "", ""},        // a 272-byte name does not fit
        {"@PJL SET A = " + value271 + "v\r\n", -1, "", ""},
        {"@PJL SET PAPER=A4\r\n", -1, "", ""},                    // the name swallows "="
        {"@pjl SET PAPER = A4\r\n", -1, "", ""},
        {"@PJL set PAPER = A4\r\n", -1, "", ""},
        {"@PJL SET PAPER = A4", -1, "", ""},                      // no final CR LF
        {"@PJL SET PAPER = A4\n", -1, "", ""},                    // a lone LF
        {"@PJL SET PAPER = A4\r", -1, "", ""},
        {"\r\n", -1, "", ""},                                     // an empty line
        {"@PJL SET PAPER = A 4\r\n", -1, "", ""},                 // no blanks inside a value
        {"@PJL SET = A4\r\n", -1, "", ""},
        {"@PJ", -1, "", ""},                                      // a text that ends early
        {" \t ", 0, "", ""},
        {"", 0, "", ""},
    };
    for (const Case& c : cases) {
        PjlSetLine line;
        EXPECT_EQ(ParsePjlSetLine(c.text.c_str(), line), c.used) << c.text;
        if (c.used > 0 && c.name) {
            EXPECT_STREQ(line.name, c.name) << c.text;
            EXPECT_STREQ(line.value, c.value) << c.text;
        }
    }
    PjlSetLine line;
    EXPECT_EQ(ParsePjlSetLine(nullptr, line), 0);
}

TEST(PjlLinesTest, WrittenLinesReadBackAndLookupsStopAtTheFirstMatchOrMalformedLine) {
    PjlTextBuffer buffer;
    ASSERT_TRUE(EmitPjlSetLine(buffer, "TRAY", "ALL"));
    ASSERT_TRUE(EmitPjlSetLine(buffer, "COPIES", ""));
    ASSERT_TRUE(EmitPjlSetLine(buffer, "TRAY", "MANUAL"));
    EXPECT_EQ(buffer.View(), "@PJL SET TRAY = ALL \r\n@PJL SET COPIES =  \r\n@PJL SET TRAY = MANUAL \r\n");
    PjlSetLine line;
    const char* at = buffer.Text();
    for (int n = 0; n < 3; ++n) {
        const std::int32_t used = ParsePjlSetLine(at, line);
        ASSERT_GT(used, 0);
        at += used;
    }
    EXPECT_EQ(ParsePjlSetLine(at, line), 0);

    char value[kPjlFieldSize];
    EXPECT_TRUE(FindPjlLineValue(buffer.Text(), "TRAY", value));
    EXPECT_STREQ(value, "ALL");
    EXPECT_FALSE(FindPjlLineValue(buffer.Text(), "tray", value));  // names are case-sensitive
    EXPECT_STREQ(value, "");
    const std::string broken = "@PJL SET A = 1\r\nPAPER=A4\r\n@PJL SET B = 2\r\n";
    EXPECT_FALSE(FindPjlLineValue(broken.c_str(), "B", value));
    EXPECT_FALSE(FindPjlLineValue(nullptr, "B", value));
}

}  // namespace
