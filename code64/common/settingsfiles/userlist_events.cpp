/*
 * Fires module event 12 with a record on the stack; the query reads its first word back, cut to 32
 * bits.
 */
#include "settingsfiles/userlist_events.h"

#include "context/feature_modules.h"

#include <cstdint>

void UlistFireModuleEvent12(DriverContext* ctx) {
    std::uint64_t record[3] = {1, 0, 0};
    CtxFireModuleEvent(ctx, 12, record);
}

std::int32_t UlistQueryPluginHook(DriverContext* ctx) {
    std::uint64_t record[3] = {1, 0, 0};
    CtxFireModuleEvent(ctx, 12, record);
    return static_cast<std::int32_t>(record[0]);
}
