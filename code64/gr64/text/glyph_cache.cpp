/*
 * Remembers the keys of glyphs already sent, as singly linked chains hung from the PDEV's buckets.
 * The caller hashes a key itself and hands the bucket to the lookup and the insert, so both must
 * be given the bucket of that same key. A flush empties the chains and moves the generation on,
 * which makes buckets computed earlier stale.
 */
#include "text/glyph_cache.h"

std::uint32_t GlcHash(const Pdev*, std::uint32_t fontId, std::uint16_t generation, std::uint16_t code) {
  // The mask equals a modulo because 1,024 is a power of two: font 5, generation 2 and code 0x41
  // give bucket 0x48.
  return (fontId + generation + code) & (kGlyphCacheBuckets - 1);
}

BOOL GlcContains(const Pdev* pdev, std::uint32_t bucket, std::uint32_t fontId, std::uint16_t generation,
                 std::uint16_t code, std::uint8_t textKind) {
  if (bucket >= static_cast<std::uint32_t>(kGlyphCacheBuckets)) return FALSE;
  for (const GlyphCacheEntry* e = pdev->glyphCache[bucket]; e; e = e->next)
    if (e->fontId == fontId && e->generation == generation && e->code == code && e->textKind == textKind)
      return TRUE;
  return FALSE;
}

GlyphCacheEntry* GlcInsert(Pdev* pdev, std::uint32_t bucket, std::uint32_t fontId, std::uint16_t generation,
                           std::uint16_t code, std::uint8_t textKind) {
  if (bucket >= static_cast<std::uint32_t>(kGlyphCacheBuckets)) return nullptr;
  auto* entry = static_cast<GlyphCacheEntry*>(PoolAlloc(pdev->pool, sizeof(GlyphCacheEntry)));
  if (!entry) return nullptr;
  *entry = {fontId, generation, code, nullptr, textKind};
  GlyphCacheEntry** link = &pdev->glyphCache[bucket];
  while (*link) link = &(*link)->next;
  *link = entry;
  return entry;
}

BOOL GlcFlush(Pdev* pdev) {
  // One walk of the pool frees them all: one search per entry grows with the square of a
  // full page's glyphs.
  bool any = false;
  for (GlyphCacheEntry*& head : pdev->glyphCache) {
    for (GlyphCacheEntry* e = head; e;) {
      // Read before the entry is marked, so the walk does not touch it afterwards.
      GlyphCacheEntry* next = e->next;
      PoolMark(e);
      any = true;
      e = next;
    }
    head = nullptr;
  }
  if (any) PoolFreeMarked(pdev->pool);
  pdev->glyphCacheGeneration = static_cast<std::uint16_t>(pdev->glyphCacheGeneration + 1);
  return TRUE;
}
