// What each library's copy of the core does at process attach and detach: the cache
// tables and their locks are set up once, and at detach every parked context is freed
// before the locks and the settings mutex handle go.
#pragma once

void CoreProcessAttach();
void CoreProcessDetach();

// The calls lower layers make into higher ones, installed by the top layer: the language
// layer's string loader for item access and the free sizes (ItmSetStringLoader), the
// paper refresh of the rules' built-in functions (RuleSetPaperRefresh), the device-mode
// merge that ends a settings file's plain load (SfileSetRecordMerge), the colour
// module's hooks that work on settings alone (UcfInstallColourHooks). Once per process,
// however often asked: at attach and before a context is created.
void CoreInstallLayerHooks();

// The locks of a process: empties the context cache, then sets up the settings locks
// (SysInitSettingsLocks); SysFreeLocks (storage/settings_lock.h) undoes them.
void SysInitLocks();
