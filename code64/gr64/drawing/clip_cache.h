// The PDEV's memory of the clip last sent to the printer, so that an unchanged clip is
// not sent again.
#pragma once

#include "entry/pdev.h"

#include <cstdint>

struct ClipCache {
  std::uint32_t valid;
  std::uint32_t clipId;  // the CLIPOBJ's iUniq of the stored clip
  void* token;           // the record that set the stored clip
  std::uint32_t kind;    // 0 no clip in force, 1 rectangle, 3 region
  RECTL bounds;          // kind 1 only
};

// A new cache from the PDEV's pool with every member 0, or null.
ClipCache* ClipCacheCreate(Pdev* pdev);
// Forgets the stored clip (valid := 0); the other members stay. Null is ignored.
void ClipCacheReset(ClipCache* cache);
void ClipCacheFree(Pdev* pdev, ClipCache* cache);
// The stored token when the cache holds this clip: a rectangle by its bounds, a region
// by its clip id. Null otherwise.
void* ClipCacheLookup(const ClipCache* cache, std::uint32_t clipId, std::uint32_t kind, const RECTL* bounds);
// Stores the clip (bounds only for a rectangle) and makes the cache valid.
void ClipCacheStore(ClipCache* cache, std::uint32_t clipId, void* token, std::uint32_t kind, const RECTL* bounds);
