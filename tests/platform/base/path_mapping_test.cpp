#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>

#include "base/errors.h"
#include "base/machine.h"
#include "support/machine_fixture.h"

namespace zunt::win {
namespace {

class PathMapping : public test::MachineTest {};

TEST_F(PathMapping, FindsExistingComponentsIgnoringCase) {
  MappedPath m;
  ASSERT_EQ(MapWindowsPath(u"c:\\WINDOWS\\system32\\Spool", m), static_cast<DWORD>(ERROR_SUCCESS));
  EXPECT_TRUE(m.exists);
  EXPECT_EQ(m.windows, u"C:\\Windows\\System32\\spool");
  EXPECT_EQ(m.host, MachineRoot() + "/drives/c/Windows/System32/spool");
}

TEST_F(PathMapping, NewComponentsKeepTheCaseGiven) {
  MappedPath m;
  ASSERT_EQ(MapWindowsPath(u"C:/windows/NewDir/File.TXT", m), static_cast<DWORD>(ERROR_SUCCESS));
  EXPECT_FALSE(m.exists);
  EXPECT_EQ(m.windows, u"C:\\Windows\\NewDir\\File.TXT");
  EXPECT_EQ(m.host, MachineRoot() + "/drives/c/Windows/NewDir/File.TXT");
}

TEST_F(PathMapping, NormalisesLikeWindows) {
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

TEST_F(PathMapping, UnknownDriveIsNotFound) {
  MappedPath m;
  EXPECT_EQ(MapWindowsPath(u"Q:\\x", m), static_cast<DWORD>(ERROR_PATH_NOT_FOUND));
}

TEST_F(PathMapping, SettingsAreSharedThroughTheMachineFolder) {
  EXPECT_EQ(MachineSetting("acp"), "1252");
  ASSERT_TRUE(SetMachineSetting("acp", "932"));
  EXPECT_EQ(MachineSetting("acp"), "932");
  ASSERT_TRUE(SetMachineSetting("acp", nullptr));
  EXPECT_EQ(MachineSetting("acp"), "1252");
  EXPECT_FALSE(SetMachineSetting("bad\nkey", "1"));
}

}  // namespace
}  // namespace zunt::win
