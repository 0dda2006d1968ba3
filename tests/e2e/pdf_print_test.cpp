// zuntpdf: the sample PDF printed through the sample printer in both modes, each job drawn
// back by `zunthost render` and compared with MuPDF's own drawing by `zunthost compare`;
// a job that fails is aborted.
#include "run_host.h"
#include "support/machine_fixture.h"

#include "raster/png_writer.h"
#include "raster/surface.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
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

// A PDF of pages `width` x `height` millimetres, each with a framed blue border and a yellow
// square, as a drawing program writes one.
std::string WritePdf(const std::string& path, const std::vector<std::pair<double, double>>& pages) {
  const double mm = 72 / 25.4;
  std::vector<std::string> objects{"<< /Type /Catalog /Pages 2 0 R >>", ""};
  std::string kids;
  for (const auto& [w, h] : pages) {
    const int page = static_cast<int>(objects.size()) + 1;
    kids += std::to_string(page) + " 0 R ";
    char content[160];
    std::snprintf(content, sizeof content, "2 w 0 0 1 RG 10 10 %.2f %.2f re S 0.9 0.9 0 rg 20 20 100 100 re f",
                  w * mm - 20, h * mm - 20);
    char box[64];
    std::snprintf(box, sizeof box, "[0 0 %.2f %.2f]", w * mm, h * mm);
    objects.push_back("<< /Type /Page /Parent 2 0 R /MediaBox " + std::string(box) + " /Contents " +
                      std::to_string(page + 1) + " 0 R >>");
    objects.push_back("<< /Length " + std::to_string(std::strlen(content)) + " >>\nstream\n" + content + "\nendstream");
  }
  objects[1] = "<< /Type /Pages /Kids [" + kids + "] /Count " + std::to_string(pages.size()) + " >>";
  std::string out = "%PDF-1.4\n";
  std::vector<std::size_t> offsets;
  for (std::size_t i = 0; i < objects.size(); ++i) {
    offsets.push_back(out.size());
    out += std::to_string(i + 1) + " 0 obj\n" + objects[i] + "\nendobj\n";
  }
  const std::size_t xref = out.size();
  out += "xref\n0 " + std::to_string(objects.size() + 1) + "\n0000000000 65535 f \n";
  for (std::size_t at : offsets) {
    char line[24];
    std::snprintf(line, sizeof line, "%010zu 00000 n \n", at);
    out += line;
  }
  out += "trailer\n<< /Size " + std::to_string(objects.size() + 1) + " /Root 1 0 R >>\nstartxref\n" +
         std::to_string(xref) + "\n%%EOF\n";
  std::ofstream(path, std::ios::binary) << out;
  return "'" + path + "'";
}

// The document's paper as a wide-format user expects it: the printer's paper that matches the
// pages either way round, else the smallest that holds them, else the roll or the largest
// paper with a line that says so; each forced change is one line, and a paper code the
// printer does not list is refused with the codes it has.
TEST_F(PdfPrintTest, TheDocumentPrintsOnThePaperItsPagesCallFor) {
  ASSERT_EQ(RunHost("install").code, 0);
  struct Case {
    const char* name;
    std::vector<std::pair<double, double>> pages;  // millimetres
    const char* options;
    const char* line;              // the paper line
    double paperShort, paperLong;  // the page the job describes, millimetres
  };
  const Case cases[] = {
      {"a1-landscape-plan", {{841, 594}}, "", "paper: A1 (594.0 x 841.0 mm), the document's size\n", 594, 841},
      {"a0-plan", {{841, 1189}}, "", "paper: A0 (841.0 x 1189.0 mm), the document's size\n", 841, 1189},
      {"letter-manual", {{215.9, 279.4}, {215.9, 279.4}}, "", "paper: Letter (215.9 x 279.4 mm), the document's size\n",
       215.9, 279.4},
      {"a4-with-an-a3-page", {{210, 297}, {420, 297}}, "", "paper: A3 (297.0 x 420.0 mm), the document's size\n", 297, 420},
      {"odd-size", {{650, 800}}, "",
       "the smallest that holds the 650.0 x 800.0 mm page\n", 685.8, 1016},
      {"five-metre-banner", {{900, 5000}}, "",
       "the 900.0 x 5000.0 mm page is larger than any paper of the printer: printed on the largest custom size, "
       "914.4 x 3276.7 mm, cut at its edges (--fit scales it down)\n",
       914.4, 3276.7},
      {"five-metre-banner-fitted", {{900, 5000}}, "--fit",
       "the 900.0 x 5000.0 mm page is larger than any paper of the printer: scaled to 65.5% onto the largest custom size, "
       "914.4 x 3276.7 mm\n",
       914.4, 3276.7},
      {"a0-at-600-dpi", {{841, 1189}}, "--dpi 600", "resolution: 600 dpi asked; the printer prints the job at 300 dpi\n",
       841, 1189},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string pdf = WritePdf(MachineRoot() + "/" + c.name + ".pdf", c.pages);
    HostResult print = Pdf("print " + pdf + " " + c.options);
    ASSERT_EQ(print.code, 0) << print.out;
    EXPECT_NE(print.out.find(c.line), std::string::npos) << print.out;
    HostResult decoded = RunHost("decode '" + JobFileOf(print.out) + "'");
    ASSERT_EQ(decoded.code, 0) << decoded.out;
    // The page the job describes: the paper's printable area, a few millimetres of margin
    // in from its edges.
    const std::size_t at = decoded.out.find("begin-page ");
    ASSERT_NE(at, std::string::npos) << decoded.out;
    int w = 0, h = 0, dpi = 0;
    ASSERT_EQ(std::sscanf(decoded.out.c_str() + at, "begin-page %dx%d dots %d", &w, &h, &dpi), 3) << decoded.out;
    const double shortMm = std::min(w, h) * 25.4 / dpi, longMm = std::max(w, h) * 25.4 / dpi;
    EXPECT_LE(shortMm, c.paperShort);
    EXPECT_GE(shortMm, c.paperShort - 25);
    EXPECT_LE(longMm, c.paperLong);
    EXPECT_GE(longMm, c.paperLong - 25);
  }
  const std::string a0 = WritePdf(MachineRoot() + "/plan.pdf", {{841, 1189}});
  for (const char* refused : {"--paper 9999", "--paper -1", "--paper A1"}) {
    SCOPED_TRACE(refused);
    HostResult r = Pdf("print " + a0 + " " + refused);
    EXPECT_EQ(r.code, 1) << r.out;
    EXPECT_EQ(FilesUnder(MachineRoot() + "/spooler/jobs"), std::vector<std::string>{});
  }
  HostResult unknown = Pdf("print " + a0 + " --paper 9999");
  EXPECT_NE(unknown.out.find("--paper 9999: \"ZUNT Sample\" has no such paper; its papers: 267 A0, 268 A1,"),
            std::string::npos)
      << unknown.out;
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
