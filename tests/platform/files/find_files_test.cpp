/*
 * Checks folder listings: which names a pattern finds, in what order, with what data, and which
 * error an empty result gives. SetUp builds a small folder for every test, and Find turns a search
 * into a list of names that can be compared whole. The lists expected below depend on exactly the
 * files made there, so a file added to SetUp has to be added to them too.
 */
#include "file_test_support.h"

#include "base/text.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace zunt::test {
namespace {

class FindFiles : public MachineTest {
 protected:
  void SetUp() override {
    // The base comes first, then each folder before its contents, because neither CreateDirectoryW
    // nor WriteWholeFile makes a missing parent.
    MachineTest::SetUp();
    ASSERT_TRUE(CreateDirectoryW(u"C:\\Find", nullptr));
    ASSERT_TRUE(CreateDirectoryW(u"C:\\Find\\Sub", nullptr));
    for (const WCHAR* name : {u"C:\\Find\\a.txt", u"C:\\Find\\B.TXT", u"C:\\Find\\readme", u"C:\\Find\\data.ini",
                              u"C:\\Find\\x.tar.gz"})
      ASSERT_TRUE(WriteWholeFile(name, "1234"));
  }

  // Names found for a pattern, in the order given; empty with the error code.
  static std::vector<std::string> Find(const WCHAR* pattern, DWORD* error = nullptr) {
    std::vector<std::string> names;
    WIN32_FIND_DATAW data;
    HANDLE h = FindFirstFileW(pattern, &data);
    if (h == INVALID_HANDLE_VALUE) {
      if (error) *error = GetLastError();
      return names;
    }
    // FindFirstFileW has already filled in the first entry, so it is stored before the next one is
    // asked for.
    do names.push_back(zunt::win::ToUtf8(data.cFileName));
    while (FindNextFileW(h, &data));
    // Tells a search that ran to its end from one that broke off. It is read before FindClose,
    // which could change it.
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NO_MORE_FILES));
    EXPECT_TRUE(FindClose(h));
    return names;
  }
};

TEST_F(FindFiles, WildcardsMatchAsWindowsMatches) {
  using Names = std::vector<std::string>;
  // The order counts: the dot entries come first, then names sorted without regard to case, so
  // "B.TXT" stands between "a.txt" and "data.ini".
  const Names all = {".", "..", "a.txt", "B.TXT", "data.ini", "readme", "Sub", "x.tar.gz"};
  struct Case {
    // A pattern has to cover the whole name: "*.gz" finds x.tar.gz and "*.tar" does not. "*.*"
    // also gives names without a dot.
    const WCHAR* pattern;
    Names expected;
  } cases[] = {
      {u"C:\\Find\\*", all},
      {u"C:\\Find\\*.*", all},
      {u"C:\\find\\*.TXT", {"a.txt", "B.TXT"}},
      {u"C:\\Find\\?.txt", {"a.txt", "B.TXT"}},
      {u"C:\\Find\\a??.txt", {"a.txt"}},       // '?' may match nothing before the dot
      {u"C:\\Find\\*.", {".", "..", "readme", "Sub"}},  // names without an extension
      {u"C:\\Find\\readme.*", {"readme"}},       // ".*" may match no extension at all
      {u"C:\\Find\\*.gz", {"x.tar.gz"}},
      {u"C:\\Find\\*.tar", {}},
      {u"C:\\Find\\D*", {"data.ini"}},
      {u"C:\\Find\\data.ini", {"data.ini"}},
      {u"C:\\Find\\s?b", {"Sub"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(zunt::win::ToUtf8(c.pattern));
    DWORD error = 0;
    EXPECT_EQ(Find(c.pattern, &error), c.expected);
    if (c.expected.empty()) {
      // The folder exists and only the match is missing, so this is not ERROR_PATH_NOT_FOUND.
      EXPECT_EQ(error, static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
    }
  }
}

TEST_F(FindFiles, EntriesCarryAttributesAndSizes) {
  WIN32_FIND_DATAW data;
  // Without a wildcard the folder itself is the entry found, not its contents.
  HANDLE h = FindFirstFileW(u"C:\\Find\\Sub", &data);
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  EXPECT_EQ(data.dwFileAttributes, FILE_ATTRIBUTE_DIRECTORY);
  FindClose(h);
  h = FindFirstFileW(u"C:\\Find\\x.tar.gz", &data);
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  // The four bytes of "1234" written by SetUp.
  EXPECT_EQ(data.nFileSizeLow, 4u);
  EXPECT_EQ(data.dwFileAttributes, FILE_ATTRIBUTE_ARCHIVE);
  EXPECT_EQ(data.cAlternateFileName[0], 0);
  FindClose(h);
}

TEST_F(FindFiles, RootHasNoDotEntriesAndMissingFoldersFail) {
  std::vector<std::string> root = Find(u"C:\\*");
  EXPECT_EQ(std::count(root.begin(), root.end(), "."), 0);
  // Also shows that the listing is not empty, which would make the zero above meaningless.
  EXPECT_EQ(std::count(root.begin(), root.end(), "Find"), 1);
  DWORD error = 0;
  EXPECT_TRUE(Find(u"C:\\Nowhere\\*", &error).empty());
  EXPECT_EQ(error, static_cast<DWORD>(ERROR_PATH_NOT_FOUND));
  // After the last backslash no name is left to look for.
  EXPECT_TRUE(Find(u"C:\\Find\\", &error).empty());
  EXPECT_EQ(error, static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
  EXPECT_FALSE(FindClose(INVALID_HANDLE_VALUE));
}

}  // namespace
}  // namespace zunt::test
