// MultiByteToWideChar / WideCharToMultiByte: the size protocol, flags and defaults.
#include "support/machine_fixture.h"

#include "base/machine.h"
#include "windows.h"

#include <gtest/gtest.h>
#include <string>

namespace {

class ConversionTest : public zunt::test::MachineTest {};

// The bytes here are read as page 1252, where 0x80 is the euro sign U+20AC, so the CP_ACP results
// hold only while the machine keeps that page.
TEST_F(ConversionTest, SizeProtocolBothWays) {
  // -1 counts the terminator; 0 output size asks for the needed count.
  EXPECT_EQ(MultiByteToWideChar(CP_ACP, 0, "ab\x80", -1, nullptr, 0), 4);
  // An explicit length covers just those bytes, so no terminator is added to the count: 3 instead
  // of 4.
  EXPECT_EQ(MultiByteToWideChar(CP_ACP, 0, "ab\x80", 3, nullptr, 0), 3);
  WCHAR wide[8] = {};
  EXPECT_EQ(MultiByteToWideChar(CP_ACP, 0, "ab\x80", -1, wide, 8), 4);
  EXPECT_EQ(std::u16string(wide), u"ab\u20AC");
  SetLastError(0);
  // With its terminator "abcd" needs five units, so a buffer of four fails although the letters
  // alone would fit. The last error is cleared first, so the code read afterwards comes from this
  // call.
  EXPECT_EQ(MultiByteToWideChar(CP_ACP, 0, "abcd", -1, wide, 4), 0);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER));

  // The euro sign, 'x' and the terminator take one byte each in page 1252, which makes 3.
  EXPECT_EQ(WideCharToMultiByte(CP_ACP, 0, u"\u20ACx", -1, nullptr, 0, nullptr, nullptr), 3);
  char bytes[8] = {};
  EXPECT_EQ(WideCharToMultiByte(1252, 0, u"\u20ACx", -1, bytes, 8, nullptr, nullptr), 3);
  EXPECT_STREQ(bytes, "\x80x");
  EXPECT_EQ(WideCharToMultiByte(1252, 0, u"abc", 3, bytes, 2, nullptr, nullptr), 0);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER));
}

TEST_F(ConversionTest, BadArgumentsAndFlags) {
  struct Case {
    UINT cp;
    DWORD flags;
    const char* src;
    int cb;
    DWORD error;
  };
  // The loop passes no output buffer, so a zero result here comes from a rejected argument or
  // undecodable text, not from a short buffer. Of the lengths that are not positive, 0 and -2 are
  // refused, while -1 means terminated text. In the last row 0x82 is a lead byte of page 932 and
  // the length of 1 cuts off its trail byte.
  const Case cases[] = {
      {CP_ACP, 0, nullptr, -1, ERROR_INVALID_PARAMETER},
      {CP_ACP, 0, "a", 0, ERROR_INVALID_PARAMETER},
      {CP_ACP, 0, "a", -2, ERROR_INVALID_PARAMETER},
      {437, 0, "a", -1, ERROR_INVALID_PARAMETER},
      {CP_UTF8, MB_PRECOMPOSED, "a", -1, ERROR_INVALID_FLAGS},
      {CP_ACP, MB_PRECOMPOSED | MB_COMPOSITE, "a", -1, ERROR_INVALID_FLAGS},
      {CP_UTF8, MB_ERR_INVALID_CHARS, "\xFF", -1, ERROR_NO_UNICODE_TRANSLATION},
      {932, MB_ERR_INVALID_CHARS, "\x82", 1, ERROR_NO_UNICODE_TRANSLATION},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.cp << " " << c.flags << " " << c.cb);
    SetLastError(0);
    EXPECT_EQ(MultiByteToWideChar(c.cp, c.flags, c.src, c.cb, nullptr, 0), 0);
    EXPECT_EQ(GetLastError(), c.error);
  }
  BOOL used = FALSE;
  // Asking whether a default character was used is refused for CP_UTF8, even for a plain 'a'.
  EXPECT_EQ(WideCharToMultiByte(CP_UTF8, 0, u"a", -1, nullptr, 0, nullptr, &used), 0);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
  // The strict flag that UTF-8 accepts below is itself an error for page 1252, whatever the text
  // holds.
  EXPECT_EQ(WideCharToMultiByte(1252, WC_ERR_INVALID_CHARS, u"a", -1, nullptr, 0, nullptr, nullptr), 0);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_FLAGS));
  const WCHAR lone[] = {u'a', 0xD800, 0};
  EXPECT_EQ(WideCharToMultiByte(CP_UTF8, WC_ERR_INVALID_CHARS, lone, -1, nullptr, 0, nullptr, nullptr), 0);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NO_UNICODE_TRANSLATION));
}

TEST_F(ConversionTest, DefaultCharacterReported) {
  char bytes[8] = {};
  BOOL used = FALSE;
  // U+3042 has no byte in page 1252, so '?' takes its place; 'a', '?' and the terminator make 3.
  EXPECT_EQ(WideCharToMultiByte(1252, WC_NO_BEST_FIT_CHARS, u"a\u3042", -1, bytes, 8, nullptr, &used), 3);
  EXPECT_STREQ(bytes, "a?");
  EXPECT_TRUE(used);
  // A default character given by the caller replaces the '?'.
  EXPECT_EQ(WideCharToMultiByte(1252, 0, u"\u3042b", -1, bytes, 8, "#", &used), 3);
  EXPECT_STREQ(bytes, "#b");
  // The flag is still TRUE from the calls above, so reading FALSE shows that the call writes it in
  // both cases.
  EXPECT_EQ(WideCharToMultiByte(1252, 0, u"ok", -1, bytes, 8, nullptr, &used), 3);
  EXPECT_FALSE(used);
}

