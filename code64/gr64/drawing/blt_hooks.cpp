// DrvBitBlt and DrvStretchBlt. On a raster page the band bitmap is the engine's to draw
// on: the calls go to EngBitBlt and EngStretchBlt (halftoned onto a one-bit band).
#include "entry/pdev_hooks.h"

namespace {

// The common start of the transfer hooks: the PDEV, or null with `result` set.
Pdev* Start(SURFOBJ* pso, BOOL& result) {
  Pdev* p = pso ? PdevFromHandle(pso->dhpdev) : PdevFromHandle(nullptr);
  result = FALSE;
  if (!p) return nullptr;
  if (p->suppressDrawing) {
    result = TRUE;
    return nullptr;
  }
  if (p->flags & PDEV_OUTPUT_FAILED) return nullptr;
  return p;
}

bool OneBitBand(const Pdev* p) { return p->colorProcess == 1 && p->color == 1; }

}  // namespace

extern "C" {

BOOL WINAPI DrvBitBlt(SURFOBJ* psoTrg, SURFOBJ* psoSrc, SURFOBJ* psoMask, CLIPOBJ* pco, XLATEOBJ* pxlo,
                      RECTL* prclTrg, POINTL* pptlSrc, POINTL* pptlMask, BRUSHOBJ* pbo, POINTL* pptlBrush, ROP4 rop4) {
  BOOL result = FALSE;
  Pdev* p = Start(psoTrg, result);
  if (!p) return result;
  if (p->rasterMode)
    return EngBitBlt(psoTrg, psoSrc, psoMask, pco, pxlo, prclTrg, pptlSrc, pptlMask, pbo, pptlBrush, rop4);
  return FALSE;  // seam: the vector transfers come with the bit-block transfer hooks
}

BOOL WINAPI DrvStretchBlt(SURFOBJ* psoDest, SURFOBJ* psoSrc, SURFOBJ* psoMask, CLIPOBJ* pco, XLATEOBJ* pxlo,
                          COLORADJUSTMENT* pca, POINTL* pptlHTOrg, RECTL* prclDest, RECTL* prclSrc, POINTL* pptlMask,
                          ULONG iMode) {
  BOOL result = FALSE;
  Pdev* p = Start(psoDest, result);
  if (!p) return result;
  if (p->rasterMode)
    return EngStretchBlt(psoDest, psoSrc, psoMask, pco, pxlo, pca, pptlHTOrg, prclDest, prclSrc, pptlMask,
                         OneBitBand(p) ? HALFTONE : iMode);
  return FALSE;  // seam: the vector transfers come with the bit-block transfer hooks
}

}  // extern "C"
