#include "defaults/device_query_seam.h"

#include <atomic>

namespace {
std::atomic<BidiQueryHandler> g_query{nullptr};
}  // namespace

BidiQueryHandler BidiSetQueryHandler(BidiQueryHandler handler) { return g_query.exchange(handler); }

// Weak and alone in its object file: a library that carries the query of its own (or a
// stand-in for it) links that one instead.
[[gnu::weak]] std::int32_t BidiQueryDeviceSilent(DriverContext* ctx) {
    const BidiQueryHandler handler = g_query.load();
    return handler ? handler(ctx) : 0;
}
