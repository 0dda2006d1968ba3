/*
 * Checks what the profile reading calls return and what they leave in the caller's buffer, for
 * files whose bytes are set exactly. Each test writes its text with SetText, or does without the
 * file, and then reads it through the calls. Buffers are mostly filled with '#' first, so that a
 * closing zero must come from the call. The first two tests share kSample and compare with fixed
 * answers; the long comparison near the end reads the same bytes by a bare and by a full name and
 * wants the same answer from both.
 */
#include "profile_fixture.h"

#include "base/errors.h"
#include "base/machine.h"
#include "ini/ini.h"

#include <string>

namespace {

using namespace std::string_literals;

// [Main] and [main] are one name: it is listed once, and Key1 comes from the first of them. The
// results below count these characters, so the key names give 5+7+7+5+6+4 = 34, each with its
// zero.
constexpr const char* kSample =
    "; settings\r\n"
    "[Main]\r\n"
    "  Key1 =  value one  \r\n"
    "Quoted=\"  in quotes \"\r\n"
    "Single='x'\r\n"
    "Half=\"abc\r\n"
    "Empty=\r\n"
    "not an entry\r\n"
    ";Hidden=1\r\n"
    "Int=42\r\n"
    "\r\n"
    "[ Other ]\r\n"
    "k=v\r\n"
    "[main]\r\n"
    "Key1=second copy\r\n";

class ProfileRead : public zunt::test::ProfileTest {};

// Each case: the call, the buffer size, the result and the buffer up to and including its
// terminating zeros.
TEST_F(ProfileRead, StringsAndListsAsWindowsGivesThem) {
  // size counts characters. result leaves out the closing zero: a single string returns at most
  // size - 1, so "value one" in 6 gives 5. A list keeps two zeros at its end and returns at most
  // size - 2, counting the zero after a whole name, so 8 gives "Key1", a zero and "Q", which is 6.
  struct Case {
    const char* what;
    const char16_t* section;
    const char16_t* key;
    const char16_t* fallback;
    DWORD size;
    DWORD result;
    std::u16string buffer;
  } cases[] = {
      {"blanks trimmed", u"Main", u"key1", u"d", 64, 9, u"value one\0"s},
      {"double quotes removed", u"Main", u"Quoted", u"d", 64, 12, u"  in quotes \0"s},
      {"single quotes removed", u"Main", u"single", u"d", 64, 1, u"x\0"s},
      {"a lone quote stays", u"Main", u"Half", u"d", 64, 4, u"\"abc\0"s},
      {"present but empty", u"Main", u"Empty", u"d", 64, 0, u"\0"s},
      {"comment is no key", u"Main", u";Hidden", u"d", 64, 1, u"d\0"s},
      {"default loses trailing blanks", u"Main", u"None", u" dflt  ", 64, 5, u" dflt\0"s},
      {"null default", u"Main", u"None", nullptr, 64, 0, u"\0"s},
      {"section trimmed, case ignored", u" OTHER ", u"K", u"d", 64, 1, u"v\0"s},
      {"first of two sections", u"MAIN", u"Key1", u"d", 64, 9, u"value one\0"s},
      {"value cut", u"Main", u"Key1", u"d", 6, 5, u"value\0"s},
      {"default cut", u"Main", u"None", u"default", 4, 3, u"def\0"s},
      {"key names", u"Main", nullptr, u"d", 64, 34, u"Key1\0Quoted\0Single\0Half\0Empty\0Int\0\0"s},
      {"key names cut", u"Main", nullptr, u"d", 8, 6, u"Key1\0Q\0\0"s},
      {"key names of a missing section", u"None", nullptr, u"d", 64, 0, u"\0\0"s},
      {"section names", nullptr, nullptr, u"d", 64, 11, u"Main\0Other\0\0"s},
      {"section names cut", nullptr, nullptr, u"d", 4, 2, u"Ma\0\0"s},
      {"section names cut at a boundary", nullptr, nullptr, u"d", 7, 5, u"Main\0\0\0"s},
      {"two characters", nullptr, nullptr, u"d", 2, 0, u"\0\0"s},
  };
  SetText(kSample);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::u16string buffer(64, u'#');
    EXPECT_EQ(GetPrivateProfileStringW(c.section, c.key, c.fallback, buffer.data(), c.size, kFile), c.result);
    EXPECT_EQ(buffer.substr(0, c.buffer.size()), c.buffer);
  }
}

