// DrvBitBlt, DrvCopyBits, DrvStretchBlt and DrvStretchBltROP. On a raster page the band
// bitmap is the engine's to draw on. On a vector page a solid or pattern rectangle becomes
// a rectangle record (or span lists), a bitmap an image record through the image cores,
// each after the drawing state it needs; what the printer cannot take goes to the engine.
#include "drawing/clip.h"
#include "drawing/draw_state.h"
#include "drawing/path_records.h"
#include "entry/pdev_hooks.h"
#include "image/blt_image.h"
#include "output/command_records.h"

// What the engine halftones with when the caller gives no colour adjustment.
extern constinit const COLORADJUSTMENT DefaultColorAdjustment;
constinit const COLORADJUSTMENT DefaultColorAdjustment = {
    sizeof(COLORADJUSTMENT), 0, 0, 10000, 10000, 10000, 0, 10000, 0, 0, 0, 0};

namespace {

constexpr std::uint32_t kSrcCopy = 0x00CC0020;
constexpr std::uint32_t kWhite = 0xFFFFFF;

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

bool Monochrome(const Pdev* p) { return p->colorProcess == 1 && p->color == 1; }
bool EngineBitmap(const SURFOBJ* so) { return so && so->iType == STYPE_BITMAP; }
std::uint32_t HostIcm(const BRUSHOBJ* brush) { return brush && (brush->flColorType & BR_HOST_ICM) ? 1 : 0; }
std::uint8_t BackgroundModeOf(ROP4 rop4) { return ((rop4 >> 8) & 0xFF) == 0xAA ? 1 : 2; }
// The masked copy 0xCCAA without a mask is a plain copy.
std::uint8_t SourceRop(ROP4 rop4, const SURFOBJ* mask) {
  return (rop4 & 0xFFFF) == 0xCCAA && !mask ? 0xCC : static_cast<std::uint8_t>(rop4 & 0xFF);
}

// Step 7 of the fill path: with the path-size switch, a complex clip too large for a path
// record goes as span lists of the target (TRUE when written).
bool FillAsSpans(Pdev* p, CLIPOBJ* pco, const RECTL& target) {
  if (!p->pathSizeSwitch || !pco || pco->iDComplexity != DC_COMPLEX) return false;
  PATHOBJ* path = CLIPOBJ_ppoGetPath(pco);
  if (!path) return false;
  bool written = false;
  if (!PathRecFits(p, path) && DrawSetClip(p, nullptr, 0) == kNoClip)
    written = ClipRegionSpans(&p->output, pco, target) != nullptr;
  EngDeletePath(path);
  return written;
}

BOOL FillPath(Pdev* p, SURFOBJ* psoTrg, CLIPOBJ* pco, RECTL* prclTrg, BRUSHOBJ* pbo, POINTL* pptlBrush, ROP4 rop4) {
  if (!prclTrg) return FALSE;
  const std::uint8_t low = static_cast<std::uint8_t>(rop4 & 0xFF);
  const RealizedBrush* brush;
  if (low == 0x00 || low == 0xFF || (low == 0x55 && !pbo)) {
    RealizedBrush& solid = p->solidBrush;
    solid.type = BRUSH_SOLID;
    solid.originX = solid.originY = 0;
    solid.backgroundColor = kWhite;
    solid.foregroundColor = low == 0x00 ? 0 : kWhite;
    solid.hostColorManagement = 0;
    brush = &solid;
  } else {
    brush = DrawGetBrush(p, psoTrg, pbo, pptlBrush);
  }
  if (!DrawSetBrush(p, brush)) return FALSE;
  ColorState state{};
  DrawSetMix(p, DrawMixFromRop4(rop4), &state, FALSE);
  state.foregroundColor = brush->foregroundColor;
  state.backgroundColor = brush->backgroundColor;
  state.penColor = 0;
  state.drawingKind = 0;
  state.hostColorManagement = HostIcm(pbo);
  DrawSwapStateColors(&state);
  if (!DrawSetColors(p, &state)) return FALSE;
  if (!DrawSetBkMode(p, static_cast<std::uint8_t>(state.backgroundMode))) return FALSE;
  if (!DrawSetRop(p, DrawRop3FromRop2(Rop3ToRop2[low]))) return FALSE;
  if (FillAsSpans(p, pco, *prclTrg)) return TRUE;
  if (DrawSetClip(p, pco, 0) == kClipFailed) return FALSE;
  return CmdRect(&p->output, *prclTrg, *prclTrg, RECT_FILL) ? TRUE : FALSE;
}

BOOL SourcePath(Pdev* p, SURFOBJ* psoTrg, SURFOBJ* psoSrc, SURFOBJ* psoMask, CLIPOBJ* pco, XLATEOBJ* pxlo,
                RECTL* prclTrg, POINTL* pptlSrc, POINTL* pptlMask, BRUSHOBJ* pbo, POINTL* pptlBrush, ROP4 rop4) {
  ColorState state{};
  state.foregroundColor = state.backgroundColor = kWhite;
  if (pbo) {
    if (const RealizedBrush* brush = DrawGetBrush(p, psoTrg, pbo, pptlBrush)) {
      if (!DrawSetBrush(p, brush, true)) return FALSE;
      state.foregroundColor = brush->foregroundColor;
      state.backgroundColor = brush->backgroundColor;
    }
  }
  state.backgroundMode = BackgroundModeOf(rop4);
  if (!DrawSetBkMode(p, static_cast<std::uint8_t>(state.backgroundMode))) return FALSE;
  if (!DrawSetRop(p, SourceRop(rop4, psoMask))) return FALSE;
  DrawSwapStateColors(&state);
  state.drawingKind = 4;
  state.hostColorManagement = HostIcm(pbo);
  if (!DrawSetColors(p, &state)) return FALSE;
  if (DrawSetClip(p, pco, 0) == kClipFailed) return FALSE;
  return BltSourceCore(p, pxlo, psoSrc, prclTrg, pptlSrc, psoMask, pptlMask, rop4);
}

}  // namespace

