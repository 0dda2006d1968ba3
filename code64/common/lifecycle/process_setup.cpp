/*
 * Sets up the core's process-wide state and takes it down again. Attach installs the hooks, then
 * empties the context cache and prepares the settings locks; detach frees parked contexts, then
 * the descriptions they borrow, then the locks. The hooks have a once-guard of their own, because
 * context creation asks for them as well.
 */
#include "lifecycle/process_setup.h"

#include "bidi/device_query.h"
#include "context/uiless_modules.h"
#include "defaults/device_query_hook.h"
#include "description/description_cache.h"
#include "devmode/devmode_merge.h"
#include "items/item_access.h"
#include "language/resource_strings.h"
#include "lifecycle/context_cache.h"
#include "paper/custom_paper_events.h"
#include "paper/paper_items.h"
#include "rules/action_lists.h"
#include "settingsfiles/colour_profiles.h"
#include "settingsfiles/device_cache.h"
#include "settingsfiles/settings_files.h"
#include "settingsfiles/watermark_hooks.h"
#include "storage/device_info.h"
#include "storage/settings_lock.h"

#include <mutex>

namespace {
std::once_flag g_attached;
}

void SysInitLocks() {
    // Empties the slots without freeing, so a run after contexts were parked would leak them;
    // attach gets here once, through g_attached.
    CtxClearCache();
    SysInitSettingsLocks();
}

void CoreInstallLayerHooks() {
    // The initialiser of a local static runs once even when threads race; the others wait until
    // the hooks are in place.
    static const bool installed = [] {
        ItmSetStringLoader(&ResLoadString);
        RuleSetPaperRefresh(&ItmRefreshPaperItems);
        UcfSetCustomPaperSettingsEvent(&UcfCustomPaperEvent);
        UcfSetWatermarkSettingsNotify(&UcfWatermarkNotify);
        SfileSetRecordMerge([](DriverContext* ctx, std::uint32_t flags) { return DmMergeDevmode(ctx, nullptr, flags); });
        BidiSetDeviceCacheLoader(&BidiLoadDeviceCacheFile);
        BidiSetQueryHandler(&BidiQueryDeviceQuietly);
        UcfInstallColourHooks(&UcfColourUiLessNotify, &UcfColourSettingsEvent, &UcfColourJudge);
        return true;
    }();
    (void)installed;
}

void CoreProcessAttach() {
    // However many times it is asked for, the set-up runs once per process.
    std::call_once(g_attached, [] {
        CoreInstallLayerHooks();
        SysInitLocks();
    });
}

void CoreProcessDetach() {
    // Parked contexts borrow the cached descriptions: they go first.
    CtxPurgeCache(1);
    DescFreeCache();
    SysFreeLocks();
}
