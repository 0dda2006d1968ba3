// EngStretchBlt and EngStretchBltROP: the source rectangle scaled (nearest neighbour, or
// an ordered dither onto one bit for HALFTONE), mirrored when a rectangle is reversed,
// then transferred with the mask, brush and ROP. Onto a device surface the scaled image is
// a temporary engine bitmap of the device's format handed to the driver.
#include "raster/stretch.h"

#include "base/errors.h"
#include "engine/engine_objects.h"
#include "raster/rop.h"

#include <algorithm>
#include <cstring>
#include <mutex>
#include <unordered_map>

namespace zunt::engine {

namespace {

// Scales a source rectangle into a bitmap of the destination's format and then transfers that to
// the target. Both entry points remember their mode and colour adjustment, then call Stretch,
// which orders the rectangles, converts the source through SourceIn or SourceColors, scales it,
// and scales the mask if the ROP needs one. An engine bitmap is drawn on directly, while a device
// surface receives temporary bitmaps through its driver's hook. Conversion comes before the
// transfer, so no translation is passed on from there.
typedef BOOL(WINAPI* CopyBitsHook)(SURFOBJ*, SURFOBJ*, CLIPOBJ*, XLATEOBJ*, RECTL*, POINTL*);
typedef BOOL(WINAPI* BitBltHook)(SURFOBJ*, SURFOBJ*, SURFOBJ*, CLIPOBJ*, XLATEOBJ*, RECTL*, POINTL*, POINTL*,
                                 BRUSHOBJ*, POINTL*, ROP4);

// The source rectangle as a bitmap of `like`'s format: values translated (or converted
// between the default layouts when there is no translation).
raster::Bitmap SourceIn(const raster::Surface& src, const raster::Rect& r, XLATEOBJ* xlo, const raster::Surface& like) {
  // Has the rectangle's size even where that reaches outside the source; pixels there are skipped
  // below and keep the new bitmap's initial value.
  raster::Bitmap out(like.format, r.Width(), r.Height());
  if (!out.Valid()) return out;
  const uint32_t bits = raster::BitsPerPixel(src.format);
  // Below 8 bits a row may start inside a byte, so those formats take the pixel loop. The bounds
  // test matters because memcpy has no per-pixel check. For 24 bits and a left edge of 10, the
  // copy starts 30 bytes into the row.
  if (IsTrivial(xlo) && src.format == like.format && bits >= 8 && r.left >= 0 && r.top >= 0 && r.right <= src.width &&
      r.bottom <= src.height) {
    // Values kept as they are: whole rows of bytes.
    const size_t bytes = static_cast<size_t>(r.Width()) * bits / 8, offset = static_cast<size_t>(r.left) * bits / 8;
    for (int32_t y = r.top; y < r.bottom; ++y) std::memcpy(out.View().Row(y - r.top), src.Row(y) + offset, bytes);
    return out;
  }
  // Each distinct pixel value is converted once and then looked up, which pays off when an image
  // repeats few colours.
  std::unordered_map<uint32_t, uint32_t> seen;
  for (int32_t y = r.top; y < r.bottom; ++y)
    for (int32_t x = r.left; x < r.right; ++x) {
      if (x < 0 || y < 0 || x >= src.width || y >= src.height) continue;
      uint32_t v = raster::ReadPixel(src, x, y);
      auto it = seen.find(v);
      if (it == seen.end()) {
        uint32_t t = !IsTrivial(xlo) ? Translate(xlo, v)
                     : src.format == like.format ? v
                                                 : raster::RgbToPixel(like, raster::PixelToRgb(src, v));
        // Masked to the format's width, so surplus bits from a translation do not reach
        // WritePixel.
        it = seen.emplace(v, t & raster::PixelMask(like.format)).first;
      }
      raster::WritePixel(out.View(), x - r.left, y - r.top, it->second);
    }
  return out;
}

// The source rectangle in colour (24 bits), for the halftone.
raster::Bitmap SourceColors(const raster::Surface& src, const raster::Rect& r, XLATEOBJ* xlo) {
  raster::Bitmap out(raster::Format::Bpp24, r.Width(), r.Height());
  for (int32_t y = r.top; y < r.bottom; ++y)
    for (int32_t x = r.left; x < r.right; ++x) {
      if (x < 0 || y < 0 || x >= src.width || y >= src.height) continue;
      uint32_t v = raster::ReadPixel(src, x, y);
      ULONG rgb;
      // The packed colour is taken apart from its low byte upwards: 0x00FF8040 gives 0x40, 0x80,
      // 0xFF. When SourceColor returns false, the colour comes from the source surface itself.
      raster::Rgb c = SourceColor(xlo, v, rgb)
                          ? raster::Rgb{static_cast<uint8_t>(rgb), static_cast<uint8_t>(rgb >> 8), static_cast<uint8_t>(rgb >> 16)}
                          : raster::PixelToRgb(src, v);
      raster::WritePixel(out.View(), x - r.left, y - r.top, raster::RgbToPixel(out.View(), c));
    }
  return out;
}

// Returns TRUE without drawing for empty rectangles, and FALSE for bad arguments, a bitmap that
// cannot be made, or a missing or failing driver hook.
BOOL Stretch(SURFOBJ* dstSo, SURFOBJ* srcSo, SURFOBJ* maskSo, CLIPOBJ* pco, XLATEOBJ* xlo, POINTL* htOrigin,
             RECTL* prclDest, RECTL* prclSrc, POINTL* pptlMask, ULONG mode, BRUSHOBJ* pbo, ROP4 rop4) {
  raster::Surface src = PixelsOf(srcSo);
  if (!dstSo || !src.bits || !prclDest || !prclSrc || mode < BLACKONWHITE || mode > HALFTONE) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  // Two reversals cancel out: a destination from 100 to 0 with a source from 0 to 50 is mirrored,
  // but with a source from 50 to 0 it is not.
  const bool mirrorX = (prclDest->right < prclDest->left) != (prclSrc->right < prclSrc->left);
  const bool mirrorY = (prclDest->bottom < prclDest->top) != (prclSrc->bottom < prclSrc->top);
  // From here on left is below right and top below bottom; the direction survives only in the
  // mirror flags, so these must be computed first.
  const RECTL dest{std::min(prclDest->left, prclDest->right), std::min(prclDest->top, prclDest->bottom),
                   std::max(prclDest->left, prclDest->right), std::max(prclDest->top, prclDest->bottom)};
  const raster::Rect sr{std::min(prclSrc->left, prclSrc->right), std::min(prclSrc->top, prclSrc->bottom),
                        std::max(prclSrc->left, prclSrc->right), std::max(prclSrc->top, prclSrc->bottom)};
  const int32_t w = dest.right - dest.left, h = dest.bottom - dest.top;
  if (w <= 0 || h <= 0 || sr.Empty()) return TRUE;
  bool known = false;
  const raster::Format dstFormat = FormatOf(dstSo->iBitmapFormat, &known);
  if (!known) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }

