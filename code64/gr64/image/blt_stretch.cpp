// BltStretchCore: DrvStretchBlt and DrvStretchBltROP. The printer scales an image it can
// take as it is; the engine scales first what is mirrored, a part of a bitmap, masked, or
// (with the image-reduction flag) a 24- or 32-bit image the printer would reduce.
#include "image/blt_internal.h"
#include "output/command_records.h"

#include <algorithm>
#include <cstdlib>

namespace {

// Nothing of the source is read outside the bitmap: the larger coordinate at most the
// size, the smaller at least 0 (a size of 0 leaves the rectangle as it is).
RECTL Clamped(RECTL r, std::int32_t W, std::int32_t H) {
  auto clamp = [](LONG& a, LONG& b, std::int32_t size) {
    if (size == 0) return;
    LONG& larger = a >= b ? a : b;
    LONG& smaller = a >= b ? b : a;
    larger = std::min<LONG>(larger, size);
    smaller = std::max<LONG>(smaller, 0);
  };
  clamp(r.top, r.bottom, H);
  clamp(r.left, r.right, W);
  return r;
}

// The rectangle a converted image is drawn into: mirrored as the destination is.
RECTL Intermediate(std::int32_t width, std::int32_t height, bool mirrorX, bool mirrorY, std::int32_t k = 1) {
  RECTL r{0, 0, width, height};
  if (mirrorX) std::swap(r.left, r.right);
  if (mirrorY) std::swap(r.top, r.bottom);
  r.left /= k;
  r.top /= k;
  r.right /= k;
  r.bottom /= k;
  return r;
}

}  // namespace