TEST_F(ProfileRead, SectionsAndSectionNames) {
  SetText(kSample);
  std::u16string buffer(128, u'#');
  // The section comes back as lines, not values: blanks around the key and the value go, but
  // quotes stay, and a line without '=' is listed too. Comments and blank lines are left out. The
  // result counts the first of the two closing zeros but not the second, hence size() - 1.
  const std::u16string all =
      u"Key1=value one\0Quoted=\"  in quotes \"\0Single='x'\0Half=\"abc\0Empty=\0not an entry\0Int=42\0\0"s;
  EXPECT_EQ(GetPrivateProfileSectionW(u"main", buffer.data(), 128, kFile), all.size() - 1);
  EXPECT_EQ(buffer.substr(0, all.size()), all);
  // 20 characters leave 18 beside the two closing zeros: "Key1=value one" and its zero take 15,
  // "Quo" the other 3.
  EXPECT_EQ(GetPrivateProfileSectionW(u"Main", buffer.data(), 20, kFile), 18u);
  EXPECT_EQ(buffer.substr(0, 20), u"Key1=value one\0Quo\0\0"s);
  EXPECT_EQ(GetPrivateProfileSectionW(u"Absent", buffer.data(), 128, kFile), 0u);
  EXPECT_EQ(buffer[0], 0);

  EXPECT_EQ(GetPrivateProfileSectionNamesW(buffer.data(), 128, kFile), 11u);
  EXPECT_EQ(buffer.substr(0, 12), u"Main\0Other\0\0"s);
  EXPECT_EQ(GetPrivateProfileSectionNamesW(buffer.data(), 3, kFile), 1u);
  EXPECT_EQ(buffer.substr(0, 3), u"M\0\0"s);
  // A cut after a whole name: the next name has no room left, not a negative one.
  struct Cut {
    // With 6, Main fits and both remaining places are the closing zeros, so the result is 4. With
    // 7, the zero after Main is counted as well, giving 5, and with 8 one letter of Other follows.
    DWORD size, result;
    std::u16string text;
  } cuts[] = {{5, 3, u"Mai\0\0"s}, {6, 4, u"Main\0\0"s}, {7, 5, u"Main\0\0\0"s}, {8, 6, u"Main\0O\0\0"s}};
  for (const Cut& c : cuts) {
    buffer.assign(128, u'#');
    EXPECT_EQ(GetPrivateProfileSectionNamesW(buffer.data(), c.size, kFile), c.result) << c.size;
    EXPECT_EQ(buffer.substr(0, c.size), c.text) << c.size;
  }
}

TEST_F(ProfileRead, IntegersAsWindowsParsesThem) {
  // The default passed is 7, which tells it from text read as 0: "abc" and "-" give 0, while an
  // empty value or a missing key gives 7. Reading stops at the first character that is no digit,
  // so 12abc is 12; 0o17 is 1*8+7 = 15.
  struct Case {
    const char* line;  // the key's line in [S], or null for no key
    UINT result;
  } cases[] = {
      {"n=42", 42},
      {"n=  -5 ", static_cast<UINT>(-5)},
      {"n=+3", 3},
      {"n=0x1F", 31},
      {"n=0o17", 15},
      {"n=0b101", 5},
      {"n=12abc", 12},
      {"n=abc", 0},
      {"n=-", 0},
      {"n=\"8\"", 8},
      {"n=4294967297", 1},  // wraps at 32 bits
      {"n=", 7},            // present but empty: the default
      {nullptr, 7},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line ? c.line : "no key");
    // The file is rewritten for each case, so each read must see the new bytes. A null line leaves
    // [S] without a key.
    SetText(std::string("[S]\r\n") + (c.line ? c.line : "") + "\r\n");
    EXPECT_EQ(GetPrivateProfileIntW(u"s", u"N", 7, kFile), c.result);
  }
  Remove();
  EXPECT_EQ(GetPrivateProfileIntW(u"s", u"n", -1, kFile), static_cast<UINT>(-1));
}

