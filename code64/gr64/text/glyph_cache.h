// The record of the glyphs sent in a form the printer keeps: 1,024 hash buckets of keys
// in the PDEV, entries from its pool.
#pragma once

#include <cstdint>

#include "entry/pdev.h"

struct GlyphCacheEntry {
  std::uint32_t fontId;  // FONTOBJ iUniq
  std::uint16_t generation;
  std::uint16_t code;  // a UTF-16 character or a glyph index
  GlyphCacheEntry* next;
  std::uint8_t textKind;  // 2 Unicode text, 3 glyph-index text
};

// Empties every bucket back to the pool and starts the next generation (wrapping at 16
// bits). TRUE.
BOOL GlcFlush(Pdev* pdev);
