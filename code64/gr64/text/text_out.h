// Text in vector mode: the metrics of a call's font from its notional-to-device
// transform, the job's text mode, the font descriptor and its record, and the helpers the
// text records share.
#pragma once

#include "entry/pdev.h"
#include "output/record_sources.h"

#include "engine/winddi.h"

#include <cstdint>

inline constexpr std::uint8_t TEXT_METHOD_CHARACTERS = 2;
inline constexpr std::uint8_t TEXT_METHOD_OUTLINES = 4;
inline constexpr std::uint8_t TEXT_METHOD_BITMAPS = 5;
inline constexpr std::uint8_t TEXT_KIND_UNICODE = 2;
inline constexpr std::uint8_t TEXT_KIND_GLYPH_INDEX = 3;

// The em width W and height H of a call's font in device pixels.
struct TextEm {
  std::int32_t width;
  std::int32_t height;
};

// What the records need of a font's transform, in device pixels and whole degrees.
struct TextMetrics {
  TextEm em;
  std::int32_t ascent;
  std::int32_t descent;
  std::int32_t averageWidth;
  std::int16_t escapement;  // 0 … 359, counter-clockwise
  bool mirrored;
};

// The metrics of `ifi` under the notional-to-device transform `xform`.
TextMetrics TxtComputeMetrics(const XFORML& xform, const IFIMETRICS& ifi);
// Whether the transform turns the glyphs over (eM11 and eM22 of opposite sign).
bool TxtMirrored(const XFORML& xform);
// Glyph-bitmap mode: the glyph-cache switch on, print method not 5, and neither the
// outside-application field nor the settings-block field set.
bool TxtGlyphBitmapMode(const Pdev* pdev);

// The descriptor in character mode (method 2 or 4 by the font's rights and names) and its
// font record when the printer does not hold the font; FALSE when the record fails.
BOOL TxtBuildCharacterModeFont(Pdev* pdev, STROBJ* str, FONTOBJ* font, const IFIMETRICS* ifi, const XFORML& xform,
                               const TextMetrics& metrics, TextFontDescriptor* descriptor);
// The same in glyph-bitmap mode: method 5, or 2 for the two printer-resident families.
BOOL TxtBuildBitmapModeFont(Pdev* pdev, STROBJ* str, FONTOBJ* font, const IFIMETRICS* ifi, const XFORML& xform,
                            const TextMetrics& metrics, TextFontDescriptor* descriptor);

// Code units before the terminating zero.
std::uint32_t TxtWideLength(const WCHAR* text);
// The ROP3 the printer receives for a mix code: Rop2ToRop3, 0xCC above 16.
std::uint8_t TxtMixToRop3(std::uint8_t mix);
