// The model's printer information copied into the settings INI at installation: the
// default free sizes and stamps of a new settings INI (or one of another major settings
// version), kept as the user changed them afterwards.
#include "context/feature_modules.h"
#include "install/printer_information.h"
#include "rules_test_support.h"
#include "storage/folder_security.h"
#include "storage/printer_paths.h"

#include "windows.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace zunt::test {
namespace {

class PrinterInformationTest : public RulesTest {
 protected:
  void SetUp() override {
    RulesTest::SetUp();
    ctx_ = OpenFull();
    ASSERT_TRUE(ctx_);
    ASSERT_TRUE(PathCreateMachineDataDir(ctx_.get()));
    ini_ = CtxGetSettingsIniPath(ctx_.get());
    DeleteFileW(ini_.c_str());
    copies_.clear();
    ctx_->work->modules->entries[2].event = [](DriverContext*, std::uint32_t event, void* data, void*) {
      if (event == kInstEventPrinterInfoCopied) copies_.push_back(static_cast<PrinterInfoCopyRecord*>(data)->upToDate);
      return 0;
    };
  }
  std::u16string Get(const char16_t* section, const char16_t* key) {
    WCHAR out[MAX_PATH] = {};
    GetPrivateProfileStringW(section, key, u"<none>", out, MAX_PATH, ini_.c_str());
    return out;
  }
  ContextPtr ctx_;
  std::u16string ini_;
  static inline std::vector<std::int32_t> copies_;
};

TEST_F(PrinterInformationTest, ANewSettingsIniGetsTheModelsFreeSizesAndStampsOnce) {
  ASSERT_EQ(InstCopyPrinterInformationEx(Printer(), 0, ctx_.get(), 1), 1);
  EXPECT_EQ(Get(u"us", u"FreeSizeCount"), u"10");
  EXPECT_EQ(Get(u"FreeSize0us", u"wdmFreeSizeName"), u"Banner 36 x 120 in");
  EXPECT_EQ(Get(u"FreeSize0us", u"wdmFreeSizeWidth"), u"43200");
  EXPECT_EQ(Get(u"FreeSize9us", u"ZstVersion"), u"322");
  EXPECT_EQ(Get(u"us", u"StampCount"), u"5");
  EXPECT_EQ(Get(u"Stamp0us", u"wdmWmChar"), u"DRAFT");
  EXPECT_EQ(Get(u"Stamp4us", u"wdmWmChar"), u"AS BUILT");
  EXPECT_EQ(Get(u"Stamp0us", u"wdmWmImage"), u"");  // every key of a stamp, empty or not
  EXPECT_EQ(Get(u"us", u"ZstVersion"), u"322");
  EXPECT_EQ(copies_, (std::vector<std::int32_t>{0}));

  // The user renames a free size: the settings INI is up to date, a second copy keeps it.
  ASSERT_TRUE(WritePrivateProfileStringW(u"FreeSize0us", u"wdmFreeSizeName", u"Site banner", ini_.c_str()));
  ASSERT_EQ(InstCopyPrinterInformationEx(Printer(), 0, ctx_.get(), 1), 1);
  EXPECT_EQ(Get(u"FreeSize0us", u"wdmFreeSizeName"), u"Site banner");
  EXPECT_EQ(copies_, (std::vector<std::int32_t>{0, 1}));

  // A settings INI of another major settings version takes the model's lists again.
  ASSERT_TRUE(WritePrivateProfileStringW(u"us", u"ZstVersion", u"210", ini_.c_str()));
  ASSERT_EQ(InstCopyPrinterInformationEx(Printer(), 0, ctx_.get(), 1), 1);
  EXPECT_EQ(Get(u"FreeSize0us", u"wdmFreeSizeName"), u"Banner 36 x 120 in");

  // The version alone.
  ASSERT_TRUE(WritePrivateProfileStringW(u"us", u"ZstVersion", u"210", ini_.c_str()));
  ASSERT_EQ(InstCopyPrinterInformationEx(Printer(), 1, ctx_.get(), 1), 1);
  EXPECT_EQ(Get(u"us", u"ZstVersion"), u"322");
}

}  // namespace
}  // namespace zunt::test
