// Drawing input that once cost minutes, gigabytes or undefined behaviour, through the paths
// a user takes: a PDF printed by zuntpdf (vector or raster), a job file drawn back by
// `zunthost render`. The inputs are the fuzz targets' corpus files.
#include "run_host.h"
#include "support/machine_fixture.h"

#include "raster/png_reader.h"
#include "raster/surface.h"

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace zunt::test {
namespace {

namespace raster = zunt::raster;

std::string Corpus(const std::string& target, const std::string& name) {
  return std::string(ZUNT_SOURCE_DIR) + "/fuzz/corpus/" + target + "/" + name;
}

class HostileDrawingTest : public MachineTest {
 protected:
  void SetUp() override {
    MachineTest::SetUp();
    ASSERT_EQ(RunHost("install").code, 0);
  }
  static HostResult Pdf(const std::string& args) { return RunProgram(std::string("'") + ZUNTPDF_PATH + "' " + args); }
  // The PDF printed, its job drawn back at `dpi`: the page's picture.
  raster::Bitmap PrintAndRender(const std::string& pdf, const std::string& options, int dpi) {
    HostResult print = Pdf("print '" + pdf + "' " + options);
    EXPECT_EQ(print.code, 0) << print.out;
    EXPECT_NE(print.out.find("no faults"), std::string::npos) << print.out;
    const std::string out = MachineRoot() + "/pictures";
    HostResult render = RunHost("render '" + JobFileOf(print.out) + "' --out '" + out + "' --dpi " + std::to_string(dpi));
    EXPECT_EQ(render.code, 0) << render.out;
    std::string error;
    const std::string picture = OutputAfter(render.out, "Page 1: ", " (");
    return raster::ReadPng(picture, &error);
  }
  // Pixels with ink of any colour.
  static int Ink(const raster::Surface& s, raster::Rect area) {
    int n = 0;
    for (std::int32_t y = area.top; y < area.bottom; ++y)
      for (std::int32_t x = area.left; x < area.right; ++x) {
        const raster::Rgb c = raster::PixelToRgb(s, raster::ReadPixel(s, x, y));
        n += c.r < 128 || c.g < 128 || c.b < 128;
      }
    return n;
  }
};

// Six begin-page records of 16,000 x 16,000 dots at 300 dpi (53 inches square) are no
// paper of the family: each page is refused with its size and nothing is drawn (before,
// every page was drawn and held: 5 GB and minutes). The same job on a roll as wide as the
// family's widest, 36 inches, and as long as the language describes (3.2 metres) draws and
// writes all six pages.
TEST_F(HostileDrawingTest, RenderRefusesPagesLargerThanAnyPaperAndDrawsTheLargestPaper) {
  const std::string job = Corpus("zunt_stream", "render-six-pages-5gb.zunt");
  const std::string out = MachineRoot() + "/six";
  HostResult huge = RunHost("render '" + job + "' --out '" + out + "'");
  EXPECT_EQ(huge.code, 1);
  for (int page = 1; page <= 6; ++page)
    EXPECT_NE(huge.out.find("fault: page " + std::to_string(page) +
                            ": 16000 x 16000 dots at 300 dpi (53.3 x 53.3 inches) is larger than the largest paper"),
              std::string::npos)
        << huge.out;
  EXPECT_EQ(FilesUnder(out), std::vector<std::string>{});

  // The begin-page records made 10,800 x 38,000 dots: 36 x 126.7 inches at 300 dpi.
  std::ifstream in(job, std::ios::binary);
  std::vector<char> bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  const unsigned char huge16000[] = {0x60, 0, 0, 0, 0x80, 0x3E, 0, 0, 0x80, 0x3E, 0, 0};
  const unsigned char largest[] = {0x60, 0, 0, 0, 0x30, 0x2A, 0, 0, 0x70, 0x94, 0, 0};
  int patched = 0;
  for (std::size_t at = 0; at + sizeof huge16000 <= bytes.size(); ++at)
    if (std::memcmp(bytes.data() + at, huge16000, sizeof huge16000) == 0) {
      std::memcpy(bytes.data() + at, largest, sizeof largest);
      ++patched;
    }
  ASSERT_EQ(patched, 6);
  const std::string roll = MachineRoot() + "/roll.zunt";
  std::ofstream(roll, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  HostResult drawn = RunHost("render '" + roll + "' --out '" + out + "' --dpi 10");
  EXPECT_EQ(drawn.code, 0) << drawn.out;
  for (int page = 1; page <= 6; ++page)
    EXPECT_NE(drawn.out.find("Page " + std::to_string(page) + ": " + out + "/roll-page-" + std::to_string(page) +
                             ".png (360 x 1267 pixels at 10 dpi)"),
              std::string::npos)
        << drawn.out;
}

// 22 lines of text used as a clip, then one fill, at 600 dpi: the clip region's thousands
// of rectangles reach the driver as a path in linear time (before: five minutes), and the
// fill prints inside the letters only.
TEST_F(HostileDrawingTest, TextUsedAsAClipPrintsAt600Dpi) {
  const raster::Bitmap page = PrintAndRender(Corpus("pdf_pages", "textclip-slow-clip-path.pdf"), "--dpi 600", 50);
  ASSERT_TRUE(page.Valid());
  const raster::Surface& s = page.View();
  const int ink = Ink(s, s.Bounds());
  EXPECT_GT(ink, 5000);
  EXPECT_LT(ink, s.width * s.height / 4);  // letters, not the fill's whole rectangle
}

// A 10-point stroke with a miter limit of 1,000,000 prints in both modes as it does with
// the limit 10 (before: nothing in raster mode).
TEST_F(HostileDrawingTest, AStrokeWithAHugeMiterLimitPrintsInBothModes) {
  for (const char* mode : {"", "--raster"}) {
    SCOPED_TRACE(mode);
    const raster::Bitmap page =
        PrintAndRender(Corpus("pdf_pages", "stroke-miter-1e6-dropped-raster.pdf"), std::string("--dpi 300 ") + mode, 50);
    ASSERT_TRUE(page.Valid());
    const raster::Surface& s = page.View();
    // 100,100 to 300,400 to 500,100 in points, 10 points wide: about 3,500 pixels at 50 dpi.
    EXPECT_GT(Ink(s, s.Bounds()), 2500);
    EXPECT_GT(Ink(s, {130, 400, 150, 420}), 0);  // the first line's middle, (200, 250) points
  }
}

// An image placed by two matrices of 10^30: its device bounds lie far beyond any page on
// both sides and the page prints without it (before: a double far below -2^31 converted
// to int).
TEST_F(HostileDrawingTest, AnImageFarBeyondThePagePrintsNothing) {
  const raster::Bitmap page = PrintAndRender(Corpus("pdf_pages", "pdf-cover-float-to-int-ub.pdf"), "--dpi 300", 50);
  ASSERT_TRUE(page.Valid());
  EXPECT_EQ(Ink(page.View(), page.View().Bounds()), 0);
}

}  // namespace
}  // namespace zunt::test
