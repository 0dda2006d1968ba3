// Environment variables: the machine's Windows paths, host names, expansion.
#include "support/machine_fixture.h"

#include "base/machine.h"
#include "windows.h"

#include <cstdlib>
#include <gtest/gtest.h>
#include <string>

namespace {

class EnvironmentTest : public zunt::test::MachineTest {
 protected:
  // Expands into a fixed buffer and checks that the returned count is the text length plus one for
  // the terminator. A text that needs more than 512 units would fail that check.
  static std::u16string Expand(const WCHAR* text) {
    WCHAR buf[512];
    DWORD n = ExpandEnvironmentStringsW(text, buf, 512);
    EXPECT_EQ(n, std::u16string(buf).size() + 1);
    return buf;
  }
};

TEST_F(EnvironmentTest, MachineVariables) {
  // The profile paths below are built from this user name, so it is set before the first
  // expansion.
  ASSERT_TRUE(ZuntMachineSetSetting("user", "Operator"));
  EXPECT_EQ(Expand(u"%SystemRoot%\\System32"), u"C:\\Windows\\System32");
  EXPECT_EQ(Expand(u"%SYSTEMDRIVE%\\_zunt\\x.ini"), u"C:\\_zunt\\x.ini");
  EXPECT_EQ(Expand(u"%windir%|%ProgramData%"), u"C:\\Windows|C:\\ProgramData");
  EXPECT_EQ(Expand(u"%USERPROFILE%"), u"C:\\Users\\Operator");
  EXPECT_EQ(Expand(u"%APPDATA%"), u"C:\\Users\\Operator\\AppData\\Roaming");
  EXPECT_EQ(Expand(u"%LOCALAPPDATA%|%TEMP%"),
            u"C:\\Users\\Operator\\AppData\\Local|C:\\Users\\Operator\\AppData\\Local\\Temp");
}

TEST_F(EnvironmentTest, ExpansionRules) {
  struct Case {
    const WCHAR* in;
    std::u16string out;
  };
  const Case cases[] = {
      {u"plain", u"plain"},
      {u"%NO_SUCH_VAR_X%", u"%NO_SUCH_VAR_X%"},
      {u"%NO_SUCH_VAR_X%windir%", u"%NO_SUCH_VAR_XC:\\Windows"},  // the unknown name's '%' opens the next
      {u"100%", u"100%"},
      {u"%%", u"%%"},
      {u"a%windir", u"a%windir"},
  };
  for (const auto& c : cases) EXPECT_EQ(Expand(c.in), c.out);

  WCHAR small[4] = {u'x', u'x', u'x', u'x'};
  // "C:\Windows" has 10 characters, which makes 11 with the terminator.
  EXPECT_EQ(ExpandEnvironmentStringsW(u"%windir%", small, 4), 11u);  // needed, terminator included
  // The filler shows that a buffer too small for the result is emptied instead of left alone or
  // given a partial path.
  EXPECT_EQ(small[0], 0);
}

TEST_F(EnvironmentTest, GetAndSet) {
  // Set through the host's own environment, to show that its variables are visible through the
  // Windows calls.
  setenv("ZUNT_ENV_PROBE", "host value", 1);
  WCHAR buf[64];
  // Names are matched without regard to case. On success the count leaves out the terminator:
  // "host value" is 10.
  EXPECT_EQ(GetEnvironmentVariableW(u"zunt_env_probe", buf, 64), 10u);
  EXPECT_EQ(std::u16string(buf), u"host value");
  // When the buffer is too small the result is the size needed, terminator included, so 11 and not
  // 10.
  EXPECT_EQ(GetEnvironmentVariableW(u"ZUNT_ENV_PROBE", buf, 5), 11u);

  ASSERT_TRUE(SetEnvironmentVariableW(u"ZUNT_ENV_PROBE", u"mine"));
  EXPECT_EQ(GetEnvironmentVariableW(u"Zunt_Env_Probe", buf, 64), 4u);
  EXPECT_EQ(std::u16string(buf), u"mine");
  // A null value deletes the variable, and the host's value set above must not show through again.
  ASSERT_TRUE(SetEnvironmentVariableW(u"ZUNT_ENV_PROBE", nullptr));
  SetLastError(0);
  EXPECT_EQ(GetEnvironmentVariableW(u"ZUNT_ENV_PROBE", buf, 64), 0u);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ENVVAR_NOT_FOUND));
  // A name may not contain '=', as that sign separates name and value.
  EXPECT_FALSE(SetEnvironmentVariableW(u"A=B", u"x"));
  // The host environment belongs to the whole process, so the variable is removed before other
  // tests run.
  unsetenv("ZUNT_ENV_PROBE");
}

}  // namespace
