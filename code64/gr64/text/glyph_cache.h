// The record of the glyphs sent in a form the printer keeps: 1,024 hash buckets of keys
// in the PDEV, entries from its pool. It holds keys only, never bitmaps.
#pragma once

#include "entry/pdev.h"

#include <cstdint>

struct GlyphCacheEntry {
  std::uint32_t fontId;  // FONTOBJ iUniq
  std::uint16_t generation;
  std::uint16_t code;  // a UTF-16 character or a glyph index
  GlyphCacheEntry* next;
  std::uint8_t textKind;  // 2 Unicode text, 3 glyph-index text
};

// The bucket of a key: (font id + generation + code) & 0x3FF in unsigned 32-bit sums.
// The text kind is not hashed.
std::uint32_t GlcHash(const Pdev* pdev, std::uint32_t fontId, std::uint16_t generation, std::uint16_t code);
// Whether an entry of the bucket holds the whole key; FALSE for a bucket above 1023.
BOOL GlcContains(const Pdev* pdev, std::uint32_t bucket, std::uint32_t fontId, std::uint16_t generation,
                 std::uint16_t code, std::uint8_t textKind);
// Adds the key at the end of the bucket's chain (a key already there is added again).
// Null for a bucket above 1023 or when the pool has no memory.
GlyphCacheEntry* GlcInsert(Pdev* pdev, std::uint32_t bucket, std::uint32_t fontId, std::uint16_t generation,
                           std::uint16_t code, std::uint8_t textKind);
// Empties every bucket back to the pool and starts the next generation (wrapping at 16
// bits). TRUE.
BOOL GlcFlush(Pdev* pdev);
