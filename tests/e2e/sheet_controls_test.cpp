// The buttons and texts of the sample printer's sheets as a person meets them: each button
// opens what its words promise, and every button, list and label shows its words whole.
#include "run_host.h"
#include "sheet_machine_test.h"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <string>

namespace zunt::test {
namespace {

class SheetControlsTest : public SheetMachineTest {
 protected:
  static bool Has(const HostResult& r, const std::string& text) { return r.out.find(text) != std::string::npos; }
};

// A button and the window it opens: pressed, the window reported, then closed.
TEST_F(SheetControlsTest, EachButtonOpensItsDialog) {
  struct Case {
    const char* script;
    const char* opened;
  };
  const Case cases[] = {
      {"page 1002\nclick 2018\ncancel\n", "  dialog \"Stored custom sizes\": "},
      {"page 1001\nclick 2002\nclick 2142\ncancel\nclick 8\n", "  dialog \"Import presets\": "},
      {"page 1001\nclick 2002\nclick 2705\ncancel\nclick 8\n", "  dialog \"Store or read printer settings\": "},
      {"page 1003\nclick 2092\nclick 2342\ncancel\ncancel\n", "  dialog \"Choose the watermark image\": "},
  };
  for (const Case& c : cases) {
    const HostResult r = Sheet(c.script);
    EXPECT_EQ(r.code, 0) << c.script << r.out;
    EXPECT_TRUE(Has(r, c.opened)) << c.script << r.out;
  }
}

// The custom size chosen in the paper list opens its size dialog: the size typed there is
// the job's paper.
TEST_F(SheetControlsTest, TheChosenCustomSizeOpensItsSizeDialog) {
  const HostResult r = Sheet(ChooseCustomSize() + "type 2689 24\ntype 2682 30\nok\nok\n");
  ASSERT_EQ(r.code, 0) << r.out;
  EXPECT_TRUE(Has(r, "  dialog \"Custom size\": ")) << r.out;
  EXPECT_TRUE(Has(r, "  zdmPaperFreeSizeWidth (item 340): 43200 -> 28800\n")) << r.out;
  // 24 x 30 in, in 0.1 mm.
  EXPECT_TRUE(Has(r, " -> 6096\n")) << r.out;
  EXPECT_TRUE(Has(r, " -> 7620\n")) << r.out;
}

// The image file chosen in the file dialog is the watermark's file.
TEST_F(SheetControlsTest, BrowseFillsTheWatermarkImageFile) {
  std::filesystem::create_directories(MachineRoot() + "/drives/c/Plans");
  std::filesystem::copy_file(PackageDir() + "/pictures/colour_colour.bmp", MachineRoot() + "/drives/c/Plans/logo.bmp");
  const HostResult r =
      Sheet("page 1003\nclick 2092\ntype 2339 Site plan\nclick 2342\nname C:\\Plans\\logo.bmp\nok\nlook 2341\nok\nok\n");
  ASSERT_EQ(r.code, 0) << r.out;
  EXPECT_TRUE(Has(r, "control 2341 in \"Image watermark\" shows:\n    C:\\Plans\\logo.bmp\n")) << r.out;
}

// What `look` reports of a control: its lines as a person reads them off the screen.
std::string Shown(int control, const std::string& where, std::initializer_list<const char*> lines) {
  std::string text = "control " + std::to_string(control) + " " + where + " shows:";
  for (const char* line : lines) text += std::string("\n    ") + line;
  return text + "\n";
}

// Every button shows the words its template gives it, where the driver draws no "...".
TEST_F(SheetControlsTest, ButtonsShowTheirWords) {
  struct Case {
    bool device;
    const char* script;
    int control;
    const char* where;
    const char* words;
  };
  const Case cases[] = {
      {false, "page 1005\nlook 2110\nlook 2111\nlook 2113\nlook 2108\nlook 2119\nlook 2118\n", 2108, "on page 1005",
       "Settings summary..."},
      {false, "page 1005\nlook 2118\n", 2118, "on page 1005", "About this driver..."},
      {false, "page 1003\nlook 2091\n", 2091, "on page 1003", "New text..."},
      {false, "page 1002\nclick 2018\nlook 2227\ncancel\n", 2227, "in \"Stored custom sizes\"", "Default"},
      {false, "page 1005\nclick 2113\nlook 2801\ncancel\n", 2801, "in \"Chapters\"", "Add"},
      {true, "page 1011\nlook 2176\n", 2176, "on page 1011", "Defaults"},
      {true, "page 1010\nclick 2169\nlook 3157\ncancel\n", 3157, "in \"Lock settings\"", "Status..."},
  };
  for (const Case& c : cases) {
    const HostResult r = c.device ? DeviceSheet(std::string(c.script) + "cancel\n")
                                  : Sheet(std::string(c.script) + "cancel\n");
    EXPECT_EQ(r.code, 0) << c.script << r.out;
    EXPECT_TRUE(Has(r, Shown(c.control, c.where, {c.words}))) << c.script << r.out;
  }
}

// Lists and labels show their words whole: the header-and-footer list names what each box
// prints, the copies read as a number, the lock dialog and its status name the colour.
TEST_F(SheetControlsTest, ListsAndLabelsShowTheirWords) {
  const HostResult layout = Sheet("page 1003\nlook 2640\npage 1002\nlook 2030\npage 1001\nclick 2002\nlook 2148\nclick 8\ncancel\n");
  ASSERT_EQ(layout.code, 0) << layout.out;
  EXPECT_TRUE(Has(layout, Shown(2640, "on page 1003", {"Date", "Page number", "Text"}))) << layout.out;
  EXPECT_TRUE(Has(layout, Shown(2030, "on page 1002", {"1"}))) << layout.out;
  EXPECT_TRUE(Has(layout, "\n    Copies: 1\n")) << layout.out;
  EXPECT_FALSE(Has(layout, "1 copies")) << layout.out;

  const HostResult lock = DeviceSheet("page 1010\nclick 2169\nlook 3154\nclick 3157\nlook 3164\nok\ncancel\ncancel\n");
  ASSERT_EQ(lock.code, 0) << lock.out;
  EXPECT_TRUE(Has(lock, Shown(3154, "in \"Lock settings\"", {"Colour"}))) << lock.out;
  EXPECT_TRUE(Has(lock, "\n    Colour: Colour\n")) << lock.out;
  EXPECT_FALSE(Has(lock, "is not string-ID")) << lock.out;
}

// The stored sizes' dialog names its unit and the limits its fields keep to for the feed
// chosen (the first roll), and offers the feeds a custom size comes from.
TEST_F(SheetControlsTest, TheCustomSizeDialogShowsItsUnitAndFeed) {
  const HostResult r = Sheet("page 1002\nclick 2018\nlook 2222\nchoose 2217 Sheet feed\nlook 2217\ncancel\ncancel\n");
  ASSERT_EQ(r.code, 0) << r.out;
  EXPECT_TRUE(Has(r, Shown(2222, "in \"Stored custom sizes\"", {"Width: 8.27 - 36.00 inch", "Length: 11.00 - 590.55 inch"})))
      << r.out;
  EXPECT_TRUE(Has(r, Shown(2217, "in \"Stored custom sizes\"", {"Sheet feed"}))) << r.out;
}

// A custom size longer than the device mode's fields hold keeps its width there: the
// length is left out (the paper code names the size) and the job still prints it whole.
TEST_F(SheetControlsTest, AVeryLongCustomSizeKeepsItsWidth) {
  const HostResult r = Sheet(ChooseCustomSize() + "type 2689 36\ntype 2682 590\nok\nok\n");
  ASSERT_EQ(r.code, 0) << r.out;
  EXPECT_TRUE(Has(r, "  dmPaperWidth (item 10): 2159 -> 9144\n")) << r.out;
  EXPECT_TRUE(Has(r, "  dmPaperLength (item 9): 2794 -> 0\n")) << r.out;
  EXPECT_TRUE(Has(r, "  zdmPaperFreeSizeLength (item 341): 57600 -> 708000\n")) << r.out;
}

}  // namespace
}  // namespace zunt::test