BOOL BltStretchCore(Pdev* pdev, XLATEOBJ* xlate, SURFOBJ* source, COLORADJUSTMENT* colorAdjustment,
                    POINTL* halftoneOrigin, const RECTL* dest, const RECTL* sourceRect, SURFOBJ* mask,
                    POINTL* maskPoint, ROP4 rop4) {
  if (!pdev || !source || !dest || !sourceRect || source->iType != STYPE_BITMAP || !source->pvScan0) return FALSE;
  const std::int32_t W = source->sizlBitmap.cx, H = source->sizlBitmap.cy;
  RECTL clamped = Clamped(*sourceRect, W, H);
  const std::int32_t x0 = std::min(dest->left, dest->right), y0 = std::min(dest->top, dest->bottom);
  const std::int64_t dw = std::int64_t{dest->right} - dest->left, dh = std::int64_t{dest->bottom} - dest->top;
  const std::int64_t sx = clamped.left, sy = clamped.top;
  std::int64_t sw = std::int64_t{clamped.right} - clamped.left, sh = std::int64_t{clamped.bottom} - clamped.top;
  if (dw == 0 || dh == 0 || sw == 0 || sh == 0) return TRUE;  // an empty image draws nothing
  if (std::llabs(dw) > 0x7FFFFFFF || std::llabs(dh) > 0x7FFFFFFF) return FALSE;
  const auto destWidth = static_cast<std::int32_t>(std::llabs(dw)), destHeight = static_cast<std::int32_t>(std::llabs(dh));
  const int sourceFormat = BltRecordFormat(source->iBitmapFormat);
  const int format = sourceFormat < 0 ? 4 : sourceFormat;
  const ULONG tempFormat = BltBitmapFormatOf(format);
  const bool greyIdentity = BltGreyIdentity(xlate, source->iBitmapFormat);
  const bool masked = BltMaskedRop(rop4, mask);
  bool convert = sw != W || sh != H || dw < 0 || dh < 0 || !BltRowsAsSent(source) || masked;
  // The engine reduces what the printer would: the image goes at the destination's size.
  std::int64_t tw = std::llabs(sw), th = std::llabs(sh);
  const bool copies = pdev->rop.valid && pdev->rop.rop3 == 0xCC;
  if (pdev->imageReduction && copies &&
      (source->iBitmapFormat == BMF_24BPP || source->iBitmapFormat == BMF_32BPP) &&
      (std::llabs(dw) < std::llabs(sw) || std::llabs(dh) < std::llabs(sh))) {
    convert = true;
    tw = destWidth;
    th = destHeight;
  }
  std::uint32_t flags = BltImageFlags(format, xlate);
  if (!convert) {
    bool failed = false;
    BltPoolBuffer palette(pdev, BltPaletteOf(pdev, xlate, source->iBitmapFormat, &failed));
    if (failed) return FALSE;
    return BltHandOverBitmap(pdev, source, x0, y0, destWidth, destHeight, static_cast<std::int32_t>(sx),
                             static_cast<std::int32_t>(sy), static_cast<std::uint32_t>(sw),
                             static_cast<std::uint32_t>(sh), flags, palette.get());
  }

  const bool mirrorX = dw < 0, mirrorY = dh < 0;
  const auto width = static_cast<std::int32_t>(tw), height = static_cast<std::int32_t>(th);
  if (masked && !BltMaskPrePass(pdev, mask, maskPoint, (rop4 & 0xFFFF) == 0xCCAA, x0, y0, destWidth, destHeight, width,
                                height))
    return FALSE;
  XLATEOBJ* copyXlate = tempFormat == source->iBitmapFormat ? nullptr : xlate;
  RECTL intermediate = Intermediate(width, height, mirrorX, mirrorY);
  BltTemp temp(pdev, width, height, tempFormat);
  if (temp) {
    if (masked) {
      RECTL all{0, 0, width, height};
      if (!EngEraseSurface(temp.get(), &all, 0xFFFFFF) ||
          !EngStretchBltROP(temp.get(), source, mask, nullptr, copyXlate, colorAdjustment, halftoneOrigin,
                            &intermediate, &clamped, maskPoint, COLORONCOLOR, nullptr, rop4))
        return FALSE;
    } else if (!EngStretchBlt(temp.get(), source, nullptr, nullptr, copyXlate, colorAdjustment, halftoneOrigin,
                              &intermediate, &clamped, nullptr, COLORONCOLOR)) {
      return FALSE;
    }
  } else if (source->iBitmapFormat == BMF_24BPP || source->iBitmapFormat == BMF_32BPP ||
             source->iBitmapFormat == BMF_8BPP) {
    // No room for the image at once: a row at a time.
    return BltLargeImage(pdev, source, &clamped, dest, xlate, colorAdjustment, halftoneOrigin,
                         greyIdentity ? TRUE : FALSE)
               ? TRUE
               : FALSE;
  } else {
    // Smaller temporaries, a half to a fifth of the size; the printer enlarges the image.
    bool made = false;
    for (std::int32_t k = 2; k <= 5 && !made; ++k) {
      const std::int32_t nw = width / k, nh = height / k;
      if (nw == 0 || nh == 0) return FALSE;
      BltTemp smaller(pdev, nw, nh, tempFormat);
      if (!smaller) continue;
      RECTL reduced = Intermediate(width, height, mirrorX, mirrorY, k);
      if (!EngStretchBlt(smaller.get(), source, nullptr, nullptr, copyXlate, colorAdjustment, halftoneOrigin,
                         &reduced, &clamped, nullptr, COLORONCOLOR))
        return FALSE;
      temp.Swap(smaller);
      made = true;
      flags |= IMAGE_REDUCED;
    }
    if (!made) return FALSE;
  }
  SURFOBJ* image = temp.get();
  bool failed = false;
  BltPoolBuffer palette(pdev, BltPaletteOf(pdev, xlate, tempFormat, &failed));
  if (failed) return FALSE;
  return BltHandOverBitmap(pdev, image, x0, y0, destWidth, destHeight, 0, 0,
                           static_cast<std::uint32_t>(image->sizlBitmap.cx),
                           static_cast<std::uint32_t>(image->sizlBitmap.cy), flags, palette.get());
}