  // Scale into a bitmap of the destination's format.
  raster::Stretch st;
  st.width = w;
  st.height = h;
  st.mirrorX = mirrorX;
  st.mirrorY = mirrorY;
  // Ties the dither pattern to the halftone origin instead of the rectangle, so neighbouring
  // transfers with the same origin line up. A left edge of 10 with an origin of 3 starts at
  // pattern column 7.
  st.ditherOrigin = {dest.left - (htOrigin ? htOrigin->x : 0), dest.top - (htOrigin ? htOrigin->y : 0)};
  raster::Bitmap scaled;
  // Only one-bit destinations are dithered; HALFTONE onto any other format falls through to
  // ColorOnColor below.
  if (mode == HALFTONE && dstFormat == raster::Format::Bpp1) {
    raster::Bitmap colors = SourceColors(src, sr, xlo);
    // White is the destination palette's white entry, or 1.
    ULONG white = 1;
    DestinationWhite(xlo, white);
    // The destination holds one bit per pixel, so only the lowest bit of the index can matter.
    white &= 1;
    // The palette's order decides which bit the scaler writes: if the destination's white is 0,
    // entry 0 must be white or the image would come out inverted.
    std::vector<raster::Rgb> mono = white ? std::vector<raster::Rgb>{{0, 0, 0}, {255, 255, 255}}
                                          : std::vector<raster::Rgb>{{255, 255, 255}, {0, 0, 0}};
    raster::Bitmap like(raster::Format::Bpp1, 1, 1, mono);
    // The rectangle was already cut out of the source, so scaling covers the whole intermediate
    // bitmap from (0, 0), not `sr`.
    st.sourceRect = colors.View().Bounds();
    st.mode = raster::StretchMode::Halftone;
    st.ditherSize = DeviceHalftoneCell(dstSo->hdev);
    scaled = raster::StretchToFormat(colors.View(), st, like.View());
  } else {
    // Only the format is filled in, so SourceIn converts to that format's default layout when
    // there is no translation.
    raster::Surface like;
    like.format = dstFormat;
    raster::Bitmap translated = SourceIn(src, sr, xlo, like);
    if (!translated.Valid()) return FALSE;
    st.sourceRect = translated.View().Bounds();
    st.mode = mode == BLACKONWHITE   ? raster::StretchMode::AndOnShrink
              : mode == WHITEONBLACK ? raster::StretchMode::OrOnShrink
                                     : raster::StretchMode::ColorOnColor;
    scaled = raster::StretchToFormat(translated.View(), st, translated.View());
  }
  if (!scaled.Valid()) return FALSE;
  raster::Surface scaledView = scaled.View();
  scaledView.palette = {};  // values are the device's now

