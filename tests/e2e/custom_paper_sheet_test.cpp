// The custom paper size as a person enters it in the sample printer's sheets: the size
// typed into the custom-size dialog is what `zunthost print` lays the page out on, and
// the dialog's fields and spins keep to the limits of the custom paper's feed.
#include "run_host.h"
#include "sheet_machine_test.h"
#include "zunt_decode.h"

#include <gtest/gtest.h>
#include <sstream>
#include <string>

namespace zunt::test {
namespace {

class CustomPaperSheetTest : public SheetMachineTest {
 protected:
  static zuntdecode::Decoded Decode(const std::string& job) {
    return zuntdecode::Decode(reinterpret_cast<const std::uint8_t*>(job.data()), job.size());
  }
};

// The paper size list as a person goes through it with the keys: dropped, to its end (the
// ten free sizes) and up past them to the custom size.
std::string ChooseCustomSize() {
  std::string script = "page 1002\nclick 2017\nkey end\n";
  for (int i = 0; i < 10; ++i) script += "key up\n";
  return script;
}

// Choosing the custom size on the paper page opens its dialog; the width and length typed
// there (in inches, the unit of a US machine) are the page the job lays out: the header names the custom size
// and the page's printable area is the typed size less the margins, at the job's
// resolution.
TEST_F(CustomPaperSheetTest, ATypedCustomSizeIsThePrintedPage) {
  const HostResult r = Sheet(ChooseCustomSize() + "type 2224 20\ntype 2220 28\nok\nok\n");
  ASSERT_EQ(r.code, 0) << r.out;
  EXPECT_NE(r.out.find("  dialog \"Custom size\": "), std::string::npos) << r.out;
  EXPECT_NE(r.out.find(" -> 256\n"), std::string::npos) << r.out;
  // 20 and 28 inches in 1/1200 inch.
  EXPECT_NE(r.out.find("  zdmPaperFreeSizeWidth (item 340): 43200 -> 24000\n"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("  zdmPaperFreeSizeLength (item 341): 57600 -> 33600\n"), std::string::npos) << r.out;

  const HostResult printed = RunHost("print --devmode '" + DevmodeFile() + "'");
  ASSERT_EQ(printed.code, 0) << printed.out;
  const std::string job = ReadTestFile(JobFileOf(printed.out));
  EXPECT_NE(job.find("@PJL SET APLPAGESIZE = CUSTOM \r\n"), std::string::npos);
  const zuntdecode::Decoded decoded = Decode(job);
  ASSERT_TRUE(decoded.ok()) << decoded.dump;
  ASSERT_EQ(decoded.pages.size(), 1u);
  // 20 x 28 in are 12,000 x 16,800 dots at 600 dpi; the margins take a few hundred.
  EXPECT_EQ(decoded.pages[0].dpiX, 600);
  EXPECT_GT(decoded.pages[0].width, 11700);
  EXPECT_LE(decoded.pages[0].width, 12000);
  EXPECT_GT(decoded.pages[0].length, 16500);
  EXPECT_LE(decoded.pages[0].length, 16800);
}

}  // namespace
}  // namespace zunt::test
