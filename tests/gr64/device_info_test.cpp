// GDIINFO and DEVINFO from PDEV fields, as one table of cases.
#include "entry/device_info.h"
#include "support/machine_fixture.h"

#include "base/machine.h"
#include "engine/engine.h"

#include <cstring>
#include <gtest/gtest.h>
#include <memory>
#include <vector>

namespace {

// Turns a hand-made PDEV into GDIINFO and DEVINFO and compares the answers with a table of
// expected values. Each PDEV is zeroed and lives inside its own pool, so a test sets only the
// fields it cares about, and the owner must delete the palette before it destroys the pool. The
// GDIINFO call comes first, because the halftone pattern size it reports is an input of the
// DEVINFO call. Later tests cover units, short and long buffers, the default font and the
// replacement of the palette.
struct PdevOwner {
  Pdev* pdev;
  PdevOwner() {
    PdevPool* pool = PoolCreate();
    pdev = static_cast<Pdev*>(PoolAlloc(pool, sizeof(Pdev)));
    std::memset(pdev, 0, sizeof(Pdev));
    pdev->pool = pool;
    pdev->magic = pdev->magicEnd = kPdevMagic;
  }
  ~PdevOwner() {
    // The palette is an engine object, so destroying the pool would not release it, and the handle
    // can only be read while the PDEV still exists. A PDEV that never got a palette holds null
    // from the memset.
    if (pdev->palette) EngDeletePalette(pdev->palette);
    PoolDestroy(pdev->pool);
  }
};

// Cases use designated initializers, so names must follow the declaration order. An expected field
// without a default that is left out becomes zero without a warning.
struct Case {
  const char* name;
  std::uint16_t resolution;
  std::int16_t rasterMode, colorProcess;
  std::uint32_t color;
  std::int16_t printAreaKind = 0;
  std::int16_t monochromeHalftone = 0;
  std::uint32_t spooled = 1, forcesRaw = 0, defaultFont = 0;
  std::uint8_t matching = 0, matchingType = 0;
  // Expected
  ULONG ht;
  ULONG bits, planes, colors, palReg;
  ULONG htFormat;
  FLONG caps;
  USHORT dither;
  ULONG paletteMode;
  LONG lfHeight = 0;
};

class DeviceInfoTest : public zunt::test::MachineTest {};

TEST_F(DeviceInfoTest, AnswersPerKindOfPdev) {
  const FLONG kVector = 0x1F, kRaster = 0x430;
  // Bits and planes follow the raster mode and the colour process, while colours and halftone
  // format follow dmColor: process 1 with colour 2 gives one bit per pixel but 8 colours. Only
  // raster monochrome expects dithering and an indexed palette, and its dither edge is one more
  // than the pattern index, 11 giving 12.
  const std::vector<Case> cases = {
      {.name = "vector colour 600 with default font", .resolution = 600, .rasterMode = 0, .colorProcess = 2, .color = 2,
       .defaultFont = 1, .ht = 7, .bits = 24, .planes = 1, .colors = 0xFFFFFF, .palReg = 0xFFFFFF, .htFormat = 6,
       .caps = kVector, .dither = 0, .paletteMode = PAL_BGR, .lfHeight = 87},
      {.name = "raster monochrome 1200", .resolution = 1200, .rasterMode = 1, .colorProcess = 1, .color = 1, .ht = 11,
       .bits = 1, .planes = 1, .colors = 2, .palReg = 2, .htFormat = 0, .caps = kRaster | GCAPS_FORCEDITHER,
       .dither = 12, .paletteMode = PAL_INDEXED},
      {.name = "raster colour 300", .resolution = 300, .rasterMode = 1, .colorProcess = 2, .color = 2, .ht = 5, .bits = 8,
       .planes = 3, .colors = 0xFFFFFF, .palReg = 0xFFFFFF, .htFormat = 6, .caps = kRaster, .dither = 0,
       .paletteMode = PAL_BGR},
      {.name = "vector monochrome process, colour dmColor", .resolution = 150, .rasterMode = 0, .colorProcess = 1,
       .color = 2, .ht = 3, .bits = 1, .planes = 1, .colors = 8, .palReg = 20, .htFormat = 6, .caps = kVector,
       .dither = 0, .paletteMode = PAL_BGR},
      {.name = "vector monochrome with the halftone switch", .resolution = 2400, .rasterMode = 0, .colorProcess = 1,
       .color = 1, .monochromeHalftone = 1, .ht = 15, .bits = 1, .planes = 1, .colors = 2, .palReg = 2, .htFormat = 0,
       .caps = kVector, .dither = 0, .paletteMode = PAL_BGR},
      {.name = "vector other process", .resolution = 1800, .rasterMode = 0, .colorProcess = 0, .color = 2, .ht = 13,
       .bits = 8, .planes = 3, .colors = 0xFFFFFF, .palReg = 0xFFFFFF, .htFormat = 6, .caps = kVector, .dither = 0,
       .paletteMode = PAL_BGR},
      {.name = "no metafile spooling", .resolution = 900, .rasterMode = 0, .colorProcess = 2, .color = 2, .spooled = 0,
       .ht = 9, .bits = 24, .planes = 1, .colors = 0xFFFFFF, .palReg = 0xFFFFFF, .htFormat = 6,
       .caps = kVector | GCAPS_DONTJOURNAL, .dither = 0, .paletteMode = PAL_BGR},
      {.name = "raw-forcing filter", .resolution = 600, .rasterMode = 0, .colorProcess = 2, .color = 2, .forcesRaw = 1,
       .ht = 7, .bits = 24, .planes = 1, .colors = 0xFFFFFF, .palReg = 0xFFFFFF, .htFormat = 6,
       .caps = kVector | GCAPS_DONTJOURNAL, .dither = 0, .paletteMode = PAL_BGR},
      {.name = "colour matching", .resolution = 600, .rasterMode = 0, .colorProcess = 2, .color = 2, .matching = 1,
       .matchingType = 1, .ht = 7, .bits = 24, .planes = 1, .colors = 0xFFFFFF, .palReg = 0xFFFFFF, .htFormat = 6,
       .caps = kVector | GCAPS_ICM, .dither = 0, .paletteMode = PAL_BGR},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A new PDEV for each case keeps the palette and the settings of one case out of the next.
    PdevOwner owner;
    Pdev* p = owner.pdev;
    p->resolution = c.resolution;
    p->rasterMode = c.rasterMode;
    p->colorProcess = c.colorProcess;
    p->color = c.color;
    p->printAreaKind = c.printAreaKind;
    p->monochromeHalftone = c.monochromeHalftone;
    p->spooledMetafileAllowed = c.spooled;
    p->filterForcesRaw = c.forcesRaw;
    p->defaultFontSwitch = c.defaultFont;
    p->colorMatching = c.matching;
    p->colorMatchingType = c.matchingType;
    p->printableWidthDots = 4800;
    p->printableLengthDots = 6000;

    GDIINFO g;
    // The 0xEE fill exposes fields that are never written; without it, an expected zero or null
    // could pass by chance.
    std::memset(&g, 0xEE, sizeof(g));
    PdevFillGdiInfo(p, sizeof(g), &g);
    EXPECT_EQ(g.ulVersion, 0x500u);
    EXPECT_EQ(g.ulTechnology, 2u);
    EXPECT_EQ(g.ulHTPatternSize, c.ht);
    EXPECT_EQ(g.cBitsPixel, c.bits);
    EXPECT_EQ(g.cPlanes, c.planes);
    EXPECT_EQ(g.ulNumColors, c.colors);
    EXPECT_EQ(g.ulNumPalReg, c.palReg);
    EXPECT_EQ(g.ulHTOutputFormat, c.htFormat);
    EXPECT_EQ(g.ulLogPixelsX, c.resolution);
    // Integer division: 600 dpi gives 24 and 150 dpi gives 6.
    EXPECT_EQ(g.denStyleStep, static_cast<LONG>(c.resolution / 25));
    // The diagonal of a square pixel, with 1.414 for the root of two. Multiplying first leaves a
    // single truncation at the end: 600 * 1414 / 1000 is 848.
    EXPECT_EQ(g.ulAspectXY, c.resolution * 1414u / 1000u);
    EXPECT_EQ(g.flTextCaps, 0x581Fu);
    EXPECT_EQ(g.ulPrimaryOrder, 4u);
    EXPECT_EQ(g.flHTFlags, 2u);
    EXPECT_EQ(g.ciDevice.Red.x, 6380);
    EXPECT_EQ(g.ciDevice.MagentaInYellowDye, 10000);
    EXPECT_EQ(g.pHTPatA, nullptr);
    // Filling GDIINFO also writes to the PDEV: both band fields were zero before the call and now
    // hold the printable size.
    EXPECT_EQ(p->bandPageWidth, 4800);
    EXPECT_EQ(p->bandPageLength, 6000);

    DEVINFO d;
    std::memset(&d, 0xEE, sizeof(d));
    ASSERT_TRUE(PdevFillDevInfo(p, sizeof(d), &d, g.ulHTPatternSize));
    EXPECT_EQ(d.flGraphicsCaps, c.caps);
    EXPECT_EQ(d.cxDither, c.dither);
    EXPECT_EQ(d.cyDither, c.dither);
    EXPECT_EQ(d.iDitherFormat, c.paletteMode == PAL_INDEXED ? static_cast<ULONG>(BMF_1BPP) : BMF_24BPP);
    // The PDEV keeps the same handle it hands out, which is how the owner can delete it
    // afterwards.
    EXPECT_EQ(d.hpalDefault, p->palette);
    zunt::engine::PaletteInfo palette;
    ASSERT_TRUE(zunt::engine::QueryPalette(d.hpalDefault, palette));
    EXPECT_EQ(palette.mode, c.paletteMode);
    if (c.paletteMode == PAL_INDEXED) {
      // The order matters as well as the colours: index 0 is black and index 1 is white.
      EXPECT_EQ(palette.colors, (std::vector<ULONG>{0x000000, 0xFFFFFF}));
    }
    // Zero is expected wherever the default font switch is off, so this also shows that the 0xEE
    // fill was overwritten.
    EXPECT_EQ(d.lfDefaultFont.lfHeight, c.lfHeight);
    EXPECT_EQ(d.cFonts, 0u);
    EXPECT_EQ(d.flGraphicsCaps2, 0u);
  }
}

TEST_F(DeviceInfoTest, UnitsBufferSizesDefaultFontAndCharsets) {
  PdevOwner owner;
  Pdev* p = owner.pdev;
  p->resolution = 600;
  p->colorProcess = 2;
  p->color = 2;
  p->printableWidthDots = 4800;  // 203.2 mm
  p->printableLengthDots = 6000;
  // Tenths of a millimetre: 4800 * 254 / 600 is 2032, and the length comes to 2540.
  p->printableWidthTenthMm = 4800 * 254 / 600;
  p->printableLengthTenthMm = 6000 * 254 / 600;
  p->paperWidthDots = 4960;
  p->printableOffsetX = 80;
  GDIINFO g;
  // Kind 2 reports whole millimetres, so 2032 tenths are cut to 203. Kind 1 below reports the same
  // width as 2032 * 100 micrometres with the sign reversed.
  p->printAreaKind = 2;
  PdevFillGdiInfo(p, sizeof(g), &g);
  EXPECT_EQ(g.ulHorzSize, 203u);  // millimetres
  EXPECT_EQ(g.ulVertSize, 254u);
  EXPECT_EQ(g.szlPhysSize.cx, 4960);
  EXPECT_EQ(g.ptlPhysOffset.x, 80);
  p->printAreaKind = 1;
  PdevFillGdiInfo(p, sizeof(g), &g);
  // The field is unsigned, so the cast is needed to see the negative value.
  EXPECT_EQ(static_cast<LONG>(g.ulHorzSize), -203200);  // negative micrometres
  EXPECT_EQ(static_cast<LONG>(g.ulVertSize), -254000);

  // A larger buffer receives 320 bytes; a smaller one only its own.
  std::vector<BYTE> big(400, 0xAB);
  PdevFillGdiInfo(p, static_cast<ULONG>(big.size()), reinterpret_cast<GDIINFO*>(big.data()));
  EXPECT_EQ(big[319], 0);  // the padding after ulPhysicalPixelGamma
  EXPECT_EQ(big[320], 0xAB);
  std::vector<BYTE> small(8, 0xAB);
  // Only the first 8 bytes are offered to the call. The 8 guard bytes after them belong to the
  // same vector, so an overrun shows up as a changed 0xCD instead of touching foreign memory.
  small.resize(16, 0xCD);
  PdevFillGdiInfo(p, 8, reinterpret_cast<GDIINFO*>(small.data()));
  // The first two bytes of version 0x500 in little-endian order.
  EXPECT_EQ(small[0], 0x00);
  EXPECT_EQ(small[1], 0x05);
  EXPECT_EQ(small[8], 0xCD);

  // The default font: vector mode, language 0 and the switch; its name and metrics.
  p->defaultFontSwitch = 1;
  DEVINFO d;
  ASSERT_TRUE(PdevFillDevInfo(p, sizeof(d), &d, 7));
  EXPECT_EQ(d.lfDefaultFont.lfHeight, 87);
  EXPECT_EQ(d.lfDefaultFont.lfWidth, 43);
  EXPECT_EQ(d.lfDefaultFont.lfWeight, 400);
  EXPECT_EQ(d.lfDefaultFont.lfOutPrecision, 1);
  EXPECT_EQ(d.lfDefaultFont.lfClipPrecision, 2);
  EXPECT_EQ(d.lfDefaultFont.lfPitchAndFamily, 0x11);
  // The face name is the two characters of Mincho followed by the terminator.
  EXPECT_EQ(d.lfDefaultFont.lfFaceName[0], u'\u660E');
  EXPECT_EQ(d.lfDefaultFont.lfFaceName[1], u'\u671D');
  EXPECT_EQ(d.lfDefaultFont.lfFaceName[2], 0);
  EXPECT_EQ(d.lfDefaultFont.lfCharSet, 0);  // 1252
  EXPECT_EQ(d.lfAnsiVarFont.lfHeight, 87);
  EXPECT_EQ(d.lfAnsiFixFont.lfCharSet, 0);
  // Any default font left from the previous call must be cleared, because the same DEVINFO is
  // filled again.
  p->language = 3;
  ASSERT_TRUE(PdevFillDevInfo(p, sizeof(d), &d, 7));
  EXPECT_EQ(d.lfDefaultFont.lfHeight, 0);

  // The character set follows the machine's ANSI code page; one not in the table gives 0.
  p->language = 0;
  ASSERT_TRUE(ZuntMachineSetSetting("acp", "932"));
  ASSERT_TRUE(PdevFillDevInfo(p, sizeof(d), &d, 7));
  EXPECT_EQ(d.lfDefaultFont.lfCharSet, 128);
  // Only the default font follows the code page; the ANSI variable font stays at 0 under 932.
  EXPECT_EQ(d.lfAnsiVarFont.lfCharSet, 0);
  ASSERT_TRUE(ZuntMachineSetSetting("acp", "65001"));
  ASSERT_TRUE(PdevFillDevInfo(p, sizeof(d), &d, 7));
  EXPECT_EQ(d.lfDefaultFont.lfCharSet, 0);
}

TEST_F(DeviceInfoTest, OnePaletteAtATimeAndItsFailure) {
  PdevOwner owner;
  Pdev* p = owner.pdev;
  p->resolution = 600;
  p->rasterMode = 1;
  p->colorProcess = 1;
  p->color = 1;
  // Counting from a baseline keeps palettes made elsewhere out of the comparison.
  size_t before = zunt::engine::LivePaletteCount();
  DEVINFO d;
  ASSERT_TRUE(PdevFillDevInfo(p, sizeof(d), &d, 7));
  ASSERT_TRUE(PdevFillDevInfo(p, sizeof(d), &d, 7));
  EXPECT_EQ(zunt::engine::LivePaletteCount(), before + 1);  // the first one was deleted
  // Pattern index 7 gives an edge of 8, the same step of one as in the table.
  EXPECT_EQ(d.cxDither, 8);
  // A palette that cannot be made fails the answer.
  zunt::engine::FailPaletteCreationAt(1);
  EXPECT_FALSE(PdevFillDevInfo(p, sizeof(d), &d, 7));
  // The old palette is gone even though the new one failed, so the count returns to the baseline.
  // The null handle also keeps the owner's destructor from deleting a palette twice.
  EXPECT_EQ(p->palette, nullptr);
  EXPECT_EQ(zunt::engine::LivePaletteCount(), before);
}

}  // namespace
