/*
 * Turns GDI bitmaps, masks and colour translations into image records on the PDEV's output stream.
 * The format helpers map between GDI's bitmap formats and the record formats, and they set the row
 * layout the rest relies on: rows padded to 32 bits. A source that does not have this layout can
 * be drawn into a temporary surface that does. BltHandOver is where the paths meet: it applies the
 * colour balance, writes the record and notes a failure in the PDEV's flags instead of its return
 * value.
 */
#include "drawing/draw_state.h"
#include "image/blt_internal.h"
#include "output/command_records.h"

#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <vector>

// Zero means the format carries no palette, which callers also use to turn away unsupported
// formats.
std::uint32_t BltPaletteEntries(int recordFormat) {
  return recordFormat == 0 ? 2 : recordFormat == 1 ? 16 : recordFormat == 2 ? 256 : 0;
}

std::uint32_t BltBitsOf(ULONG bitmapFormat) {
  switch (bitmapFormat) {
    case BMF_1BPP: return 1;
    case BMF_4BPP: return 4;
    case BMF_8BPP: return 8;
    case BMF_16BPP: return 16;
    case BMF_24BPP: return 24;
    case BMF_32BPP: return 32;
    default: return 0;
  }
}

ULONG BltBitmapFormatOf(int recordFormat) {
  return recordFormat == 0 ? BMF_1BPP : recordFormat == 1 ? BMF_4BPP : recordFormat == 2 ? BMF_8BPP : BMF_24BPP;
}

// Rows end on a 32-bit boundary: 10 pixels of 24 bits are 240 bits, (240 + 31) / 32 = 8 words, so
// 32 bytes.
std::uint64_t BltRecordStride(std::uint64_t width, std::uint32_t bits) { return (width * bits + 31) / 32 * 4; }

// 16 and 32 bits per pixel have no record format and give -1; such a bitmap has to be converted
// before it can be sent.
int BltRecordFormat(ULONG bitmapFormat) {
  switch (bitmapFormat) {
    case BMF_1BPP: return 0;
    case BMF_4BPP: return 1;
    case BMF_8BPP: return 2;
    case BMF_24BPP: return 4;
    default: return -1;
  }
}

namespace {

// Entry i of the translation; without a table, the translation's own answer.
std::uint32_t XlateEntry(XLATEOBJ* xlate, std::uint32_t i) {
  // Indexes beyond the table go to the engine rather than past its end.
  if (xlate->pulXlate && i < xlate->cEntries) return xlate->pulXlate[i];
  return XLATEOBJ_iXlate(xlate, i);
}

}  // namespace

// True when the translation is the plain grey ramp, so no palette need be sent. With 16 entries
// the step is 255 / 15 = 17, so entry 5 must be 0x555555. The entry count must match the format
// exactly.
bool BltGreyIdentity(XLATEOBJ* xlate, ULONG bitmapFormat) {
  const std::uint32_t entries = BltPaletteEntries(BltRecordFormat(bitmapFormat));
  if (!xlate || entries == 0 || xlate->cEntries != entries) return false;
  for (std::uint32_t i = 0; i < entries; ++i) {
    const std::uint32_t level = i * 255 / (entries - 1);
    if (XlateEntry(xlate, i) != (level << 16 | level << 8 | level)) return false;
  }
  return true;
}

// Null has two meanings: no palette is needed, or memory ran out. Only `failed` tells them apart.
// A palette returned belongs to the PDEV's pool.
std::uint8_t* BltPaletteOf(Pdev* pdev, XLATEOBJ* xlate, ULONG bitmapFormat, bool* failed) {
  *failed = false;
  const std::uint32_t entries = BltPaletteEntries(BltRecordFormat(bitmapFormat));
  if (!xlate || entries == 0 || BltGreyIdentity(xlate, bitmapFormat)) return nullptr;
  auto* palette = static_cast<std::uint8_t*>(PoolAlloc(pdev->pool, 3 * entries));
  if (!palette) {
    *failed = true;
    return nullptr;
  }
  // The device colour's bytes in memory order (blue, green, red); the fourth is dropped.
  for (std::uint32_t i = 0; i < entries; ++i) {
    // An entry of 0x112233 is stored as the bytes 33, 22, 11.
    const std::uint32_t c = XlateEntry(xlate, i);
    palette[3 * i] = static_cast<std::uint8_t>(c);
    palette[3 * i + 1] = static_cast<std::uint8_t>(c >> 8);
    palette[3 * i + 2] = static_cast<std::uint8_t>(c >> 16);
  }
  return palette;
}

