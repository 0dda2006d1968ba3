// The harness against its test driver: the call sequences of vector and raster jobs,
// bands that cover the page once, the ResetDC and metafile-playback orders.
#include "harness.h"
#include "support/machine_fixture.h"
#include "support/sample_printer.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <sstream>

namespace zunt::harness {
namespace {

typedef VOID (*SetRasterFn)(BOOL);
typedef FLONG (*LastEndDocFn)();
typedef LONG (*PagePixelFn)(LONG, LONG);

template <class F>
F Export(const Driver& d, const char* name) {
  return reinterpret_cast<F>(reinterpret_cast<void*>(GetProcAddress(d.Module(), name)));
}

// The Drv calls of a recording, and the Eng calls a driver makes back.
std::vector<std::string> DrvCalls(const std::vector<std::string>& calls) {
  std::vector<std::string> out;
  for (const auto& c : calls)
    if (c.rfind("Drv", 0) == 0 || c == "EngFillPath") out.push_back(c);
  return out;
}

Page SamplePage() {
  Page page;
  Operation fill;
  fill.kind = Operation::Kind::Fill;
  fill.rect = {10, 10, 90, 60};
  fill.color = {255, 0, 0};
  page.operations.push_back(fill);
  Operation path;
  path.kind = Operation::Kind::FillPath;
  path.points = {{20, 20}, {40, 20}, {40, 40}};
  path.color = {0, 0, 255};
  page.operations.push_back(path);
  Operation line;
  line.kind = Operation::Kind::StrokePath;
  line.points = {{0, 65}, {99, 65}};
  line.closed = false;
  page.operations.push_back(line);
  Operation text;
  text.kind = Operation::Kind::Text;
  text.text = u"Il";
  text.rect = {60, 58, 0, 0};
  text.emPixels = 20;
  page.operations.push_back(text);
  return page;
}

class HarnessTest : public zunt::test::MachineTest {
 protected:
  std::unique_ptr<Driver> Load(bool raster) {
    auto d = Driver::Load(u"zunttestdrv.dll");
    if (d) Export<SetRasterFn>(*d, "TestDriverSetRaster")(raster);
    return d;
  }
};

TEST_F(HarnessTest, VectorJobSequence) {
  size_t surfaces = engine::LiveSurfaceCount(), palettes = engine::LivePaletteCount();
  engine::StartRecording();
  {
    auto driver = Load(false);
    ASSERT_TRUE(driver);
    auto dc = Dc::Create(*driver, nullptr, nullptr);
    ASSERT_TRUE(dc);
    EXPECT_FALSE(dc->Raster());
    EXPECT_EQ(dc->Escape(122, {1, 2, 3}), 1u);
    ASSERT_TRUE(dc->StartDoc(u"doc", 7));
    ASSERT_TRUE(dc->PlayPage(SamplePage()));
    ASSERT_TRUE(dc->EndDoc(false));
    EXPECT_EQ(Export<LastEndDocFn>(*driver, "TestDriverLastEndDoc")(), 0u);
  }
  auto calls = DrvCalls(engine::TakeRecording());
  const std::vector<std::string> want = {
      "DrvQueryDriverInfo", "DrvEnableDriver", "DrvEnablePDEV", "DrvCompletePDEV", "DrvEnableSurface", "DrvEscape",
      "DrvStartDoc", "DrvStartPage",
      "DrvBitBlt",                               // the fill, hooked
      "DrvFillPath", "EngFillPath", "DrvBitBlt",  // refused, broken down by the engine into spans
      "DrvStrokePath", "DrvTextOut", "DrvSendPage", "DrvEndDoc", "DrvDisableSurface", "DrvDisablePDEV", "DrvDisableDriver"};
  EXPECT_EQ(calls, want);
  EXPECT_EQ(engine::LiveSurfaceCount(), surfaces);
  EXPECT_EQ(engine::LivePaletteCount(), palettes);
}

// A DC without a surface, as the host program's PDEV view makes: the enable pair, then
// DrvDisablePDEV alone.
TEST_F(HarnessTest, PdevWithoutSurfaceSequence) {
  engine::StartRecording();
  {
    auto driver = Load(false);
    ASSERT_TRUE(driver);
    auto dc = Dc::EnablePdev(*driver, nullptr, nullptr);
    ASSERT_TRUE(dc);
    EXPECT_EQ(dc->Surface(), nullptr);
    EXPECT_NE(dc->GdiInfo().ulVersion, 0u);
  }
  auto calls = DrvCalls(engine::TakeRecording());
  const std::vector<std::string> want = {"DrvQueryDriverInfo", "DrvEnableDriver", "DrvEnablePDEV",
                                         "DrvCompletePDEV",    "DrvDisablePDEV",  "DrvDisableDriver"};
  EXPECT_EQ(calls, want);
}

TEST_F(HarnessTest, RasterBandsCoverThePageOnce) {
  auto driver = Load(true);
  ASSERT_TRUE(driver);
  auto dc = Dc::Create(*driver, nullptr, nullptr);
  ASSERT_TRUE(dc);
  ASSERT_TRUE(dc->Raster());
  std::string pictures = (std::filesystem::path(MachineRoot()) / "band").string();
  dc->SavePicturesTo(pictures);
  ASSERT_TRUE(dc->StartDoc(u"doc", 1));
  engine::StartRecording();
  ASSERT_TRUE(dc->PlayPage(SamplePage()));
  auto calls = DrvCalls(engine::TakeRecording());
  ASSERT_TRUE(dc->EndDoc(true));
  EXPECT_EQ(Export<LastEndDocFn>(*driver, "TestDriverLastEndDoc")(), static_cast<FLONG>(ED_ABORTDOC));

  // 70 rows in bands of 32: each page row in exactly one band.
  const auto& bands = dc->Bands();
  ASSERT_EQ(bands.size(), 3u);
  for (LONG y = 0; y < 70; ++y)
    EXPECT_EQ(std::count_if(bands.begin(), bands.end(), [&](const RECTL& b) { return y >= b.top && y < b.bottom; }), 1)
        << y;
  EXPECT_EQ(calls.front(), "DrvStartPage");
  EXPECT_EQ(calls[1], "DrvStartBanding");
  EXPECT_EQ(std::count(calls.begin(), calls.end(), "DrvNextBand"), 3);
  EXPECT_EQ(calls.back(), "DrvNextBand");
  // The page composed from the bands: the fill across the first band boundary, the
  // triangle over it, the line, white elsewhere.
  auto pixel = Export<PagePixelFn>(*driver, "TestDriverPagePixel");
  EXPECT_EQ(pixel(50, 31), 0xFF0000);
  EXPECT_EQ(pixel(50, 32), 0xFF0000);
  EXPECT_EQ(pixel(38, 22), 0x0000FF);
  EXPECT_EQ(pixel(5, 5), 0xFFFFFF);
  EXPECT_EQ(pixel(50, 65), 0x000000);
  // The text, handed by the driver to the engine: the I's stroke above the baseline.
  int ink = 0;
  for (LONG x = 60; x < 70; ++x) ink += pixel(x, 50) == 0x000000;
  EXPECT_GT(ink, 0);
  EXPECT_TRUE(std::filesystem::exists(pictures + "-1-2.png"));
  EXPECT_TRUE(std::filesystem::exists(pictures + "-1.png"));  // the page joined from its bands
}

TEST_F(HarnessTest, MetafilePlaybackHasNoStartPage) {
  auto driver = Load(true);
  ASSERT_TRUE(driver);
  auto dc = Dc::Create(*driver, nullptr, nullptr);
  ASSERT_TRUE(dc);
  ASSERT_TRUE(dc->StartDoc(u"doc", 1));
  engine::StartRecording();
  ASSERT_TRUE(dc->PlayPage(SamplePage(), true));
  auto calls = DrvCalls(engine::TakeRecording());
  EXPECT_EQ(calls.front(), "DrvStartBanding");
  EXPECT_EQ(std::count(calls.begin(), calls.end(), "DrvStartPage"), 0);
}

TEST_F(HarnessTest, ResetDcOrder) {
  auto driver = Load(false);
  ASSERT_TRUE(driver);
  auto dc = Dc::Create(*driver, nullptr, nullptr);
  ASSERT_TRUE(dc);
  ASSERT_TRUE(dc->StartDoc(u"doc", 3));
  ASSERT_TRUE(dc->PlayPage(SamplePage()));
  engine::StartRecording();
  dc = Dc::Reset(std::move(dc), nullptr, nullptr, u"doc", 3);
  auto calls = DrvCalls(engine::TakeRecording());
  ASSERT_TRUE(dc);
  const std::vector<std::string> want = {"DrvEnablePDEV",     "DrvCompletePDEV", "DrvResetPDEV",    "DrvDisableSurface",
                                         "DrvDisablePDEV",    "DrvEnableSurface", "DrvStartDoc"};
  EXPECT_EQ(calls, want);
  ASSERT_TRUE(dc->PlayPage(SamplePage()));
  ASSERT_TRUE(dc->EndDoc(false));
}

TEST_F(HarnessTest, GraphicsLibraryEnablesOnTheSamplePrinter) {
  std::ifstream in(zunt::test::PackageDir() + "/zunt510.zpd", std::ios::binary);
  std::stringstream description;
  description << in.rdbuf();
  HANDLE printer = nullptr;
  ASSERT_TRUE(zunt::test::InstallSamplePrinter(description.str(), &printer));
  size_t surfaces = engine::LiveSurfaceCount(), palettes = engine::LivePaletteCount();
  engine::StartRecording();
  {
    auto driver = Driver::Load(u"zuntgr.dll");
    ASSERT_TRUE(driver);
    EXPECT_EQ(driver->Data().c, 30u);
    // The printer's default settings give the page its geometry (Letter, the paper the US
    // locale gave the printer at its installation, at 600 dpi, margins of 118 dots), so the
    // vector surface is enabled at the printable size.
    auto dc = Dc::Create(*driver, printer, nullptr);
    ASSERT_TRUE(dc);
    EXPECT_NE(dc->Surface(), nullptr);
    EXPECT_EQ(dc->GdiInfo().ulHorzRes, 4864u);
    EXPECT_EQ(dc->GdiInfo().ulVertRes, 6364u);
    EXPECT_EQ(engine::LiveSurfaceCount(), surfaces + 1);
  }
  auto calls = DrvCalls(engine::TakeRecording());
  const std::vector<std::string> want = {"DrvQueryDriverInfo", "DrvEnableDriver",   "DrvEnablePDEV",
                                         "DrvCompletePDEV",    "DrvEnableSurface",  "DrvDisableSurface",
                                         "DrvDisablePDEV",     "DrvDisableDriver"};
  EXPECT_EQ(calls, want);
  EXPECT_EQ(engine::LiveSurfaceCount(), surfaces);
  EXPECT_EQ(engine::LivePaletteCount(), palettes);
  ClosePrinter(printer);
}

}  // namespace
}  // namespace zunt::harness
