// BltSourceCore: DrvBitBlt with a source bitmap, a one-bit mask image first for the
// masked ROP4s.
#include "image/blt_internal.h"
#include "output/command_records.h"

#include <algorithm>
#include <cstdlib>

// The image is sent from the caller's bits when size and layout match and no mask is involved;
// otherwise the engine first draws it into a temporary of the target's size.
BOOL BltSourceCore(Pdev* pdev, XLATEOBJ* xlate, SURFOBJ* source, const RECTL* target, const POINTL* sourcePoint,
                   SURFOBJ* mask, const POINTL* maskPoint, ROP4 rop4) {
  if (!pdev || !source || !sourcePoint || !target || source->iType != STYPE_BITMAP || !source->pvScan0) return FALSE;
  const std::int32_t W = source->sizlBitmap.cx, H = source->sizlBitmap.cy;
  const POINTL from = *sourcePoint;
  if (from.x < 0 || from.y < 0 || from.x >= W || from.y >= H) return FALSE;  // checked before anything is read
  const std::int32_t x = std::min(target->left, target->right), y = std::min(target->top, target->bottom);
  // The signed sizes are kept beside the absolute ones: a mirrored target has a negative w or h,
  // never equals W or H, and so takes the temporary.
  const std::int64_t w = std::int64_t{target->right} - target->left, h = std::int64_t{target->bottom} - target->top;
  const std::int64_t aw = std::llabs(w), ah = std::llabs(h);
  if (aw == 0 || ah == 0) return TRUE;
  // The record and the temporary take signed 32-bit sizes.
  if (aw > 0x7FFFFFFF || ah > 0x7FFFFFFF) return FALSE;
  const auto width = static_cast<std::int32_t>(aw), height = static_cast<std::int32_t>(ah);
  const int sourceFormat = BltRecordFormat(source->iBitmapFormat);
  const bool masked = BltMaskedRop(rop4, mask);
  const bool convert = w != W || h != H || !BltRowsAsSent(source) || masked;
  const int format = sourceFormat < 0 ? 4 : sourceFormat;
  std::uint32_t flags = BltImageFlags(format, xlate) | IMAGE_FROM_BLT_SOURCE;

  // The mask has to go out before the image, because this step also puts in force the raster
  // operation the image is then drawn under.
  if (masked && !BltMaskPrePass(pdev, mask, maskPoint, (rop4 & 0xFFFF) == 0xCCAA, x, y, width, height, width, height))
    return FALSE;

  if (!convert) {
    bool failed = false;
    BltPoolBuffer palette(pdev, BltPaletteOf(pdev, xlate, source->iBitmapFormat, &failed));
    if (failed) return FALSE;
    return BltHandOverBitmap(pdev, source, x, y, width, height, from.x, from.y, static_cast<std::uint32_t>(width),
                             static_cast<std::uint32_t>(height), flags, palette.get());
  }
  const ULONG tempFormat = BltBitmapFormatOf(format);
  BltTemp temp(pdev, width, height, tempFormat);
  if (!temp) return FALSE;
  RECTL all{0, 0, width, height};
  POINTL origin = from;
  // With equal formats the indices are copied unchanged and the palette below carries the
  // translation; passing xlate here as well would translate twice.
  XLATEOBJ* copyXlate = tempFormat == source->iBitmapFormat ? nullptr : xlate;
  if (masked) {
    POINTL maskFrom = maskPoint ? *maskPoint : POINTL{0, 0};
    // A new temporary has undefined content, and the 0xAA half of the ROP4 leaves its pixels as
    // they are. Erasing first makes those pixels white in a 24-bit temporary, and white under
    // raster operation 0x88 (source AND destination) leaves the page unchanged.
    if (!EngEraseSurface(temp.get(), &all, 0xFFFFFF) ||
        !EngBitBlt(temp.get(), source, mask, nullptr, copyXlate, &all, &origin, &maskFrom, nullptr, nullptr, rop4))
      return FALSE;
  } else if (!EngBitBlt(temp.get(), source, nullptr, nullptr, copyXlate, &all, &origin, nullptr, nullptr, nullptr,
                        0xCCCC)) {
    return FALSE;
  }
  bool failed = false;
  // The palette follows the temporary's format, not the source's: a source turned into 24 bits
  // needs none.
  BltPoolBuffer palette(pdev, BltPaletteOf(pdev, xlate, tempFormat, &failed));
  if (failed) return FALSE;
  // The source offset is 0, 0 because the temporary already begins at the requested source point.
  return BltHandOverBitmap(pdev, temp.get(), x, y, width, height, 0, 0, static_cast<std::uint32_t>(width),
                           static_cast<std::uint32_t>(height), flags, palette.get());
}
