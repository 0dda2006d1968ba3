#include "description/description_cache.h"

#include "strings/strings.h"

#include <atomic>
#include <mutex>
#include <new>
#include <string>
#include <vector>

namespace zunt::desc {
namespace {

struct CacheEntry {
    std::u16string path;
    DescImagePtr image;
};

// The cache has a lock of its own: contexts opened without the settings lock reach it
// too. It is held for a lookup or an add, never while compiling.
struct DescriptionCache {
    std::mutex lock;
    std::vector<CacheEntry> entries;
};

// Made at its first use in the library's own storage and never destroyed: the library's
// detach empties it (DescFreeCache) whenever that runs, before or after other destructors
// (an unload included), and a process that never opens a description sets nothing up at
// its start or its exit.
DescriptionCache& Cache() {
    alignas(DescriptionCache) static unsigned char storage[sizeof(DescriptionCache)];
    static DescriptionCache* const cache = new (storage) DescriptionCache;
    return *cache;
}

std::atomic<std::uint64_t> g_epoch{0};

}  // namespace

const CompiledDescription* DescCacheLookup(const WCHAR* path) {
    if (!path || !*path) return nullptr;
    DescriptionCache& cache = Cache();
    std::lock_guard hold(cache.lock);
    for (const CacheEntry& entry : cache.entries)
        if (lstrcmpiW(entry.path.c_str(), path) == 0) return entry.image.get();
    return nullptr;
}

const CompiledDescription* DescCacheAdd(DescImagePtr image, const WCHAR* path) {
    if (!image || !path || !*path) return nullptr;
    DescriptionCache& cache = Cache();
    try {
        CacheEntry entry{std::u16string(path), std::move(image)};
        std::lock_guard hold(cache.lock);
        cache.entries.push_back(std::move(entry));
        return cache.entries.back().image.get();
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

}  // namespace zunt::desc

void DescFreeCache() {
    auto& cache = zunt::desc::Cache();
    std::vector<zunt::desc::CacheEntry> doomed;
    {
        std::lock_guard hold(cache.lock);
        doomed.swap(cache.entries);
        zunt::desc::g_epoch.fetch_add(1, std::memory_order_acq_rel);
    }
}

std::uint64_t DescCacheEpoch() { return zunt::desc::g_epoch.load(std::memory_order_acquire); }
