// GDIINFO and DEVINFO from the PDEV's fields.
#include "entry/device_info.h"

#include <algorithm>
#include <cstring>

namespace {

// Tests only the colour settings; callers check rasterMode themselves.
bool RasterMonochrome(const Pdev* p) { return p->colorProcess == 1 && p->color == 1; }

// The character set of an ANSI code page; 0 for one not listed.
BYTE CharsetOfCodePage(USHORT codePage) {
  static const struct {
    USHORT codePage;
    BYTE charset;
  } kCharsets[] = {{1252, 0},   {932, 128},  {949, 129},  {1361, 130}, {936, 134},  {950, 136},  {1255, 177},
                   {1256, 178}, {1253, 161}, {1254, 162}, {1257, 186}, {1250, 238}, {1251, 204}, {874, 222}};
  // 932 gives 128; 1252 and an unlisted page both give 0.
  for (const auto& row : kCharsets)
    if (row.codePage == codePage) return row.charset;
  return 0;
}

// COLORINFO numbers have four implied decimals: 6380 reads 0.6380 and 12500 reads 1.25. They are
// set by position, so their order must follow the structure.
const COLORINFO kColorInfo = {
    {6380, 3350, 0}, {2345, 6075, 0}, {1410, 932, 0}, {2000, 2450, 0}, {5210, 2100, 0}, {4750, 5100, 0},
    {3127, 3290, 0}, 12500,           12500,          12500,          585,            120,
    0,               0,               0,              10000,
};

}  // namespace

// The coarser axis decides, and the tests run from high to low: 600 gives 8x8, 300 falls through
// to 6x6, and anything under 180 gives 4x4.
ULONG HalftonePatternSize(ULONG xResolution, ULONG yResolution) {
  ULONG r = std::min(xResolution, yResolution);
  if (r >= 2400) return HT_PATSIZE_16x16_M;
  if (r >= 1800) return HT_PATSIZE_14x14_M;
  if (r >= 1200) return HT_PATSIZE_12x12_M;
  if (r >= 900) return HT_PATSIZE_10x10_M;
  if (r >= 400) return HT_PATSIZE_8x8_M;
  if (r < 180) return HT_PATSIZE_4x4_M;
  return HT_PATSIZE_6x6_M;
}

// Builds the whole answer in a local copy and then hands over as much as the caller's size allows,
// so a short buffer gets the leading fields.
void PdevFillGdiInfo(Pdev* p, ULONG size, GDIINFO* out) {
  GDIINFO g;
  std::memset(&g, 0, sizeof(g));
  const ULONG res = p->resolution;
  g.ulVersion = 0x500;
  g.ulTechnology = DT_RASPRINTER;
  if (p->printAreaKind == 2) {
    // Positive sizes are whole millimetres: 2100 tenths give 210 here, but -210000 in the other
    // branch.
    g.ulHorzSize = p->printableWidthTenthMm / 10;
    g.ulVertSize = p->printableLengthTenthMm / 10;
  } else {
    // Negative: micrometres.
    g.ulHorzSize = static_cast<ULONG>(-static_cast<LONG>(p->printableWidthTenthMm * 100));
    g.ulVertSize = static_cast<ULONG>(-static_cast<LONG>(p->printableLengthTenthMm * 100));
  }
  g.ulHorzRes = p->printableWidthDots;
  g.ulVertRes = p->printableLengthDots;
  if (p->rasterMode) {
    if (RasterMonochrome(p)) {
      g.cBitsPixel = 1, g.cPlanes = 1, g.ulNumColors = 2, g.ulNumPalReg = 2;
    } else {
      g.cBitsPixel = 8, g.cPlanes = 3, g.ulNumColors = 0xFFFFFF, g.ulNumPalReg = 0xFFFFFF;
    }
  } else if (p->colorProcess == 1) {
    g.cBitsPixel = 1, g.cPlanes = 1;
    // Still one bit and one plane, but eight colours are reported instead of two.
    if (p->color == 2)
      g.ulNumColors = 8, g.ulNumPalReg = 20;
    else
      g.ulNumColors = 2, g.ulNumPalReg = 2;
  } else if (p->colorProcess == 2) {
    g.cBitsPixel = 24, g.cPlanes = 1, g.ulNumColors = 0xFFFFFF, g.ulNumPalReg = 0xFFFFFF;
  } else {
    g.cBitsPixel = 8, g.cPlanes = 3, g.ulNumColors = 0xFFFFFF, g.ulNumPalReg = 0xFFFFFF;
  }
  g.ulLogPixelsX = g.ulLogPixelsY = res;
  g.flTextCaps = 0x581F;
  g.ulAspectX = g.ulAspectY = res;
  // The diagonal, with 1.414 for the square root of two; multiplying first keeps the precision, so
  // 600 gives 848.
  g.ulAspectXY = res * 1414 / 1000;
  g.xStyleStep = g.yStyleStep = 1;
  g.denStyleStep = static_cast<LONG>(res / 25);
  g.ptlPhysOffset = {p->printableOffsetX, p->printableOffsetY};
  g.szlPhysSize = {static_cast<LONG>(p->paperWidthDots), static_cast<LONG>(p->paperLengthDots)};
  g.ciDevice = kColorInfo;
  g.ulPrimaryOrder = PRIMARY_ORDER_CBA;
  g.ulHTPatternSize = HalftonePatternSize(res, res);
  // One-bit halftones need the single-colour setting together with either raster mode or the
  // monochrome halftone switch.
  const bool monochrome = RasterMonochrome(p) && (p->rasterMode || p->monochromeHalftone);
  g.ulHTOutputFormat = monochrome ? HT_FORMAT_1BPP : HT_FORMAT_24BPP;
  g.flHTFlags = HT_FLAG_HAS_BLACK_DYE;
  if (out) std::memcpy(out, &g, std::min<size_t>(size, sizeof(g)));
  // DrvNextBand compares its position with this length to find the last band, so this must run
  // before banding. It is set even when `out` is null.
  p->bandPageWidth = static_cast<int32_t>(p->printableWidthDots);
  p->bandPageLength = static_cast<int32_t>(p->printableLengthDots);
}

