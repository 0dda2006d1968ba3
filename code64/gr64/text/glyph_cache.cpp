#include "text/glyph_cache.h"

BOOL GlcFlush(Pdev* pdev) {
  for (GlyphCacheEntry*& head : pdev->glyphCache) {
    for (GlyphCacheEntry* e = head; e;) {
      GlyphCacheEntry* next = e->next;
      PoolFree(pdev->pool, e);
      e = next;
    }
    head = nullptr;
  }
  pdev->glyphCacheGeneration = static_cast<std::uint16_t>(pdev->glyphCacheGeneration + 1);
  return TRUE;
}
