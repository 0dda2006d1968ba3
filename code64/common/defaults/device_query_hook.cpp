/*
 * Routes the device query through one shared, replaceable handler.
 */
#include "defaults/device_query_hook.h"

#include <atomic>

namespace {
std::atomic<BidiQueryHandler> g_query{nullptr};
}  // namespace

BidiQueryHandler BidiSetQueryHandler(BidiQueryHandler handler) { return g_query.exchange(handler); }

std::int32_t BidiQueryDeviceSilent(DriverContext* ctx) {
    // Loaded once, so a concurrent removal cannot null it between test and call.
    const BidiQueryHandler handler = g_query.load();
    return handler ? handler(ctx) : 0;
}
