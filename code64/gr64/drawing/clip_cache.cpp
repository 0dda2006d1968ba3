#include "drawing/clip_cache.h"

#include <cstring>

ClipCache* ClipCacheCreate(Pdev* pdev) {
  auto* cache = static_cast<ClipCache*>(PoolAlloc(pdev->pool, sizeof(ClipCache)));
  if (cache) std::memset(cache, 0, sizeof(*cache));
  return cache;
}

void ClipCacheReset(ClipCache* cache) {
  if (cache) cache->valid = 0;
}

void ClipCacheFree(Pdev* pdev, ClipCache* cache) { PoolFree(pdev->pool, cache); }
