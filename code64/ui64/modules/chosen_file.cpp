/*
 * Keeps the chosen path in the driver context but its name offset in one process-wide atomic, so
 * contexts share the latest offset.
 */
#include "modules/chosen_file.h"

#include <atomic>

namespace {

std::atomic<std::int32_t> g_nameOffset{0};

}  // namespace

WCHAR* UcfGetChosenFilePath(DriverContext* ctx) { return ctx && ctx->work ? ctx->work->chosenFilePath : nullptr; }

void UcfSetChosenFileNameOffset(std::int32_t offset) { g_nameOffset.store(offset, std::memory_order_relaxed); }

std::int32_t UcfGetChosenFileNameOffset() { return g_nameOffset.load(std::memory_order_relaxed); }
