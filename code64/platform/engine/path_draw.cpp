// The engine's path drawing: the path is rasterised into a mask (the raster core's cairo
// rasteriser) that is applied with the brush and the mix. On an engine bitmap the engine
// draws itself; on a device surface the driver gets DrvBitBlt with the mask's spans as a
// complex clip.
#include "base/errors.h"
#include "engine/engine_objects.h"

#include <algorithm>
#include <bit>
#include <cmath>

namespace zunt::engine {

namespace {

typedef BOOL(WINAPI* BitBltHook)(SURFOBJ*, SURFOBJ*, SURFOBJ*, CLIPOBJ*, XLATEOBJ*, RECTL*, POINTL*, POINTL*,
                                 BRUSHOBJ*, POINTL*, ROP4);

enum Draw { kFill = 1, kStroke = 2 };

constexpr double kMaxReach = 1 << 28;

raster::StrokeStyle StyleOf(const LINEATTRS* la, XFORMOBJ*) {
  raster::StrokeStyle s;
  if (!la) return s;
  if (la->fl & LA_GEOMETRIC) {
    s.width = la->elWidth.e;
    s.join = la->iJoin == JOIN_MITER ? raster::LineJoin::Miter
             : la->iJoin == JOIN_BEVEL ? raster::LineJoin::Bevel
                                       : raster::LineJoin::Round;
    s.cap = la->iEndCap == ENDCAP_BUTT ? raster::LineCap::Butt
            : la->iEndCap == ENDCAP_SQUARE ? raster::LineCap::Square
                                           : raster::LineCap::Round;
    s.miterLimit = la->eMiterLimit;
  } else {
    s.width = 1;  // cosmetic: one pixel
    s.cap = raster::LineCap::Butt;
  }
  if ((la->fl & LA_STYLED) && la->pstyle && la->cstyle) {
    // Style units: geometric lines in FLOATL device units, cosmetic ones in pixels.
    bool gap = la->fl & LA_STARTGAP;
    if (gap) s.dashes.push_back(0);
    for (ULONG i = 0; i < la->cstyle; ++i)
      s.dashes.push_back((la->fl & LA_GEOMETRIC) ? la->pstyle[i].e : static_cast<double>(la->pstyle[i].l));
    if (s.dashes.size() % 2) s.dashes.push_back(0);
  }
  return s;
}

// The part of `area` whose mask pixels are set, empty when none is: nothing outside it is
// drawn, and a stroke's area reaches its longest possible miter on every side. Read a byte
// at a time.
raster::Rect InkOf(const raster::Surface& m, const raster::Rect& area) {
  int32_t top = -1, bottom = -1, left = m.width, right = 0;
  const size_t bytes = (static_cast<size_t>(m.width) + 7) / 8;
  for (int32_t y = 0; y < m.height; ++y) {
    const uint8_t* row = m.Row(y);
    size_t first = 0;
    while (first < bytes && !row[first]) ++first;
    if (first == bytes) continue;
    size_t last = bytes - 1;
    while (!row[last]) --last;
    if (top < 0) top = y;
    bottom = y + 1;
    left = std::min(left, static_cast<int32_t>(first * 8) + std::countl_zero(row[first]));
    right = std::max(right, static_cast<int32_t>(last * 8 + 8) - std::countr_zero(row[last]));
  }
  if (top < 0) return {};
  return {area.left + left, area.top + top, area.left + std::min(right, m.width), area.top + bottom};
}

BOOL DrawPath(SURFOBJ* pso, PATHOBJ* ppo, CLIPOBJ* pco, BRUSHOBJ* fillBrush, BRUSHOBJ* strokeBrush,
              POINTL* brushOrigin, const LINEATTRS* la, XFORMOBJ* xo, MIX mix, FLONG options, int what) {
  if (!pso || !ppo || ((what & kFill) && !fillBrush) || ((what & kStroke) && !strokeBrush)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  RECTFX bounds{};
  if (!PathBounds(ppo, bounds)) return TRUE;  // nothing to draw
  raster::StrokeStyle style = StyleOf(la, xo);
  // A miter longer than the surface's diagonal (in raster mode the band's, as wide as the
  // page) is beveled.
  raster::LimitMiter(style, std::hypot(static_cast<double>(pso->sizlBitmap.cx), static_cast<double>(pso->sizlBitmap.cy)));
  // How far the stroke reaches beyond the path, kept where the path's coordinates (FIX:
  // within 2^27 pixels) and the reach add up without leaving a LONG; a width that is no
  // number fails in the rasteriser.
  double reach = (what & kStroke) ? std::ceil(std::max(1.0, style.width) * style.miterLimit) + 2 : 1;
  if (!(reach <= kMaxReach)) reach = kMaxReach;
  const LONG margin = static_cast<LONG>(reach);
  raster::Rect area{FXTOL(bounds.xLeft) - margin, FXTOL(bounds.yTop) - margin, FXTOL(bounds.xRight) + margin + 1,
                    FXTOL(bounds.yBottom) + margin + 1};
  area = raster::Intersect(area, {0, 0, pso->sizlBitmap.cx, pso->sizlBitmap.cy});
  if (area.Empty()) return TRUE;
  const raster::FillRule rule = (options & FP_WINDINGMODE) ? raster::FillRule::Winding : raster::FillRule::Alternate;
  // Lines sit on pixel centres; fills cover the pixels whose centres are inside.
  raster::Bitmap fillMask, strokeMask;
  if (what & kFill) {
    fillMask = raster::FillMask(RasterPathOf(ppo, 0.0), rule, area);
    if (!fillMask.Valid()) return FALSE;
  }
  if (what & kStroke) {
    strokeMask = raster::StrokeMask(RasterPathOf(ppo, 0.5), style, area);
    if (!strokeMask.Valid()) return FALSE;
  }
  const uint8_t fgRop = Rop3OfMix(mix & 0xFF);
  RECTL areaL{area.left, area.top, area.right, area.bottom};
  auto apply = [&](const raster::Bitmap& mask, BRUSHOBJ* brush) -> BOOL {
    const raster::Rect ink = InkOf(mask.View(), area);
    if (ink.Empty()) return TRUE;
    const RECTL inkL{ink.left, ink.top, ink.right, ink.bottom};
    if (pso->iType == STYPE_BITMAP) {
      raster::Surface dst = PixelsOf(pso);
      raster::Blit blit;
      blit.dest = ink;
      blit.mask = &mask.View();
      blit.maskOrigin = {ink.left - area.left, ink.top - area.top};
      blit.rop4 = (0xAA << 8) | fgRop;
      raster::Bitmap tile;
      if (!RasterPattern(brush, pso, brushOrigin, blit.pattern, tile)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
      }
      raster::BitBlt(dst, blit, ClipRects(pco, inkL));
      return TRUE;
    }
    // A device surface: the covered spans, inside the caller's clip, become the clip of
    // one DrvBitBlt with the brush.
    std::vector<RECTL> spans;
    const raster::Surface& m = mask.View();
    const int32_t inkLeft = ink.left - area.left, inkRight = ink.right - area.left;
    for (int32_t y = ink.top - area.top; y < ink.bottom - area.top; ++y) {
      int32_t x = inkLeft;
      while (x < inkRight) {
        while (x < inkRight && !raster::ReadPixel(m, x, y)) ++x;
        int32_t start = x;
        while (x < inkRight && raster::ReadPixel(m, x, y)) ++x;
        if (x > start) {
          RECTL span{area.left + start, area.top + y, area.left + x, area.top + y + 1};
          for (const raster::Rect& c : ClipRects(pco, span)) spans.push_back({c.left, c.top, c.right, c.bottom});
        }
      }
    }
    if (spans.empty()) return TRUE;
    auto hook = HookAs<BitBltHook>(DeviceHook(pso->hdev, INDEX_DrvBitBlt));
    if (!hook) {
      SetLastError(ERROR_INVALID_PARAMETER);
      return FALSE;
    }
    auto clip = Clip::Rectangles(spans);
    Record("DrvBitBlt");
    return hook(pso, nullptr, nullptr, clip->Get(), nullptr, &areaL, nullptr, nullptr, brush, brushOrigin,
                static_cast<ROP4>(fgRop) | (static_cast<ROP4>(fgRop) << 8));
  };
  if ((what & kFill) && !apply(fillMask, fillBrush)) return FALSE;
  if ((what & kStroke) && !apply(strokeMask, strokeBrush)) return FALSE;
  return TRUE;
}

}  // namespace

}  // namespace zunt::engine

using namespace zunt::engine;

WINAPI_EXPORT BOOL WINAPI EngStrokePath(SURFOBJ* pso, PATHOBJ* ppo, CLIPOBJ* pco, XFORMOBJ* pxo, BRUSHOBJ* pbo,
                                        POINTL* pptlBrushOrg, LINEATTRS* plineattrs, MIX mix) {
  Record("EngStrokePath");
  return DrawPath(pso, ppo, pco, nullptr, pbo, pptlBrushOrg, plineattrs, pxo, mix, 0, kStroke);
}

WINAPI_EXPORT BOOL WINAPI EngFillPath(SURFOBJ* pso, PATHOBJ* ppo, CLIPOBJ* pco, BRUSHOBJ* pbo, POINTL* pptlBrushOrg,
                                      MIX mix, FLONG flOptions) {
  Record("EngFillPath");
  return DrawPath(pso, ppo, pco, pbo, nullptr, pptlBrushOrg, nullptr, nullptr, mix, flOptions, kFill);
}

WINAPI_EXPORT BOOL WINAPI EngStrokeAndFillPath(SURFOBJ* pso, PATHOBJ* ppo, CLIPOBJ* pco, XFORMOBJ* pxo,
                                               BRUSHOBJ* pboStroke, LINEATTRS* plineattrs, BRUSHOBJ* pboFill,
                                               POINTL* pptlBrushOrg, MIX mixFill, FLONG flOptions) {
  Record("EngStrokeAndFillPath");
  return DrawPath(pso, ppo, pco, pboFill, pboStroke, pptlBrushOrg, plineattrs, pxo, mixFill, flOptions,
                  kFill | kStroke);
}
