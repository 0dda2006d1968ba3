// `zunthost print`, the README's main command's last step: a test page of the sample
// printer through the graphics library into a job file that the decoder reads back.
#include "run_host.h"
#include "support/machine_fixture.h"
#include "zunt_decode.h"

#include "raster/png_reader.h"
#include "raster/surface.h"
#include "winspool.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace zunt::test {
namespace {

namespace raster = zunt::raster;

class PrintCommandTest : public MachineTest {};

// The job file a print command names, read back by the decoder (an error when unreadable).
zuntdecode::Decoded DecodeJobOf(const std::string& out) {
  std::ifstream in(JobFileOf(out), std::ios::binary);
  if (!in) {
    zuntdecode::Decoded missing;
    missing.errors.push_back("no job file named in: " + out);
    missing.dump = missing.summary = missing.errors.back();
    return missing;
  }
  std::stringstream bytes;
  bytes << in.rdbuf();
  const std::string text = bytes.str();
  return zuntdecode::Decode(reinterpret_cast<const std::uint8_t*>(text.data()), text.size());
}

TEST_F(PrintCommandTest, PrintsATestPageThatDecodes) {
  ASSERT_EQ(RunHost("install").code, 0);
  HostResult r = RunHost("print");
  ASSERT_EQ(r.code, 0) << r.out;
  EXPECT_NE(r.out.find("Printed 1 page of \"ZUNT Sample\" as job "), std::string::npos) << r.out;
  // The interface library's STARTDOC event handed the graphics library its job strings,
  // from the string library the install named.
  EXPECT_NE(r.out.find("Job strings (escape 122 at the document's start, 2104 bytes): 731 \"Page &p\" "
                       "733 \"Page &p of &P\" 735 \"&p / &P\"\n"),
            std::string::npos)
      << r.out;
  ASSERT_FALSE(JobFileOf(r.out).empty()) << r.out;
  const auto decoded = DecodeJobOf(r.out);
  EXPECT_TRUE(decoded.ok()) << decoded.dump;
  EXPECT_EQ(decoded.pages.size(), 1u);
  EXPECT_EQ(decoded.jobName, "Test page");
  std::vector<std::uint8_t> opcodes;
  for (const auto& b : decoded.blocks) opcodes.push_back(b.opcode);
  // The page's records run over several blocks (its images are large).
  ASSERT_GE(opcodes.size(), 6u);
  EXPECT_EQ(std::vector<std::uint8_t>(opcodes.begin(), opcodes.begin() + 4),
            (std::vector<std::uint8_t>{0xF3, 0xF3, 0xF4, 0xF0}));
  EXPECT_TRUE(std::all_of(opcodes.begin() + 4, opcodes.end() - 1, [](std::uint8_t o) { return o == 0xF5; }));
  EXPECT_EQ(opcodes.back(), 0xF1);
  EXPECT_NE(r.out.find(decoded.summary), std::string::npos) << r.out;
  // The line art: pens, clips (a rectangle, a region as a clip path, the reset), fills
  // by both rules, stroked lines and curves, a stroke and fill at once.
  std::string records;
  for (const auto& rec : decoded.pages.at(0).records) records += rec.text + "\n";
  for (const char* want : {"pen-width 1 dash 0xFFFFFF00 unit 3", "pen-cap 2", "pen-join 1", "rect clip", "clip-reset",
                           "path lines mode 1 closed", "path lines mode 2 closed", "path lines mode 5 closed subpaths",
                           "path curves mode 3 closed", "path curves mode 0",
                           // fills under raster operations and images of every format
                           "rect fill", "rop 0x66", "rop 0x55", "image 1-bit", "image 4-bit", "image 8-bit palette 768",
                           "image 24-bit", "blt-source", "rop 0xEE"})
    EXPECT_NE(records.find(want), std::string::npos) << want << "\n" << records;

  // Two pages, and a printer that does not exist.
  HostResult two = RunHost("print --pages 2");
  ASSERT_EQ(two.code, 0) << two.out;
  EXPECT_NE(two.out.find("Printed 2 pages"), std::string::npos) << two.out;
  HostResult missing = RunHost("print 'No Such Printer'");
  EXPECT_EQ(missing.code, 1);
  EXPECT_NE(missing.out.find("cannot open printer \"No Such Printer\""), std::string::npos) << missing.out;
}

// The same page in bands: image records, and the page as a PNG file for a person to look at.
// A3 reaches the pattern brushes at the page's right, among them a 32-bit pattern on the
// 24-bit bands.
TEST_F(PrintCommandTest, PrintsTheTestPageInBandsWithAPicture) {
  ASSERT_EQ(RunHost("install").code, 0);
  const std::string pictures = MachineRoot() + "/pictures";
  HostResult r = RunHost("print --raster --paper 8 --dpi 300 --png '" + pictures + "'");
  ASSERT_EQ(r.code, 0) << r.out;
  const auto decoded = DecodeJobOf(r.out);
  EXPECT_TRUE(decoded.ok()) << decoded.summary;
  ASSERT_EQ(decoded.pages.size(), 1u);
  EXPECT_EQ(decoded.pages[0].dpiX, 300);
  EXPECT_GT(decoded.pages[0].width, 3300);  // A3 is 3,508 dots wide at 300 dpi
  int images = 0;
  for (const auto& rec : decoded.pages[0].records) images += rec.opcode == 0x20 && rec.text.find(" raster ") != std::string::npos;
  EXPECT_GT(images, 1);
  EXPECT_TRUE(std::filesystem::exists(pictures + "/test-page-1.png")) << r.out;
  EXPECT_NE(r.out.find("Page picture: " + pictures + "/test-page-1.png"), std::string::npos) << r.out;
  // A vector page has no picture to write.
  HostResult vector = RunHost("print --png '" + pictures + "'");
  EXPECT_EQ(vector.code, 1);
}

// The test page's pictures masked by a disc (a transfer and a stretch) show the picture
// inside the disc and the page outside it, in vector mode as in bands: both drawn back
// by `zunthost render`.
TEST_F(PrintCommandTest, AMaskedPictureShowsThroughItsMaskInBothModes) {
  ASSERT_EQ(RunHost("install").code, 0);
  for (const char* mode : {"", "--raster "}) {
    SCOPED_TRACE(mode);
    HostResult print = RunHost(std::string("print ") + mode + "--paper 8 --dpi 300");
    ASSERT_EQ(print.code, 0) << print.out;
    const std::string out = MachineRoot() + "/drawn" + (*mode ? "-raster" : "");
    HostResult render = RunHost("render '" + JobFileOf(print.out) + "' --out '" + out + "' --dpi 100");
    ASSERT_EQ(render.code, 0) << render.out;
    std::string error;
    const raster::Bitmap page = raster::ReadPng(OutputAfter(render.out, "Page 1: ", " ("), &error);
    ASSERT_TRUE(page.Valid()) << error;
    // Page coordinates in inches from the printable area's corner, at 100 dpi.
    auto white = [&](double x, double y) {
      const raster::Rgb c = raster::PixelToRgb(page.View(), raster::ReadPixel(page.View(), static_cast<std::int32_t>(x * 100),
                                                                                static_cast<std::int32_t>(y * 100)));
      return c.r > 245 && c.g > 245 && c.b > 245;
    };
    for (const double left : {6.5, 7.1}) {  // the transfer (0.64 inch at 300 dpi) and the stretch
      SCOPED_TRACE(left);
      EXPECT_FALSE(white(left + 0.25, 2.0 + 0.25));  // inside the disc: the picture
      EXPECT_TRUE(white(left + 0.02, 2.0 + 0.02));   // the square's corner, outside the disc: the page
    }
  }
}

// `zunthost decode` reads the job file in pieces and prints its dump as it goes: what it
// prints is the dump of the whole file read at once, and a file cut short names the fault
// and fails.
TEST_F(PrintCommandTest, DecodeStreamsTheDumpOfTheWholeFile) {
  ASSERT_EQ(RunHost("install").code, 0);
  HostResult print = RunHost("print --raster --paper 8 --dpi 300");
  ASSERT_EQ(print.code, 0) << print.out;
  const std::string job = JobFileOf(print.out);
  const auto whole = DecodeJobOf(print.out);
  ASSERT_TRUE(whole.ok()) << whole.dump;
  HostResult decode = RunHost("decode '" + job + "'");
  EXPECT_EQ(decode.code, 0);
  EXPECT_EQ(decode.out, whole.dump);
  std::filesystem::resize_file(job, std::filesystem::file_size(job) / 2);
  HostResult cut = RunHost("decode '" + job + "'");
  EXPECT_NE(cut.code, 0);
  EXPECT_NE(cut.out.find("runs past the end"), std::string::npos) << cut.out;
  EXPECT_NE(cut.out.find("zunthost: decode: "), std::string::npos) << cut.out;
}

// A vector job takes the paper and resolution chosen in its device mode too.
TEST_F(PrintCommandTest, AVectorJobTakesTheChosenPaperAndResolution) {
  ASSERT_EQ(RunHost("install").code, 0);
  HostResult r = RunHost("print --paper 9 --dpi 300");
  ASSERT_EQ(r.code, 0) << r.out;
  const auto decoded = DecodeJobOf(r.out);
  EXPECT_TRUE(decoded.ok()) << decoded.summary;
  EXPECT_EQ(decoded.headerResolution, 300u);
  ASSERT_EQ(decoded.pages.size(), 1u);
  EXPECT_EQ(decoded.pages[0].dpiX, 300);
  EXPECT_GT(decoded.pages[0].width, 2300);  // A4 is 2,480 dots wide at 300 dpi
  EXPECT_LT(decoded.pages[0].width, 2480);
}

// A German printer's job: the header's page-number form in the words of the German library
// ("Seite &p von &P" for stored 2, string 15001 of zuntrgm.dll), on the paper the device mode
// names. The printer comes from a German package: its driver's help file is the German one,
// whose name the installation stores as the printer data "HelpFileName" and which names
// the printer's language.
TEST_F(PrintCommandTest, AGermanPrinterWritesItsPageFormInGermanOnThePaperChosen) {
  namespace fs = std::filesystem;
  const fs::path package = fs::path(MachineRoot()) / "german-package";
  fs::create_directories(package);
  for (const fs::directory_entry& entry : fs::directory_iterator(ZUNT_TEST_PACKAGE_DIR))
    if (entry.is_regular_file()) fs::copy_file(entry.path(), package / entry.path().filename());
  {
    std::ifstream in(package / "manifest.ini", std::ios::binary);
    std::stringstream whole;
    whole << in.rdbuf();
    std::string manifest = whole.str();
    for (auto [from, to] : {std::pair<std::string, std::string>{"HelpFile=zunthpus.hlp", "HelpFile=zunthpgm.hlp"},
                            {"zunthpus.hlp=zunthpus.hlp", "zunthpgm.hlp=zunthpus.hlp"}}) {
      const std::size_t at = manifest.find(from);
      ASSERT_NE(at, std::string::npos) << from;
      manifest.replace(at, from.size(), to);
    }
    std::ofstream out(package / "manifest.ini", std::ios::binary | std::ios::trunc);
    out << manifest;
  }
  ASSERT_EQ(RunHost("install --package '" + package.string() + "'").code, 0);
  // The printer's device mode with the page-number form "page of pages" (the item's byte
  // where the item table places it).
  const std::string kept = MachineRoot() + "/page-of.devmode";
  ASSERT_EQ(RunHost("settings devmode '" + kept + "'").code, 0);
  const HostResult items = RunHost("items");
  const std::size_t row = items.out.find("\tzdmHFPageForm\t");
  ASSERT_NE(row, std::string::npos) << items.out;
  unsigned section = 0, offset = 0, size = 0;
  ASSERT_EQ(std::sscanf(items.out.c_str() + row, "\tzdmHFPageForm\t%u\t%u\t%u", &section, &offset, &size), 3);
  ASSERT_EQ(size, 1u);
  std::fstream devmode(kept, std::ios::in | std::ios::out | std::ios::binary);
  ASSERT_TRUE(devmode);
  devmode.seekp(offset);
  devmode.put(2);
  devmode.close();

  HostResult r = RunHost("print --devmode '" + kept + "' --paper 8 --dpi 300");
  ASSERT_EQ(r.code, 0) << r.out;
  const auto decoded = DecodeJobOf(r.out);
  EXPECT_TRUE(decoded.ok()) << decoded.summary;
  EXPECT_NE(decoded.dump.find("@PJL SET HFPAGEFORM = \"Seite &p von &P\""), std::string::npos) << decoded.dump;
  ASSERT_EQ(decoded.pages.size(), 1u);
  EXPECT_EQ(decoded.pages[0].dpiX, 300);
  EXPECT_GT(decoded.pages[0].width, 3300);  // A3 is 3,508 x 4,961 dots at 300 dpi
  EXPECT_LT(decoded.pages[0].width, 3508);
  EXPECT_GT(decoded.pages[0].length, 4700);
  EXPECT_LT(decoded.pages[0].length, 4961);
}

// A job that fails half-way never reaches the printer cut short: the spooler's job is
// deleted with its spooled bytes, and the message names the failing write's own error.
TEST_F(PrintCommandTest, AJobWhoseWritesFailIsDeletedAndSaysWhy) {
  ASSERT_EQ(RunHost("install").code, 0);
  // The driver's spool library swapped for one whose writes come up short.
  ASSERT_TRUE(UseShortWritingSpoolLibrary(MachineRoot(), ModuleDir()));

  HostResult r = RunHost("print --pages 3");
  EXPECT_EQ(r.code, 1) << r.out;
  EXPECT_NE(r.out.find("page 1 failed: write fault; the job was deleted"), std::string::npos) << r.out;
  EXPECT_EQ(FilesUnder(MachineRoot() + "/spooler/jobs"), std::vector<std::string>{});
  EXPECT_EQ(FilesUnder(MachineRoot() + "/drives/c/Jobs"), std::vector<std::string>{});
}

}  // namespace
}  // namespace zunt::test
