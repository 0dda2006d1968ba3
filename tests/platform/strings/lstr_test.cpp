// The lstr* family and case helpers.
#include "support/machine_fixture.h"

#include "base/text.h"
#include "windows.h"

#include <gtest/gtest.h>
#include <string>

namespace {

class Lstr : public zunt::test::MachineTest {};

TEST_F(Lstr, CopyBoundedAlwaysTerminates) {
  WCHAR buf[6];
  struct Case {
    const WCHAR* src;
    int max;
    std::u16string expected;
  };
  // The maximum counts the terminator: 6 keeps five characters, so "abcdef" loses its 'f', and 1
  // leaves an empty string.
  const Case cases[] = {{u"hello world", 6, u"hello"}, {u"hi", 6, u"hi"}, {u"abc", 1, u""}, {u"abcdef", 6, u"abcde"}};
  for (const auto& c : cases) {
    // The filler removes the previous round's text and its zeros, so the terminator found below
    // must come from this call.
    std::fill(std::begin(buf), std::end(buf), u'#');
    EXPECT_EQ(lstrcpynW(buf, c.src, c.max), buf);
    EXPECT_EQ(std::u16string(buf), c.expected);
  }
  EXPECT_EQ(lstrcpynW(nullptr, u"x", 3), nullptr);
  EXPECT_EQ(lstrlenW(nullptr), 0);
  EXPECT_EQ(lstrlenW(u"abc"), 3);

  char narrow[8];
  EXPECT_STREQ(lstrcpynA(narrow, "abcdefghij", 4), "abc");
  // Appends to the "abc" left by the copy above; the result takes six of the eight bytes.
  EXPECT_STREQ(lstrcatA(narrow, "de"), "abcde");
  WCHAR wide[16] = u"ab";
  EXPECT_EQ(std::u16string(lstrcatW(wide, u"cd")), u"abcd");
}

TEST_F(Lstr, ComparisonsOrderLikeWindows) {
  struct Case {
    const WCHAR* a;
    const WCHAR* b;
    int cmp;
    int cmpi;
  };
  const Case cases[] = {
      {u"abc", u"abc", 0, 0},
      {u"a", u"B", -1, -1},   // alphabetical, not code-unit order
      {u"a", u"A", -1, 0},    // lower case first when otherwise equal
      {u"\u00E9t\u00E9", u"\u00C9T\u00C9", -1, 0},
      {u"abc", u"ab", 1, 1},
      {nullptr, u"", 0, 0},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(lstrcmpW(c.a, c.b), c.cmp);
    // Swapping the arguments must flip the sign, which catches an ordering that depends on the
    // side a string is on.
    EXPECT_EQ(lstrcmpW(c.b, c.a), -c.cmp);
    EXPECT_EQ(lstrcmpiW(c.a, c.b), c.cmpi);
  }
  EXPECT_EQ(lstrcmpiA("Printer", "PRINTER"), 0);
  // By byte value 'B' (0x42) comes before 'a' (0x61), so this passes only with alphabetical order.
  EXPECT_LT(lstrcmpA("apple", "Banana"), 0);
}

// Case folds letters alone: characters 0x20 apart that are not letters stay different.
TEST_F(Lstr, NamesEqualIgnoringCaseOnlyWhereLettersFold) {
  // '@' and '`', the brackets and braces, and U+00F7 and U+00D7 are 0x20 apart like many letter
  // pairs, but must not match. U+00FF and U+0178 are 0x79 apart and must, so flipping one bit is
  // not a usable way to fold.
  struct Case {
    std::u16string_view a, b;
    bool equal;
  } cases[] = {
      {u"Zunt 510 Driver", u"ZUNT 510 DRIVER", true},
      {u"Windows x64", u"Windows x64", true},
      {u"@", u"`", false},
      {u"[x]", u"{x}", false},
      {u"\u00e9t\u00e9", u"\u00c9T\u00c9", true},
      {u"\u00ff", u"\u0178", true},
      {u"\u00f7", u"\u00d7", false},
      {u"abc", u"ab", false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(zunt::win::EqualsIgnoreCase(c.a, c.b), c.equal);
    EXPECT_EQ(zunt::win::EqualsIgnoreCase(c.b, c.a), c.equal);
    // The ordering function has to report zero for exactly the pairs that the equality test
    // accepts.
    EXPECT_EQ(zunt::win::CompareIgnoreCase(c.a, c.b) == 0, c.equal);
  }
}

TEST_F(Lstr, CaseConversion) {
  // A writable array, since the conversion happens in place and the second call starts from the
  // upper-case text left by the first.
  WCHAR text[] = u"Abc \u00E9\u0101\u0439 z";
  EXPECT_EQ(std::u16string(CharUpperW(text)), u"ABC \u00C9\u0100\u0419 Z");
  EXPECT_EQ(std::u16string(CharLowerW(text)), u"abc \u00E9\u0101\u0439 z");
  // One character in the low word of the pointer.
  EXPECT_EQ(reinterpret_cast<uintptr_t>(CharUpperW(reinterpret_cast<LPWSTR>(uintptr_t{u'q'}))), uintptr_t{u'Q'});
}

}  // namespace
