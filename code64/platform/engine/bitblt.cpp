// The engine's own transfers onto engine bitmaps: EngBitBlt, EngCopyBits, EngEraseSurface.
#include "base/errors.h"
#include "engine/engine_objects.h"
#include "raster/rop.h"

#include <algorithm>
#include <unordered_map>

namespace zunt::engine {

namespace {

// Sorts the edges only; nothing is mirrored. {10, 0, 4, 8} becomes {4, 0, 10, 8}, and the source
// point then belongs to the sorted top left corner.
RECTL Ordered(const RECTL& r) {
  return {std::min(r.left, r.right), std::min(r.top, r.bottom), std::max(r.left, r.right),
          std::max(r.top, r.bottom)};
}

// The source rectangle in the destination's pixel values: through the translation table
// for indexed sources, pixel by pixel for the others.
struct TranslatedSource {
  // What the blit reads: the caller's own pixels, or those of `copy` once they had to be
  // translated. In the second case it is valid only as long as `copy` is.
  raster::Surface view;
  raster::Bitmap copy;
  std::vector<uint32_t> table;
  // The point of `view` that falls on the destination's top left corner.
  raster::Point origin;
};

bool PrepareSource(const raster::Surface& src, const raster::Surface& dst, XLATEOBJ* xlo, const raster::Rect& need,
                   raster::Point origin, TranslatedSource& out) {
  out.view = src;
  out.origin = origin;
  if (IsTrivial(xlo)) {
    // Equal values, whatever the formats: the core converts between formats by their
    // default colour layouts, which is the engine's trivial translation.
    return true;
  }
  // An indexed source has few possible values, so a table of all of them (16 for 4 bits a pixel)
  // replaces a copy of the picture. The mask keeps each entry within the destination's pixel
  // width.
  if (raster::IsIndexed(src.format)) {
    out.table.resize(size_t{1} << raster::BitsPerPixel(src.format));
    for (uint32_t i = 0; i < out.table.size(); ++i) out.table[i] = Translate(xlo, i) & raster::PixelMask(dst.format);
    return true;
  }
  // Only pixels that exist in the source may be read, so the copy covers just the part of `need`
  // inside its bounds.
  raster::Rect in = raster::Intersect(need, src.Bounds());
  if (in.Empty()) return false;
  out.copy = raster::Bitmap(dst.format, in.Width(), in.Height());
  if (!out.copy.Valid()) return false;
  // Remembers each translated value, so that Translate runs once for a colour however many pixels
  // have it.
  std::unordered_map<uint32_t, uint32_t> seen;
  for (int32_t y = in.top; y < in.bottom; ++y)
    for (int32_t x = in.left; x < in.right; ++x) {
      uint32_t v = raster::ReadPixel(src, x, y);
      auto it = seen.find(v);
      if (it == seen.end()) it = seen.emplace(v, Translate(xlo, v) & raster::PixelMask(dst.format)).first;
      raster::WritePixel(out.copy.View(), x - in.left, y - in.top, it->second);
    }
  out.view = out.copy.View();
  // Moves the origin into the copy's coordinates. An origin of 5 with in.left 5 becomes 0; an
  // origin of -3 with in.left 0 stays -3, so the copy's first column still lands three pixels
  // inside the destination.
  out.origin = {origin.x - in.left, origin.y - in.top};
  return true;
}

}  // namespace

}  // namespace zunt::engine

using namespace zunt::engine;