  // The mask scales with the source.
  raster::Bitmap mask;
  const bool useMask = raster::Rop4UsesMask(rop4);
  if (useMask) {
    raster::Surface m = PixelsOf(maskSo);
    if (!m.bits || m.format != raster::Format::Bpp1) {
      SetLastError(ERROR_INVALID_PARAMETER);
      return FALSE;
    }
    // Copying the settings gives the mask the same size and mirroring as the image, which keeps
    // the two aligned pixel for pixel. Its mode is replaced so that shrinking does not merge mask
    // bits by AND or OR.
    raster::Stretch ms = st;
    ms.mode = raster::StretchMode::ColorOnColor;
    POINTL mo = pptlMask ? *pptlMask : POINTL{0, 0};
    // The mask area has the source's size but its own origin: for a 20 by 10 source and a mask
    // origin of (5, 0) it spans columns 5 to 25 and rows 0 to 10.
    ms.sourceRect = {mo.x, mo.y, mo.x + sr.Width(), mo.y + sr.Height()};
    mask = raster::StretchToFormat(m, ms, m);
  }

  if (dstSo->iType == STYPE_BITMAP) {
    raster::Blit blit;
    blit.dest = ToRect(dest);
    blit.source = &scaledView;
    blit.mask = useMask ? &mask.View() : nullptr;
    blit.rop4 = rop4 & 0xFFFF;
    raster::Bitmap tile;
    // The brush is realised only when one half of the ROP uses a pattern, so plain copies work
    // with the null brush that EngStretchBlt passes.
    if ((raster::Rop3UsesPattern(raster::Rop4Foreground(rop4)) || raster::Rop3UsesPattern(raster::Rop4Background(rop4))) &&
        !RasterPattern(pbo, dstSo, nullptr, blit.pattern, tile)) {
      SetLastError(ERROR_INVALID_PARAMETER);
      return FALSE;
    }
    raster::BitBlt(PixelsOf(dstSo), blit, ClipRects(pco, dest));
    return TRUE;
  }

