#include "lifecycle/process_setup.h"

#include <mutex>

#include "lifecycle/context_cache.h"
#include "description/description_cache.h"
#include "storage/settings_lock.h"

namespace {
std::once_flag g_attached;
}

void SysInitLocks() {
    CtxClearCache();
    SysInitSettingsLocks();
}

void CoreProcessAttach() {
    // However many times it is asked for, the set-up runs once per process.
    std::call_once(g_attached, [] { SysInitLocks(); });
}

void CoreProcessDetach() {
    // Parked contexts borrow the cached descriptions: they go first.
    CtxPurgeCache(1);
    DescFreeCache();
    SysFreeLocks();
}
