// The INI wrappers: section escapes, refused long sections, one-line values, the write
// that keeps the file's time, and the line walker.
#include <gtest/gtest.h>

#include <string>

#include "context_test_support.h"
#include "storage/ini_access.h"
#include "windows.h"

namespace zunt::test {
namespace {

using IniAccessTest = MachineTest;

constexpr char16_t kIni[] = u"C:\\ProgramData\\zuntuser.ini";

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
  EXPECT_EQ(IniReadString(u"Office ,2,", u"Count", u"", out, 16, kIni), 1u);
  ASSERT_TRUE(IniWriteString(u"Office [2]", nullptr, nullptr, kIni));  // deletes the section
  EXPECT_EQ(Raw(u"Office ,2,", u"Count"), u"(none)");
}

TEST_F(IniAccessTest, ASectionNameOver260CharactersIsRefusedNotCut) {
  const std::u16string fits(260, u'p'), longer(261, u'p');
  EXPECT_TRUE(IniWriteString(fits.c_str(), u"k", u"1", kIni));
  EXPECT_FALSE(IniWriteString(longer.c_str(), u"k", u"2", kIni));
  EXPECT_EQ(Raw(fits.c_str(), u"k"), u"1");  // the cut name's section is untouched
  EXPECT_EQ(IniReadInt(longer.c_str(), u"k", 7, kIni), 7u);
  WCHAR out[4];
  EXPECT_EQ(IniReadString(longer.c_str(), u"k", u"default", out, 4, kIni), 3u);
  EXPECT_EQ(std::u16string(out), u"def");
}

TEST_F(IniAccessTest, LineBreaksInValuesBecomeBlanks) {
  ASSERT_TRUE(IniWriteString(u"P", u"Comment", u"one\r\ntwo\nthree", kIni));
  ASSERT_TRUE(IniWriteString(u"P", u"Next", u"kept", kIni));
  EXPECT_EQ(Raw(u"P", u"Comment"), u"one  two three");
  EXPECT_EQ(Raw(u"P", u"Next"), u"kept");
}

TEST_F(IniAccessTest, KeepTimeWritePutsTheLastWriteTimeBack) {
  const FILETIME old{0x12345678u, 0x01D00000u};
  HANDLE f = CreateFileW(kIni, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(f, INVALID_HANDLE_VALUE);
  SetFileTime(f, nullptr, nullptr, &old);
  CloseHandle(f);
  ASSERT_TRUE(IniWriteStringKeepTime(u"Batch", u"DrvInstSet", u"1", kIni));
  EXPECT_EQ(Raw(u"Batch", u"DrvInstSet"), u"1");
  WIN32_FILE_ATTRIBUTE_DATA data{};
  ASSERT_TRUE(GetFileAttributesExW(kIni, GetFileExInfoStandard, &data));
  EXPECT_EQ(CompareFileTime(&data.ftLastWriteTime, &old), 0);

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
  EXPECT_EQ(n, 5u);
  next = TextNextLine(next, &n);
  EXPECT_EQ(n, 4u);
  const char tail[] = "end";
  EXPECT_EQ(TextNextLine(tail, &n), tail + 4);  // one past the zero, counted
  EXPECT_EQ(n, 4u);
}

}  // namespace
}  // namespace zunt::test
