// What each library's copy of the core does at process attach and detach: the cache
// tables and their locks are set up once, and at detach every parked context is freed
// before the locks and the settings mutex handle go.
#pragma once

void CoreProcessAttach();
void CoreProcessDetach();

// The locks of a process: empties the context cache, then sets up the settings locks
// (SysInitSettingsLocks); SysFreeLocks (storage/settings_lock.h) undoes them.
void SysInitLocks();
