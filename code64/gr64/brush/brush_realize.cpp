// DrvRealizeBrush and DrvDitherColor: pattern and hatch brushes become 32 x 32 device
// tiles; solid colours are left to GDI's halftone.
#include "brush/brush_realize.h"

#include "entry/pdev_hooks.h"

#include <cstddef>
#include <cstring>

constinit const std::array<std::array<std::uint8_t, 8>, 6> HatchPatterns = {{
    {0x00, 0x00, 0x00, 0x00, 0xFF, 0x00, 0x00, 0x00},  // HS_HORIZONTAL
    {0x08, 0x08, 0x08, 0x08, 0x08, 0x08, 0x08, 0x08},  // HS_VERTICAL
    {0x80, 0x40, 0x20, 0x10, 0x08, 0x04, 0x02, 0x01},  // HS_FDIAGONAL
    {0x01, 0x02, 0x04, 0x08, 0x10, 0x20, 0x40, 0x80},  // HS_BDIAGONAL
    {0x08, 0x08, 0x08, 0x08, 0xFF, 0x08, 0x08, 0x08},  // HS_CROSS
    {0x81, 0x42, 0x24, 0x18, 0x18, 0x24, 0x42, 0x81},  // HS_DIAGCROSS
}};

namespace {

constexpr ULONG kBlack = 0x000000;
constexpr ULONG kWhite = 0xFFFFFF;

// Bits per pixel of the pattern formats a brush can come in; 0 for any other.
int PatternBits(ULONG format) {
  switch (format) {
    case BMF_1BPP: return 1;
    case BMF_4BPP: return 4;
    case BMF_8BPP: return 8;
    case BMF_16BPP: return 16;
    case BMF_24BPP: return 24;
    case BMF_32BPP: return 32;
    default: return 0;
  }
}

// Rows are read in picture order through pvScan0 and lDelta, so a bottom-up pattern
// gives the same tile as the same pattern stored top-down, and no byte outside a row is
// read. A pattern needs pixels and rows that hold its width.
bool HasPixels(const SURFOBJ* p) {
  if (!p->pvScan0 || p->sizlBitmap.cx <= 0 || p->sizlBitmap.cy <= 0) return false;
  const std::int64_t rowBytes = (static_cast<std::int64_t>(p->sizlBitmap.cx) * PatternBits(p->iBitmapFormat) + 7) / 8;
  const std::int64_t delta = p->lDelta < 0 ? -static_cast<std::int64_t>(p->lDelta) : p->lDelta;
  return delta >= rowBytes;
}

const std::uint8_t* Row(const SURFOBJ* p, LONG y) {
  return static_cast<const std::uint8_t*>(p->pvScan0) + static_cast<std::ptrdiff_t>(y) * p->lDelta;
}
bool Is8x8(const SURFOBJ* p) { return p->sizlBitmap.cx == 8 && p->sizlBitmap.cy == 8; }

// A colour of the translation's table; `missing` without a table or past its end.
ULONG Entry(const XLATEOBJ* x, ULONG index, ULONG missing) {
  return x && x->pulXlate && index < x->cEntries ? x->pulXlate[index] : missing;
}

// A 24-bit pixel read as blue * 65536 + green * 256 + red.
ULONG Packed24(const std::uint8_t* px) {
  return static_cast<ULONG>(px[0]) << 16 | static_cast<ULONG>(px[1]) << 8 | px[2];
}
ULONG SwapRedBlue(ULONG c) { return (c & 0xFF) << 16 | (c & 0xFF00) | ((c >> 16) & 0xFF); }

bool SourceBit(const SURFOBJ* p, LONG x, LONG y) { return (Row(p, y)[x >> 3] >> (7 - (x & 7))) & 1; }

// The device colour (red in bits 16 to 23, blue in the low byte) of a colour pattern's pixel.
ULONG PixelColor(const SURFOBJ* p, const XLATEOBJ* xlate, LONG x, LONG y) {
  const std::uint8_t* row = Row(p, y);
  switch (p->iBitmapFormat) {
    case BMF_4BPP: return Entry(xlate, (x & 1) ? row[x >> 1] & 0x0F : row[x >> 1] >> 4, kBlack);
    case BMF_8BPP: return Entry(xlate, row[x], kBlack);
    case BMF_16BPP: {
      // 5-5-5, each channel scaled by 255/32: the printer's 16-bit patterns have always
      // been sent so, a full channel (31) as 247.
      const ULONG v = row[2 * x] | static_cast<ULONG>(row[2 * x + 1]) << 8;
      const ULONG blue = (v & 0x1F) * 255 / 32, green = ((v >> 5) & 0x1F) * 255 / 32,
                  red = ((v >> 10) & 0x1F) * 255 / 32;
      return red << 16 | green << 8 | blue;
    }
    case BMF_24BPP: return SwapRedBlue(Packed24(row + 3 * x));
    case BMF_32BPP: return SwapRedBlue(Packed24(row + 4 * x));
    default: return kBlack;
  }
}

RealizedBrush* AllocateBrush(BRUSHOBJ* pbo, std::uint16_t type) {
  const bool mono = type == BRUSH_TWO_COLOR;
  const std::size_t bytes = sizeof(RealizedBrush) + (mono ? kMonoTileBytes : kColorTileBytes);
  auto* brush = static_cast<RealizedBrush*>(BRUSHOBJ_pvAllocRbrush(pbo, static_cast<ULONG>(bytes)));
  if (!brush) return nullptr;
  std::memset(brush, 0, bytes);
  brush->type = type;
  brush->bitsPerPixel = mono ? 1 : 24;
  brush->size = kBrushTileEdge;
  if (!mono) brush->backgroundColor = kWhite;
  return brush;
}

void SetTileBit(std::uint8_t* tile, int x, int y) {
  tile[y * (kBrushTileEdge / 8) + (x >> 3)] |= static_cast<std::uint8_t>(0x80 >> (x & 7));
}
void PutTileColor(std::uint8_t* tile, int x, int y, ULONG color) {
  std::uint8_t* px = tile + y * kColorTileRowBytes + 3 * x;
  px[0] = static_cast<std::uint8_t>(color);        // blue
  px[1] = static_cast<std::uint8_t>(color >> 8);   // green
  px[2] = static_cast<std::uint8_t>(color >> 16);  // red
}

// The two-colour tile of a one-bit pattern, or of an 8 x 8 24-bit one whose colours are
// `colours`. A tile bit of 1 is a source bit of 0, or the first colour.
BOOL RealizeTwoColour(BRUSHOBJ* pbo, const SURFOBJ* p, const XLATEOBJ* xlate, const ULONG* colours) {
  RealizedBrush* brush = AllocateBrush(pbo, BRUSH_TWO_COLOR);
  if (!brush) return FALSE;
  std::uint8_t* tile = BrushTile(*brush);
  const bool oneBit = p->iBitmapFormat == BMF_1BPP;
  auto tileBit = [&](LONG x, LONG y) {
    return oneBit ? !SourceBit(p, x, y) : Packed24(Row(p, y) + 3 * x) == colours[0];
  };
  const LONG cx = p->sizlBitmap.cx, cy = p->sizlBitmap.cy;
  for (int y = 0; y < kBrushTileEdge; ++y)
    for (int x = 0; x < kBrushTileEdge; ++x) {
      // An 8 x 8 pattern is doubled to 16 x 16 and laid twice each way; another is laid
      // as it is.
      const bool set = Is8x8(p) ? tileBit((x / 2) % 8, (y / 2) % 8) : tileBit(x % cx, y % cy);
      if (set) SetTileBit(tile, x, y);
    }
  if (oneBit) {
    brush->foregroundColor = Entry(xlate, 0, kBlack);
    brush->backgroundColor = Entry(xlate, 1, kWhite);
  } else {
    brush->foregroundColor = SwapRedBlue(colours[0]);
    brush->backgroundColor = SwapRedBlue(colours[1]);
  }
  return TRUE;
}

BOOL RealizeColourTile(Pdev* pdev, BRUSHOBJ* pbo, SURFOBJ* p, XLATEOBJ* xlate) {
  RealizedBrush* brush = AllocateBrush(pbo, BRUSH_COLOR_TILE);
  if (!brush) return FALSE;
  std::uint8_t* tile = BrushTile(*brush);
  if (PatternBits(p->iBitmapFormat) == 0) return TRUE;  // a format no brush comes in: a black tile
  // Patterns of 8 and 24 bits of another size than 8 x 8 are resampled by the engine.
  if (p->iBitmapFormat == BMF_8BPP && BrsStretchToTile(pdev, p, xlate, tile)) return TRUE;
  if (p->iBitmapFormat == BMF_24BPP && BrsStretchToTile(pdev, p, nullptr, tile)) return TRUE;
  // Otherwise the pattern is laid unscaled: an 8 x 8 one four times each way.
  const LONG cx = p->sizlBitmap.cx, cy = p->sizlBitmap.cy;
  for (int y = 0; y < kBrushTileEdge; ++y)
    for (int x = 0; x < kBrushTileEdge; ++x) PutTileColor(tile, x, y, PixelColor(p, xlate, x % cx, y % cy));
  return TRUE;
}

BOOL RealizeHatch(BRUSHOBJ* pbo, const XLATEOBJ* xlate, ULONG iHatch) {
  RealizedBrush* brush = AllocateBrush(pbo, BRUSH_TWO_COLOR);
  if (!brush) return FALSE;
  std::uint8_t* tile = BrushTile(*brush);
  const auto& rows = HatchPatterns[iHatch];
  // Each hatch pixel becomes 4 x 4 tile pixels.
  for (int y = 0; y < kBrushTileEdge; ++y)
    for (int x = 0; x < kBrushTileEdge; ++x)
      if ((rows[y / 4] >> (7 - x / 4)) & 1) SetTileBit(tile, x, y);
  brush->foregroundColor = Entry(xlate, 1, kBlack);
  brush->backgroundColor = Entry(xlate, 0, kWhite);
  return TRUE;
}

}  // namespace

