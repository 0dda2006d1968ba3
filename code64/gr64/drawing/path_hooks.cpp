// DrvStrokePath, DrvFillPath and DrvStrokeAndFillPath: the drawing state, then the path
// as one record. What the printer cannot draw goes back to GDI (FALSE) or to the
// engine's own path drawing.
#include "drawing/clip.h"
#include "drawing/draw_state.h"
#include "drawing/path_records.h"
#include "drawing/pen.h"
#include "entry/pdev_hooks.h"

namespace {

constexpr ULONG kPatternBrush = 0xFFFFFFFF;
// This value is not zero, so a caller that compares with FALSE does not take it for a refusal.
const BOOL kDdiError = static_cast<BOOL>(DDI_ERROR);

// The common start of the three hooks: the PDEV, or null with `result` set.
Pdev* Start(SURFOBJ* pso, BOOL& result) {
  Pdev* p = pso ? PdevFromHandle(pso->dhpdev) : PdevFromHandle(nullptr);
  if (!p) {
    result = kDdiError;
    return nullptr;
  }
  // Tested before the failed-output flag, so suppressed drawing is reported as done even when
  // output has failed.
  if (p->suppressDrawing) {
    result = TRUE;
    return nullptr;
  }
  if (p->flags & PDEV_OUTPUT_FAILED) {
    result = FALSE;
    return nullptr;
  }
  return p;
}

// A null brush is not solid either, so a true answer also means that the pointer may be used.
bool Solid(const BRUSHOBJ* brush) { return brush && brush->iSolidColor != kPatternBrush; }
std::uint32_t HostIcm(const BRUSHOBJ* brush) { return brush && (brush->flColorType & BR_HOST_ICM) ? 1 : 0; }

// The brush of a fill: written, or DDI_ERROR (no memory, or a pattern GDI cannot realise).
const RealizedBrush* SetBrush(Pdev* p, SURFOBJ* pso, BRUSHOBJ* brush, POINTL* origin) {
  const RealizedBrush* realized = DrawGetBrush(p, pso, brush, origin);
  // DrawSetBrush refuses null, so this one test covers a missing brush, a pattern that was not
  // realised and a record that was not written. All of them set the same error.
  if (!DrawSetBrush(p, realized)) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
  return realized;
}

std::uint8_t FillBackgroundMode(const ColorState& state, const RealizedBrush* brush) {
  // A colour tile goes with mode 2 even where the mix has R2_NOP as its background operation and
  // DrawSetMix chose 1.
  return brush->type == BRUSH_COLOR_TILE ? 2 : static_cast<std::uint8_t>(state.backgroundMode);
}

BOOL PathStrokeCore(Pdev* p, SURFOBJ* pso, PATHOBJ* ppo, CLIPOBJ* pco, XFORMOBJ* pxo, BRUSHOBJ* pbo,
                    POINTL* pptlBrushOrg, LINEATTRS* plineattrs, MIX mix) {
  if (!Solid(pbo) || !ppo || !plineattrs) return FALSE;  // a pattern pen is GDI's to draw
  PenAttributes pen{};
  std::int16_t geometric = 0;
  // A failed conversion ends the stroke only for a geometric pen; otherwise the stroke goes on
  // with the pen as it was filled in.
  if (!PenFromLineAttrs(p, plineattrs, pbo->iSolidColor, pxo, &pen, &geometric) && geometric) return FALSE;
  if (!DrawSetPen(p, pen)) return FALSE;
  if (!SetBrush(p, pso, pbo, pptlBrushOrg)) return kDdiError;
  ColorState state{};
  DrawSetMix(p, mix, &state, FALSE);
  if (!DrawSetBkMode(p, static_cast<std::uint8_t>(state.backgroundMode))) return FALSE;
  if (!DrawSetRop(p, DrawRop3FromRop2(static_cast<std::uint8_t>(state.foregroundMix)))) return FALSE;
  if (DrawSetClip(p, pco, 0) == kClipFailed) return FALSE;
  // The line's colour travels as the foreground. The pen colour stays 0 and is marked absent, as
  // DrawSetMix was called with FALSE.
  state.foregroundColor = pen.color;
  state.backgroundColor = 0xFFFFFF;
  state.penColor = 0;
  state.drawingKind = 1;
  state.hostColorManagement = HostIcm(pbo);
  // All colours must be in place by now: this exchange turns them into the byte order that
  // DrawSetColors sends.
  DrawSwapStateColors(&state);
  if (!DrawSetColors(p, &state)) return FALSE;
  // Only a geometric pen sends a path that does not fit to the engine; for any other pen the path
  // is encoded regardless. The state records are already written by then, and the caches agree
  // with them.
  if (!PathRecFits(p, ppo) && geometric) {
    return EngStrokePath(pso, ppo, pco, pxo, pbo, pptlBrushOrg, plineattrs, mix) ? TRUE : FALSE;
  }
  return PathRecEncode(p, ppo, PATH_MODE_STROKE) ? TRUE : FALSE;
}

BOOL PathFillCore(Pdev* p, SURFOBJ* pso, PATHOBJ* ppo, CLIPOBJ* pco, BRUSHOBJ* pbo, POINTL* pptlBrushOrg, MIX mix,
                  FLONG flOptions) {
  if (!ppo) return FALSE;
  // The brush comes first because its type decides the background mode and its colours fill the
  // state below.
  const RealizedBrush* brush = SetBrush(p, pso, pbo, pptlBrushOrg);
  if (!brush) return kDdiError;
  ColorState state{};
  DrawSetMix(p, mix, &state, FALSE);
  state.foregroundColor = brush->foregroundColor;
  state.backgroundColor = brush->backgroundColor;
  state.penColor = 0;
  state.drawingKind = 0;
  state.hostColorManagement = HostIcm(pbo);
  DrawSwapStateColors(&state);
  if (!DrawSetColors(p, &state)) return FALSE;
  if (!DrawSetBkMode(p, FillBackgroundMode(state, brush))) return FALSE;
  if (!DrawSetRop(p, DrawRop3FromRop2(static_cast<std::uint8_t>(state.foregroundMix)))) return FALSE;
  if (DrawSetClip(p, pco, 0) == kClipFailed) return FALSE;
  // Only the exact value FP_WINDINGMODE selects winding; any other option value fills in alternate
  // mode.
  const std::uint8_t mode = flOptions == FP_WINDINGMODE ? PATH_MODE_FILL_WINDING : PATH_MODE_FILL_ALTERNATE;
  if (!PathRecFits(p, ppo))
    return EngFillPath(pso, ppo, pco, pbo, pptlBrushOrg, mix, flOptions) ? TRUE : FALSE;
  return PathRecEncode(p, ppo, mode) ? TRUE : FALSE;
}

// The fill, then the stroke, as two records (both with the fill's mix).
BOOL PathStrokeFillApart(Pdev* p, SURFOBJ* pso, PATHOBJ* ppo, CLIPOBJ* pco, XFORMOBJ* pxo, BRUSHOBJ* pboStroke,
                         LINEATTRS* plineattrs, BRUSHOBJ* pboFill, POINTL* pptlBrushOrg, MIX mixFill,
                         FLONG flOptions) {
  // The fill goes first so that the stroke lies on top of it. Each half sets its own brush,
  // colours, mix and clip, so neither relies on state left by the other.
  if (PathFillCore(p, pso, ppo, pco, pboFill, pptlBrushOrg, mixFill, flOptions) == FALSE) return FALSE;
  if (PathStrokeCore(p, pso, ppo, pco, pxo, pboStroke, pptlBrushOrg, plineattrs, mixFill) == FALSE) return FALSE;
  return TRUE;
}

}  // namespace

