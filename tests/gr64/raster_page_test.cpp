// Raster pages of the sample printer through the harness: GDI draws each band into the
// band bitmap, the library sends it as image records, and the job is read back.
#include "job_fixture.h"

#include "engine/engine.h"

#include <algorithm>
#include <filesystem>
#include <gtest/gtest.h>
#include <iterator>
#include <string>
#include <vector>

namespace zunt::test {
namespace {

constexpr short kA4 = 9;

// The sample description (a colour machine) with A4's printable area at 600 dpi made
// `width` x `length`.
std::string DescriptionWithA4Area(int width, int length) {
  std::string text = SampleDescriptionText();
  const std::string line = "IDS_RESO_600DPI DMORIENT_PORTRAIT \"118 118 4725 6780 4961 7016\"";
  const std::size_t at = text.find(line);
  EXPECT_NE(at, std::string::npos);
  if (at != std::string::npos)
    text.replace(at, line.size(),
                 "IDS_RESO_600DPI DMORIENT_PORTRAIT \"80 8 " + std::to_string(width) + " " + std::to_string(length) +
                     " 4961 7016\"");
  return text;
}

struct Band {
  std::int32_t y, height;
  std::uint8_t format, flags1, flags2, flags3;
};

class RasterPageTest : public JobTest {
 protected:
  void SetUp() override { MachineTest::SetUp(); }
  void InstallWithLength(int length) { Install(DescriptionWithA4Area(4800, length)); }

  // The printer's record in raster mode on A4 at 600 dpi, with the colour process and
  // dmColor given.
  std::vector<BYTE> RasterRecord(std::uint64_t colorProcess, short color,
                                 std::vector<std::pair<std::uint16_t, std::uint64_t>> more = {}) {
    more.push_back({ITM_zdmImagePrint, 1});
    more.push_back({ITM_zdmColorProcess, colorProcess});
    std::vector<BYTE> record = DefaultRecordWith(more);
    auto* dm = reinterpret_cast<DEVMODEW*>(record.data());
    dm->dmPaperSize = kA4;
    dm->dmPrintQuality = 600;
    dm->dmColor = color;
    dm->dmFields |= DM_PAPERSIZE | DM_PRINTQUALITY | DM_COLOR;
    return record;
  }

