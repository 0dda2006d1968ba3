// `zunthost settings` as a new user tries it from the README: the versions, the trays,
// and the copies set and read back.
#include <string>

#include "run_host.h"
#include "support/machine_fixture.h"

namespace zunt::test {
namespace {

class SettingsCommandTest : public MachineTest {};

TEST_F(SettingsCommandTest, VersionsTraysAndCopies) {
  ASSERT_EQ(RunHost("install").code, 0);

  HostResult versions = RunHostAsNewUser("settings versions");
  ASSERT_EQ(versions.code, 0) << versions.out;
  for (const char* expected : {"Printer \"ZUNT Sample\"", "offered version          16", "in force                 16",
                               "supported statuses       1-36, 38-43, 45-79, 257-262, 264-269"})
    EXPECT_NE(versions.out.find(expected), std::string::npos) << expected << "\n" << versions.out;

  // The input trays (capability 2) and their names (3).
  HostResult trays = RunHostAsNewUser("settings caps 2");
  ASSERT_EQ(trays.code, 0) << trays.out;
  EXPECT_EQ(trays.out.rfind("capability 2: ", 0), 0u) << trays.out;
  EXPECT_EQ(trays.out.find("failed"), std::string::npos) << trays.out;
  HostResult names = RunHostAsNewUser("settings caps 3");
  ASSERT_EQ(names.code, 0) << names.out;
  EXPECT_NE(names.out.find("  \""), std::string::npos) << names.out;

  HostResult set = RunHostAsNewUser("settings set 9 3");
  ASSERT_EQ(set.code, 0) << set.out;
  for (const char* expected : {"set status 9 to 3: 0", "last error 0", "changed statuses         none\n", "now 3"})
    EXPECT_NE(set.out.find(expected), std::string::npos) << expected << "\n" << set.out;

  HostResult get = RunHostAsNewUser("settings get 9");
  ASSERT_EQ(get.code, 0) << get.out;
  EXPECT_NE(get.out.find("status 9: 32"), std::string::npos) << get.out;

  // An older application sees the statuses of its own version.
  HostResult old = RunHostAsNewUser("settings --version 3 versions");
  EXPECT_NE(old.out.find("in force                 3"), std::string::npos) << old.out;
  EXPECT_NE(old.out.find("supported statuses       1-35\n"), std::string::npos) << old.out;

  HostResult wrong = RunHostAsNewUser("settings set 9");
  EXPECT_NE(wrong.code, 0);
}

}  // namespace
}  // namespace zunt::test
