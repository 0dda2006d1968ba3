/*
 * Turns GDI mixes, brushes, colours and pens into the printer's state records and leaves out those
 * the printer already holds. The conversion functions fill a ColorState or a RealizedBrush, and
 * the DrawSet functions for rop, background mode, brush, colours and pen compare their input with
 * a cache in the PDEV, write what differs and then update the cache. An invalid cache forces the
 * write. A value enters its cache only after its record was written, so a failed write is tried
 * again by the next call.
 */
#include "drawing/draw_state.h"

#include "items/colour_adjustment.h"
#include "output/command_records.h"

#include <array>
#include <cstring>
#include <vector>

namespace {

constexpr std::array<std::uint8_t, 256> MakeRop3ToRop2() {
  std::array<std::uint8_t, 256> table{};
  // The sixteen pattern-and-destination operations, in ROP2 order.
  constexpr std::uint8_t codes[16] = {0x00, 0x05, 0x0A, 0x0F, 0x50, 0x55, 0x5A, 0x5F,
                                      0xA0, 0xA5, 0xAA, 0xAF, 0xF0, 0xF5, 0xFA, 0xFF};
  // Each code ignores the source, which is why its hex digits are only 0, 5, A or F. Index 12,
  // 0xF0 (the pattern alone), becomes 13, R2_COPYPEN; the codes not listed keep 0.
  for (int i = 0; i < 16; ++i) table[codes[i]] = static_cast<std::uint8_t>(i + 1);
  return table;
}

constexpr std::uint32_t kPatternBrush = 0xFFFFFFFF;

}  // namespace

constinit const std::array<std::uint8_t, 256> Rop3ToRop2 = MakeRop3ToRop2();

// R2_BLACK is sent as 0xFF and R2_WHITE as 0x00: the printer reads the codes this way.
constinit const std::array<std::uint8_t, 17> Rop2ToRop3 = {0xCC, 0xFF, 0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77,
                                     0x88, 0x99, 0xAA, 0xBB, 0xCC, 0xDD, 0xEE, 0x00};

std::uint8_t DrawRop3Byte(std::uint32_t rop) { return static_cast<std::uint8_t>(rop >> 16); }

MIX DrawMixFromRop4(ROP4 rop4) {
  // For 0xAAF0 the low byte 0xF0 gives 13 and the second byte 0xAA gives 11 (R2_NOP), together
  // 0x0B0D. A byte that needs the source gives 0, which DrawRop3FromRop2 later turns into 0xCC.
  return static_cast<MIX>(Rop3ToRop2[rop4 & 0xFF]) | static_cast<MIX>(Rop3ToRop2[(rop4 >> 8) & 0xFF]) << 8;
}

// The table has 17 entries, so the test also keeps the index inside it.
std::uint8_t DrawRop3FromRop2(std::uint8_t rop2) { return rop2 <= 16 ? Rop2ToRop3[rop2] : 0xCC; }

BOOL DrawSetMix(Pdev*, MIX mix, ColorState* state, BOOL withPen) {
  state->foregroundMix = static_cast<std::uint16_t>(mix & 0xFF);
  state->backgroundMode = ((mix >> 8) & 0xFF) == R2_NOP ? 1 : 2;
  // Only the value 1 counts as true here, so callers must pass TRUE itself and not just a nonzero
  // number.
  state->penColorPresent = withPen == 1 ? 1 : 0;
  return TRUE;
}

RealizedBrush* DrawGetBrush(Pdev* pdev, SURFOBJ*, BRUSHOBJ* brush, const POINTL* origin) {
  if (!brush) return nullptr;
  RealizedBrush* result;
  if (brush->iSolidColor == kPatternBrush) {
    result = static_cast<RealizedBrush*>(BRUSHOBJ_pvGetRbrush(brush));
    if (!result) return nullptr;
    // The mask wraps the origin into 0 to 255: 300 becomes 44 and -1 becomes 255.
    result->originX = origin ? static_cast<std::uint16_t>(origin->x & 0xFF) : 0;
    result->originY = origin ? static_cast<std::uint16_t>(origin->y & 0xFF) : 0;
  } else {
    // The PDEV has a single solid brush, which the next solid request overwrites. Use the result
    // before asking for another, and do not free it.
    result = &pdev->solidBrush;
    result->type = BRUSH_SOLID;
    result->originX = result->originY = 0;
    result->foregroundColor = brush->iSolidColor;
    result->backgroundColor = 0xFFFFFF;
  }
  result->hostColorManagement = (brush->flColorType & BR_HOST_ICM) ? 1 : 0;
  return result;
}