  static std::vector<Band> BandsOf(const zuntdecode::Page& page) {
    std::vector<Band> bands;
    for (const auto& r : page.records)
      if (r.opcode == 0x20) {
        const auto* b = r.bytes.data();
        auto i32 = [&](int at) { return static_cast<std::int32_t>(b[at] | b[at + 1] << 8 | b[at + 2] << 16 | b[at + 3] << 24); };
        bands.push_back({i32(44), i32(52), static_cast<std::uint8_t>(b[2] & 0x0F), b[1], b[2], b[3]});
      }
    return bands;
  }
  static int Rops(const zuntdecode::Page& page, std::uint8_t rop) {
    return static_cast<int>(std::count_if(page.records.begin(), page.records.end(), [&](const auto& r) {
      return r.opcode == 0x31 && r.bytes.size() > 1 && r.bytes[1] == rop;
    }));
  }
  zuntdecode::Decoded PrintPages(std::vector<BYTE> record, int pages, const harness::Page& page = {},
                                 bool metafile = false) {
    EXPECT_TRUE(StartJob(u"Raster", reinterpret_cast<DEVMODEW*>(record.data())));
    if (!dc_) return {};
    EXPECT_TRUE(dc_->Raster());
    for (int i = 0; i < pages; ++i) EXPECT_TRUE(Play(page, metafile));
    zuntdecode::Options keep;
    keep.keepRecordBytes = true;
    return EndJob(keep);
  }
};

TEST_F(RasterPageTest, AOneBitPageGoesOutInBandsOf544Rows) {
  InstallWithLength(7000);
  const auto decoded = PrintPages(RasterRecord(1, DMCOLOR_MONOCHROME), 2);
  ASSERT_TRUE(decoded.ok()) << decoded.dump;
  ASSERT_EQ(decoded.pages.size(), 2u);
  for (const auto& page : decoded.pages) {
    EXPECT_EQ(page.width, 4800);
    EXPECT_EQ(page.length, 7000);
    const auto bands = BandsOf(page);
    ASSERT_EQ(bands.size(), 13u);
    for (std::size_t i = 0; i < bands.size(); ++i) {
      SCOPED_TRACE(i);
      EXPECT_EQ(bands[i].y, static_cast<std::int32_t>(544 * i));
      EXPECT_EQ(bands[i].height, 544);  // the last one whole, past the page's end
      EXPECT_EQ(bands[i].format, 0);
      EXPECT_EQ(bands[i].flags2, 0x20);  // one bit, no palette
      EXPECT_EQ(bands[i].flags3, 0x04);  // raster
    }
    EXPECT_GT(bands.back().y + bands.back().height, 7000);
    EXPECT_EQ(Rops(page, 0xCC), 1);
    EXPECT_EQ(page.records.size(), 13u + 3u);  // begin-page, the raster operation, the bands, end-page
  }
}

TEST_F(RasterPageTest, APageEndsWithTheBandThatReachesItsEnd) {
  struct Case {
    int length, bands;
  };
  for (const Case& c : {Case{1088, 2}, Case{300, 1}}) {
    SCOPED_TRACE(c.length);
    InstallWithLength(c.length);
    const auto decoded = PrintPages(RasterRecord(1, DMCOLOR_MONOCHROME), 1);
    ASSERT_TRUE(decoded.ok()) << decoded.dump;
    ASSERT_EQ(decoded.pages.size(), 1u);
    const auto bands = BandsOf(decoded.pages[0]);
    ASSERT_EQ(bands.size(), static_cast<std::size_t>(c.bands));
    EXPECT_EQ(bands[0].height, std::min(c.length, 544));  // never more than the page
    EXPECT_EQ(bands.back().y + bands.back().height, c.length);  // no band below the page
    TearDown();
    MachineTest::SetUp();
  }
}

TEST_F(RasterPageTest, ColourBandsAre24BitAndGreyOnAMonochromeJob) {
  struct Case {
    const char* what;
    std::uint64_t colorProcess;
    short color;
    std::uint8_t flags2;
  };
  for (const Case& c : {Case{"colour", 2, DMCOLOR_COLOR, 0x24}, Case{"monochrome dmColor", 2, DMCOLOR_MONOCHROME, 0x32}}) {
    SCOPED_TRACE(c.what);
    InstallWithLength(1088);
    const auto decoded = PrintPages(RasterRecord(c.colorProcess, c.color), 1);
    ASSERT_TRUE(decoded.ok()) << decoded.dump;
    const auto bands = BandsOf(decoded.pages.at(0));
    ASSERT_EQ(bands.size(), 2u);
    for (const Band& b : bands) EXPECT_EQ(b.flags2, c.flags2);  // format 4, or 2 grey; no palette
    TearDown();
    MachineTest::SetUp();
  }
}

TEST_F(RasterPageTest, MetafilePlaybackStartsEachPageInStartBanding) {
  InstallWithLength(1088);
  engine::StartRecording();
  const auto decoded = PrintPages(RasterRecord(1, DMCOLOR_MONOCHROME, {{ITM_zdmExtOutputEMFSpool, 1}}), 2, {}, true);
  const auto calls = engine::TakeRecording();
  EXPECT_TRUE(decoded.ok()) << decoded.dump;
  ASSERT_EQ(decoded.pages.size(), 2u);
  for (const auto& page : decoded.pages) EXPECT_EQ(BandsOf(page).size(), 2u);
  EXPECT_EQ(std::count(calls.begin(), calls.end(), "DrvStartPage"), 0);
  EXPECT_EQ(std::count(calls.begin(), calls.end(), "DrvStartBanding"), 2);
}

// What GDI draws in the bands reaches the page: a black fill over the band boundary, a
// stroked line and a filled triangle, through the engine.
TEST_F(RasterPageTest, DrawingReachesTheBands) {
  InstallWithLength(1088);
  harness::Page page;
  harness::Operation fill;
  fill.rect = {100, 500, 300, 600};  // across the boundary at row 544
  page.operations.push_back(fill);
  harness::Operation line;
  line.kind = harness::Operation::Kind::StrokePath;
  line.points = {{10, 10}, {4000, 10}};
  line.closed = false;
  page.operations.push_back(line);
  harness::Operation triangle;
  triangle.kind = harness::Operation::Kind::FillPath;
  triangle.points = {{1000, 700}, {1400, 1000}, {600, 1000}};
  page.operations.push_back(triangle);
  const auto blank = PrintPages(RasterRecord(1, DMCOLOR_MONOCHROME), 1);
  const auto drawn = PrintPages(RasterRecord(1, DMCOLOR_MONOCHROME), 1, page);
  ASSERT_TRUE(drawn.ok()) << drawn.dump;
  EXPECT_TRUE(dc_ == nullptr);
  const auto& b = blank.pages.at(0).records;
  const auto& d = drawn.pages.at(0).records;
  ASSERT_EQ(b.size(), d.size());
  int differing = 0;
  for (std::size_t i = 0; i < b.size(); ++i) differing += b[i].bytes != d[i].bytes;
  EXPECT_EQ(differing, 2);  // both bands hold ink
  // Row 10 of the first band: ink (0 bits) from x = 10 to 4000.
  const auto& first = d[2].bytes;
  const std::size_t stride = 600, rows = 56;
  const std::uint8_t* row10 = first.data() + rows + 10 * stride;
  EXPECT_EQ(row10[100], 0x00);
  EXPECT_EQ(row10[590], 0xFF);
}

// A one-bit band keeps every colour as grey: GDI asks the library how to render a solid
// colour (DrvDitherColor answers DCR_HALFTONE) and halftones fills and strokes in the
// device's cell, so a light fill is a light grey and a dark one a dark grey, not white and
// solid black; black and white stay solid.
TEST_F(RasterPageTest, SolidColoursOnAOneBitBandAreHalftoned) {
  InstallWithLength(1088);
  struct Case {
    harness::Rgb color;
    double leastInk, mostInk;  // the share of ink (0 bits) in the fill
  };
  const Case cases[] = {
      {{255, 255, 0}, 0.05, 0.20},  // yellow: level 226
      {{128, 128, 128}, 0.40, 0.60},
      {{0, 0, 128}, 0.85, 0.99},    // dark blue: level 14
      {{0, 0, 0}, 1.0, 1.0},
      {{255, 255, 255}, 0.0, 0.0},
  };
  harness::Page page;
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    harness::Operation fill;
    fill.kind = harness::Operation::Kind::FillPath;
    const int left = 100 + static_cast<int>(i) * 128;
    fill.points = {{left, 100}, {left + 64, 100}, {left + 64, 164}, {left, 164}};
    fill.color = cases[i].color;
    page.operations.push_back(fill);
  }
  harness::Operation line;  // a light grey stroke, 8 pixels wide
  line.kind = harness::Operation::Kind::StrokePath;
  line.points = {{100, 300}, {1000, 300}};
  line.closed = false;
  line.width = 8;
  line.color = {192, 192, 192};
  page.operations.push_back(line);
  engine::StartRecording();
  const auto decoded = PrintPages(RasterRecord(1, DMCOLOR_MONOCHROME), 1, page);
  const auto calls = engine::TakeRecording();
  ASSERT_TRUE(decoded.ok()) << decoded.dump;
  EXPECT_NE(std::find(calls.begin(), calls.end(), "DrvDitherColor"), calls.end());
  const auto& band = decoded.pages.at(0).records.at(2).bytes;
  const std::size_t stride = 600, header = 56;
  auto inkShare = [&](int left, int top, int right, int bottom) {
    int ink = 0, all = 0;
    for (int y = top; y < bottom; ++y)
      for (int x = left; x < right; ++x, ++all)
        ink += !((band[header + static_cast<std::size_t>(y) * stride + x / 8] >> (7 - x % 8)) & 1);
    return static_cast<double>(ink) / all;
  };
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    SCOPED_TRACE(i);
    const int left = 100 + static_cast<int>(i) * 128;
    const double share = inkShare(left + 2, 102, left + 62, 162);
    EXPECT_GE(share, cases[i].leastInk);
    EXPECT_LE(share, cases[i].mostInk);
  }
  const double stroke = inkShare(200, 297, 900, 303);
  EXPECT_GT(stroke, 0.05);  // the light line is there, as light grey
  EXPECT_LT(stroke, 0.50);
}

