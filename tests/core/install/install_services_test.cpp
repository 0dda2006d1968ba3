// The installation code's batch-install marker, its INI helpers and the locale country.
#include "context_test_support.h"
#include "install/install_services.h"
#include "items/item_access.h"

#include "base/machine.h"
#include "windows.h"

#include <gtest/gtest.h>
#include <string>

namespace zunt::test {
namespace {

using ServicesTest = SamplePrinterTest;

TEST_F(ServicesTest, BatchInstallMarkerAndLocaleCountry) {
  ContextPtr ctx = OpenWithRecord();
  ASSERT_NE(ctx, nullptr);
  const std::u16string ini = InstGetBatchIniPath(ctx.get());
  // The suffix is nine characters long, counting the backslash.
  EXPECT_EQ(ini.substr(ini.size() - 9), u"\\ZUNT.ini");
  EXPECT_EQ(ini, std::u16string(ctx->work->batchIniPath));
  const struct {
    const char16_t* value;  // null: missing
    // A missing key, 0 and 32767 count as not set, while 1 and even -3 count as set, so the test
    // is not simply for a positive number.
    int set;
  } cases[] = {{nullptr, 0}, {u"0", 0}, {u"32767", 0}, {u"1", 1}, {u"-3", 1}};
  for (const auto& c : cases) {
    // A null value deletes the key, which makes the first case a missing one whatever the file
    // held before.
    WritePrivateProfileStringW(u"ZUNT Sample", u"DrvInstSet", c.value, ini.c_str());
    EXPECT_EQ(InstReadDrvInstSet(ini.c_str(), u"ZUNT Sample"), c.set);
  }
  EXPECT_EQ(InstWriteDrvInstSet(ini.c_str(), u"Office [2]", 1), 1);
  // The marker was written for "Office [2]", but the plain Windows call finds it under "Office
  // ,2,": the helper puts commas in place of the brackets. A missing key would give the default 9.
  EXPECT_EQ(GetPrivateProfileIntW(u"Office ,2,", u"DrvInstSet", 9, ini.c_str()), 1u);
  EXPECT_EQ(InstReadDrvInstSet(ini.c_str(), u"Office [2]"), 1);
  WCHAR text[MAX_PATH];
  EXPECT_EQ(InstReadIniText(ini.c_str(), u"Office [2]", u"DrvInstSet", text), 1);
  EXPECT_EQ(std::u16string(text), u"1");
  EXPECT_EQ(InstReadIniText(nullptr, u"x", u"y", text), 0);

  EXPECT_EQ(InstHasClientName(Printer()), 0);
  const struct {
    const char* country;
    // All rounds share one context, so the zeros for 49 also show that the ones left by the round
    // before are overwritten.
    int cls, unit, paper;
  } locales[] = {{"1", 1, 1, 1}, {"49", 0, 0, 9}, {"55", 5, 1, 1}, {"81", 0, 0, 9}};
  for (const auto& l : locales) {
    ASSERT_TRUE(ZuntMachineSetSetting("country", l.country));
    InstApplyLocaleCountry(ctx.get());
    EXPECT_EQ(ctx->work->installOptions.countryClass, l.cls) << l.country;
    EXPECT_EQ(ctx->work->installOptions.countryUnit, l.unit);
    EXPECT_EQ(ctx->work->installOptions.countryPaper, l.paper);
    EXPECT_EQ(ItmGetRawValue(ctx.get(), 172), static_cast<std::uint64_t>(l.cls));
  }
  EXPECT_EQ(JcItemOfKind(1), 203);
  EXPECT_EQ(JcItemOfKind(11), 1114);
  // A kind without an item gives 0.
  EXPECT_EQ(JcItemOfKind(256), 0);
}

}  // namespace
}  // namespace zunt::test