extern "C" {

BOOL WINAPI DrvStrokePath(SURFOBJ* pso, PATHOBJ* ppo, CLIPOBJ* pco, XFORMOBJ* pxo, BRUSHOBJ* pbo, POINTL* pptlBrushOrg,
                          LINEATTRS* plineattrs, MIX mix) {
  BOOL result = FALSE;
  Pdev* p = Start(pso, result);
  if (!p) return result;
  return PathStrokeCore(p, pso, ppo, pco, pxo, pbo, pptlBrushOrg, plineattrs, mix);
}

BOOL WINAPI DrvFillPath(SURFOBJ* pso, PATHOBJ* ppo, CLIPOBJ* pco, BRUSHOBJ* pbo, POINTL* pptlBrushOrg, MIX mix,
                        FLONG flOptions) {
  BOOL result = FALSE;
  Pdev* p = Start(pso, result);
  if (!p) return result;
  return PathFillCore(p, pso, ppo, pco, pbo, pptlBrushOrg, mix, flOptions);
}

BOOL WINAPI DrvStrokeAndFillPath(SURFOBJ* pso, PATHOBJ* ppo, CLIPOBJ* pco, XFORMOBJ* pxo, BRUSHOBJ* pboStroke,
                                 LINEATTRS* plineattrs, BRUSHOBJ* pboFill, POINTL* pptlBrushOrg, MIX mixFill,
                                 FLONG flOptions) {
  BOOL result = FALSE;
  Pdev* p = Start(pso, result);
  if (!p) return result;
  if (!ppo || !plineattrs) return FALSE;
  // The joint record takes its fill and its line from the plain colours of one ColorState, so a
  // pattern or a missing brush on either side takes the route of two records.
  if (!Solid(pboFill) || !Solid(pboStroke))
    return PathStrokeFillApart(p, pso, ppo, pco, pxo, pboStroke, plineattrs, pboFill, pptlBrushOrg, mixFill,
                               flOptions);
  PenAttributes pen{};
  std::int16_t geometric = 0;
  // Unlike in the plain stroke, a failed conversion refuses the drawing here whether or not the
  // pen is geometric.
  if (!PenFromLineAttrs(p, plineattrs, pboStroke->iSolidColor, pxo, &pen, &geometric)) return FALSE;
  // Measured before any state is written, because the answer may still choose the two-record
  // route, which sends its own state. Past the next test, a path that does not fit always has a
  // geometric pen.
  const bool fits = PathRecFits(p, ppo);
  if (!fits && !geometric)
    return PathStrokeFillApart(p, pso, ppo, pco, pxo, pboStroke, plineattrs, pboFill, pptlBrushOrg, mixFill,
                               flOptions);
  if (!DrawSetPen(p, pen)) return FALSE;
  const RealizedBrush* brush = SetBrush(p, pso, pboFill, pptlBrushOrg);
  if (!brush) return kDdiError;
  ColorState state{};
  // TRUE marks the pen colour as present, so DrawSetColors also compares it and a new line colour
  // alone sends the record again.
  DrawSetMix(p, mixFill, &state, TRUE);
  if (!DrawSetBkMode(p, FillBackgroundMode(state, brush))) return FALSE;
  if (!DrawSetRop(p, DrawRop3FromRop2(static_cast<std::uint8_t>(state.foregroundMix)))) return FALSE;
  if (DrawSetClip(p, pco, 0) == kClipFailed) return FALSE;
  // The fill takes the foreground here and the line has the pen colour, whereas a stroke alone
  // sends its line colour as the foreground.
  state.foregroundColor = brush->foregroundColor;
  state.backgroundColor = brush->backgroundColor;
  state.penColor = pen.color;
  state.drawingKind = 3;
  // Taken from the fill brush alone; the stroke brush has no say in the joint record.
  state.hostColorManagement = HostIcm(pboFill);
  DrawSwapStateColors(&state);
  if (!DrawSetColors(p, &state)) return FALSE;
  const std::uint8_t mode =
      flOptions == FP_WINDINGMODE ? PATH_MODE_STROKE_FILL_WINDING : PATH_MODE_STROKE_FILL_ALTERNATE;
  if (!fits)
    return EngStrokeAndFillPath(pso, ppo, pco, pxo, pboStroke, plineattrs, pboFill, pptlBrushOrg, mixFill, flOptions)
               ? TRUE
               : FALSE;
  return PathRecEncode(p, ppo, mode) ? TRUE : FALSE;
}

}  // extern "C"