BOOL BrsTwoColours(const SURFOBJ* pattern, ULONG colours[2]) {
  if (!pattern || pattern->iBitmapFormat != BMF_24BPP || !Is8x8(pattern) || !HasPixels(pattern)) return FALSE;
  colours[0] = Packed24(Row(pattern, 0));
  colours[1] = 0;
  bool second = false;
  for (LONG y = 0; y < 8; ++y)
    for (LONG x = 0; x < 8; ++x) {
      const ULONG c = Packed24(Row(pattern, y) + 3 * x);
      if (c == colours[0]) continue;
      if (!second) {
        colours[1] = c;
        second = true;
      } else if (c != colours[1]) {
        return FALSE;
      }
    }
  return TRUE;
}

BOOL BrsStretchToTile(Pdev* pdev, SURFOBJ* pattern, XLATEOBJ* xlate, std::uint8_t* tile) {
  if (Is8x8(pattern)) return FALSE;
  const LONG cx = pattern->sizlBitmap.cx;
  const LONG side = cx <= 2 ? 4 : cx <= 4 ? 8 : cx <= 10 ? 16 : 32;
  HBITMAP bitmap = EngCreateBitmap({side, side}, (side * 3 + 3) & ~3, BMF_24BPP, BMF_TOPDOWN, nullptr);
  if (!bitmap) return FALSE;
  const HSURF surface = reinterpret_cast<HSURF>(bitmap);
  SURFOBJ* square = EngAssociateSurface(surface, pdev->hdev, 0) ? EngLockSurface(surface) : nullptr;
  if (!square) {
    EngDeleteSurface(surface);
    return FALSE;
  }
  RECTL whole{0, 0, side, side};
  RECTL source{0, 0, cx, pattern->sizlBitmap.cy};
  const BOOL stretched = EngStretchBlt(square, pattern, nullptr, nullptr, xlate, nullptr, nullptr, &whole, &source,
                                       nullptr, COLORONCOLOR);
  if (stretched) {
    for (int y = 0; y < kBrushTileEdge; ++y) {
      const std::uint8_t* row = static_cast<const std::uint8_t*>(square->pvScan0) +
                                static_cast<std::ptrdiff_t>(y % side) * square->lDelta;
      for (int x = 0; x < kBrushTileEdge; x += side)
        std::memcpy(tile + y * kColorTileRowBytes + 3 * x, row, static_cast<std::size_t>(side) * 3);
    }
  }
  EngUnlockSurface(square);
  EngDeleteSurface(surface);
  return stretched;
}

extern "C" {

BOOL WINAPI DrvRealizeBrush(BRUSHOBJ* pbo, SURFOBJ* psoTarget, SURFOBJ* psoPattern, SURFOBJ*, XLATEOBJ* pxlo,
                            ULONG iHatch) {
  Pdev* pdev = PdevFromHandle(psoTarget ? psoTarget->dhpdev : nullptr);
  if (!pdev || !pbo) return FALSE;
  if (iHatch < HS_DDI_MAX) return RealizeHatch(pbo, pxlo, iHatch);
  if (!psoPattern || !HasPixels(psoPattern)) return FALSE;
  ULONG colours[2] = {0, 0};
  if (psoPattern->iBitmapFormat == BMF_1BPP || BrsTwoColours(psoPattern, colours))
    return RealizeTwoColour(pbo, psoPattern, pxlo, colours);
  return RealizeColourTile(pdev, pbo, psoPattern, pxlo);
}

// Solid colours are never dithered here: GDI halftones them.
ULONG WINAPI DrvDitherColor(DHPDEV, ULONG, ULONG, ULONG*) { return DCR_HALFTONE; }

}  // extern "C"