// Transfers on a raster page are the engine's: a rectangle and a bitmap go to EngBitBlt
// with no record of their own, and a stretch onto a one-bit band is halftoned whatever
// mode GDI asked for.
TEST_F(RasterPageTest, TransfersGoToTheEngineAndOneBitStretchesAreHalftoned) {
  InstallWithLength(1088);
  harness::Page page;
  harness::Operation fill;
  fill.rect = {100, 100, 200, 200};
  page.operations.push_back(fill);
  harness::Operation blit;
  blit.kind = harness::Operation::Kind::Blit;
  blit.rop4 = 0xCCCC;
  blit.rect = {300, 100, 304, 102};
  blit.picture.width = 4;
  blit.picture.height = 2;
  blit.picture.bgr.assign(24, 0);
  page.operations.push_back(blit);
  harness::Operation stretch = blit;
  stretch.kind = harness::Operation::Kind::Stretch;
  stretch.rect = {400, 100, 408, 104};
  stretch.source = {0, 0, 4, 2};
  stretch.stretchMode = COLORONCOLOR;
  page.operations.push_back(stretch);
  engine::StartRecording();
  const auto decoded = PrintPages(RasterRecord(1, DMCOLOR_MONOCHROME), 1, page);
  const auto calls = engine::TakeRecording();
  ASSERT_TRUE(decoded.ok()) << decoded.dump;
  EXPECT_EQ(decoded.pages.at(0).records.size(), 2u + 3u);  // the bands, their raster operation alone
  for (const char* hook : {"DrvBitBlt", "DrvStretchBlt"}) {
    const auto at = std::find(calls.begin(), calls.end(), hook);
    ASSERT_NE(at, calls.end()) << hook;
    EXPECT_EQ(at[1], hook == std::string("DrvBitBlt") ? "EngBitBlt" : "EngStretchBlt");
  }
  EXPECT_EQ(engine::LastStretchCall().mode, static_cast<ULONG>(HALFTONE));
}

}  // namespace
}  // namespace zunt::test
