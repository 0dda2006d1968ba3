// DrvTextOut. On a raster page the engine renders the text into the band.
#include "entry/pdev_hooks.h"

extern "C" BOOL WINAPI DrvTextOut(SURFOBJ* pso, STROBJ* pstro, FONTOBJ* pfo, CLIPOBJ* pco, RECTL* prclExtra,
                                  RECTL* prclOpaque, BRUSHOBJ* pboFore, BRUSHOBJ* pboOpaque, POINTL* pptlOrg,
                                  MIX mix) {
  if (!pso || !pstro || !pfo) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  Pdev* p = PdevFromHandle(pso->dhpdev);
  if (!p) return FALSE;
  if (!FONTOBJ_pifi(pfo)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  if (p->suppressDrawing) return TRUE;
  if (p->flags & PDEV_OUTPUT_FAILED) return FALSE;
  if (p->rasterMode) {
    POINTL origin{0, 0};
    return EngTextOut(pso, pstro, pfo, pco, prclExtra, prclOpaque, pboFore, pboOpaque, pptlOrg ? pptlOrg : &origin,
                      mix);
  }
  return FALSE;  // seam: vector text comes with the text output and font records
}