namespace {

// A one-byte state: its record written when the printer does not hold the value.
template <class Cache>
BOOL SetCachedByte(Pdev* pdev, Cache& cache, std::uint8_t Cache::*member, std::uint8_t value,
                   std::uint8_t* (*write)(OutputStream*, std::uint8_t)) {
  // A stored value counts only while the cache is valid; otherwise even an equal value is written
  // again.
  if (cache.valid && cache.*member == value) return TRUE;
  if (!write(&pdev->output, value)) return FALSE;
  cache.*member = value;
  cache.valid = 1;
  return TRUE;
}

}  // namespace

BOOL DrawSetRop(Pdev* pdev, std::uint8_t rop3) { return SetCachedByte(pdev, pdev->rop, &RopCache::rop3, rop3, CmdRop); }

BOOL DrawSetBkMode(Pdev* pdev, std::uint8_t mode) {
  return SetCachedByte(pdev, pdev->backgroundMode, &BackgroundModeCache::mode, mode, CmdBkMode);
}

BOOL DrawSetBrush(Pdev* pdev, const RealizedBrush* brush, bool forImage) {
  if (!brush) return FALSE;
  BrushCache& cache = pdev->brush;
  // A pattern goes with every drawing that uses it; a solid brush's colour travels in
  // the colour record, as do a two-colour tile's colours. A 24-bit tile's own pixels are
  // sent under the colour balance, as the colours are (the realised brush stays as drawn).
  if (!cache.valid || brush->type != BRUSH_SOLID || brush->type != cache.type) {
    // Declared outside the tile branch because the brush sent may point into it until CmdBrush has
    // returned. It stays empty when no adjustment is needed, and then the caller's brush is sent
    // as it is.
    std::vector<std::uint8_t> adjusted;
    if (brush->type == BRUSH_COLOR_TILE && brush->bitsPerPixel == 24) {
      const ColourAdjustment balance =
          ItmColourAdjustment(pdev->context, forImage ? AdjustedObject::Image : AdjustedObject::Line);
      if (!balance.Neutral()) {
        const std::size_t pixels = static_cast<std::size_t>(brush->size) * brush->size;
        // The pixels follow the brush structure directly, 3 bytes each and without row padding: a
        // tile of size 8 has 64 pixels, or 192 bytes.
        adjusted.resize(sizeof(RealizedBrush) + 3 * pixels);
        std::memcpy(adjusted.data(), brush, adjusted.size());
        ColourAdjustBgr(balance, adjusted.data() + sizeof(RealizedBrush), pixels);
      }
    }
    const RealizedBrush* sent = adjusted.empty() ? brush : reinterpret_cast<const RealizedBrush*>(adjusted.data());
    if (!CmdBrush(&pdev->output, *sent)) return FALSE;
    cache.type = brush->type;
  }
  // The origin has its own record, so a solid brush after another solid one writes nothing unless
  // the origin moved.
  if (!cache.valid || brush->originX != cache.originX || brush->originY != cache.originY) {
    if (!CmdBrushOrigin(&pdev->output, *brush)) return FALSE;
    cache.originX = brush->originX;
    cache.originY = brush->originY;
  }
  cache.valid = 1;
  return TRUE;
}

