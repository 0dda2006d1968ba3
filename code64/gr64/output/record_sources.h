// The records that the drawing, brush and text code hands to the command-record writers:
// the colours of one drawing call, a device brush and the font of one text call.
#pragma once

#include <cstddef>
#include <cstdint>

// The colours of one drawing call, colours already in red, green, blue order.
struct ColorState {
  std::uint16_t foregroundMix;   // ROP2 code; the colour record does not carry it
  std::uint16_t backgroundMode;  // 1 transparent, 2 opaque
  std::uint32_t backgroundColor;
  std::uint32_t foregroundColor;
  std::uint32_t penColor;        // combined stroke and fill only; 0 otherwise
  std::uint16_t penColorPresent;
  std::uint16_t drawingKind;     // 0 fill, 1 stroke, 2 text, 3 stroke and fill, 4 transfer with a source
  std::uint32_t hostColorManagement;
};

// Brush types.
inline constexpr std::uint16_t BRUSH_SOLID = 0;
inline constexpr std::uint16_t BRUSH_TWO_COLOR = 2;  // one-bit tile with two colours
inline constexpr std::uint16_t BRUSH_COLOR_TILE = 3;  // 24-bit tile

// A device brush. The tile bytes follow the record (none for the solid brush): one-bit
// tiles as rows of size / 8 bytes, most significant bit leftmost; 24-bit tiles as rows of
// size * 3 bytes, blue, green, red.
struct RealizedBrush {
  std::uint16_t type;
  std::uint16_t originX, originY;
  std::uint16_t reserved;
  std::uint32_t foregroundColor;
  std::uint32_t backgroundColor;
  std::uint16_t bitsPerPixel;  // 1 or 24
  std::uint16_t size;          // the tile's edge in pixels
  std::uint32_t hostColorManagement;
};
static_assert(sizeof(RealizedBrush) == 24, "the tile follows the record's 24 bytes");

inline const std::uint8_t* BrushTile(const RealizedBrush& brush) {
  return reinterpret_cast<const std::uint8_t*>(&brush + 1);
}
inline std::uint8_t* BrushTile(RealizedBrush& brush) { return reinterpret_cast<std::uint8_t*>(&brush + 1); }

inline constexpr std::size_t kFontNameField = 260;

// The font of one text call, zero-filled before it is filled.
struct TextFontDescriptor {
  std::uint8_t simulatedItalic;
  std::uint8_t simulatedBold;
  std::uint8_t textMethod;  // 2 character text, 4 outline glyphs, 5 bitmap glyphs
  std::uint8_t vertical;
  std::uint8_t reservedByte;
  std::uint8_t charSet;
  std::uint8_t pitchAndFamily;
  std::uint8_t simulatedBold2;
  std::uint16_t weight;
  std::int16_t escapement;  // whole degrees, 0 to 359
  std::int16_t cellHeight;
  std::int16_t cellWidth;
  std::int16_t averageWidth;
  char familyName[kFontNameField];
  char faceName[kFontNameField];
  std::uint16_t reservedWord;
  std::uint16_t defaultChar;
  std::uint32_t fontUniqueId;
  std::uint16_t cacheGeneration;
  std::uint8_t textKind;  // 2 Unicode text, 3 glyph-index text
};

// One item of a string of cached glyphs: the step from the previous glyph and the code.
struct GlyphStringItem {
  std::int16_t dx;
  std::int16_t dy;
  std::uint16_t code;
};
static_assert(sizeof(GlyphStringItem) == 6, "glyph-string items are sent as 6 bytes each");
