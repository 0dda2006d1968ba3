// zuntpdf: the sample PDF printed through the sample printer in both modes, each job drawn
// back by `zunthost render` and compared with MuPDF's own drawing by `zunthost compare`;
// a job that fails is aborted.
#include "run_host.h"
#include "support/machine_fixture.h"

#include "raster/png_writer.h"
#include "raster/surface.h"

#include <filesystem>
#include <string>
#include <vector>

namespace zunt::test {
namespace {

namespace raster = zunt::raster;

class PdfPrintTest : public MachineTest {
 protected:
  static HostResult Pdf(const std::string& args) { return RunProgram(std::string("'") + ZUNTPDF_PATH + "' " + args); }
  static std::string Sample() { return std::string("'") + ZUNT_SAMPLE_PDF + "'"; }
};

// The measured shares of differing pixels at 300 dpi (0.098% vector, 0.085% raster), with
// a little room: above them the printed page has changed.
constexpr double kVectorBound = 0.15, kRasterBound = 0.15;

TEST_F(PdfPrintTest, TheSamplePrintsInBothModesCloseToTheReference) {
  ASSERT_EQ(RunHost("install").code, 0);
  const std::string out = MachineRoot() + "/pictures";
  HostResult reference = Pdf("reference " + Sample() + " --dpi 300 --out '" + out + "'");
  ASSERT_EQ(reference.code, 0) << reference.out;
  ASSERT_NE(reference.out.find("Page 2: " + out + "/sample-reference-page-2.png"), std::string::npos) << reference.out;
  struct Mode {
    const char* option;
    double bound;
  };
  for (const Mode& mode : {Mode{"", kVectorBound}, Mode{"--raster", kRasterBound}}) {
    SCOPED_TRACE(mode.option);
    HostResult print = Pdf("print " + Sample() + " --dpi 300 " + mode.option);
    ASSERT_EQ(print.code, 0) << print.out;
    EXPECT_NE(print.out.find("Printed 2 pages of"), std::string::npos) << print.out;
    EXPECT_NE(print.out.find("page 2: uses transparency (a fill with alpha): sent as one image"), std::string::npos)
        << print.out;
    EXPECT_NE(print.out.find("no faults"), std::string::npos) << print.out;
    const std::string job = JobFileOf(print.out);
    HostResult render = RunHost("render '" + job + "' --out '" + out + "'");
    ASSERT_EQ(render.code, 0) << render.out;
    const std::string stem = std::filesystem::path(job).stem().string();
    for (int page = 1; page <= 2; ++page) {
      const std::string picture = out + "/" + stem + "-page-" + std::to_string(page) + ".png";
      ASSERT_NE(render.out.find("Page " + std::to_string(page) + ": " + picture + " (2362 x 3390 pixels at 300 dpi)"),
                std::string::npos)
          << render.out;
      HostResult compare = RunHost("compare '" + picture + "' '" + out + "/sample-reference-page-" +
                                   std::to_string(page) + ".png' --max " + std::to_string(mode.bound));
      EXPECT_EQ(compare.code, 0) << compare.out;
      EXPECT_TRUE(std::filesystem::exists(out + "/" + stem + "-page-" + std::to_string(page) + "-diff.png"));
    }
  }
}

// A job whose writes fail is aborted: the spooler deletes it and nothing reaches the job
// folder; a file that is no PDF fails before any job is started.
TEST_F(PdfPrintTest, AFailedJobIsAbortedAndSaysWhy) {
  ASSERT_EQ(RunHost("install").code, 0);
  HostResult notPdf = Pdf("print '" + std::string(ZUNT_SOURCE_DIR) + "/README.md'");
  EXPECT_EQ(notPdf.code, 1);
  EXPECT_NE(notPdf.out.find("zuntpdf: cannot open"), std::string::npos) << notPdf.out;
  ASSERT_TRUE(UseShortWritingSpoolLibrary(MachineRoot(), ModuleDir()));
  HostResult r = Pdf("print " + Sample() + " --dpi 300");
  EXPECT_EQ(r.code, 1) << r.out;
  EXPECT_NE(r.out.find("page 1 failed: write fault; the job was aborted"), std::string::npos) << r.out;
  EXPECT_EQ(FilesUnder(MachineRoot() + "/spooler/jobs"), std::vector<std::string>{});
  EXPECT_EQ(FilesUnder(MachineRoot() + "/drives/c/Jobs"), std::vector<std::string>{});
}

// The test page's character records come back in the stand-in face, and a page drawn at a
// resolution asked for has its size.
TEST_F(PdfPrintTest, RenderDrawsCharacterRecordsInAStandInFace) {
  ASSERT_EQ(RunHost("install").code, 0);
  HostResult print = RunHost("print");
  ASSERT_EQ(print.code, 0) << print.out;
  const std::string job = JobFileOf(print.out);
  HostResult render = RunHost("render '" + job + "' --out '" + MachineRoot() + "/pictures' --dpi 50");
  ASSERT_EQ(render.code, 0) << render.out;
  EXPECT_NE(render.out.find("pixels at 50 dpi)"), std::string::npos) << render.out;
  EXPECT_NE(render.out.find("character record(s) drawn in a stand-in font (DejaVu Sans) and framed in magenta"),
            std::string::npos)
      << render.out;
  HostResult missing = RunHost("render '" + MachineRoot() + "/no-such.zunt' --out '" + MachineRoot() + "'");
  EXPECT_EQ(missing.code, 1);
  EXPECT_NE(missing.out.find("render: cannot read"), std::string::npos) << missing.out;
}

// `zunthost compare`: a pixel counts only when nothing within one pixel of it in the other
// picture is within 32 levels, looked at both ways.
TEST_F(PdfPrintTest, CompareCountsPixelsWithoutAMatchNearby) {
  // A white 40 x 40 picture with a 10 x 10 square at (x, y) in the colour `level`.
  auto picture = [&](const std::string& name, int x, int y, std::uint8_t level) {
    raster::Bitmap b(raster::Format::Bpp24, 40, 40, {}, 0xFF);
    for (int row = y; row < y + 10; ++row)
      for (int col = x; col < x + 10; ++col) raster::WritePixel(b.View(), col, row, level * 0x010101u);
    const std::string path = MachineRoot() + "/" + name + ".png";
    EXPECT_TRUE(raster::WritePng(b.View(), path));
    return "'" + path + "'";
  };
  const std::string base = picture("base", 10, 10, 0);
  struct Case {
    const char* name;
    int x, y;
    std::uint8_t level;
    const char* share;
  };
  const Case cases[] = {
      {"same", 10, 10, 0, "0.0000%"},        {"one-pixel-off", 11, 9, 0, "0.0000%"},
      {"grey-within-32", 10, 10, 30, "0.0000%"}, {"grey-beyond-32", 10, 10, 40, "6.2500%"},
      {"three-pixels-off", 13, 10, 0, "3.5000%"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    HostResult r = RunHost("compare " + base + " " + picture(c.name, c.x, c.y, c.level) + " --max 1");
    EXPECT_NE(r.out.find(std::string("Differing pixels: ") + c.share), std::string::npos) << r.out;
    EXPECT_EQ(r.code, std::string(c.share) == "0.0000%" ? 0 : 2) << r.out;
  }
}

}  // namespace
}  // namespace zunt::test
