/*
 * Checks the text form in which registry hives are stored, and what the registry does with a hive
 * file it cannot read. A key tree built in memory goes through SerializeHive and ParseHive and
 * must come back with its names and data intact, while hand-written texts that each break a rule
 * must be refused. Between the two, the current user's hive file is damaged on disk, and the
 * registry calls must report it without rewriting it.
 */
#include "support/machine_fixture.h"

#include "base/errors.h"
#include "base/machine.h"
#include "registry/hive.h"
#include "registry/hive_store.h"
#include "registry/registry.h"

#include <fstream>
#include <gtest/gtest.h>
#include <sstream>

namespace zunt::win::registry {
namespace {

class HiveFile : public test::MachineTest {
 protected:
  // Binary mode gives the exact bytes. A file that cannot be opened gives an empty string, so the
  // caller asserts that the first read is not empty.
  static std::string ReadAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }
};

TEST_F(HiveFile, AnyNameAndDataSurviveTheTextForm) {
  Key root;
  root.lastWrite = 42;
  // A space separates the fields of a line and a percent sign starts an escape, so a name holding
  // both must be escaped on writing.
  Key* odd = root.AddSubkey(u"with space%\u00e9\u4e2d/", 7);
  // The explicit length keeps the leading zero byte; from the literal alone the string would be
  // empty.
  odd->values.push_back({u"", REG_SZ, std::string("\0a\n", 3)});
  // The name ends in half a surrogate pair, which is not valid UTF-16, so it cannot pass through a
  // strict conversion to UTF-8.
  odd->values.push_back({u"a\\b =\r\n\xd800", REG_BINARY, "\xff"});
  odd->AddSubkey(u"Child", 9);
  root.lastWrite = 42;

  Key back;
  ASSERT_TRUE(ParseHive(SerializeHive(root), back));
  EXPECT_EQ(back.lastWrite, 42u);
  // The lookup ignores case beyond ASCII too, while the stored name keeps its own.
  Key* again = back.FindSubkey(u"WITH SPACE%\u00c9\u4e2d/");
  ASSERT_NE(again, nullptr);
  EXPECT_EQ(again->name, u"with space%\u00e9\u4e2d/");
  ASSERT_EQ(again->values.size(), 2u);
  EXPECT_EQ(again->values[0].data, std::string("\0a\n", 3));
  EXPECT_EQ(again->values[1].name, u"a\\b =\r\n\xd800");
  EXPECT_NE(again->FindSubkey(u"child"), nullptr);
}

TEST_F(HiveFile, DamagedHiveIsReportedAndLeftAlone) {
  HKEY key = nullptr;
  ASSERT_EQ(RegCreateKeyW(HKEY_CURRENT_USER, u"Software\\Kept", &key), ERROR_SUCCESS);
  RegCloseKey(key);
  std::string path = HiveFilePath(CurrentUserHive());
  std::string good = ReadAll(path);
  ASSERT_FALSE(good.empty());
  // Cut the file in the middle of a line, as a crashed writer of another program might.
  std::string damaged = good.substr(0, good.size() - 3);
  // The temporary stream closes at the end of the statement, so the damaged bytes are in the file
  // before the next registry call.
  std::ofstream(path, std::ios::binary | std::ios::trunc) << damaged;

  // A write and a read must both fail, and the file must stay as it is for repair.
  EXPECT_EQ(RegCreateKeyW(HKEY_CURRENT_USER, u"Software\\Other", &key), ERROR_BADDB);
  DWORD size = 0;
  EXPECT_EQ(RegQueryValueExW(HKEY_CURRENT_USER, u"x", nullptr, nullptr, nullptr, &size), ERROR_BADDB);
  EXPECT_EQ(ReadAll(path), damaged);
}

TEST_F(HiveFile, MalformedTextIsRejected) {
  // After the header line, K gives a time and a path, V a type, a name and data in hex. The root
  // is the K line with an empty path.
  const char* cases[] = {
      "",
      "OTHER 1\nK 0 \n",
      "ZUNT-REGISTRY 1\nK 0 a\n",                 // a key before the root
      "ZUNT-REGISTRY 1\nK 0 \nK 0 a\\b\n",         // a key before its parent
      "ZUNT-REGISTRY 1\nK 0 \nV 1 x 0\n",          // odd hex
      "ZUNT-REGISTRY 1\nK 0 \nV 1 x 00\nV 1 X 00\n",  // the same value twice
      "ZUNT-REGISTRY 1\nK 0 \nV 1 %00 00\n",       // short escape
      "ZUNT-REGISTRY 1\nK 0 \nK 1 a\nK 2 A\n",     // the same key twice
      "ZUNT-REGISTRY 1\nK 0 ",                     // cut short
  };
  for (const char* text : cases) {
    Key root;
    EXPECT_FALSE(ParseHive(text, root)) << text;
  }
  Key root;
  // Here %0041 is the letter A, found as "a" because value names ignore case. A subkey of the same
  // name is no duplicate, as keys and values are named apart.
  EXPECT_TRUE(ParseHive("ZUNT-REGISTRY 1\nK 5 \nV 4 %0041 01000000\nK 6 a\n", root));
  ASSERT_NE(root.FindValue(u"a"), nullptr);
}

}  // namespace
}  // namespace zunt::win::registry