// The format sits in the low bits, so it must be a valid one; -1 would set every flag.
std::uint32_t BltImageFlags(int recordFormat, XLATEOBJ* xlate) {
  std::uint32_t flags = static_cast<std::uint32_t>(recordFormat);
  if (xlate && (xlate->flXlate & XO_HOST_ICM)) flags |= IMAGE_HOST_ICM;
  return flags;
}

// Tells whether the bitmap's rows can be sent straight from its memory: a record format, a real
// size, and a row distance equal to the record stride, negative when the rows run bottom up.
bool BltRowsAsSent(const SURFOBJ* bitmap) {
  const int format = BltRecordFormat(bitmap->iBitmapFormat);
  if (format < 0 || !bitmap->pvScan0 || bitmap->sizlBitmap.cx <= 0 || bitmap->sizlBitmap.cy <= 0) return false;
  const std::int64_t stride =
      static_cast<std::int64_t>(BltRecordStride(static_cast<std::uint64_t>(bitmap->sizlBitmap.cx), BltBitsOf(bitmap->iBitmapFormat)));
  return bitmap->lDelta == (BltBottomUp(bitmap) ? -stride : stride);
}

SURFOBJ* BltTempSurface(Pdev* pdev, HSURF* handle, std::int32_t width, std::int32_t height, ULONG format) {
  *handle = nullptr;
  const std::uint32_t bits = BltBitsOf(format);
  if (!pdev || width <= 0 || height <= 0 || bits == 0) return nullptr;
  const std::uint64_t stride = ((static_cast<std::uint64_t>(width) * bits + 7) / 8 + 3) & ~std::uint64_t{3};
  if (stride > 0x7FFFFFFF) return nullptr;
  // The pixels start undefined because of BMF_NOZEROINIT, so the caller must fill the surface
  // before reading from it.
  HSURF surface = reinterpret_cast<HSURF>(
      EngCreateBitmap({width, height}, static_cast<LONG>(stride), format, BMF_TOPDOWN | BMF_NOZEROINIT, nullptr));
  if (!surface) return nullptr;
  SURFOBJ* so = nullptr;
  // No hooks are associated, so GDI does the drawing on this bitmap itself.
  if (EngAssociateSurface(surface, pdev->hdev, 0)) so = EngLockSurface(surface);
  if (!so) {
    EngDeleteSurface(surface);
    return nullptr;
  }
  *handle = surface;
  return so;
}

// The surface must be unlocked before it is deleted. Clearing both fields makes a repeated call do
// nothing.
void BltTemp::Release() {
  if (so_) EngUnlockSurface(so_);
  if (handle_) EngDeleteSurface(handle_);
  so_ = nullptr;
  handle_ = nullptr;
}

ColourAdjustment BltImageBalance(Pdev* pdev) {
  return pdev ? ItmColourAdjustment(pdev->context, AdjustedObject::Image) : ColourAdjustment{};
}

void BltAdjustBgr(std::uint8_t* bgr, std::uint64_t pixels, const ColourAdjustment& balance) {
  ColourAdjustBgr(balance, bgr, pixels);
}

