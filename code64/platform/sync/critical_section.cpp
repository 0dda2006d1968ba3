// Critical sections: a recursive lock owned by a thread. The lock lives on the heap behind
// the record's LockSemaphore field, so the record keeps Windows' size.
#include "base/errors.h"
#include "host/process_ids.h"
#include "sync/sync.h"

#include <atomic>
#include <condition_variable>
#include <mutex>

namespace {

struct SectionLock {
  std::mutex lock;
  std::condition_variable freed;
  pid_t owner = 0;  // guarded by `lock`
  LONG count = 0;
};

SectionLock* NewLock(LPCRITICAL_SECTION section, DWORD spinCount) {
  *section = {};
  section->LockCount = -1;  // Windows' "free" value
  section->SpinCount = spinCount;
  auto* lock = new SectionLock;
  section->LockSemaphore = lock;
  return lock;
}

// A section that was zero-filled but never initialised gets its lock on first use, once,
// rather than crashing; Windows leaves that case undefined.
SectionLock* LockOf(LPCRITICAL_SECTION section) {
  std::atomic_ref<HANDLE> slot(section->LockSemaphore);
  HANDLE current = slot.load(std::memory_order_acquire);
  if (current) return static_cast<SectionLock*>(current);
  auto* fresh = new SectionLock;
  HANDLE expected = nullptr;
  if (slot.compare_exchange_strong(expected, fresh, std::memory_order_acq_rel)) return fresh;
  delete fresh;
  return static_cast<SectionLock*>(expected);
}

void MarkOwned(LPCRITICAL_SECTION section, const SectionLock& l) {
  section->OwningThread = reinterpret_cast<HANDLE>(static_cast<intptr_t>(l.owner));
  section->RecursionCount = l.count;
  section->LockCount = l.count > 0 ? 0 : -1;
}

}  // namespace

void WINAPI InitializeCriticalSection(LPCRITICAL_SECTION section) {
  if (section) NewLock(section, 0);
}

BOOL WINAPI InitializeCriticalSectionAndSpinCount(LPCRITICAL_SECTION section, DWORD spinCount) {
  if (!section) {
    zunt::win::SetCallError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  NewLock(section, spinCount);
  return TRUE;
}

BOOL WINAPI InitializeCriticalSectionEx(LPCRITICAL_SECTION section, DWORD spinCount, DWORD flags) {
  if (!section || (flags & ~CRITICAL_SECTION_NO_DEBUG_INFO) != 0) {
    zunt::win::SetCallError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  NewLock(section, spinCount);
  return TRUE;
}

DWORD WINAPI SetCriticalSectionSpinCount(LPCRITICAL_SECTION section, DWORD spinCount) {
  if (!section) return 0;
  DWORD previous = static_cast<DWORD>(section->SpinCount);
  section->SpinCount = spinCount;
  return previous;
}

void WINAPI EnterCriticalSection(LPCRITICAL_SECTION section) {
  if (!section) return;
  SectionLock& l = *LockOf(section);
  pid_t self = zunt::win::HostThreadId();
  std::unique_lock<std::mutex> guard(l.lock);
  if (l.owner != self) {
    l.freed.wait(guard, [&] { return l.owner == 0; });
    l.owner = self;
  }
  ++l.count;
  MarkOwned(section, l);
}

BOOL WINAPI TryEnterCriticalSection(LPCRITICAL_SECTION section) {
  if (!section) return FALSE;
  SectionLock& l = *LockOf(section);
  pid_t self = zunt::win::HostThreadId();
  std::lock_guard<std::mutex> guard(l.lock);
  if (l.owner != self && l.owner != 0) return FALSE;
  l.owner = self;
  ++l.count;
  MarkOwned(section, l);
  return TRUE;
}

void WINAPI LeaveCriticalSection(LPCRITICAL_SECTION section) {
  if (!section) return;
  SectionLock& l = *LockOf(section);
  std::lock_guard<std::mutex> guard(l.lock);
  // ZUNT-DEPARTURE: a leave by a thread that does not own the section, which would
  // corrupt it on Windows, is ignored so the owner keeps a consistent count.
  if (l.owner != zunt::win::HostThreadId()) return;
  if (--l.count == 0) {
    l.owner = 0;
    l.freed.notify_one();
  }
  MarkOwned(section, l);
}

void WINAPI DeleteCriticalSection(LPCRITICAL_SECTION section) {
  if (!section) return;
  std::atomic_ref<HANDLE> slot(section->LockSemaphore);
  delete static_cast<SectionLock*>(slot.exchange(nullptr));
  section->OwningThread = nullptr;
  section->RecursionCount = 0;
  section->LockCount = -1;
}
