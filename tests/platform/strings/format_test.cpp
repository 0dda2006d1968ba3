// The bounded formatters: conversions, truncation and return conventions.
#include "support/machine_fixture.h"

#include "base/machine.h"
#include "windows.h"

#include <cstdint>
#include <gtest/gtest.h>
#include <string>

namespace {

// The narrow conversions go through the machine's ANSI code page (1252 on a fresh machine).
class Format : public zunt::test::MachineTest {};

// Formats through wvsprintfW and also checks that the returned count equals the length up to the
// terminator. The arguments are variadic, so each must have the width its conversion reads:
// nothing converts them on the way. The buffer is larger than the formatter's limit of 1024 units.
std::u16string Fmt(const WCHAR* format, ...) {
  WCHAR buf[1100];
  va_list args;
  va_start(args, format);
  int n = wvsprintfW(buf, format, args);
  va_end(args);
  EXPECT_EQ(n, static_cast<int>(std::u16string(buf).size()));
  return buf;
}

TEST_F(Format, Conversions) {
  const WCHAR* nullWide = nullptr;
  const char* nullNarrow = nullptr;
  struct Case {
    std::u16string got;
    std::u16string expected;
  };
  // The Fmt calls run while this table is built, so a wrong count is reported before the loop
  // starts. The l conversions get 32-bit values, as long is 32 bits on Windows, and I64 and ll get
  // 64-bit ones. Zero padding goes after the sign, giving -0042. An unknown conversion loses its
  // percent sign and prints its letter, and %n is treated the same way. %hd keeps the low 16 bits:
  // 70000 - 65536 = 4464.
  const Case cases[] = {
      {Fmt(u"PresetList%d", 7), u"PresetList7"},
      {Fmt(u"%d|%i|%u", -5, 42, 3000000000u), u"-5|42|3000000000"},
      {Fmt(u"%ld.%02d", int32_t{12}, 5), u"12.05"},
      {Fmt(u"%lu %lx %lX", uint32_t{0xFFFFFFFF}, uint32_t{0xBEEF}, uint32_t{0xBEEF}), u"4294967295 beef BEEF"},
      {Fmt(u"%x", -1), u"ffffffff"},
      {Fmt(u"%I64d %lld", int64_t{-9000000000}, 9000000000LL), u"-9000000000 9000000000"},
      {Fmt(u"%04d%02d%02d", 2024, 3, 9), u"20240309"},
      {Fmt(u"[%5d][%-5d][%05d][%.3d]", 42, 42, -42, 7), u"[   42][42   ][-0042][007]"},
      {Fmt(u"%#x %+d % d", 255, 3, 3), u"0xff +3  3"},
      {Fmt(u"%s\\%s", u"dir", u"file"), u"dir\\file"},
      {Fmt(u"%ls|%ws|%hs|%S", u"w1", u"w2", "n1", "n2"), u"w1|w2|n1|n2"},
      {Fmt(u"[%6s][%-6s][%.2s]", u"ab", u"ab", u"abcdef"), u"[    ab][ab    ][ab]"},
      {Fmt(u"%c%c%hc", u'\u3042', u'b', 'c'), u"\u3042bc"},
      {Fmt(u"%s %hs", nullWide, nullNarrow), u"(null) (null)"},
      {Fmt(u"100%% %q %n"), u"100% q n"},
      {Fmt(u"%*d|%-*d|%.*s", 4, 1, 3, 2, 1, u"xyz"), u"   1|2  |x"},
      {Fmt(u"%hd", 70000), u"4464"},
      {Fmt(u"%hs", "\x80"), u"\u20AC"},
  };
  for (const auto& c : cases) EXPECT_EQ(c.got, c.expected);
}

TEST_F(Format, WsprintfStopsAt1024Characters) {
  std::u16string big(2000, u'x');
  WCHAR buf[1100];
  // The limit of 1024 includes the terminator, so 1023 characters remain. The buffer has 1100
  // units, so the cut comes from the formatter's own limit.
  EXPECT_EQ(wsprintfW(buf, u"%s", big.c_str()), 1023);
  EXPECT_EQ(std::u16string(buf).size(), 1023u);
  // A huge width is cut at the same limit rather than written out.
  EXPECT_EQ(wsprintfW(buf, u"%2000000000d", 1), 1023);
  char narrow[1100];
  // %S takes text of the other width, here wide text in a narrow format. The euro sign becomes one
  // byte in page 1252, so "ab-5-" and that byte make 6.
  EXPECT_EQ(wsprintfA(narrow, "%s-%d-%S", "ab", 5, u"\u20AC"), 6);
  EXPECT_STREQ(narrow, "ab-5-\x80");
}

TEST_F(Format, NarrowLimitKeepsDoubleByteCharactersWhole) {
  ASSERT_TRUE(ZuntMachineSetSetting("acp", "932"));
  std::string text(1022, 'a');
  text += "\x82\xA0";  // one hiragana straddling the 1023-byte limit
  char narrow[1100];
  // After 1022 letters one byte of room is left, but the next character needs two, so it is
  // dropped whole and the count stays one below the limit.
  EXPECT_EQ(wsprintfA(narrow, "%s", text.c_str()), 1022);
  EXPECT_EQ(std::string(narrow), std::string(1022, 'a'));
  WCHAR wide[16];
  // The two bytes are one character in page 932, so the count is in units written, not bytes read.
  EXPECT_EQ(wsprintfW(wide, u"%hs", "\x93\xFA"), 1);
  EXPECT_EQ(std::u16string(wide), u"\u65E5");
}

TEST_F(Format, BoundedResults) {
  WCHAR buf[8];
  EXPECT_EQ(StringCchPrintfW(buf, 8, u"%d-%s", 12, u"ab"), S_OK);
  EXPECT_EQ(std::u16string(buf), u"12-ab");
  // Truncation is reported as an error, yet the buffer holds a terminated prefix: seven characters
  // and the terminator fill its eight units.
  EXPECT_EQ(StringCchPrintfW(buf, 8, u"%s", u"0123456789"), STRSAFE_E_INSUFFICIENT_BUFFER);
  EXPECT_EQ(std::u16string(buf), u"0123456");
  // The Cb form counts bytes. Four units leave room for three digits and the terminator.
  EXPECT_EQ(StringCbPrintfW(buf, 4 * sizeof(WCHAR), u"%d", 12345), STRSAFE_E_INSUFFICIENT_BUFFER);
  EXPECT_EQ(std::u16string(buf), u"123");
  // With a size of zero not even a terminator fits, so this is a bad parameter and not a
  // truncation.
  EXPECT_EQ(StringCchPrintfW(buf, 0, u"x"), STRSAFE_E_INVALID_PARAMETER);

  EXPECT_EQ(StringCchCopyW(buf, 8, u"abc"), S_OK);
  // The buffer already holds "abc", so four more characters fit before the terminator and the 'h'
  // is lost.
  EXPECT_EQ(StringCchCatW(buf, 8, u"defgh"), STRSAFE_E_INSUFFICIENT_BUFFER);
  EXPECT_EQ(std::u16string(buf), u"abcdefg");
  EXPECT_EQ(StringCchCatW(buf, 8, u"x"), STRSAFE_E_INSUFFICIENT_BUFFER);
  // Eight characters would fill the buffer exactly and leave no place for the terminator, so the
  // last one is cut.
  EXPECT_EQ(StringCchCopyW(buf, 8, u"01234567"), STRSAFE_E_INSUFFICIENT_BUFFER);
  EXPECT_EQ(std::u16string(buf), u"0123456");
  // Stopping at the requested two characters is what the caller asked for, so it counts as
  // success.
  EXPECT_EQ(StringCchCopyNW(buf, 8, u"abcdef", 2), S_OK);
  EXPECT_EQ(std::u16string(buf), u"ab");
  WCHAR unterminated[3] = {u'a', u'b', u'c'};
  // Appending has to find the existing terminator within the given size; these three units have
  // none.
  EXPECT_EQ(StringCchCatW(unterminated, 3, u"d"), STRSAFE_E_INVALID_PARAMETER);
  size_t length = 99;
  EXPECT_EQ(StringCchLengthW(u"abc", 4, &length), S_OK);
  EXPECT_EQ(length, 3u);
  // The maximum includes the terminator, so "abc" passes with 4 and fails with 3.
  EXPECT_EQ(StringCchLengthW(u"abc", 3, &length), STRSAFE_E_INVALID_PARAMETER);

  // wnsprintf always terminates and returns what it stored.
  EXPECT_EQ(wnsprintfW(buf, 4, u"%d", 123456), 3);
  EXPECT_EQ(std::u16string(buf), u"123");
  // _snwprintf: terminated when there is room, -1 and unterminated when cut.
  WCHAR crt[4] = {u'#', u'#', u'#', u'#'};
  EXPECT_EQ(_snwprintf(crt, 4, u"%d", 12), 2);
  EXPECT_EQ(std::u16string(crt), u"12");
  crt[3] = u'#';
  // Four digits fill the buffer exactly: the call succeeds but leaves no terminator, so the last
  // unit is checked by index and the buffer must not be read as a string.
  EXPECT_EQ(_snwprintf(crt, 4, u"%d", 1234), 4);
  EXPECT_EQ(crt[3], u'4');
  EXPECT_EQ(_snwprintf(crt, 4, u"%d", 12345), -1);
}

}  // namespace
