/*
 * Checks the calls that write a path into a caller's buffer and report its length. Too small a
 * buffer returns the needed size with the terminator, success returns the length without it, and 0
 * means failure with the reason in GetLastError. The tests derive the expected counts from the
 * expected strings, then compare the buffer itself.
 */
#include "file_test_support.h"

#include <gtest/gtest.h>
#include <string>

namespace zunt::test {
namespace {

class PathNames : public MachineTest {};

TEST_F(PathNames, FullPathFollowsTheSizeProtocol) {
  const std::u16string expected = u"C:\\Windows\\System32\\sub\\file.txt";
  WCHAR small[8];
  // The relative name resolves against C:\Windows\System32 and loses its "." part. That makes 32
  // characters, so a buffer of 8 gets 33 back.
  EXPECT_EQ(GetFullPathNameW(u"sub\\.\\file.txt", 8, small, nullptr), expected.size() + 1);
  WCHAR buffer[MAX_PATH];
  WCHAR* part = nullptr;
  ASSERT_EQ(GetFullPathNameW(u"sub\\.\\file.txt", MAX_PATH, buffer, &part), expected.size());
  EXPECT_EQ(std::u16string(buffer), expected);
  ASSERT_NE(part, nullptr);
  EXPECT_EQ(std::u16string(part), u"file.txt");
  // A trailing backslash leaves no file part, so the pointer set by the call before must become
  // null.
  ASSERT_EQ(GetFullPathNameW(u"C:\\a\\..\\b\\", MAX_PATH, buffer, &part), 5u);
  EXPECT_EQ(std::u16string(buffer), u"C:\\b\\");
  EXPECT_EQ(part, nullptr);
  EXPECT_EQ(GetFullPathNameW(u"C:\\bad|name", MAX_PATH, buffer, &part), 0u);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_NAME));
}

TEST_F(PathNames, WellKnownFoldersFollowTheSizeProtocol) {
  struct Case {
    UINT (*call)(LPWSTR, UINT);
    std::u16string expected;
  } cases[] = {
      {GetSystemDirectoryW, u"C:\\Windows\\System32"},
      {GetWindowsDirectoryW, u"C:\\Windows"},
      {GetSystemWindowsDirectoryW, u"C:\\Windows"},
  };
  for (const auto& c : cases) {
    const UINT length = static_cast<UINT>(c.expected.size());
    // The marker shows that a refused call leaves the start of the buffer alone.
    WCHAR buffer[MAX_PATH] = {u'#'};
    EXPECT_EQ(c.call(buffer, length), length + 1);  // no room for the terminator
    EXPECT_EQ(buffer[0], u'#');
    EXPECT_EQ(c.call(nullptr, 0), length + 1);
    EXPECT_EQ(c.call(buffer, length + 1), length);
    EXPECT_EQ(std::u16string(buffer), c.expected);
  }
  WCHAR temp[MAX_PATH];
  DWORD n = GetTempPathW(MAX_PATH, temp);
  // Must stop the test on failure, since a length of 0 would index before the buffer below.
  ASSERT_GT(n, 3u);
  EXPECT_EQ(temp[n - 1], u'\\');
  EXPECT_NE(GetFileAttributesW(temp), INVALID_FILE_ATTRIBUTES);
}

TEST_F(PathNames, ShortNameIsTheLongNameOfAnExistingFile) {
  ASSERT_TRUE(WriteWholeFile(u"C:\\ProgramData\\A Long Name.settings", "x"));
  WCHAR buffer[MAX_PATH];
  const std::u16string name = u"C:\\ProgramData\\A Long Name.settings";
  ASSERT_EQ(GetShortPathNameW(name.c_str(), buffer, MAX_PATH), name.size());
  EXPECT_EQ(std::u16string(buffer), name);
  EXPECT_EQ(GetShortPathNameW(name.c_str(), buffer, 4), name.size() + 1);
  // A missing name in an existing folder and a missing folder give different errors.
  EXPECT_EQ(GetShortPathNameW(u"C:\\ProgramData\\none", buffer, MAX_PATH), 0u);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
  EXPECT_EQ(GetShortPathNameW(u"C:\\None\\none", buffer, MAX_PATH), 0u);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_PATH_NOT_FOUND));
}

}  // namespace
}  // namespace zunt::test