  // A device surface: the scaled image as a temporary engine bitmap of its format.
  HSURF temp = reinterpret_cast<HSURF>(EngCreateBitmap({w, h}, 0, dstSo->iBitmapFormat, BMF_TOPDOWN, nullptr));
  if (!temp) return FALSE;
  SURFOBJ* tempSo = EngLockSurface(temp);
  raster::Blit copy;
  copy.dest = {0, 0, w, h};
  copy.source = &scaledView;
  raster::BitBlt(PixelsOf(tempSo), copy);
  HSURF tempMask = nullptr;
  SURFOBJ* tempMaskSo = nullptr;
  // If the mask bitmap cannot be made, `tempMaskSo` stays null and the DrvBitBlt branch is
  // skipped, so the call returns FALSE after the usual cleanup.
  if (useMask) {
    tempMask = reinterpret_cast<HSURF>(EngCreateBitmap({w, h}, 0, BMF_1BPP, BMF_TOPDOWN, nullptr));
    if (tempMask) {
      tempMaskSo = EngLockSurface(tempMask);
      raster::Blit m;
      m.dest = {0, 0, w, h};
      m.source = &mask.View();
      raster::BitBlt(PixelsOf(tempMaskSo), m);
    }
  }
  // Serves for both image and mask, since each temporary bitmap starts at the target's top-left
  // corner.
  POINTL origin{0, 0};
  RECTL target = dest;
  BOOL ok = FALSE;
  // A plain copy needs neither brush nor mask and goes to DrvCopyBits; every other ROP needs the
  // fuller DrvBitBlt.
  if ((rop4 & 0xFFFF) == 0xCCCC) {
    auto hook = HookAs<CopyBitsHook>(DeviceHook(dstSo->hdev, INDEX_DrvCopyBits));
    Record("DrvCopyBits");
    ok = hook ? hook(dstSo, tempSo, pco, nullptr, &target, &origin) : FALSE;
  } else if (!useMask || tempMaskSo) {
    auto hook = HookAs<BitBltHook>(DeviceHook(dstSo->hdev, INDEX_DrvBitBlt));
    Record("DrvBitBlt");
    ok = hook ? hook(dstSo, tempSo, tempMaskSo, pco, nullptr, &target, &origin, useMask ? &origin : nullptr, pbo,
                     nullptr, rop4)
              : FALSE;
  }
  // Reached whether the hook succeeded or not. Each surface is unlocked before it is deleted, and
  // only after the driver has returned.
  if (tempMaskSo) EngUnlockSurface(tempMaskSo);
  if (tempMask) EngDeleteSurface(tempMask);
  EngUnlockSurface(tempSo);
  EngDeleteSurface(temp);
  return ok;
}

// Guards `lastCall`, which keeps the latest call from any thread.
std::mutex lastCallLock;
StretchCall lastCall;

// Runs before Stretch checks anything, so rejected calls are remembered too. The adjustment is
// copied, so the record does not depend on the caller's memory; a null one is stored as zeros with
// the flag false.
void RememberCall(ULONG mode, const COLORADJUSTMENT* pca) {
  std::lock_guard<std::mutex> g(lastCallLock);
  lastCall.mode = mode;
  lastCall.colorAdjustmentGiven = pca != nullptr;
  lastCall.colorAdjustment = pca ? *pca : COLORADJUSTMENT{};
}

}  // namespace

StretchCall LastStretchCall() {
  std::lock_guard<std::mutex> g(lastCallLock);
  return lastCall;
}

}  // namespace zunt::engine

using namespace zunt::engine;

WINAPI_EXPORT BOOL WINAPI EngStretchBlt(SURFOBJ* psoDest, SURFOBJ* psoSrc, SURFOBJ* psoMask, CLIPOBJ* pco,
                                        XLATEOBJ* pxlo, COLORADJUSTMENT* pca, POINTL* pptlHTOrg, RECTL* prclDest,
                                        RECTL* prclSrc, POINTL* pptlMask, ULONG iMode) {
  Record("EngStretchBlt");
  RememberCall(iMode, pca);
  // In 0xAACC the low byte copies the source where the mask is 1 and the high byte keeps the
  // destination where it is 0. Without a mask both halves are 0xCC, a plain copy.
  return Stretch(psoDest, psoSrc, psoMask, pco, pxlo, pptlHTOrg, prclDest, prclSrc, pptlMask, iMode, nullptr,
                 psoMask ? 0xAACC : 0xCCCC);
}

WINAPI_EXPORT BOOL WINAPI EngStretchBltROP(SURFOBJ* psoDest, SURFOBJ* psoSrc, SURFOBJ* psoMask, CLIPOBJ* pco,
                                           XLATEOBJ* pxlo, COLORADJUSTMENT* pca, POINTL* pptlHTOrg, RECTL* prclDest,
                                           RECTL* prclSrc, POINTL* pptlMask, ULONG iMode, BRUSHOBJ* pbo, DWORD rop4) {
  Record("EngStretchBltROP");
  RememberCall(iMode, pca);
  // The caller's ROP decides whether `psoMask` is read at all: a mask given with a ROP that does
  // not use one is ignored.
  return Stretch(psoDest, psoSrc, psoMask, pco, pxlo, pptlHTOrg, prclDest, prclSrc, pptlMask, iMode, pbo, rop4);
}
