// BltCopyCore (DrvCopyBits and the band transfer) and BltImage24Rect.
#include "image/blt_internal.h"
#include "output/command_records.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace {

// The smaller corner and the absolute size of a rectangle.
struct Box {
  std::int32_t x, y;
  // Sizes are 64-bit because the distance between two 32-bit coordinates can exceed 32 signed
  // bits: from -2147483648 to 2147483647 it is 4294967295.
  std::int64_t w, h;
};
// A mirrored rectangle gives the same box as an upright one: left 10 and right 4 become x 4, w 6.
// One operand is widened first so that the subtraction cannot overflow.
Box BoxOf(const RECTL& r) {
  return {std::min(r.left, r.right), std::min(r.top, r.bottom), std::llabs(std::int64_t{r.right} - r.left),
          std::llabs(std::int64_t{r.bottom} - r.top)};
}

// The right and bottom edges are exclusive, so a bitmap with a width or height of 0 holds no
// point.
bool Inside(const SURFOBJ* bitmap, const POINTL& p) {
  return p.x >= 0 && p.y >= 0 && p.x < bitmap->sizlBitmap.cx && p.y < bitmap->sizlBitmap.cy;
}

}  // namespace

// Tries the caller's whole bitmap first, then a 24-bit part read straight from its rows, and last
// a temporary bitmap filled by the engine. Pixels go out one to one; a destination larger than the
// source is cut, not stretched.
BOOL BltCopyCore(Pdev* pdev, XLATEOBJ* xlate, SURFOBJ* source, const POINTL* sourcePoint, const RECTL* dest) {
  if (!pdev || !source || !dest || source->iType != STYPE_BITMAP || !source->pvScan0) return FALSE;
  const POINTL from = sourcePoint ? *sourcePoint : POINTL{0, 0};
  if (!Inside(source, from)) return FALSE;  // GDI's geometry is checked before it is read
  const Box box = BoxOf(*dest);
  if (box.w == 0 || box.h == 0) return TRUE;
  const std::int64_t W = source->sizlBitmap.cx, H = source->sizlBitmap.cy;
  const int sourceFormat = BltRecordFormat(source->iBitmapFormat);
  // A whole bitmap from its own origin, rows as the record lays them out: the caller's bits.
  if (box.w == W && box.h == H && from.x == 0 && from.y == 0 && BltRowsAsSent(source)) {
    bool failed = false;
    BltPoolBuffer palette(pdev, BltPaletteOf(pdev, xlate, source->iBitmapFormat, &failed));
    if (failed) return FALSE;
    return BltHandOverBitmap(pdev, source, box.x, box.y, static_cast<std::int32_t>(W), static_cast<std::int32_t>(H),
                             0, 0, static_cast<std::uint32_t>(W), static_cast<std::uint32_t>(H),
                             BltImageFlags(sourceFormat, xlate), palette.get());
  }
  // A null result is not final: a rectangle reaching past the bitmap, or a record that cannot be
  // reserved in one piece, goes on to the temporary below.
  if (source->iBitmapFormat == BMF_24BPP && BltImage24Rect(pdev, source, &from, dest)) return TRUE;

  // A part of the bitmap, another format or another row layout: through a temporary in
  // the record's format, as much of the rectangle as the bitmap holds.
  const std::int32_t w = static_cast<std::int32_t>(std::min(box.w, W - from.x));
  const std::int32_t h = static_cast<std::int32_t>(std::min(box.h, H - from.y));
  // A format that is never sent as it is becomes 24 bits, which needs no palette.
  const int format = sourceFormat < 0 ? 4 : sourceFormat;
  const ULONG tempFormat = BltBitmapFormatOf(format);
  BltTemp temp(pdev, w, h, tempFormat);
  if (!temp) return FALSE;
  RECTL all{0, 0, w, h};
  POINTL origin = from;
  // Equal formats keep their indices: the record's palette translates them.
  if (!EngCopyBits(temp.get(), source, nullptr, tempFormat == source->iBitmapFormat ? nullptr : xlate, &all, &origin))
    return FALSE;
  bool failed = false;
  BltPoolBuffer palette(pdev, BltPaletteOf(pdev, xlate, tempFormat, &failed));
  if (failed) return FALSE;
  return BltHandOverBitmap(pdev, temp.get(), box.x, box.y, w, h, 0, 0, static_cast<std::uint32_t>(w),
                           static_cast<std::uint32_t>(h), BltImageFlags(format, xlate), palette.get());
}

// Header and rows are reserved as one block after every check, so a null return leaves no partial
// record behind.
std::uint8_t* BltImage24Rect(Pdev* pdev, SURFOBJ* source, const POINTL* sourcePoint, const RECTL* dest) {
  if (!pdev || !source || !dest || !sourcePoint || source->iBitmapFormat != BMF_24BPP || !source->pvScan0)
    return nullptr;
  const Box box = BoxOf(*dest);
  const POINTL from = *sourcePoint;
  // The sums are 64-bit, so a huge box cannot wrap past the test. Passing it also bounds w and h
  // by the bitmap's size, which the casts below rely on.
  if (box.w == 0 || box.h == 0 || from.x < 0 || from.y < 0 || from.x + box.w > source->sizlBitmap.cx ||
      from.y + box.h > source->sizlBitmap.cy)
    return nullptr;
  const std::uint64_t stride = BltRecordStride(static_cast<std::uint64_t>(box.w), 24);
  const std::uint64_t size = kImageHeaderSize + stride * static_cast<std::uint64_t>(box.h);
  // The record's size is held in 32 bits; a larger one would be truncated by the casts below.
  if (size > 0xFFFFFFFCu) return nullptr;
  std::uint8_t* r = OutReserve(&pdev->output, static_cast<std::uint32_t>(size));
  if (!r) return nullptr;
  const auto w = static_cast<std::int32_t>(box.w), h = static_cast<std::int32_t>(box.h);
  CmdPutImageHeader(r, 4 | IMAGE_NO_PALETTE, static_cast<std::uint32_t>(size), box.x, box.y, w, h, 0, 0,
                    static_cast<std::uint32_t>(w), static_cast<std::uint32_t>(h));
  const auto* top = static_cast<const std::uint8_t*>(source->pvScan0);
  const std::size_t rowBytes = static_cast<std::size_t>(w) * 3;
  std::uint8_t* out = r + kImageHeaderSize;
  const ColourAdjustment balance = BltImageBalance(pdev);
  for (std::int32_t i = 0; i < h; ++i, out += stride) {
    // The row offset is signed because lDelta is negative for a bottom-up bitmap: with lDelta -16
    // and from {2, 3}, the first row starts at top - 48 + 6.
    const std::uint8_t* row = top + static_cast<std::ptrdiff_t>(from.y + i) * source->lDelta + std::size_t(from.x) * 3;
    std::memcpy(out, row, rowBytes);
    // The balance is applied to the copy in the output, so the caller's bitmap keeps its colours.
    BltAdjustBgr(out, static_cast<std::uint64_t>(w), balance);
    std::memset(out + rowBytes, 0, stride - rowBytes);
  }
  return r;
}
