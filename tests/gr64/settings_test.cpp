// The settings read into a PDEV from a context of the sample printer, with the decisions
// taken there.
#include "core/library_kind.h"
#include "entry/pdev_hooks.h"
#include "items/item_access.h"
#include "items/item_ids.h"
#include "lifecycle/context_life.h"
#include "support/machine_fixture.h"
#include "support/sample_printer.h"

#include "winspool.h"

#include <cstring>
#include <fstream>
#include <gtest/gtest.h>
#include <sstream>
#include <utility>
#include <vector>

namespace {

// Each case opens a context on the sample printer, writes item values into it, lets
// PdevReadSettings fill a zeroed Pdev and compares the resulting fields. The fixture installs the
// printer from the package's description file and switches the library to its graphics kind for
// the length of the test. The cases share the printer handle, but each has its own context and
// pool, so values set in one do not reach the next.
class PdevSettingsTest : public zunt::test::MachineTest {
 protected:
  void SetUp() override {
    MachineTest::SetUp();
    zunt::CoreSetLibraryKind(zunt::LibraryKind::Graphics);
    std::ifstream in(zunt::test::PackageDir() + "/zunt510.zpd", std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    ASSERT_TRUE(zunt::test::InstallSamplePrinter(text.str(), &printer_));
  }
  void TearDown() override {
    // The handle is still null if SetUp failed before the printer was installed.
    if (printer_) ClosePrinter(printer_);
    zunt::CoreSetLibraryKind(zunt::LibraryKind::Interface);
  }
  HANDLE printer_ = nullptr;
};

// One row of the table: the items that differ from the base list, then the expected Pdev fields in
// declaration order. An imageReduction of 1 means reduction stays on, and 0 that something stopped
// it.
struct Case {
  const char* name;
  std::vector<std::pair<std::uint16_t, std::uint64_t>> items;
  std::uint16_t resolution;
  std::int16_t rasterMode, colorProcess;
  std::uint16_t passthrough;
  std::uint32_t imageReduction, printMethod7, outline, glyphSwitch;
};

TEST_F(PdevSettingsTest, DecisionsTakenWhileReading) {
  const std::vector<Case> cases = {
      {"no resolution means 600", {{ITM_dmPrintQuality, 0}}, 600, 0, 0, 0, 1, 0, 0, 0},
      {"1200 dpi raster", {{ITM_dmPrintQuality, 1200}, {ITM_zdmImagePrint, 1}, {ITM_zdmColorProcess, 1}},
       1200, 1, 1, 0, 1, 0, 0, 0},
      {"passthrough is always vector", {{ITM_zdmImagePrint, 1}, {ITM_704, 1}}, 600, 0, 0, 1, 1, 0, 0, 0},
      {"item 456 turns process 0 into 2 in vector mode", {{ITM_zdmHidden2Func9, 1}}, 600, 0, 2, 0, 1, 0, 0, 0},
      {"but not in raster mode", {{ITM_zdmHidden2Func9, 1}, {ITM_zdmImagePrint, 1}}, 600, 1, 0, 0, 1, 0, 0, 0},
      {"a scale above 100 stops image reduction", {{ITM_zdmScaleH, 150}}, 600, 0, 0, 0, 0, 0, 0, 0},
      {"print method 5 stops it", {{ITM_zdmPrnMethod, 5}}, 600, 0, 0, 0, 0, 0, 0, 0},
      {"print method 7 stops it and is flagged", {{ITM_zdmPrnMethod, 7}}, 600, 0, 0, 0, 0, 1, 0, 0},
      {"an enlarged page stops it",
       {{ITM_zdmDstPaperPrnLengthDot, 7000}}, 600, 0, 0, 0, 0, 0, 0, 0},
      {"outline characters by item 364", {{ITM_zdmHiddenFunc15, 1}}, 600, 0, 0, 0, 1, 0, 1, 0},
      {"or by bit 0x80 of item 348", {{ITM_zdmFrontFunc, 0x80}}, 600, 0, 0, 0, 1, 0, 1, 0},
      {"glyph cache switch with support", {{ITM_zdmQualityFuncTextBitmapSupport, 1}, {ITM_zdmQualityFuncTextBitmap, 1}},
       600, 0, 0, 0, 1, 0, 0, 1},
      {"glyph cache switch without support", {{ITM_zdmQualityFuncTextBitmap, 1}, {ITM_zdmHiddenFunc26, 1}}, 600, 0, 0,
       0, 1, 0, 0, 1},
  };
  // The items every case starts from, so the cases do not depend on the sample's defaults.
  const std::vector<std::pair<std::uint16_t, std::uint64_t>> base = {
      {ITM_dmPrintQuality, 600}, {ITM_zdmImagePrint, 0}, {ITM_zdmColorProcess, 0}, {ITM_704, 0},
      {ITM_zdmHidden2Func9, 0}, {ITM_zdmScaleH, 100}, {ITM_zdmScaleV, 100}, {ITM_zdmPrnMethod, 0},
      {ITM_zdmFuncSelectNup, 0}, {ITM_zdmSrcPaperPrnWidthDot, 4800}, {ITM_zdmSrcPaperPrnLengthDot, 6000},
      {ITM_zdmDstPaperPrnWidthDot, 4800}, {ITM_zdmDstPaperPrnLengthDot, 6000}, {ITM_zdmHiddenFunc15, 0},
      {ITM_zdmFrontFunc, 0}, {ITM_zdmQualityFuncTextBitmapSupport, 0}, {ITM_zdmQualityFuncTextBitmap, 0},
      {ITM_zdmHiddenFunc26, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    DriverContext* ctx = CtxOpen(printer_, printer_, nullptr, CTX_KIND_GRAPHICS_REQUEST);
    ASSERT_NE(ctx, nullptr);
    // The base values go in first so that the case's own can overwrite them. In the first case
    // dmPrintQuality is written as 600 and then as 0, and the resolution of 600 must come from the
    // fallback for 0.
    for (const auto& [id, value] : base) ItmSetRawValue(ctx, id, value);
    for (const auto& [id, value] : c.items) ItmSetRawValue(ctx, id, value);
    PdevPool* pool = PoolCreate();
    auto* p = static_cast<Pdev*>(PoolAlloc(pool, sizeof(Pdev)));
    std::memset(p, 0, sizeof(Pdev));
    p->pool = pool;
    p->context = ctx;
    p->printer = printer_;
    // The pool, context and printer are set before this call, after the memset that would have
    // cleared them.
    PdevReadSettings(p);
    EXPECT_EQ(p->resolution, c.resolution);
    EXPECT_EQ(p->rasterMode, c.rasterMode);
    EXPECT_EQ(p->colorProcess, c.colorProcess);
    EXPECT_EQ(p->passthrough, c.passthrough);
    EXPECT_EQ(p->imageReduction, c.imageReduction);
    EXPECT_EQ(p->printMethod7, c.printMethod7);
    EXPECT_EQ(p->outlinePrivateCharacters, c.outline);
    EXPECT_EQ(p->glyphCacheSwitch, c.glyphSwitch);
    // Dots become tenths of a millimetre at 254 to the inch: 4800 dots give 2032 at 600 dpi and
    // 1016 at 1200. No case changes the source width, so the 4800 holds for the scaled and
    // enlarged pages too.
    EXPECT_EQ(p->printableWidthTenthMm, 4800u * 254u / c.resolution);
    // When the flag is 1 this requires printMethod to be 7. When it is 0 both sides are 0, so the
    // method 5 case says nothing here about the stored method.
    EXPECT_EQ(p->printMethod7 ? 7u : 0u, p->printMethod7 * p->printMethod);
    // The output part points back to the Pdev that contains it, so the address must be that of
    // this very block.
    EXPECT_EQ(p->output.pdev, p);
    EXPECT_EQ(p->filterInUse, 0u);
    // The context is closed through the local pointer while the Pdev that refers to it still
    // exists; destroying the pool then releases the Pdev.
    CtxClose(ctx);
    PoolDestroy(pool);
  }
}

}  // namespace