BOOL PdevFillDevInfo(Pdev* p, ULONG size, DEVINFO* out, ULONG htPatternSize) {
  DEVINFO d;
  std::memset(&d, 0, sizeof(d));
  const ULONG res = p->resolution;
  // Path capabilities are claimed only outside raster mode, where paths go out as records.
  d.flGraphicsCaps = p->rasterMode ? (GCAPS_HALFTONE | GCAPS_COLOR_DITHER | GCAPS_MONO_DITHER)
                                   : (GCAPS_BEZIERS | GCAPS_GEOMETRICWIDE | GCAPS_ALTERNATEFILL |
                                      GCAPS_WINDINGFILL | GCAPS_HALFTONE);
  // This flag keeps GDI from spooling the job as a metafile.
  if (!p->spooledMetafileAllowed || p->filterForcesRaw)
    d.flGraphicsCaps |= GCAPS_DONTJOURNAL;
  else
    d.flGraphicsCaps &= ~static_cast<FLONG>(GCAPS_DONTJOURNAL);
  if (p->color == 2 && p->colorMatching == 1 && p->colorMatchingType == 1) d.flGraphicsCaps |= GCAPS_ICM;

  if (!p->rasterMode && p->language == 0 && p->defaultFontSwitch) {
    LOGFONTW& f = d.lfDefaultFont;
    // 10.5 points in dots: at 600 dpi 6300 / 72 gives 87, and the width becomes 43.
    f.lfHeight = static_cast<LONG>((res * 10 + res / 2) / 72);
    f.lfWidth = f.lfHeight / 2;
    f.lfWeight = FW_NORMAL;
    f.lfOutPrecision = 1;
    f.lfClipPrecision = 2;
    f.lfPitchAndFamily = 0x11;
    f.lfFaceName[0] = u'\u660E';
    f.lfFaceName[1] = u'\u671D';
  }
  // Copied before the default font gets its own character set below, so the three differ only in
  // that field.
  d.lfAnsiVarFont = d.lfDefaultFont;
  d.lfAnsiFixFont = d.lfDefaultFont;
  d.lfAnsiVarFont.lfCharSet = ANSI_CHARSET;
  d.lfAnsiFixFont.lfCharSet = ANSI_CHARSET;
  USHORT oem = 0, ansi = 0;
  EngGetCurrentCodePage(&oem, &ansi);
  d.lfDefaultFont.lfCharSet = CharsetOfCodePage(ansi);

  // A repeated call replaces the palette. Clearing the field keeps a deleted handle out of the
  // PDEV if a later step fails.
  if (p->palette) {
    EngDeletePalette(p->palette);
    p->palette = nullptr;
  }
  HPALETTE palette;
  if (p->rasterMode && RasterMonochrome(p)) {
    // The pattern size is an index, in which a plain size and its _M form are neighbours; halving
    // joins them. HT_PATSIZE_8x8_M is 7, so 2 * (7 / 2 + 1) gives an edge of 8.
    const USHORT edge = static_cast<USHORT>(2 * (htPatternSize / 2 + 1));
    d.cxDither = d.cyDither = edge;
    d.iDitherFormat = BMF_1BPP;
    d.flGraphicsCaps |= GCAPS_FORCEDITHER;
    ULONG* entries = static_cast<ULONG*>(PoolAlloc(p->pool, 2 * sizeof(ULONG)));
    if (!entries) return FALSE;
    entries[0] = 0x000000;
    entries[1] = 0xFFFFFF;
    palette = EngCreatePalette(PAL_INDEXED, 2, entries, 0, 0, 0);
    // Freed before the palette is checked, so a failure leaves no pool memory behind.
    PoolFree(p->pool, entries);
  } else {
    d.iDitherFormat = BMF_24BPP;
    palette = EngCreatePalette(PAL_BGR, 0, nullptr, 0, 0, 0);
  }
  if (!palette) return FALSE;
  p->palette = palette;
  d.hpalDefault = palette;
  d.cFonts = 0;
  d.flGraphicsCaps2 = 0;
  if (out) std::memcpy(out, &d, std::min<size_t>(size, sizeof(d)));
  return TRUE;
}
