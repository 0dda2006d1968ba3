// The INI wrappers: section escapes, refused long sections, one-line values, the write
// that keeps the file's time, the line walker, and keys read from sections read once.
#include "context_test_support.h"
#include "storage/ini_access.h"
#include "support/sample_printer.h"

#include "windows.h"

#include <gtest/gtest.h>
#include <string>

namespace zunt::test {
namespace {

using IniAccessTest = MachineTest;

// Shared by the tests below as the one settings path; each builds the content it needs, or creates
// the file anew when it depends on exact lines.
constexpr char16_t kIni[] = u"C:\\ProgramData\\zuntuser.ini";

// Reads through the profile call itself, not through the wrappers, so a mistake made alike in the
// wrappers' write and read cannot hide. An absent key gives "(none)", which stays distinct from a
// key stored with an empty value.
std::u16string Raw(const char16_t* section, const char16_t* key) {
  WCHAR out[128] = {};
  GetPrivateProfileStringW(section, key, u"(none)", out, 128, kIni);
  return out;
}

TEST_F(IniAccessTest, BracketsInSectionNamesBecomeCommas) {
  ASSERT_TRUE(IniWriteString(u"Office [2]", u"Count", u"3", kIni));
  EXPECT_EQ(Raw(u"Office ,2,", u"Count"), u"3");
  EXPECT_EQ(IniReadInt(u"Office [2]", u"Count", 0, kIni), 3u);
  WCHAR out[16];
  // A name already in the comma form is used as it stands, so both spellings reach the same
  // section. The result counts characters without the closing zero: "3" gives 1.
  EXPECT_EQ(IniReadString(u"Office ,2,", u"Count", u"", out, 16, kIni), 1u);
  ASSERT_TRUE(IniWriteString(u"Office [2]", nullptr, nullptr, kIni));  // deletes the section
  EXPECT_EQ(Raw(u"Office ,2,", u"Count"), u"(none)");
}

TEST_F(IniAccessTest, ASectionNameOver260CharactersIsRefusedNotCut) {
  // The names differ only in length. Were the longer one cut to 260 characters, it would equal the
  // first and the second write would replace k=1 with 2.
  const std::u16string fits(260, u'p'), longer(261, u'p');
  EXPECT_TRUE(IniWriteString(fits.c_str(), u"k", u"1", kIni));
  EXPECT_FALSE(IniWriteString(longer.c_str(), u"k", u"2", kIni));
  EXPECT_EQ(Raw(fits.c_str(), u"k"), u"1");  // the cut name's section is untouched
  // A refused read looks like a missing key: the caller gets its own default, here 7.
  EXPECT_EQ(IniReadInt(longer.c_str(), u"k", 7, kIni), 7u);
  WCHAR out[4];
  // The default obeys the buffer size too: 4 characters hold "def" and the closing zero, so the
  // result is 3.
  EXPECT_EQ(IniReadString(longer.c_str(), u"k", u"default", out, 4, kIni), 3u);
  EXPECT_EQ(std::u16string(out), u"def");
}

TEST_F(IniAccessTest, LineBreaksInValuesBecomeBlanks) {
  ASSERT_TRUE(IniWriteString(u"P", u"Comment", u"one\r\ntwo\nthree", kIni));
  ASSERT_TRUE(IniWriteString(u"P", u"Next", u"kept", kIni));
  // Each break character turns into its own blank: CR LF leaves two between "one" and "two", a
  // lone LF leaves one before "three".
  EXPECT_EQ(Raw(u"P", u"Comment"), u"one  two three");
  EXPECT_EQ(Raw(u"P", u"Next"), u"kept");
}

// Kept writes land as the one-by-one writes would, when flushed or at the end; a key the
// profile calls refuse fails alone, the others still land.
TEST_F(IniAccessTest, KeptWritesLandAsSingleWritesWould) {
  // Stored beforehand so that the null value kept below has a key to delete.
  ASSERT_TRUE(IniWriteString(u"P", u"Old", u"1", kIni));
  {
    // The inner block matters: leaving it destroys the writer, which is what lands these writes
    // without a call to Flush.
    IniKeyWrites writes(kIni);
    EXPECT_TRUE(writes.Write(u"Office [2]", u"Count", u"3"));
    EXPECT_TRUE(writes.Write(u"P", u"Comment", u"one\r\ntwo"));
    EXPECT_TRUE(writes.Write(u"P", u"Old", nullptr));
    // An overlong section is refused at once, when the write is handed over, not later at the
    // flush.
    EXPECT_FALSE(writes.Write(std::u16string(261, u'p').c_str(), u"k", u"v"));
    EXPECT_EQ(Raw(u"P", u"Comment"), u"(none)");  // kept until the end
  }
  EXPECT_EQ(Raw(u"Office ,2,", u"Count"), u"3");
  EXPECT_EQ(Raw(u"P", u"Comment"), u"one  two");
  EXPECT_EQ(Raw(u"P", u"Old"), u"(none)");

  IniKeyWrites writes(kIni);
  writes.Write(u"P", u"A", u"1");
  writes.Write(u"P", u"bad=key", u"2");
  writes.Write(u"P", u"B", u"3");
  // False means that at least one write failed, not that none landed: A and B, on either side of
  // the refused key, are both in the file.
  EXPECT_FALSE(writes.Flush());
  EXPECT_EQ(Raw(u"P", u"A"), u"1");
  EXPECT_EQ(Raw(u"P", u"B"), u"3");
  // The refused write is not kept for another try, so a second flush has nothing to fail on.
  EXPECT_TRUE(writes.Flush());  // nothing left
}

TEST_F(IniAccessTest, KeepTimeWritePutsTheLastWriteTimeBack) {
  // The low half comes first in the initializer.
  const FILETIME old{0x12345678u, 0x01D00000u};
  HANDLE f = CreateFileW(kIni, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(f, INVALID_HANDLE_VALUE);
  SetFileTime(f, nullptr, nullptr, &old);
  // The handle was opened without sharing, so it has to be closed before the wrapper can open the
  // file.
  CloseHandle(f);
  ASSERT_TRUE(IniWriteStringKeepTime(u"Batch", u"DrvInstSet", u"1", kIni));
  EXPECT_EQ(Raw(u"Batch", u"DrvInstSet"), u"1");
  WIN32_FILE_ATTRIBUTE_DATA data{};
  ASSERT_TRUE(GetFileAttributesExW(kIni, GetFileExInfoStandard, &data));
  EXPECT_EQ(CompareFileTime(&data.ftLastWriteTime, &old), 0);

  // This file does not exist yet, so there is no earlier time to put back.
  const char16_t* fresh = u"C:\\ProgramData\\fresh.ini";
  ASSERT_TRUE(IniWriteStringKeepTime(u"Batch", u"k", u"v", fresh));
  ASSERT_TRUE(GetFileAttributesExW(fresh, GetFileExInfoStandard, &data));
  // Created empty, then written: the write did not move the time past the creation.
  EXPECT_LE(CompareFileTime(&data.ftLastWriteTime, &data.ftCreationTime), 0);
  WCHAR value[8] = {};
  GetPrivateProfileStringW(u"Batch", u"k", u"", value, 8, fresh);
  EXPECT_EQ(std::u16string(value), u"v");
}

TEST_F(IniAccessTest, TextNextLineStepsOverOneLine) {
  const char text[] = "[A]\r\nk=v\n";
  std::uint32_t n = 0;
  const char* next = TextNextLine(text, &n);
  EXPECT_EQ(next, text + 5);
  // The count includes the line break: "[A]" is 3 characters, CR and LF make 5. The next line,
  // "k=v" with a lone LF, gives 4.
  EXPECT_EQ(n, 5u);
  next = TextNextLine(next, &n);
  EXPECT_EQ(n, 4u);
  const char tail[] = "end";
  // With no line break left, the pointer returned lies behind the terminator and must not be read;
  // a caller has to stop by its count of the text.
  EXPECT_EQ(TextNextLine(tail, &n), tail + 4);  // one past the zero, counted
  EXPECT_EQ(n, 4u);
}

// Every key read from a section read once gives what the profile read gives, result and
// text, on a file that holds the lines a reader can get wrong.
TEST_F(IniAccessTest, KeysOfASectionReadOnceAnswerAsTheProfileReadDoes) {
  // The lines add up to 12,380 characters (10 of 14, 90 of 16, 600 of 18), far more than the other
  // sections. Looking up key0 and key699 shows that neither end is lost.
  std::string big = "[Big]\r\n";
  for (int i = 0; i < 700; ++i) big += "key" + std::to_string(i) + "=value " + std::to_string(i) + "\r\n";
  // The accented key is a single byte here but U+00E9 in the lookup, so both readers must convert
  // the text alike. The repeated key and the repeated section header differ from their first forms
  // only in case.
  ASSERT_TRUE(WriteMachineFile(kIni,
                               "[Printer A]\r\n"
                               "  Plain  =  spaced value  \r\n"
                               "Quoted=\"in quotes\"\r\n"
                               "Single='x'\r\n"
                               "Half=\"open\r\n"
                               "Empty=\r\n"
                               "Twice=first\r\n"
                               "twice=second\r\n"
                               "; Comment=no\r\n"
                               "[Broken=yes\r\n"
                               "Equals=a=b\r\n"
                               "Long=0123456789abcdef\r\n"
                               "caf\xe9=accented\r\n"
                               "[Other]\r\n"
                               "Plain=other section\r\n"
                               "[printer a]\r\n"
                               "Later=second header of the same name\r\n"
                               "[Office ,2,]\r\n"
                               "Count=3\r\n" +
                                   big));
  struct Case {
    const char16_t* section;
    const char16_t* key;
    const char16_t* fallback;
    DWORD size;
  };
  const std::u16string longName(261, u'p');
  // No expected texts are listed, since the wrapper's answer is the measure. The sizes probe
  // cutting: Long has 16 characters, so size 8 leaves room for 7 and the zero, and size 1 for the
  // zero alone.
  const Case cases[] = {
      {u"Printer A", u"Plain", u"-", 64},     {u"PRINTER a", u"plain", u"-", 64},   {u"Printer A", u"Quoted", u"-", 64},
      {u"Printer A", u"Single", u"-", 64},    {u"Printer A", u"Half", u"-", 64},    {u"Printer A", u"Empty", u"-", 64},
      {u"Printer A", u"TWICE", u"-", 64},     {u"Printer A", u"; Comment", u"-", 64},
      {u"Printer A", u"[Broken", u"-", 64},   {u"Printer A", u"Equals", u"-", 64},  {u"Printer A", u"Long", u"-", 8},
      {u"Printer A", u"Long", u"-", 1},       {u"Printer A", u"Missing", u"def  ", 64},
      {u"Printer A", u"Missing", u"default", 4}, {u"Printer A", u"Missing", nullptr, 64},
      {u"Printer A", u"caf\u00e9", u"-", 64}, {u"Printer A", u" Plain", u"-", 64},  {u"Printer A", u"Later", u"-", 64},
      {u"Other", u"Plain", u"-", 64},         {u"Office [2]", u"Count", u"-", 64},  {u"Missing", u"Plain", u"-", 64},
      {longName.c_str(), u"Plain", u"long default", 64},
      {u"Big", u"key0", u"-", 64},            {u"Big", u"key699", u"-", 64},
  };
  // One reader serves all the cases, so later lookups in a section are answered from what an
  // earlier one read.
  IniSectionReads reads(kIni);
  for (const Case& c : cases) {
    std::string trace;
    for (const char16_t* k = c.key; *k; ++k) trace += static_cast<char>(*k < 0x80 ? *k : '?');
    SCOPED_TRACE(trace + " " + std::to_string(c.size));
    WCHAR expected[64], got[64];
    // The filler makes a missing closing zero visible; a zeroed buffer would hide it.
    std::char_traits<WCHAR>::assign(expected, 64, u'#');
    std::char_traits<WCHAR>::assign(got, 64, u'#');
    const DWORD n = IniReadString(c.section, c.key, c.fallback, expected, c.size, kIni);
    EXPECT_EQ(reads.ReadString(c.section, c.key, c.fallback, got, c.size), n);
    // One character beyond the result is compared so that the closing zero counts too. With sizes
    // up to 64 the result is at most 63, which keeps this inside the buffers.
    EXPECT_EQ(std::u16string(got, n + 1), std::u16string(expected, n + 1));
  }

  // A missing file gives the defaults; one written afterwards shows once the sections
  // are read again.
  constexpr char16_t kLater[] = u"C:\\ProgramData\\later.ini";
  IniSectionReads later(kLater);
  WCHAR out[16];
  EXPECT_EQ(later.ReadString(u"S", u"k", u"none", out, 16), 4u);
  ASSERT_TRUE(IniWriteString(u"S", u"k", u"made", kLater));
  later.Forget();
  // "none" and "made" both have 4 characters, so only the text compared next tells the default
  // from the stored value.
  EXPECT_EQ(later.ReadString(u"S", u"k", u"none", out, 16), 4u);
  EXPECT_EQ(std::u16string(out), u"made");
}

}  // namespace
}  // namespace zunt::test
