/*
 * Compares a clip with the one stored last and hands back its record token on a match. There is
 * one entry, so each store replaces the clip before it.
 */
#include "drawing/clip_cache.h"

#include <cstring>

ClipCache* ClipCacheCreate(Pdev* pdev) {
  auto* cache = static_cast<ClipCache*>(PoolAlloc(pdev->pool, sizeof(ClipCache)));
  // All zero means nothing stored and no clip in force, so a first trivial clip needs no reset
  // record.
  if (cache) std::memset(cache, 0, sizeof(*cache));
  return cache;
}

void ClipCacheReset(ClipCache* cache) {
  if (cache) cache->valid = 0;
}

void ClipCacheFree(Pdev* pdev, ClipCache* cache) { PoolFree(pdev->pool, cache); }

void* ClipCacheLookup(const ClipCache* cache, std::uint32_t clipId, std::uint32_t kind, const RECTL* bounds) {
  if (!cache || !cache->valid || cache->kind != kind) return nullptr;
  if (kind == 1) {
    const RECTL& b = cache->bounds;
    if (!bounds || b.left != bounds->left || b.top != bounds->top || b.right != bounds->right ||
        b.bottom != bounds->bottom)
      return nullptr;
  } else if (cache->clipId != clipId) {
    return nullptr;
  }
  return cache->token;
}

void ClipCacheStore(ClipCache* cache, std::uint32_t clipId, void* token, std::uint32_t kind, const RECTL* bounds) {
  cache->clipId = clipId;
  cache->token = token;
  cache->kind = kind;
  // For a region the old bounds stay; they are read only under kind 1, which sets them anew.
  if (kind == 1 && bounds) cache->bounds = *bounds;
  cache->valid = 1;
}
