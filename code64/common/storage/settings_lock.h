// The machine-wide settings mutex and the two critical sections of the context cache.
//
// The shared stores (settings INI, settings files, printer data, the compiled-description
// cache) are read and written by the spooler, every printing application and the service
// library's applications, in every session. One named mutex serialises whole store
// operations across all of them; it is always taken before any critical section.
#pragma once
#include "zunt/context/driver_context.h"

#include <cstdint>

inline constexpr char16_t kSettingsMutexName[] = u"Global\\ZuntMutexTse";

// Waits without time-out for the settings mutex, creating it on first use. A context
// opened with CTX_OPEN_NO_SETTINGS_LOCK (takeSettingsLock 0) skips it. True when this call
// took the mutex (the matching SysUnlockSettings releases it); false when it was skipped
// or the mutex could not be had at all: the caller's operation then runs unserialised.
// One handle is kept for the process; a handle whose wait failed is closed, and the next
// call creates or opens the mutex again, as it does after a failed creation.
bool SysLockSettings(DriverContext* ctx);
// Releases one take of this thread. Nothing for a context that skips the lock, nor when
// this thread holds no take (an unlock without a lock, or after a failed lock).
void SysUnlockSettings(DriverContext* ctx);
// Takes of the settings mutex that the calling thread holds.
int SysSettingsLockDepth();

// The mutex "Global\ZuntMutexTse", not owned, with a DACL that grants Everyone only
// SYNCHRONIZE and MUTEX_MODIFY_STATE; opened with exactly those rights when it exists
// and cannot be created with more. Null on failure.
HANDLE SysCreateSettingsMutex();

// Holds the settings lock for a scope (when the lock was taken).
class SettingsLockGuard {
 public:
    explicit SettingsLockGuard(DriverContext* ctx) : ctx_(ctx), taken_(SysLockSettings(ctx)) {}
    ~SettingsLockGuard() {
        if (taken_) SysUnlockSettings(ctx_);
    }
    SettingsLockGuard(const SettingsLockGuard&) = delete;
    SettingsLockGuard& operator=(const SettingsLockGuard&) = delete;
    bool taken() const { return taken_; }

 private:
    DriverContext* ctx_;
    bool taken_;
};

// Process set-up (SysInitLocks, lifecycle/process_setup.h, empties the context cache
// first): creates both critical sections (spin count 4000) and forgets the mutex handle.
// Teardown deletes the sections and closes the handle.
void SysInitSettingsLocks();
void SysFreeLocks();
// Enters / leaves the critical section of cache table n (1 or 2), creating it first when
// it does not exist yet. Enter is false when the section cannot be created (nothing held);
// other n do nothing.
bool SysEnterLock(int n);
void SysLeaveLock(int n);

class CacheLockGuard {
 public:
    explicit CacheLockGuard(int n) : n_(n), held_(SysEnterLock(n)) {}
    ~CacheLockGuard() {
        if (held_) SysLeaveLock(n_);
    }
    CacheLockGuard(const CacheLockGuard&) = delete;
    CacheLockGuard& operator=(const CacheLockGuard&) = delete;
    bool held() const { return held_; }

 private:
    int n_;
    bool held_;
};
