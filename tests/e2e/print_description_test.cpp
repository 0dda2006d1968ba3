// `zunthost print` on printers whose descriptions are not the sample's: a large generated
// description prints, and a paper the description gives neither a printable area nor a
// size is named, in the description's listing and in the print command's error.
#include "description_generator.h"
#include "package_copy.h"
#include "run_host.h"
#include "support/machine_fixture.h"

#include <regex>
#include <string>

namespace zunt::test {
namespace {

class PrintDescriptionTest : public MachineTest {
 protected:
  // The printer installed from a package that carries `description`, as its maker ships it.
  void Install(const std::string& description) {
    const auto package = CopyPackageWithDescription(MachineRoot() + "/package", description);
    const HostResult r = RunHost("install --package '" + package.string() + "'");
    ASSERT_EQ(r.code, 0) << r.out;
  }
};

// The generator's records name their resolution by the print quality's values, which are
// no destination resolution: the page is laid out from them all the same.
TEST_F(PrintDescriptionTest, AGeneratedDescriptionPrints) {
  Install(zunt::bench::GenerateLargeDescription(100, 100));
  const HostResult r = RunHost("print");
  EXPECT_EQ(r.code, 0) << r.out;
  EXPECT_NE(r.out.find("no faults"), std::string::npos) << r.out;
}

TEST_F(PrintDescriptionTest, APaperWithoutAreaOrSizeIsNamed) {
  // The sample with the size and printable areas taken out of its default paper and of the
  // paper a printer installed on a US machine starts with (Letter).
  std::string text = SampleDescriptionText();
  std::smatch found;
  ASSERT_TRUE(std::regex_search(text, found, std::regex(R"(\*DefaultZUD_PaperSize: (\w+))")));
  for (const std::string& paper : {std::string(found[1]), std::string("IDS_PAPERSIZE_LETTER")})
    text = std::regex_replace(text, std::regex(R"(\*Page(MMValue Size|Value Area) )" + paper + R"(:[^\n]*\n)"), "");
  Install(text);

  const HostResult listing = RunHost("description 'C:\\Windows\\System32\\spool\\drivers\\x64\\3\\zunt510.zpd'");
  EXPECT_NE(listing.out.find("note: no printable area (PageValue Area) and no size (PageMMValue Size)"),
            std::string::npos)
      << listing.out;
  const HostResult r = RunHost("print");
  EXPECT_EQ(r.code, 1) << r.out;
  EXPECT_NE(r.out.find("DrvEnableSurface failed"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("the description gives the paper no printable area"), std::string::npos) << r.out;
}

}  // namespace
}  // namespace zunt::test
