// `zunthost pdev`: the graphics library loaded from the sample printer's driver path and
// enabled as GDI enables it, its GDIINFO and DEVINFO printed, everything taken down again.
#include "run_host.h"
#include "support/machine_fixture.h"

#include <cstdio>
#include <string>

namespace zunt::test {
namespace {

using Result = HostResult;

class PdevCommandTest : public MachineTest {};

TEST_F(PdevCommandTest, PrintsTheAnswersOfTheSamplePrinter) {
  ASSERT_EQ(RunHost("install").code, 0);
  Result r = RunHost("pdev");
  ASSERT_EQ(r.code, 0) << r.out;
  // The sample's record leaves the resolution to the library: 600 dpi and what follows
  // from it (halftone cell 7, style step 600 / 25, aspect 600 x 1.414).
  for (const char* row :
       {"Printer \"ZUNT Sample\", graphics library C:\\Windows\\System32\\spool\\drivers\\x64\\3\\zuntgr.dll",
        "  DrvQueryDriverInfo       user mode (1)\n", "  DrvEnableDriver          version 0x30101, 30 hooks\n",
        "GDIINFO\n", "  ulVersion                0x500\n", "  ulTechnology             2 (raster printer)\n",
        "  ulLogPixelsX, Y          600, 600\n", "  ulHTPatternSize          7\n", "  x, y, denStyleStep       ",
        ", 24\n", "  ulAspectX, Y, XY         600, 600, 848\n", "DEVINFO\n", "  cFonts                   0\n"})
    EXPECT_NE(r.out.find(row), std::string::npos) << row << "\n" << r.out;

  // A named printer that does not exist, and a machine without it, fail with a message.
  Result missing = RunHost("pdev 'No Such Printer'");
  EXPECT_EQ(missing.code, 1);
  EXPECT_NE(missing.out.find("cannot open printer \"No Such Printer\""), std::string::npos) << missing.out;
}

}  // namespace
}  // namespace zunt::test