WINAPI_EXPORT BOOL WINAPI EngBitBlt(SURFOBJ* psoTrg, SURFOBJ* psoSrc, SURFOBJ* psoMask, CLIPOBJ* pco, XLATEOBJ* pxlo,
                                    RECTL* prclTrg, POINTL* pptlSrc, POINTL* pptlMask, BRUSHOBJ* pbo,
                                    POINTL* pptlBrush, ROP4 rop4) {
  Record("EngBitBlt");
  namespace raster = zunt::raster;
  raster::Surface dst = PixelsOf(psoTrg);
  if (!dst.bits || !prclTrg) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  const uint8_t fg = raster::Rop4Foreground(rop4), bg = raster::Rop4Background(rop4);
  const bool useMask = raster::Rop4UsesMask(rop4);
  // The background operation counts only when the mask is used. Operands that neither operation
  // reads may be null, which EngCopyBits relies on for its mask and brush.
  const bool needSource = raster::Rop3UsesSource(fg) || (useMask && raster::Rop3UsesSource(bg));
  const bool needPattern = raster::Rop3UsesPattern(fg) || (useMask && raster::Rop3UsesPattern(bg));
  raster::Surface src = PixelsOf(psoSrc), mask = PixelsOf(psoMask);
  if ((needSource && (!src.bits || !pptlSrc)) || (useMask && (!mask.bits || mask.format != raster::Format::Bpp1)) ||
      (needPattern && !pbo)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  const RECTL target = Ordered(*prclTrg);
  raster::Blit blit;
  blit.dest = ToRect(target);
  blit.rop4 = rop4 & 0xFFFF;
  // Declared outside the block below because `blit` keeps a pointer to its view until BitBlt has
  // run.
  TranslatedSource source;
  if (needSource) {
    raster::Point origin{pptlSrc->x, pptlSrc->y};
    // The target's size at the source point, as nothing is stretched: a target from 100 to 110
    // with source x 5 needs 5 to 15.
    raster::Rect need{origin.x, origin.y, origin.x + blit.dest.Width(), origin.y + blit.dest.Height()};
    if (!PrepareSource(src, dst, pxlo, need, origin, source)) return TRUE;  // nothing of the source is there
    blit.source = &source.view;
    blit.sourceOrigin = source.origin;
    blit.sourceTable = source.table;
    if (source.table.empty() && !source.copy.Valid() && IsTrivial(pxlo) && raster::IsIndexed(src.format) &&
        src.format != dst.format) {
      // Indices kept as they are between indexed formats of different depth.
      source.table.resize(size_t{1} << raster::BitsPerPixel(src.format));
      // Index 200 of an 8-bit source becomes 200 & 15 = 8 on a 4-bit destination. The table is
      // assigned to the blit again because it was still empty at the first assignment.
      for (uint32_t i = 0; i < source.table.size(); ++i) source.table[i] = i & raster::PixelMask(dst.format);
      blit.sourceTable = source.table;
    }
  }
  if (useMask) {
    blit.mask = &mask;
    blit.maskOrigin = pptlMask ? raster::Point{pptlMask->x, pptlMask->y} : raster::Point{};
  }
  // The pattern that RasterPattern fills in may point into this bitmap, so it has to outlive the
  // BitBlt call.
  raster::Bitmap tile;
  if (needPattern && !RasterPattern(pbo, psoTrg, pptlBrush, blit.pattern, tile)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  std::vector<raster::Rect> clip = ClipRects(pco, target);
  raster::BitBlt(dst, blit, clip);
  return TRUE;
}

WINAPI_EXPORT BOOL WINAPI EngCopyBits(SURFOBJ* psoDest, SURFOBJ* psoSrc, CLIPOBJ* pco, XLATEOBJ* pxlo,
                                      RECTL* prclDest, POINTL* pptlSrc) {
  Record("EngCopyBits");
  // 0xCCCC is a plain source copy in both halves of the rop4, so no mask or brush is needed.
  // EngBitBlt also calls Record, after the entry made here.
  return EngBitBlt(psoDest, psoSrc, nullptr, pco, pxlo, prclDest, pptlSrc, nullptr, nullptr, nullptr, 0xCCCC);
}

WINAPI_EXPORT BOOL WINAPI EngEraseSurface(SURFOBJ* pso, RECTL* prcl, ULONG iColor) {
  Record("EngEraseSurface");
  zunt::raster::Surface dst = PixelsOf(pso);
  if (!dst.bits || !prcl) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  zunt::raster::Blit fill;
  fill.dest = ToRect(Ordered(*prcl));
  fill.pattern.solid = iColor;
  // 0xF0F0 copies the pattern in both halves, and the pattern is the solid colour. `iColor` is
  // taken as a device value without translation, and no clip applies.
  fill.rop4 = 0xF0F0;
  zunt::raster::BitBlt(dst, fill);
  return TRUE;
}