TEST_F(ProfileRead, MissingFileReadsAsEmpty) {
  WCHAR buffer[16];
  EXPECT_EQ(GetPrivateProfileStringW(u"S", u"k", u"dflt", buffer, 16, kFile), 4u);
  // Has to follow the call at once, before another call can set the code. The default is delivered
  // and the missing file reported together.
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
  EXPECT_EQ(std::u16string(buffer), u"dflt");
  EXPECT_EQ(GetPrivateProfileSectionNamesW(buffer, 16, kFile), 0u);
  EXPECT_EQ(GetPrivateProfileStringW(u"S", u"k", u"dflt", buffer, 16, u"C:\\No\\Such\\Folder\\x.ini"), 4u);
  EXPECT_EQ(GetPrivateProfileStringW(u"S", u"k", u"dflt", buffer, 0, kFile), 0u);
}

TEST_F(ProfileRead, LfOnlyAndUnterminatedLines) {
  // The line ends are mixed and the last line has none. A length of 1 for x also shows that the
  // blank after '=' is gone, as " 1" would give 2.
  SetText("[A]\nx = 1\n[B]\r\ny=2");
  WCHAR buffer[16];
  EXPECT_EQ(GetPrivateProfileStringW(u"A", u"x", u"", buffer, 16, kFile), 1u);
  EXPECT_EQ(GetPrivateProfileStringW(u"B", u"y", u"", buffer, 16, kFile), 1u);
  EXPECT_EQ(std::u16string(buffer), u"2");
}

