// DrvStartBanding and DrvNextBand: the band loop of a raster page. GDI draws each band
// into the band bitmap; each band goes out as image records and the bitmap is cleared
// to white for the next. After the last band the page is sent.
#include "drawing/clip.h"
#include "drawing/draw_state.h"
#include "entry/pdev_hooks.h"
#include "image/blt_image.h"

#include <cstring>

namespace {

constexpr std::uint32_t kSrcCopy = 0x00CC0020;

void ClearBand(SURFOBJ* band) {
  if (band->pvBits && band->cjBits) std::memset(band->pvBits, 0xFF, band->cjBits);
}

}  // namespace

extern "C" BOOL WINAPI DrvStartBanding(SURFOBJ* pso, POINTL* pptl) {
  Pdev* p = pso ? PdevFromHandle(pso->dhpdev) : PdevFromHandle(nullptr);
  if (!p || !pptl) return FALSE;
  // A spooled metafile played back without DrvStartPage: the page is started here, once.
  if (p->spooledMetafileAllowed) {
    if (!p->pageStartedByGdi && !DrvStartPage(pso)) return FALSE;
    p->pageStartedByGdi = 0;
  }
  p->bandOriginX = p->bandOriginY = 0;
  *pptl = {0, 0};
  if (DrawSetClip(p, nullptr, 0) == kClipFailed) return FALSE;
  if (!DrawSetRop(p, DrawRop3Byte(kSrcCopy))) return FALSE;
  ClearBand(pso);
  return TRUE;
}

extern "C" BOOL WINAPI DrvNextBand(SURFOBJ* pso, POINTL* pptl) {
  Pdev* p = pso ? PdevFromHandle(pso->dhpdev) : PdevFromHandle(nullptr);
  if (!p || !pptl) return FALSE;
  const std::int32_t x = p->bandOriginX, y = p->bandOriginY;
  const std::int32_t height = pso->sizlBitmap.cy;
  const RECTL band{x, y, x + pso->sizlBitmap.cx, y + height};
  // The page ends with the band that reaches its end (a page of exactly k bands has k).
  const bool last = static_cast<std::int64_t>(y) + height >= p->bandPageLength;
  const POINTL next = last ? POINTL{-1, -1} : POINTL{x, y + height};
  *pptl = next;
  // The band bitmap is read from its own first row: the band's place on the page is the
  // destination's.
  const POINTL origin{0, 0};
  BltCopyCore(p, nullptr, pso, &origin, &band);  // a failure shows in the page's result
  ClearBand(pso);
  p->bandOriginX = next.x;
  p->bandOriginY = next.y;
  if (last) return DrvSendPage(pso);
  return TRUE;
}
