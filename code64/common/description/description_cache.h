// The process's compiled descriptions, by data-file path. Every context of the process
// borrows its image from here; the images live until the library detaches.
#pragma once
#include "description/bcs_file.h"

#include "base/wintypes.h"

#include <cstdint>

namespace zunt::desc {

// The image cached for the path (the whole path, compared ignoring case), or null.
const CompiledDescription* DescCacheLookup(const WCHAR* path);
// Appends the relocated image for the path; the cache owns it from now on and hands it
// back. An image for the same path added earlier stays first for later lookups. Null
// (the image freed) without a path or when memory runs out.
const CompiledDescription* DescCacheAdd(DescImagePtr image, const WCHAR* path);

}  // namespace zunt::desc

// Frees every cached image and leaves the cache empty: at process detach, when no
// context is in use.
void DescFreeCache();
// A number that moves each time the cache frees its images: an image's address together
// with it names one image for the life of the process (an address may be used again).
std::uint64_t DescCacheEpoch();
