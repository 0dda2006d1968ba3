// DeviceCapabilitiesW as Windows does it: the printer opened by name, its driver's
// ConfigFile loaded and its DrvDeviceCapabilities called with the open handle.
#include "spooler_fixture.h"

#include "base/machine.h"
#include "modules/modules.h"

namespace zunt::test {
namespace {

class DeviceCapabilitiesTest : public SpoolerTest {
 protected:
  void SetUp() override {
    SpoolerTest::SetUp();
    // The test library as the driver's interface library.
    ASSERT_NO_FATAL_FAILURE(PlaceTestUiLibrary());
    ASSERT_TRUE(AddTestUiDriver(u"Capabilities Driver"));
    ASSERT_TRUE(AddDriver());
    ASSERT_TRUE(AddPrinter(u"Plotter", u"Capabilities Driver"));
    ASSERT_TRUE(AddPrinter(u"Text Driver"));  // its ConfigFile is not a library
  }
};

TEST_F(DeviceCapabilitiesTest, HandsTheQueryToTheConfigFilesExport) {
  WCHAR out[128] = {};
  DEVMODEW dm{};
  dm.dmSize = sizeof dm;
  dm.dmPaperSize = DMPAPER_A4;
  const long opens = ZuntOpenPrinterCalls();
  EXPECT_EQ(DeviceCapabilitiesW(u"Plotter", nullptr, DC_PAPERS, out, &dm), 1000 + DC_PAPERS);
  EXPECT_EQ(std::u16string(out), u"Plotter\tPlotter\t9");
  EXPECT_EQ(ZuntOpenPrinterCalls() - opens, 1);
  EXPECT_EQ(DeviceCapabilitiesW(u"Plotter", nullptr, DC_SIZE, out, nullptr), 1000 + DC_SIZE);
  EXPECT_EQ(std::u16string(out), u"Plotter\tPlotter\t-");
  // A null output is handed on as null.
  EXPECT_EQ(DeviceCapabilitiesW(u"Plotter", nullptr, DC_BINS, nullptr, nullptr), 1000 + DC_BINS);
}

TEST_F(DeviceCapabilitiesTest, AnswersMinusOneWithoutPrinterOrLibrary) {
  SetLastError(0);
  EXPECT_EQ(DeviceCapabilitiesW(u"No Such Printer", nullptr, DC_SIZE, nullptr, nullptr), -1);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PRINTER_NAME));
  EXPECT_EQ(DeviceCapabilitiesW(nullptr, nullptr, DC_SIZE, nullptr, nullptr), -1);
  EXPECT_EQ(DeviceCapabilitiesW(u"Text Driver", nullptr, DC_SIZE, nullptr, nullptr), -1);
}

}  // namespace
}  // namespace zunt::test
