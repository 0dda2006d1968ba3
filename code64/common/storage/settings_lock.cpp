#include "storage/settings_lock.h"

#include "core/handle_owners.h"
#include "storage/security_records.h"

#include "windows.h"

#include <atomic>
#include <mutex>

namespace {

std::atomic<HANDLE> g_settingsMutex{nullptr};
// Takes of the settings mutex held by this thread, so that an unlock never releases
// what this thread did not take.
thread_local int t_settingsDepth = 0;

struct CacheSection {
    CRITICAL_SECTION section{};
    std::atomic<int> state{0};  // 0 not created, 1 created
};
CacheSection g_cacheSections[2];
// Guards only the creation and deletion of the two sections, so that two threads that
// both find one missing do not both initialise it.
std::mutex g_sectionCreation;

CacheSection* SectionOf(int n) { return n == 1 || n == 2 ? &g_cacheSections[n - 1] : nullptr; }

bool CreateSection(CacheSection& s) {
    std::lock_guard<std::mutex> guard(g_sectionCreation);
    if (s.state.load(std::memory_order_acquire) == 1) return true;
    if (!InitializeCriticalSectionAndSpinCount(&s.section, 4000)) return false;
    s.state.store(1, std::memory_order_release);
    return true;
}

bool SkipsLock(const DriverContext* ctx) { return ctx && ctx->work && ctx->work->takeSettingsLock == 0; }

}  // namespace

HANDLE SysCreateSettingsMutex() {
    constexpr ACCESS_MASK kRights = SYNCHRONIZE | MUTEX_MODIFY_STATE;
    OwnedDescriptor descriptor = SecBuildSingleAceDescriptor(SecEveryoneSid(), kRights, 0);
    if (!descriptor) return nullptr;
    SECURITY_ATTRIBUTES attributes{};
    attributes.nLength = sizeof attributes;
    attributes.lpSecurityDescriptor = descriptor.get();
    attributes.bInheritHandle = FALSE;
    if (HANDLE h = CreateMutexW(&attributes, FALSE, kSettingsMutexName)) return h;
    // Created by another user with our DACL: a creation asks for every right and is
    // refused, an open with the two granted rights succeeds.
    return OpenMutexW(kRights, FALSE, kSettingsMutexName);
}

namespace {

// The handle kept for the process, created or opened on first use. Two threads may create
// at once: one handle is published, the other closed.
HANDLE SettingsMutex() {
    if (HANDLE h = g_settingsMutex.load(std::memory_order_acquire)) return h;
    ScopedObject made(SysCreateSettingsMutex());
    if (!made) return nullptr;
    HANDLE expected = nullptr;
    if (g_settingsMutex.compare_exchange_strong(expected, made.get(), std::memory_order_acq_rel)) return made.release();
    return expected;
}

// A handle whose wait failed is closed and forgotten, so that the next call creates or
// opens the mutex again. Only the thread that unpublishes it closes it.
void DropSettingsMutex(HANDLE h) {
    HANDLE expected = h;
    if (g_settingsMutex.compare_exchange_strong(expected, nullptr, std::memory_order_acq_rel)) {
        const ScopedObject dropped(h);
    }
}

}  // namespace

bool SysLockSettings(DriverContext* ctx) {
    if (SkipsLock(ctx)) return false;
    HANDLE h = SettingsMutex();
    if (!h) return false;
    const DWORD wait = WaitForSingleObject(h, INFINITE);
    // An owner that died leaves the mutex abandoned; the waiter owns it all the same.
    if (wait != WAIT_OBJECT_0 && wait != WAIT_ABANDONED) {
        DropSettingsMutex(h);
        return false;
    }
    ++t_settingsDepth;
    return true;
}

void SysUnlockSettings(DriverContext* ctx) {
    if (SkipsLock(ctx) || t_settingsDepth == 0) return;
    // Ownership is the mutex's, not the handle's: when another thread dropped a handle whose
    // wait failed, a new handle releases this thread's take.
    if (HANDLE h = SettingsMutex()) ReleaseMutex(h);
    --t_settingsDepth;
}

int SysSettingsLockDepth() { return t_settingsDepth; }

void SysInitSettingsLocks() {
    for (CacheSection& s : g_cacheSections) CreateSection(s);
    // The handle is not inherited from anywhere at attach: it is created at first use.
    g_settingsMutex.store(nullptr, std::memory_order_release);
}

void SysFreeLocks() {
    {
        std::lock_guard<std::mutex> guard(g_sectionCreation);
        for (CacheSection& s : g_cacheSections)
            if (s.state.exchange(0, std::memory_order_acq_rel) == 1) DeleteCriticalSection(&s.section);
    }
    const ScopedObject published(g_settingsMutex.exchange(nullptr, std::memory_order_acq_rel));
}

bool SysEnterLock(int n) {
    CacheSection* s = SectionOf(n);
    if (!s) return false;
    if (s->state.load(std::memory_order_acquire) != 1 && !CreateSection(*s)) return false;
    EnterCriticalSection(&s->section);
    return true;
}

void SysLeaveLock(int n) {
    CacheSection* s = SectionOf(n);
    if (s && s->state.load(std::memory_order_acquire) == 1) LeaveCriticalSection(&s->section);
}
