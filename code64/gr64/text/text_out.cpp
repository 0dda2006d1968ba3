// DrvTextOut. On a raster page the engine renders the text into the band; on a vector page
// the text becomes records: the clip, the opaque background, the colours, the font record
// and the text in one of three methods, then the underlines and strike-outs.
#include "text/text_out.h"

#include "drawing/clip.h"
#include "drawing/draw_state.h"
#include "entry/pdev_hooks.h"
#include "output/command_records.h"
#include "text/fixed_point.h"
#include "text/text_records.h"

#include <algorithm>

namespace {

constexpr ULONG kPatternBrush = 0xFFFFFFFF;

// (v + 5) / 10, truncating toward zero.
std::int32_t Tenths(std::int32_t v) { return static_cast<std::int32_t>((static_cast<std::int64_t>(v) + 5) / 10); }

std::int32_t Scaled(float a, float b, std::int32_t n) {
  return FxIntHypot(Tenths(FxFloatTimesInt(a, n)), Tenths(FxFloatTimesInt(b, n)));
}

// The colours of a brush for the text's colour record: a solid colour on white drawn
// transparent, or a pattern's two colours drawn opaque (white on white when GDI cannot
// realise it).
void BrushColors(Pdev* p, SURFOBJ* pso, BRUSHOBJ* brush, const POINTL* origin, const RealizedBrush* realized,
                 ColorState* state, std::uint8_t* backgroundMode) {
  if (brush->iSolidColor != kPatternBrush) {
    *backgroundMode = 1;
    state->foregroundColor = brush->iSolidColor;
    state->backgroundColor = 0xFFFFFF;
  } else {
    *backgroundMode = 2;
    if (!realized) realized = DrawGetBrush(p, pso, brush, origin);
    state->foregroundColor = realized ? realized->foregroundColor : 0xFFFFFF;
    state->backgroundColor = realized ? realized->backgroundColor : 0xFFFFFF;
  }
  state->penColor = 0;
  state->penColorPresent = 0;
  DrawSwapStateColors(state);
  state->drawingKind = 2;
  state->hostColorManagement = (brush->flColorType & BR_HOST_ICM) ? 1 : 0;
}

BOOL SendState(Pdev* p, const ColorState& state, std::uint8_t backgroundMode) {
  return DrawSetColors(p, &state) && DrawSetBkMode(p, backgroundMode) &&
         DrawSetRop(p, TxtMixToRop3(static_cast<std::uint8_t>(state.foregroundMix)));
}

bool Empty(const RECTL& r) { return r.left == r.right || r.top == r.bottom; }

}  // namespace

bool TxtMirrored(const XFORML& xform) {
  const std::int32_t m11 = FxFloatTimesInt(xform.eM11, 5000), m22 = FxFloatTimesInt(xform.eM22, 5000);
  return m11 != 0 && m22 != 0 && (m11 < 0) != (m22 < 0);
}

TextMetrics TxtComputeMetrics(const XFORML& x, const IFIMETRICS& ifi) {
  TextMetrics m{};
  const std::int32_t u = ifi.fwdUnitsPerEm * 10;
  m.em.width = Scaled(x.eM11, x.eM12, u);
  m.em.height = Scaled(x.eM21, x.eM22, u);
  m.ascent = Scaled(x.eM21, x.eM22, ifi.fwdWinAscender * 10);
  m.descent = Scaled(x.eM21, x.eM22, ifi.fwdWinDescender * 10);
  m.averageWidth = Scaled(x.eM11, x.eM12, ifi.fwdAveCharWidth * 10);
  // The baseline's direction; halved together until both fit the angle's 16 bits, so a
  // large font keeps its direction instead of wrapping.
  std::int32_t bx = FxFloatTimesInt(x.eM11, 5000), by = FxFloatTimesInt(x.eM12, 5000);
  while (bx > 32767 || bx < -32767 || by > 32767 || by < -32767) bx /= 2, by /= 2;
  const std::int32_t g = FxAngleOf(bx, by);
  m.escapement = static_cast<std::int16_t>(g > 0 ? 360 - g : -g);
  m.mirrored = TxtMirrored(x);
  return m;
}

