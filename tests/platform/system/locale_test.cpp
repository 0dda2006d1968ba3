// GetLocaleInfoW: the user's locale and country from the machine, explicit locales, sizes.
#include "support/machine_fixture.h"

#include "base/machine.h"
#include "windows.h"

#include <gtest/gtest.h>
#include <string>

namespace {

class LocaleTest : public zunt::test::MachineTest {
 protected:
  // Asks with a zeroed buffer of 64 and checks the returned count, which must include the
  // terminator: u"81" has to report 3. A result of 0 passes the check here, because the right side
  // is then 0 as well; a failed lookup therefore shows up as a mismatch in the caller's
  // comparison.
  static std::u16string Info(LCID lcid, DWORD type) {
    WCHAR buf[64] = {};
    int n = GetLocaleInfoW(lcid, type, buf, 64);
    EXPECT_EQ(n, n > 0 ? static_cast<int>(std::u16string(buf).size()) + 1 : 0);
    return buf;
  }
};

TEST_F(LocaleTest, CountryComesFromMachine) {
  struct Case {
    const char* lcid;
    const char* country;  // nullptr: the locale's own
    std::u16string expected;
  };
  // The lcid strings are decimal, as std::stoul reads them below: 1033 is 0x0409, 1041 is 0x0411,
  // 1031 is 0x0407 and 4105 is 0x1009.
  const Case cases[] = {
      {"1033", nullptr, u"1"},
      {"1041", nullptr, u"81"},
      {"1031", nullptr, u"49"},
      {"4105", nullptr, u"2"},
      {"1033", "55", u"55"},
      {"1041", "1", u"1"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.lcid) + " / " + (c.country ? c.country : "-"));
    ASSERT_TRUE(ZuntMachineSetSetting("lcid", c.lcid));
    // Set on each pass, nullptr included, because a setting stays in force until it is replaced.
    ASSERT_TRUE(ZuntMachineSetSetting("country", c.country));
    EXPECT_EQ(GetUserDefaultLCID(), static_cast<LCID>(std::stoul(c.lcid)));
    EXPECT_EQ(Info(GetUserDefaultLCID(), LOCALE_ICOUNTRY), c.expected);
    // The override has to apply whether the user's locale is named by its number or by the
    // LOCALE_USER_DEFAULT alias.
    EXPECT_EQ(Info(LOCALE_USER_DEFAULT, LOCALE_ICOUNTRY), c.expected);
  }
  // The machine's override is the user's; it is not another locale's.
  ASSERT_TRUE(ZuntMachineSetSetting("lcid", "1033"));
  ASSERT_TRUE(ZuntMachineSetSetting("country", "44"));
  EXPECT_EQ(Info(0x0411, LOCALE_ICOUNTRY), u"81");
  // LOCALE_NOUSEROVERRIDE skips the 44 set above and gives the country that belongs to 1033
  // itself.
  EXPECT_EQ(Info(LOCALE_USER_DEFAULT, LOCALE_ICOUNTRY | LOCALE_NOUSEROVERRIDE), u"1");
}

TEST_F(LocaleTest, LocaleFields) {
  // Nothing is set in this test, so the language comes from the state the fixture starts with.
  EXPECT_EQ(GetUserDefaultLangID(), 0x0409);
  EXPECT_EQ(Info(0x0409, LOCALE_IMEASURE), u"1");
  EXPECT_EQ(Info(0x0407, LOCALE_IMEASURE), u"0");
  EXPECT_EQ(Info(0x0407, LOCALE_SDECIMAL), u",");
  EXPECT_EQ(Info(0x0407, LOCALE_STHOUSAND), u".");
  EXPECT_EQ(Info(0x0411, LOCALE_SISO639LANGNAME), u"ja");
  EXPECT_EQ(Info(0x0411, LOCALE_SISO3166CTRYNAME), u"JP");
  EXPECT_EQ(Info(0x0411, LOCALE_IDEFAULTANSICODEPAGE), u"932");
  EXPECT_EQ(Info(0x0409, LOCALE_SENGLANGUAGE), u"English");
  EXPECT_EQ(Info(0x0809, LOCALE_ILANGUAGE), u"0809");
  DWORD number = 0;
  // With LOCALE_RETURN_NUMBER the buffer receives a binary DWORD instead of text. Its size is
  // still counted in WCHARs, so four bytes are passed as 2 and reported as 2.
  EXPECT_EQ(GetLocaleInfoW(0x0411, LOCALE_ICOUNTRY | LOCALE_RETURN_NUMBER, reinterpret_cast<LPWSTR>(&number), 2), 2);
  EXPECT_EQ(number, 81u);
}

TEST_F(LocaleTest, SizeProtocolAndErrors) {
  // A size of 0 asks for the room needed: seven letters of "English" and the terminator make 8.
  EXPECT_EQ(GetLocaleInfoW(0x0409, LOCALE_SENGLANGUAGE, nullptr, 0), 8);
  WCHAR small[4];
  SetLastError(0);
  EXPECT_EQ(GetLocaleInfoW(0x0409, LOCALE_SENGLANGUAGE, small, 4), 0);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER));
  // An unknown field and an unknown locale fail with different errors, so 0x0409 is kept valid
  // here and LOCALE_ICOUNTRY is kept valid in the next call.
  EXPECT_EQ(GetLocaleInfoW(0x0409, 0x7777, small, 4), 0);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_FLAGS));
  EXPECT_EQ(GetLocaleInfoW(0x0999, LOCALE_ICOUNTRY, small, 4), 0);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
}

}  // namespace