// Returns TRUE even when the record could not be written; the failure shows only as
// PDEV_OUTPUT_FAILED. No row distance is passed, so the rows must already have the record stride.
BOOL BltHandOver(Pdev* pdev, std::int32_t x, std::int32_t y, std::int32_t width, std::int32_t height,
                 std::int32_t sourceX, std::int32_t sourceY, std::uint32_t sourceWidth, std::uint32_t sourceRows,
                 std::uint32_t flags, const std::uint8_t* firstRow, const std::uint8_t* palette, BOOL bottomUp) {
  if (width == 0 || height == 0 || sourceWidth == 0 || sourceRows == 0) return TRUE;  // nothing to draw
  // Under a colour balance an indexed image goes with its palette adjusted, a 24-bit one
  // with its rows adjusted (copied top row first); a mask without palette stays as it is.
  std::vector<std::uint8_t> adjustedPalette, adjustedRows;
  // The two vectors are declared outside this block because `palette` and `firstRow` may point
  // into them until the record is written.
  if (const ColourAdjustment balance = BltImageBalance(pdev); !balance.Neutral()) {
    const std::uint32_t format = flags & IMAGE_FORMAT_MASK;
    if (format <= 2) {
      if (palette && !(flags & IMAGE_NO_PALETTE)) {
        const std::uint32_t entries = format == 0 ? 2 : format == 1 ? 16 : 256;
        adjustedPalette.assign(palette, palette + 3 * entries);
        BltAdjustBgr(adjustedPalette.data(), entries, balance);
        palette = adjustedPalette.data();
      }
    } else {
      const std::uint64_t stride = BltRecordStride(sourceWidth, 24);
      adjustedRows.resize(stride * sourceRows);
      for (std::uint64_t i = 0; i < sourceRows; ++i) {
        // `firstRow` is the top row in either direction. With a stride of 32, row 2 of a bottom-up
        // image starts 64 bytes before it.
        const std::uint8_t* row = bottomUp ? firstRow - static_cast<std::ptrdiff_t>(i * stride) : firstRow + i * stride;
        std::memcpy(adjustedRows.data() + i * stride, row, stride);
        BltAdjustBgr(adjustedRows.data() + i * stride, sourceWidth, balance);
      }
      firstRow = adjustedRows.data();
      // The copy runs top down whatever the source did, so the direction has to change along with
      // the pointer.
      bottomUp = FALSE;
    }
  }
  OutputStream* out = &pdev->output;
  const std::uint8_t* record = CmdImage(out, x, y, width, height, sourceX, sourceY, sourceWidth, sourceRows, flags,
                                        firstRow, palette, bottomUp);
  // CmdImage marks the output failed when part of its record had left; then nothing
  // would mend the page.
  if (!record && !(pdev->flags & PDEV_OUTPUT_FAILED))
    record = BltWriteImageRows(out, x, y, width, height, sourceX, sourceY, sourceWidth, sourceRows, flags, firstRow,
                               palette, bottomUp);
  if (!record) pdev->flags |= PDEV_OUTPUT_FAILED;
  return TRUE;
}

BOOL BltHandOverBitmap(Pdev* pdev, SURFOBJ* bitmap, std::int32_t x, std::int32_t y, std::int32_t width,
                       std::int32_t height, std::int32_t sourceX, std::int32_t sourceY, std::uint32_t sourceWidth,
                       std::uint32_t sourceRows, std::uint32_t flags, const std::uint8_t* palette) {
  // `pvScan0` addresses the top row even for a bottom-up bitmap, which is what BltHandOver
  // expects.
  return BltHandOver(pdev, x, y, width, height, sourceX, sourceY, sourceWidth, sourceRows, flags,
                     static_cast<const std::uint8_t*>(bitmap->pvScan0), palette, BltBottomUp(bitmap) ? TRUE : FALSE);
}

// First half of a masked image: the mask is ORed onto the page, turning it white where the mask
// bits are 1. The image the caller sends next is ANDed, so it shows there, and white image pixels
// elsewhere leave the page unchanged.
BOOL BltMaskPrePass(Pdev* pdev, SURFOBJ* mask, const POINTL* maskPoint, bool invert, std::int32_t x, std::int32_t y,
                    std::int32_t destWidth, std::int32_t destHeight, std::int32_t width, std::int32_t height) {
  {
    BltTemp temp(pdev, width, height, BMF_1BPP);
    if (!temp) return FALSE;
    RECTL all{0, 0, width, height};
    POINTL origin = maskPoint ? *maskPoint : POINTL{0, 0};
    // The inverted copy depends on this fill: 0x6666 XORs the mask onto ones, so 1 becomes 0 and 0
    // becomes 1.
    if (!EngEraseSurface(temp.get(), &all, 0xFFFFFF)) return FALSE;
    if (!EngBitBlt(temp.get(), mask, nullptr, nullptr, nullptr, &all, &origin, nullptr, nullptr, nullptr,
                   invert ? 0x6666 : 0xCCCC))
      return FALSE;
    if (!DrawSetRop(pdev, 0xEE)) return FALSE;
    BltHandOverBitmap(pdev, temp.get(), x, y, destWidth, destHeight, 0, 0, static_cast<std::uint32_t>(width),
                      static_cast<std::uint32_t>(height), 0, nullptr);
  }
  // The AND operation stays set on return, ready for the caller's image.
  return DrawSetRop(pdev, 0x88);
}