bool TxtGlyphBitmapMode(const Pdev* p) {
  return p->glyphCacheSwitch && p->printMethod != 5 && !p->outsideApplication && !p->settingsBlock;
}

std::uint32_t TxtWideLength(const WCHAR* text) {
  std::uint32_t n = 0;
  if (text)
    while (text[n]) ++n;
  return n;
}

std::uint8_t TxtMixToRop3(std::uint8_t mix) { return DrawRop3FromRop2(mix); }

extern "C" BOOL WINAPI DrvTextOut(SURFOBJ* pso, STROBJ* pstro, FONTOBJ* pfo, CLIPOBJ* pco, RECTL* prclExtra,
                                  RECTL* prclOpaque, BRUSHOBJ* pboFore, BRUSHOBJ* pboOpaque, POINTL* pptlOrg,
                                  MIX mix) {
  if (!pso || !pstro || !pfo) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  Pdev* p = PdevFromHandle(pso->dhpdev);
  if (!p) return FALSE;
  const IFIMETRICS* ifi = FONTOBJ_pifi(pfo);
  if (!ifi) {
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

  if (DrawSetClip(p, pco, 0) == kClipFailed) return FALSE;

  if (pboOpaque && prclOpaque && !Empty(*prclOpaque)) {
    ColorState state{};
    std::uint8_t mode = 0;
    DrawSetMix(p, mix, &state, FALSE);
    // Only the brush's colours are used; the rectangle's brush itself is not sent.
    BrushColors(p, pso, pboOpaque, pptlOrg, nullptr, &state, &mode);
    if (!SendState(p, state, mode) || !CmdRect(&p->output, *prclOpaque, *prclOpaque, RECT_FILL)) return FALSE;
  }

  ColorState state{};
  std::uint8_t mode = 0;
  DrawSetMix(p, mix, &state, FALSE);
  const RealizedBrush* fore = DrawGetBrush(p, pso, pboFore, pptlOrg);
  if (!fore || !DrawSetBrush(p, fore)) return FALSE;
  BrushColors(p, pso, pboFore, pptlOrg, fore, &state, &mode);
  if (!SendState(p, state, mode)) return FALSE;

  XFORMOBJ* xo = FONTOBJ_pxoGetXform(pfo);
  XFORML xform{};
  if (!xo || XFORMOBJ_iGetXform(xo, &xform) == DDI_ERROR_XFORM) return FALSE;
  const TextMetrics metrics = TxtComputeMetrics(xform, *ifi);

  TextFontDescriptor font{};
  if (TxtGlyphBitmapMode(p)) {
    if (!TxtBuildBitmapModeFont(p, pstro, pfo, ifi, xform, metrics, &font)) return FALSE;
    const BOOL sent = font.textMethod == TEXT_METHOD_CHARACTERS
                          ? TxtSendCharacterText(p, pfo, pstro, metrics.em, metrics.ascent, &font)
                          : TxtChooseBitmapPath(p, pfo, pstro, metrics.em, metrics.ascent, metrics.descent, xform,
                                                &font);
    if (!sent) return FALSE;
  } else {
    if (!TxtBuildCharacterModeFont(p, pstro, pfo, ifi, xform, metrics, &font)) return FALSE;
    const BOOL sent = font.textMethod == TEXT_METHOD_CHARACTERS
                          ? TxtSendCharacterText(p, pfo, pstro, metrics.em, metrics.ascent, &font)
                          : TxtSendOutlineGlyphs(p, pfo, pstro);
    if (!sent) return FALSE;
  }

  // Underlines and strike-outs, up to the first empty rectangle.
  for (const RECTL* r = prclExtra; r && !Empty(*r); ++r)
    if (!CmdRect(&p->output, *r, *r, RECT_FILL)) return FALSE;
  return TRUE;
}

// Every font is drawn from GDI's glyph bitmaps; the PDEV is not consulted.
extern "C" ULONG WINAPI DrvGetGlyphMode(DHPDEV, FONTOBJ*) { return FO_GLYPHBITS; }
