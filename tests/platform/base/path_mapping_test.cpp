/*
 * Checks how Windows paths become host paths under the machine root. MapWindowsPath looks each
 * name up on disk, fills a MappedPath and says whether the target exists. ExactHostPath converts
 * the text and takes the letter case as given, and NormalizeWindowsPath yields only the tidied
 * Windows form. Most tests run a table of inputs and compare the output only in rows that expect
 * success. The last test writes a machine setting and puts it back.
 */
#include "support/machine_fixture.h"

#include "base/errors.h"
#include "base/machine.h"

#include <fstream>
#include <gtest/gtest.h>
#include <sys/stat.h>

namespace zunt::win {
namespace {

class PathMapping : public test::MachineTest {};

// Asserts that the names come back in their on-disk case: "WINDOWS" becomes "Windows" and "Spool"
// becomes "spool". The drive letter goes up in the Windows form and down in the host folder.
TEST_F(PathMapping, FindsExistingComponentsIgnoringCase) {
  MappedPath m;
  ASSERT_EQ(MapWindowsPath(u"c:\\WINDOWS\\system32\\Spool", m), static_cast<DWORD>(ERROR_SUCCESS));
  EXPECT_TRUE(m.exists);
  EXPECT_EQ(m.windows, u"C:\\Windows\\System32\\spool");
  EXPECT_EQ(m.host, MachineRoot() + "/drives/c/Windows/System32/spool");
}

// A missing target is still ERROR_SUCCESS, with exists false, so a caller can go on to create it.
// Only "windows" is found and corrected; from NewDir on the text stays as typed, apart from the
// slashes.
TEST_F(PathMapping, NewComponentsKeepTheCaseGiven) {
  MappedPath m;
  ASSERT_EQ(MapWindowsPath(u"C:/windows/NewDir/File.TXT", m), static_cast<DWORD>(ERROR_SUCCESS));
  EXPECT_FALSE(m.exists);
  EXPECT_EQ(m.windows, u"C:\\Windows\\NewDir\\File.TXT");
  EXPECT_EQ(m.host, MachineRoot() + "/drives/c/Windows/NewDir/File.TXT");
}

// Paths in their on-disk case and paths in another case map alike, wherever the first
// missing or differently cased component is.
TEST_F(PathMapping, ExactAndOtherCaseNamesMapAlike) {
  { std::ofstream(MachineRoot() + "/drives/c/Windows/Temp/Plain.txt") << "x"; }
  // Two rows are easy to misread. Under the missing "Gone", "temp" stays in lower case although
  // Windows has a "Temp", since there is no folder to look it up in. A name below the file
  // Plain.txt counts as missing, not as an error.
  struct Case {
    std::u16string in;
    bool exists;
    std::u16string windows;
  } cases[] = {
      {u"C:\\Windows\\Temp\\Plain.txt", true, u"C:\\Windows\\Temp\\Plain.txt"},
      {u"C:\\Windows\\Temp\\PLAIN.TXT", true, u"C:\\Windows\\Temp\\Plain.txt"},
      {u"C:\\Windows\\Temp\\", true, u"C:\\Windows\\Temp\\"},
      {u"C:\\Windows\\Temp\\New.txt", false, u"C:\\Windows\\Temp\\New.txt"},
      {u"C:\\windows\\temp\\New.txt", false, u"C:\\Windows\\Temp\\New.txt"},
      {u"C:\\Windows\\Temp\\Plain.txt\\Below", false, u"C:\\Windows\\Temp\\Plain.txt\\Below"},
      {u"C:\\Windows\\Gone\\temp", false, u"C:\\Windows\\Gone\\temp"},
      {u"C:\\Windows", true, u"C:\\Windows"},
      {u"C:\\", true, u"C:\\"},
  };
  for (const auto& c : cases) {
    // The narrow copy only labels a failure; it cuts each character to one byte, which suits these
    // ASCII inputs.
    SCOPED_TRACE(std::string(c.in.begin(), c.in.end()));
    MappedPath m;
    ASSERT_EQ(MapWindowsPath(c.in, m), static_cast<DWORD>(ERROR_SUCCESS));
    EXPECT_EQ(m.exists, c.exists);
    EXPECT_EQ(m.windows, c.windows);
    // The host path is worked out from the expected Windows form: substr(2) drops "C:",
    // backslashes turn into slashes, and one trailing slash goes. So "C:\Windows\Temp\" ends in
    // "/drives/c/Windows/Temp" and "C:\" in "/drives/c".
    std::string host = MachineRoot() + "/drives/c";
    for (char16_t ch : c.windows.substr(2)) host += ch == u'\\' ? '/' : static_cast<char>(ch);
    if (host.back() == '/') host.pop_back();
    EXPECT_EQ(m.host, host);
  }
}

// The host path of a path taken as given: a normal absolute path maps as written, any
// other is normalised first, as GetFullPathNameW would.
TEST_F(PathMapping, ExactHostPathMapsThePathAsGiven) {
  // The row with a NUL inside passes its length, 6, because the string would otherwise end at
  // "C:\a" and count as valid. A bare "C:\" fails here, though MapWindowsPath accepts it. In
  // "C:\Abcdefg \System32" the first name with its trailing space is exactly eight characters
  // long, so the backslash is the ninth.
  struct Case {
    std::u16string in;
    DWORD error;
    std::string host;  // under the machine root
  } cases[] = {
      {u"C:\\Windows\\System32\\zunt.ini", ERROR_SUCCESS, "/drives/c/Windows/System32/zunt.ini"},
      {u"d:\\Data\\x", ERROR_SUCCESS, "/drives/d/Data/x"},
      {u"C:\\Fichiers\\r\u00e9sum\u00e9.txt", ERROR_SUCCESS, "/drives/c/Fichiers/r\xc3\xa9sum\xc3\xa9.txt"},
      {u"C:\\a\\.\\b\\..\\c", ERROR_SUCCESS, "/drives/c/a/c"},
      {u"C:\\a\\\\b", ERROR_SUCCESS, "/drives/c/a/b"},
      {u"C:\\dir.\\name ", ERROR_SUCCESS, "/drives/c/dir/name"},
      {u"C:/a/b", ERROR_SUCCESS, "/drives/c/a/b"},
      {u"C:\\a\\b\\", ERROR_SUCCESS, "/drives/c/a/b"},
      {u"C:\\a<b", ERROR_INVALID_NAME, ""},
      {std::u16string(u"C:\\a\0b", 6), ERROR_INVALID_NAME, ""},
      {u"C:\\", ERROR_PATH_NOT_FOUND, ""},
      // Longer paths, taken eight characters at a time: each fault in a block, and one
      // where a component's end and the separator fall in two blocks.
      {u"C:\\Windows\\System32\\spool\\drivers\\x64\\3\\zunt510.BCS", ERROR_SUCCESS,
       "/drives/c/Windows/System32/spool/drivers/x64/3/zunt510.BCS"},
      {u"C:\\Windows\\Sys<em32\\spool\\drivers", ERROR_INVALID_NAME, ""},
      {u"C:\\Windows\\.\\System32\\spool\\drivers", ERROR_SUCCESS, "/drives/c/Windows/System32/spool/drivers"},
      {u"C:\\Windows\\System32\\..\\spool\\drivers", ERROR_SUCCESS, "/drives/c/Windows/spool/drivers"},
      {u"C:\\Windows\\\\System32\\spool\\drivers", ERROR_SUCCESS, "/drives/c/Windows/System32/spool/drivers"},
      {u"C:\\Windows/System32\\spool\\drivers", ERROR_SUCCESS, "/drives/c/Windows/System32/spool/drivers"},
      {u"C:\\Abcdefg \\System32\\spool\\drivers", ERROR_SUCCESS, "/drives/c/Abcdefg/System32/spool/drivers"},
      {u"C:\\Abcdefgh.\\System32\\spool\\drivers", ERROR_SUCCESS, "/drives/c/Abcdefgh/System32/spool/drivers"},
      {u"C:\\Windows\\Fichiers\\r\u00e9sum\u00e9s\\2026\\mars.txt", ERROR_SUCCESS,
       "/drives/c/Windows/Fichiers/r\xc3\xa9sum\xc3\xa9s/2026/mars.txt"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.host);
    // Starting from other text shows that a success replaces the string rather than appending to
    // it or leaving it alone.
    std::string host = "unchanged";
    EXPECT_EQ(ExactHostPath(c.in, host), c.error);
    if (c.error == ERROR_SUCCESS) {
      EXPECT_EQ(host, MachineRoot() + c.host);
    }
  }
}

TEST_F(PathMapping, NormalisesLikeWindows) {
  // A path without a drive takes the current one, and a relative path starts from
  // C:\Windows\System32. Extra ".." steps stop at the root, so "C:\..\..\x" is "C:\x".
  struct Case {
    std::u16string in;
    DWORD error;
    std::u16string out;
  } cases[] = {
      {u"C:\\a\\.\\b\\..\\c", ERROR_SUCCESS, u"C:\\a\\c"},
      {u"\\\\?\\C:\\x", ERROR_SUCCESS, u"C:\\x"},
      {u"C:\\dir.\\name. ", ERROR_SUCCESS, u"C:\\dir\\name"},
      {u"\\Temp", ERROR_SUCCESS, u"C:\\Temp"},
      {u"rel\\f", ERROR_SUCCESS, u"C:\\Windows\\System32\\rel\\f"},
      {u"C:\\..\\..\\x", ERROR_SUCCESS, u"C:\\x"},
      {u"C:\\a?b", ERROR_INVALID_NAME, u""},
      {u"C:\\a<b", ERROR_INVALID_NAME, u""},
      {u"\\\\server\\share\\f", ERROR_BAD_NETPATH, u""},
      {u"", ERROR_INVALID_NAME, u""},
  };
  for (const auto& c : cases) {
    std::u16string out;
    EXPECT_EQ(NormalizeWindowsPath(c.in, out), c.error);
    if (c.error == ERROR_SUCCESS) {
      EXPECT_EQ(out, c.out);
    }
  }
}

// Unlike a missing folder, a missing drive is an error, because there is no host folder to map
// into.
TEST_F(PathMapping, UnknownDriveIsNotFound) {
  MappedPath m;
  EXPECT_EQ(MapWindowsPath(u"Q:\\x", m), static_cast<DWORD>(ERROR_PATH_NOT_FOUND));
}

TEST_F(PathMapping, SettingsAreSharedThroughTheMachineFolder) {
  EXPECT_EQ(MachineSetting("acp"), "1252");
  ASSERT_TRUE(SetMachineSetting("acp", "932"));
  EXPECT_EQ(MachineSetting("acp"), "932");
  // Null takes the setting away again, so the value read before the change returns.
  ASSERT_TRUE(SetMachineSetting("acp", nullptr));
  EXPECT_EQ(MachineSetting("acp"), "1252");
  // A key with a line break in it is refused.
  EXPECT_FALSE(SetMachineSetting("bad\nkey", "1"));
}

}  // namespace
}  // namespace zunt::win