// An ASCII text converts the same through either page without asking which one the
// machine uses; the next text that needs the page sees a change of it at once.
TEST_F(ConversionTest, AsciiTextsAndPageChangesThroughTheMachinePage) {
  struct Page {
    const char* acp;
    std::u16string highPair;  // "\x82\xA0" as that page reads it
  };
  // Page 932 comes back after 1252, so a result remembered from either earlier page would fail the
  // last round.
  const Page pages[] = {{"932", u"\u3042"}, {"1252", u"\u201A\u00A0"}, {"932", u"\u3042"}};
  for (const Page& page : pages) {
    SCOPED_TRACE(page.acp);
    ASSERT_TRUE(ZuntMachineSetSetting("acp", page.acp));
    WCHAR wide[8] = {};
    EXPECT_EQ(MultiByteToWideChar(CP_ACP, 0, "key=1", -1, wide, 8), 6);
    EXPECT_EQ(std::u16string(wide), u"key=1");
    SetLastError(0);
    WCHAR two[2] = {};
    EXPECT_EQ(MultiByteToWideChar(CP_THREAD_ACP, 0, "abcd", -1, two, 2), 0);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER));
    // A failed call still leaves the units that fitted, with no terminator, so the string is built
    // from an explicit length of two.
    EXPECT_EQ(std::u16string(two, 2), u"ab");
    char bytes[8] = {};
    // Starts as TRUE so that the check below proves the call cleared it.
    BOOL used = TRUE;
    EXPECT_EQ(WideCharToMultiByte(CP_OEMCP, 0, u"key=1", -1, bytes, 8, "#", &used), 6);
    EXPECT_STREQ(bytes, "key=1");
    EXPECT_FALSE(used);
    // The same two bytes are one character in page 932 and two in page 1252, so the expected size
    // changes with the page.
    EXPECT_EQ(MultiByteToWideChar(CP_ACP, 0, "\x82\xA0", 2, nullptr, 0), static_cast<int>(page.highPair.size()));
    // A length of 2 stores no terminator and the buffer still holds the tail of "key=1", so the
    // comparison below takes exactly the expected number of units. The assertion stops the test
    // before it reads units that were not written.
    ASSERT_EQ(MultiByteToWideChar(CP_ACP, 0, "\x82\xA0", 2, wide, 8), static_cast<int>(page.highPair.size()));
    EXPECT_EQ(std::u16string(wide, page.highPair.size()), page.highPair);
  }
}

TEST_F(ConversionTest, DoubleBytePage) {
  ASSERT_TRUE(ZuntMachineSetSetting("acp", "932"));
  EXPECT_EQ(GetACP(), 932u);
  EXPECT_TRUE(IsDBCSLeadByte(0x82));
  // 0xA1 is a complete single-byte character in page 932, between the two lead byte ranges that
  // 0x82 and 0xE0 belong to.
  EXPECT_FALSE(IsDBCSLeadByte(0xA1));
  EXPECT_TRUE(IsDBCSLeadByteEx(932, 0xE0));
  EXPECT_FALSE(IsDBCSLeadByteEx(1252, 0x82));

  // Two double-byte characters and '!' are 5 bytes, or 6 with the terminator. Converted they are 3
  // units plus the terminator, so 4.
  const char kanji[] = "\x8A\xBF\x8E\x9A!";
  EXPECT_EQ(MultiByteToWideChar(CP_ACP, 0, kanji, -1, nullptr, 0), 4);
  WCHAR wide[4];
  ASSERT_EQ(MultiByteToWideChar(CP_ACP, 0, kanji, -1, wide, 4), 4);
  EXPECT_EQ(std::u16string(wide), u"\u6F22\u5B57!");
  char bytes[8] = {};
  EXPECT_EQ(WideCharToMultiByte(CP_ACP, 0, wide, -1, bytes, 8, nullptr, nullptr), 6);
  EXPECT_STREQ(bytes, kanji);
  // A buffer that ends inside a double-byte character fails without half a character.
  char small[4] = {'x', 'x', 'x', 'x'};
  EXPECT_EQ(WideCharToMultiByte(CP_ACP, 0, wide, -1, small, 3, nullptr, nullptr), 0);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER));
  // The first character takes bytes 0 and 1, and the second would need bytes 2 and 3 of a
  // three-byte buffer, so index 2 keeps its filler.
  EXPECT_EQ(small[2], 'x');

  // The literal is split because "\xA0b" would be read as one longer hex escape. The bytes are 'a'
  // at 0, the double-byte character at 1 and 2, and 'b' at 3.
  const char* text = "a\x82\xA0" "b";
  EXPECT_EQ(CharNextA(text + 1), text + 3);
  // Stepping back from offset 3 must skip both bytes of the character, while from offset 4 it
  // passes only 'b'. The start of the text is passed along because a trail byte cannot be told
  // reliably from the byte before the pointer alone.
  EXPECT_EQ(CharPrevA(text, text + 3), text + 1);
  EXPECT_EQ(CharPrevA(text, text + 4), text + 3);
}

}  // namespace