// A key or a section read from a file nothing has split into lines yet is read straight
// from its bytes; once the file has been split, from its lines. Both must give the same
// answer, whatever the file holds.
TEST_F(ProfileRead, OneKeyOrSectionReadStraightAnswersAsTheSplitText) {
  // The table holds no expected answers: a case passes when both ways of reading agree. text is a
  // string_view so that it can hold a zero byte; that case states its length, 12, as a plain
  // literal would end after 8.
  struct Case {
    const char* what;
    std::string_view text;
    const char16_t* section;
    const char16_t* key;
  } cases[] = {
      {"first of two sections, either case", "[s]\r\nk=1\r\n[S]\r\nk=2\r\n", u"S", u"k"},
      {"key only in the second copy", "[s]\r\na=1\r\n[S]\r\nk=2\r\n", u"s", u"k"},
      {"first of two keys", "[s]\r\nK=1\r\nk=2\r\n", u"s", u"k"},
      {"blanks around names", "  [  s  ]  junk\r\n  k  =  v w  \r\n", u" S ", u" K "},
      {"comment is no key", "[s]\r\n;k=1\r\n k=2\r\n", u"s", u";k"},
      {"comment line skipped", "[s]\r\n;k=1\r\nk=2\r\n", u"s", u"k"},
      {"unclosed header is a plain line", "[s]\r\n[t\r\nk=1\r\n", u"s", u"k"},
      {"unclosed header with '=' is no key", "[s]\r\n[k=1\r\n", u"s", u"[k"},
      {"header with '='", "[a=b]\r\nk=1\r\n", u"a=b", u"k"},
      {"line without '='", "[s]\r\nk\r\nk=3\r\n", u"s", u"k"},
      {"empty key", "[s]\r\n=v\r\n", u"s", u""},
      {"empty section name", "[]\r\nk=1\r\n", u"", u"k"},
      {"quotes", "[s]\r\nk= 'a b' \r\n", u"s", u"k"},
      {"one quote", "[s]\r\nk=\"a\r\n", u"s", u"k"},
      {"CR only ends no line", "[s]\rk=1\r\n[t]\r\nk=2\r\n", u"s", u"k"},
      {"CR at the very end", "[s]\r\nk=1\r", u"s", u"k"},
      {"LF only", "[s]\nk=1\n", u"s", u"k"},
      {"next section ends the search", "[s]\r\na=1\r\n[t]\r\nk=1\r\n", u"s", u"k"},
      {"key before any section", "k=1\r\n[s]\r\n", u"s", u"k"},
      {"header on the last line", "[s]", u"s", u"k"},
      {"NUL bytes", std::string_view("[s]\r\nk=a\0b\r\n", 12), u"s", u"k"},
      {"high bytes", "[s\xe9]\r\nk\xe9=\x80\x9f\r\n", u"s\u00e9", u"k\u00e9"},
      {"a name the page cannot hold", "[s?]\r\nk=1\r\n", u"s\u4e2d", u"k"},
      {"empty file", "", u"s", u"k"},
      {"blank lines and comments inside", "[s]\r\n\r\n ; c\r\nk=1\r\n \t \r\n", u"s", u"k"},
      {"plain lines and empty values", "[s]\r\n  just text  \r\nk =\r\n=\r\n[t]\r\n", u"s", u"k"},
  };
  // The section whole from both, in a buffer that holds it and in one that cuts it.
  const auto expectSameSection = [&](const char16_t* section, const char16_t* full) {
    for (const DWORD size : {DWORD{5}, DWORD{64}}) {
      std::u16string straight(64, u'#'), split(64, u'#');
      const DWORD straightLength = GetPrivateProfileSectionW(section, straight.data(), size, kFile);
      // Kept before the second call, which may overwrite it.
      const DWORD straightError = GetLastError();
      EXPECT_EQ(straightLength, GetPrivateProfileSectionW(section, split.data(), size, full));
      EXPECT_EQ(straightError, GetLastError());
      EXPECT_EQ(straight, split);
    }
  };
  constexpr const char16_t* kFull = u"C:\\Windows\\test.ini";
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    SetText(std::string(c.text));
    // A bare name keeps nothing: its one lookup reads the bytes straight.
    std::u16string straight(32, u'#');
    const DWORD straightLength = GetPrivateProfileStringW(c.section, c.key, u"dflt", straight.data(), 32, kFile);
    const DWORD straightError = GetLastError();
    // The full name's list of sections splits the text, which the lookup then uses.
    std::u16string names(256, u'#'), split(32, u'#');
    // Its own answer is not looked at. It must run before the lookup by kFull, and
    // expectSameSection counts on it too, as it lists no names itself.
    GetPrivateProfileSectionNamesW(names.data(), 256, kFull);
    const DWORD splitLength = GetPrivateProfileStringW(c.section, c.key, u"dflt", split.data(), 32, kFull);
    EXPECT_EQ(straightLength, splitLength);
    EXPECT_EQ(straightError, GetLastError());
    EXPECT_EQ(straight, split);
    EXPECT_EQ(GetPrivateProfileIntW(c.section, c.key, 7, kFile), GetPrivateProfileIntW(c.section, c.key, 7, kFull));
    expectSameSection(c.section, kFull);
  }
  // Double-byte text: a trail byte may be '[', ']' or '\\'.
  ASSERT_TRUE(zunt::win::SetMachineSetting("acp", "932"));
  // In code page 932 the bytes 83 5b, 83 5c and 83 5d are U+30BC, U+30BD and U+30BE. A search
  // going byte by byte would end the second header at the 5d inside its last character. The code
  // page stays set from here on, so the single-byte cases have to come before.
  SetText("[\x83\x5b]\r\nk=1\r\n[\x83\x5c\x83\x5d]\r\n\x83\x5b=\x83\x5d\r\n");
  for (const char16_t* section : {u"\u30bc", u"\u30bd\u30be"}) {
    std::u16string straight(32, u'#'), split(32, u'#'), names(64, u'#');
    const DWORD straightLength = GetPrivateProfileStringW(section, u"\u30bc", u"d", straight.data(), 32, kFile);
    GetPrivateProfileSectionNamesW(names.data(), 64, kFull);
    EXPECT_EQ(straightLength, GetPrivateProfileStringW(section, u"\u30bc", u"d", split.data(), 32, kFull));
    EXPECT_EQ(straight, split);
    expectSameSection(section, kFull);
  }
  WCHAR value[8];
  // Agreement alone would pass if both ways misread the text alike, so the value itself is checked
  // here.
  EXPECT_EQ(GetPrivateProfileStringW(u"\u30bd\u30be", u"\u30bc", u"", value, 8, kFile), 1u);
  EXPECT_EQ(std::u16string(value), u"\u30be");
}

}  // namespace