BOOL DrawSetColors(Pdev* pdev, const ColorState* state) {
  if (!state) return FALSE;
  ColorCache& cache = pdev->colorState;
  if (cache.valid) {
    // The casts bring the values to the form in which they are stored below, so equal ones compare
    // equal. The pen colour counts only when one is present; a stroke or fill that leaves it out
    // is not sent again for it.
    const bool differs = cache.drawingKind != static_cast<std::int16_t>(state->drawingKind) ||
                         cache.backgroundMode != static_cast<std::int16_t>(state->backgroundMode) ||
                         cache.penColorPresent != static_cast<std::int16_t>(state->penColorPresent) ||
                         cache.backgroundColor != state->backgroundColor ||
                         cache.foregroundColor != state->foregroundColor ||
                         (state->penColorPresent == 1 && cache.penColor != state->penColor);
    if (!differs) return TRUE;
  }
  // The printer gets the colours under the user's colour balance; the cache keeps them as
  // drawn, so that a balance in force changes nothing of when a record is sent.
  ColorState sent = *state;
  // Kinds 0, 1 and 3, which the path hooks use for fill, stroke and both, all take the balance of
  // lines.
  const AdjustedObject object = state->drawingKind == 2   ? AdjustedObject::Text
                                : state->drawingKind == 4 ? AdjustedObject::Image
                                                          : AdjustedObject::Line;
  if (const ColourAdjustment balance = ItmColourAdjustment(pdev->context, object); !balance.Neutral()) {
    sent.foregroundColor = ColourAdjust(balance, sent.foregroundColor, false);
    sent.backgroundColor = ColourAdjust(balance, sent.backgroundColor, false);
    sent.penColor = ColourAdjust(balance, sent.penColor, false);
  }
  if (!CmdColor(&pdev->output, sent)) return FALSE;
  cache.backgroundMode = static_cast<std::int16_t>(state->backgroundMode);
  cache.penColorPresent = static_cast<std::int16_t>(state->penColorPresent);
  cache.backgroundColor = state->backgroundColor;
  cache.foregroundColor = state->foregroundColor;
  cache.penColor = state->penColor;
  cache.drawingKind = static_cast<std::int16_t>(state->drawingKind);
  cache.hostColorManagement = state->hostColorManagement;
  cache.valid = 1;
  return TRUE;
}

BOOL DrawSetPen(Pdev* pdev, const PenAttributes& pen) {
  PenCache& cache = pdev->pen;
  OutputStream* out = &pdev->output;
  const auto unit = static_cast<std::uint8_t>(pen.styleUnit);
  const auto offset = static_cast<std::uint8_t>(pen.styleOffset);
  const auto cap = static_cast<std::uint8_t>(pen.endCap);
  const auto join = static_cast<std::uint8_t>(pen.lineJoin);
  // Read once at the start, so an invalid cache sends all four records. The valid mark is set only
  // at the end: if one of them fails, the next call starts again with all four.
  const bool all = !cache.valid;
  if (all || cache.width != pen.width || cache.dashPattern != pen.dashPattern || cache.styleUnit != pen.styleUnit) {
    if (!CmdPenWidth(out, static_cast<std::int16_t>(pen.width), pen.dashPattern, unit)) return FALSE;
    cache.width = pen.width;
    cache.dashPattern = pen.dashPattern;
    cache.styleUnit = pen.styleUnit;
  }
  // Compared and stored as the single byte that is sent, so offsets 0 and 256 count as the same.
  if (all || cache.styleOffset != offset) {
    if (!CmdPenStyleOffset(out, offset)) return FALSE;
    cache.styleOffset = offset;
  }
  if (all || cache.endCap != cap) {
    if (!CmdPenCap(out, cap)) return FALSE;
    cache.endCap = cap;
  }
  // Join and miter limit share a record, so a change of either sends both.
  if (all || cache.lineJoin != join || cache.miterLimit != pen.miterLimit) {
    if (!CmdPenJoin(out, join, pen.miterLimit)) return FALSE;
    cache.lineJoin = join;
    cache.miterLimit = pen.miterLimit;
  }
  cache.valid = 1;
  return TRUE;
}

void DrawSwapRedBlue(std::uint32_t* color) {
  const std::uint32_t c = *color;
  *color = ((c & 0xFF) << 16) | (c & 0xFF00) | ((c >> 16) & 0xFF);
}

// Works in place, so call it once for each state, after its colours are set and before
// DrawSetColors.
void DrawSwapStateColors(ColorState* state) {
  DrawSwapRedBlue(&state->foregroundColor);
  DrawSwapRedBlue(&state->backgroundColor);
  if (state->penColor != 0) DrawSwapRedBlue(&state->penColor);
}