extern "C" {

BOOL WINAPI DrvBitBlt(SURFOBJ* psoTrg, SURFOBJ* psoSrc, SURFOBJ* psoMask, CLIPOBJ* pco, XLATEOBJ* pxlo,
                      RECTL* prclTrg, POINTL* pptlSrc, POINTL* pptlMask, BRUSHOBJ* pbo, POINTL* pptlBrush, ROP4 rop4) {
  BOOL result = FALSE;
  Pdev* p = Start(psoTrg, result);
  if (!p) return result;
  if (p->rasterMode)
    return EngBitBlt(psoTrg, psoSrc, psoMask, pco, pxlo, prclTrg, pptlSrc, pptlMask, pbo, pptlBrush, rop4);
  if ((rop4 & 0xFFFF) == 0xAAAA) return TRUE;  // the destination stays as it is
  const std::uint8_t low = static_cast<std::uint8_t>(rop4 & 0xFF);
  if (psoSrc && low != 0x00 && low != 0xFF)
    return SourcePath(p, psoTrg, psoSrc, psoMask, pco, pxlo, prclTrg, pptlSrc, pptlMask, pbo, pptlBrush, rop4);
  return FillPath(p, psoTrg, pco, prclTrg, pbo, pptlBrush, rop4);
}

BOOL WINAPI DrvCopyBits(SURFOBJ* psoDest, SURFOBJ* psoSrc, CLIPOBJ* pco, XLATEOBJ* pxlo, RECTL* prclDest,
                        POINTL* pptlSrc) {
  // What GDI reads back from the printer is white.
  if (psoSrc && !EngineBitmap(psoSrc)) return EngEraseSurface(psoDest, prclDest, 0xFFFFFFFF);
  if (!psoDest || psoDest->iType != STYPE_DEVICE) return FALSE;
  BOOL result = FALSE;
  Pdev* p = Start(psoDest, result);
  if (!p) return result;
  if (!DrawSetRop(p, DrawRop3Byte(kSrcCopy))) return FALSE;
  if (DrawSetClip(p, pco, 0) == kClipFailed) return FALSE;
  return BltCopyCore(p, pxlo, psoSrc, pptlSrc, prclDest);
}

BOOL WINAPI DrvStretchBlt(SURFOBJ* psoDest, SURFOBJ* psoSrc, SURFOBJ* psoMask, CLIPOBJ* pco, XLATEOBJ* pxlo,
                          COLORADJUSTMENT* pca, POINTL* pptlHTOrg, RECTL* prclDest, RECTL* prclSrc, POINTL* pptlMask,
                          ULONG iMode) {
  BOOL result = FALSE;
  Pdev* p = Start(psoDest, result);
  if (!p) return result;
  if (p->rasterMode)
    return EngStretchBlt(psoDest, psoSrc, psoMask, pco, pxlo, pca, pptlHTOrg, prclDest, prclSrc, pptlMask,
                         Monochrome(p) ? HALFTONE : iMode);
  if (!EngineBitmap(psoSrc)) return FALSE;
  // A monochrome job with the halftone switch: the engine halftones the bitmap and draws
  // the result through the hooks.
  if (p->monochromeHalftone && Monochrome(p)) {
    COLORADJUSTMENT defaults = DefaultColorAdjustment;
    return EngStretchBlt(psoDest, psoSrc, psoMask, pco, pxlo, pca ? pca : &defaults, pptlHTOrg, prclDest, prclSrc,
                         pptlMask, HALFTONE);
  }
  if (DrawSetClip(p, pco, 0) == kClipFailed) return FALSE;
  if (!DrawSetRop(p, DrawRop3Byte(kSrcCopy))) return FALSE;
  return BltStretchCore(p, pxlo, psoSrc, pca, pptlHTOrg, prclDest, prclSrc, psoMask, pptlMask,
                        psoMask ? 0xCCAA : 0xCCCC);
}

BOOL WINAPI DrvStretchBltROP(SURFOBJ* psoDest, SURFOBJ* psoSrc, SURFOBJ* psoMask, CLIPOBJ* pco, XLATEOBJ* pxlo,
                             COLORADJUSTMENT* pca, POINTL* pptlHTOrg, RECTL* prclDest, RECTL* prclSrc,
                             POINTL* pptlMask, ULONG, BRUSHOBJ* pbo, DWORD rop4) {
  BOOL result = FALSE;
  Pdev* p = Start(psoDest, result);
  if (!p) return result;
  if (!EngineBitmap(psoSrc)) return FALSE;
  if (!DrawSetBkMode(p, BackgroundModeOf(rop4))) return FALSE;
  ColorState state{};
  state.foregroundColor = state.backgroundColor = kWhite;
  state.backgroundMode = BackgroundModeOf(rop4);
  if (pbo) {
    if (const RealizedBrush* brush = DrawGetBrush(p, psoDest, pbo, pptlHTOrg)) {
      if (!DrawSetBrush(p, brush)) return FALSE;
      state.foregroundColor = brush->foregroundColor;
      state.backgroundColor = brush->backgroundColor;
    }
  }
  state.penColor = 0;
  state.penColorPresent = 0;
  DrawSwapStateColors(&state);
  state.hostColorManagement = HostIcm(pbo);
  state.drawingKind = 4;
  if (!DrawSetColors(p, &state)) return FALSE;
  if (!DrawSetRop(p, SourceRop(rop4, psoMask))) return FALSE;
  if (DrawSetClip(p, pco, 0) == kClipFailed) return FALSE;
  return BltStretchCore(p, pxlo, psoSrc, pca, pptlHTOrg, prclDest, prclSrc, psoMask, pptlMask, rop4);
}

}  // extern "C"
