// Internal code-page conversions: Windows' 1252 and 932 tables, replacement rules, and the
// machine's ANSI code page setting.
#include "support/machine_fixture.h"

#include "base/machine.h"
#include "strings/codepage.h"

#include <gtest/gtest.h>
#include <string>

namespace {

using namespace zunt::win;

struct PageCase {
  UINT codePage;
  std::string bytes;
  std::u16string wide;
};

// Each pair must convert both ways.
TEST(CodePage, RoundTripsWindowsTables) {
  const PageCase cases[] = {
      {1252, "abc", u"abc"},
      {1252, "\x80", u"\u20AC"},                                   // euro sign
      {1252, "\x81\x8D\x8F\x90\x9D", u"\u0081\u008D\u008F\u0090\u009D"},  // undefined bytes
      {1252, "\x9F\xE9\xFF", u"\u0178\u00E9\u00FF"},
      {932, "\x82\xA0", u"\u3042"},                                // hiragana a
      {932, "\x8A\xBF\x8E\x9A", u"\u6F22\u5B57"},                  // kanji
      {932, "\xB1\xDF", u"\uFF71\uFF9F"},                          // half-width katakana
      {932, "\x87\x40", u"\u2460"},                                // NEC row 13
      {932, "\xFA\x5C", u"\u7E8A"},                                // IBM extension
      {932, "\x80\xA0\xFD\xFE\xFF", u"\u0080\uF8F0\uF8F1\uF8F2\uF8F3"},
      {65001, "\xE2\x82\xAC", u"\u20AC"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.codePage);
    std::u16string wide;
    ASSERT_TRUE(CodePageToWide(c.codePage, c.bytes, wide, true));
    EXPECT_EQ(wide, c.wide);
    std::string bytes;
    bool usedDefault = true;
    ASSERT_TRUE(WideToCodePage(c.codePage, c.wide, bytes, &usedDefault));
    EXPECT_EQ(bytes, c.bytes);
    EXPECT_FALSE(usedDefault);
  }
}

TEST(CodePage, InvalidAndUnmappableInput) {
  std::u16string wide;
  // A lead byte cut off at the end, or followed by a byte that cannot trail.
  EXPECT_TRUE(CodePageToWide(932, "A\x82", wide));
  EXPECT_EQ(wide, u"A\u30FB");
  EXPECT_TRUE(CodePageToWide(932, "\x82\x22x", wide));
  EXPECT_EQ(wide, u"\u30FB\"x");
  EXPECT_FALSE(CodePageToWide(932, "A\x82", wide, true));
  EXPECT_FALSE(CodePageToWide(65001, "\xC3", wide, true));
  EXPECT_TRUE(CodePageToWide(65001, "\xC3", wide));
  EXPECT_EQ(wide, u"\uFFFD");

  std::string bytes;
  bool usedDefault = false;
  EXPECT_TRUE(WideToCodePage(1252, u"a\u3042b", bytes, &usedDefault));
  EXPECT_EQ(bytes, "a?b");
  EXPECT_TRUE(usedDefault);
  // No best fit: the yen sign is not the backslash, and a non-BMP pair is one character.
  EXPECT_TRUE(WideToCodePage(932, u"\u00A5\U0001F600", bytes, &usedDefault, "*"));
  EXPECT_EQ(bytes, "**");
  EXPECT_TRUE(usedDefault);
  EXPECT_FALSE(WideToCodePage(437, u"a", bytes));
  EXPECT_FALSE(CodePageToWide(437, "a", wide));
}

class AnsiCodePageTest : public zunt::test::MachineTest {};

TEST_F(AnsiCodePageTest, FollowsMachineSetting) {
  EXPECT_EQ(AnsiCodePage(), 1252u);
  EXPECT_EQ(WideToAnsi(u"\u20AC"), "\x80");
  ASSERT_TRUE(SetMachineSetting("acp", "932"));
  EXPECT_EQ(AnsiCodePage(), 932u);
  EXPECT_EQ(ResolveCodePage(CP_THREAD_ACP), 932u);
  EXPECT_EQ(AnsiToWide("\x93\xFA\x96\x7B"), u"\u65E5\u672C");
  EXPECT_TRUE(IsLeadByteIn(CP_ACP, 0x93));
  EXPECT_FALSE(IsLeadByteIn(1252, 0x93));
}

}  // namespace
