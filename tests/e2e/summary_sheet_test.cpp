// The settings summaries as a person reads them in the sample printer's sheets: the Other
// page's "Summary..." button opens the quality summary, which follows the settings chosen on
// the other pages, and the preset manager's summary follows the preset selected in its list.
#include "run_host.h"
#include "sheet_machine_test.h"

#include <gtest/gtest.h>
#include <string>

namespace zunt::test {
namespace {

class SummarySheetTest : public SheetMachineTest {
 protected:
  SummarySheetTest() : SheetMachineTest(false) {}
};

// The summary lists the quality settings as they stand: another resolution and black text
// switched off on the quality page show in it when it is opened again.
TEST_F(SummarySheetTest, TheQualitySummaryFollowsTheSettings) {
  const HostResult r = Sheet(
      "page 1005\nclick 2108\nlook 2248\npicture summary\nok\n"
      "page 1006\nchoose 2120 300 dpi\nclick 2130\n"
      "page 1005\nclick 2108\nlook 2248\nok\ncancel\n");
  ASSERT_EQ(r.code, 0) << r.out;
  EXPECT_NE(r.out.find("control 2248 in \"Settings summary\" shows:\n"), std::string::npos) << r.out;
  // The whole page's colour settings, then each kind of object's.
  const std::string colour =
      "\nColour balance:\nHalftone: Automatic\nBrightness: 0\nContrast: 0\nColour balance of each object:\n"
      "Text:\nHalftone: Automatic\nBrightness: 0\nContrast: 0\nLine art:\nHalftone: Automatic\nBrightness: 0\n"
      "Contrast: 0\nImages:\nHalftone: Automatic\nBrightness: 0\nContrast: 0\n";
  const std::string switches = "Photo image processing: Off\nPrinter colour processing: Off\nText as graphics: Off\n";
  EXPECT_EQ(Look(r.out, 0), "Resolution: 600 dpi\nEdge smoothing: Off\nText in black: On\n" + switches + colour) << r.out;
  EXPECT_EQ(Look(r.out, 1), "Resolution: 300 dpi\nEdge smoothing: Off\nText in black: Off\n" + switches + colour) << r.out;
}

// The preset manager's summary shows the selected preset's settings and changes with the
// selection; the watermark switch reads as on or off.
TEST_F(SummarySheetTest, ThePresetSummaryFollowsTheSelectedPreset) {
  const HostResult r = Sheet("page 1001\nclick 2002\nchoose 2139 #0\nlook 2148\nchoose 2139 #2\nlook 2148\nclick 8\ncancel\n");
  ASSERT_EQ(r.code, 0) << r.out;
  const std::string standard = Look(r.out, 0), photo = Look(r.out, 1);
  EXPECT_NE(standard.find("Paper source: Auto select\n"), std::string::npos) << r.out;
  EXPECT_NE(standard.find("Orientation: Portrait\n"), std::string::npos) << r.out;
  EXPECT_NE(standard.find("Collate: Off\n"), std::string::npos) << r.out;
  EXPECT_NE(standard.find("Watermark: Off\n"), std::string::npos) << r.out;
  EXPECT_NE(standard.find("Output tray: Printer default\n"), std::string::npos) << r.out;
  EXPECT_NE(photo.find("Paper source: Roll 2\n"), std::string::npos) << r.out;
  EXPECT_NE(photo.find("Media type: Photo paper, glossy\n"), std::string::npos) << r.out;
  EXPECT_NE(photo.find("Output tray: Rear basket\n"), std::string::npos) << r.out;
}

// The printer versions list the driver's version and notices, an empty line for each
// printer version the device has not reported, and the user code typed on the Other page.
TEST_F(SummarySheetTest, ThePrinterVersionsShowTheVersionsAndTheUserCode) {
  const HostResult r = Sheet(
      "page 1005\nclick 2118\nclick 2362\nlook 3086\nok\nok\ntype 2116 4711\nclick 2118\nclick 2362\nlook 3086\nok\nok\n"
      "cancel\n");
  ASSERT_EQ(r.code, 0) << r.out;
  const std::string notices =
      "Driver and printer\nDriver version: 8.61\n\n"
      "Printer driver for the TAVIK Vornel TX 510 ZUNT and its sister models.\n"
      "Copyright (C) TAVIK. All rights reserved.\n\n\n";
  EXPECT_EQ(Look(r.out, 0), notices + "\n\n\n") << r.out;
  EXPECT_EQ(Look(r.out, 1), notices + "\n\nUser code: 4711\n") << r.out;
}

}  // namespace
}  // namespace zunt::test
