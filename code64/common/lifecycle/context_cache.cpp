#include "lifecycle/context_cache.h"

#include "core/sys_memory.h"
#include "items/item_access.h"
#include "lifecycle/context_life.h"
#include "storage/settings_lock.h"

#include "windows.h"

#include <string_view>

namespace {

struct CacheTable {
    DriverContext* slots[kCtxCacheSlots];
    std::uint32_t stamps[kCtxCacheSlots];  // kept when a slot empties
};
// Table 1 (index 0): capabilities; table 2 (index 1): every other kind.
CacheTable g_tables[2];

constexpr int TableForKind(std::uint32_t kind) { return kind == CTX_KIND_CAPABILITIES ? 1 : 2; }

// The private flag word of the device-mode record; bit 0 keeps a context out of the cache.
constexpr std::uint16_t kItemPrivateFlags = 704;

bool Matches(DriverContext* ctx, HANDLE hPrinter, std::u16string_view name, std::uint16_t flags,
             std::uint32_t kind, std::int32_t matchValue) {
    if (!ctx || !ctx->work) return false;
    const ContextWorkArea& w = *ctx->work;
    if (!(flags & CTX_OPEN_MATCH_ANY_HANDLE) && ctx->hPrinter != hPrinter) return false;
    // Any other option bit or a non-zero mode asks for a context built its own way.
    if (flags != 0 && !(flags & CTX_OPEN_MATCH_ANY_MODE)) return false;
    // Even then the parked context must have been built as this request would build it:
    // one opened without the settings lock or the administrator test, or a bare one,
    // never serves an open that expects them.
    if ((flags & CTX_OPEN_BUILD_MASK) != w.openFlags) return false;
    if (w.kind != kind) return false;
    if (name != std::u16string_view(w.printerName)) return false;
    if (kind == CTX_KIND_DOCUMENT_PROPERTIES && matchValue == 2 && w.requestMode != 2) return false;
    return true;
}

}  // namespace

std::uint32_t CtxGetTickCount() { return GetTickCount(); }

void CtxClearCache() {
    for (CacheTable& t : g_tables) t = CacheTable{};
}

DriverContext* CtxFindCachedContext(DriverContext** slots, std::uint32_t count, HANDLE hPrinter,
                                    const WCHAR* printerName, std::uint16_t flags, std::uint32_t kind,
                                    std::int32_t matchValue) {
    if (!slots || !printerName) return nullptr;
    for (std::uint32_t i = 0; i < count; ++i) {
        if (!Matches(slots[i], hPrinter, printerName, flags, kind, matchValue)) continue;
        DriverContext* found = slots[i];
        slots[i] = nullptr;
        return found;
    }
    return nullptr;
}

std::uint32_t CtxTakeStaleContexts(DriverContext** slots, const std::uint32_t* stamps, DriverContext** list,
                                   std::uint32_t count, int all, std::uint32_t now) {
    std::uint32_t taken = 0;
    for (std::uint32_t i = 0; i < count; ++i) {
        if (!slots[i]) continue;
        // Elapsed time in wrapping arithmetic, so the tick count's wrap after 49.7 days
        // neither keeps a stale context nor drops a fresh one. Exactly 500 ms stays.
        const std::uint32_t elapsed = now - stamps[i];
        if (!all && elapsed <= kCtxCacheLifetimeMs) continue;
        list[taken++] = slots[i];
        slots[i] = nullptr;
    }
    return taken;
}

void CtxPurgeCache(int all) {
    const std::uint32_t now = CtxGetTickCount();
    DriverContext* doomed[2 * kCtxCacheSlots] = {};
    std::uint32_t n = 0;
    for (int table = 1; table <= 2; ++table) {
        CacheLockGuard lock(table);
        if (!lock.held()) continue;
        CacheTable& t = g_tables[table - 1];
        n += CtxTakeStaleContexts(t.slots, t.stamps, doomed + n, kCtxCacheSlots, all, now);
    }
    // Freed with no lock held: freeing may take other locks.
    for (std::uint32_t i = 0; i < n; ++i) CtxRelease(doomed[i], CTX_RELEASE_FREE);
}

DriverContext* CtxLookupCache(HANDLE hPrinter, std::uint16_t flags, std::uint32_t kind, std::int32_t matchValue,
                              const PRINTER_INFO_2W* info) {
    CtxPurgeCache(0);
    SysMemoryPtr<WCHAR> name;
    if (info) {
        if (info->pPrinterName) {
            const std::size_t n = std::char_traits<WCHAR>::length(info->pPrinterName);
            name.reset(static_cast<WCHAR*>(SysAllocZeroed((n + 1) * sizeof(WCHAR))));
            if (name) std::char_traits<WCHAR>::copy(name.get(), info->pPrinterName, n);
        }
    } else {
        name.reset(CtxQueryPrinterNameAlloc(hPrinter));
    }
    if (!name) return nullptr;
    const int table = TableForKind(kind);
    CacheLockGuard lock(table);
    if (!lock.held()) return nullptr;  // no lock, no shared slots: build a new context
    CacheTable& t = g_tables[table - 1];
    return CtxFindCachedContext(t.slots, kCtxCacheSlots, hPrinter, name.get(), flags, kind, matchValue);
}

DriverContext* CtxStoreInCache(DriverContext* ctx, DriverContext** slots, std::uint32_t* stamps,
                               std::uint32_t count, std::uint32_t stamp) {
    if (count == 0) return ctx;
    for (std::uint32_t i = 0; i < count; ++i)
        if (!slots[i]) {
            slots[i] = ctx;
            stamps[i] = stamp;
            return nullptr;
        }
    // The oldest by elapsed time (the earlier slot on a tie), which stays right across the
    // tick count's wrap.
    std::uint32_t oldest = 0;
    for (std::uint32_t i = 1; i < count; ++i)
        if (stamp - stamps[i] > stamp - stamps[oldest]) oldest = i;
    DriverContext* evicted = slots[oldest];
    slots[oldest] = ctx;
    stamps[oldest] = stamp;
    return evicted;
}

DriverContext* CtxCacheOnRelease(DriverContext* ctx, std::uint16_t type) {
    if (!ctx) return nullptr;
    if (type != CTX_RELEASE_GENERAL && type != CTX_RELEASE_CAPABILITIES) return ctx;
    if (ItmGetRawValue(ctx, kItemPrivateFlags) & 1) return ctx;
    const std::uint32_t stamp = CtxGetTickCount();
    const int table = type == CTX_RELEASE_CAPABILITIES ? 1 : 2;
    CacheLockGuard lock(table);
    if (!lock.held()) return ctx;  // cannot park safely: free it now
    CacheTable& t = g_tables[table - 1];
    return CtxStoreInCache(ctx, t.slots, t.stamps, kCtxCacheSlots, stamp);
}

DriverContext* CtxPeekCacheSlot(int table, std::uint32_t slot) {
    if ((table != 1 && table != 2) || slot >= kCtxCacheSlots) return nullptr;
    CacheLockGuard lock(table);
    return lock.held() ? g_tables[table - 1].slots[slot] : nullptr;
}
