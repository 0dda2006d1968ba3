/*
 * Maps handle values to shared kernel objects in one table guarded by one mutex. RegisterHandle
 * adds an entry, LookupHandle hands out a further reference to its object, and CloseHandle removes
 * the entry through UnregisterHandle. An object therefore lives until its entry is gone and the
 * last caller still using it lets go.
 */
#include "base/handles.h"

#include "base/errors.h"
#include "base/kernel_object.h"

#include <mutex>
#include <unordered_map>

namespace zunt::win {
namespace {

struct HandleTable {
  std::mutex lock;
  std::unordered_map<uintptr_t, std::shared_ptr<KernelObject>> objects;
  // Only grows, so a closed handle's value is not given to a later object and a stale handle finds
  // nothing. The first handles are 0x100 and 0x104.
  uintptr_t next = 0x100;
};

HandleTable& Table() {
  static auto* table = new HandleTable;  // outlives static destructors run at exit
  return *table;
}

}  // namespace

HANDLE RegisterHandle(std::shared_ptr<KernelObject> object) {
  HandleTable& t = Table();
  std::lock_guard<std::mutex> guard(t.lock);
  uintptr_t value = t.next;
  t.next += 4;  // Windows handles are multiples of four
  t.objects.emplace(value, std::move(object));
  return reinterpret_cast<HANDLE>(value);
}

std::shared_ptr<KernelObject> LookupHandle(HANDLE handle) {
  HandleTable& t = Table();
  std::lock_guard<std::mutex> guard(t.lock);
  auto it = t.objects.find(reinterpret_cast<uintptr_t>(handle));
  return it == t.objects.end() ? nullptr : it->second;
}

bool UnregisterHandle(HANDLE handle) {
  std::shared_ptr<KernelObject> doomed;  // destroyed outside the table lock
  HandleTable& t = Table();
  {
    std::lock_guard<std::mutex> guard(t.lock);
    auto it = t.objects.find(reinterpret_cast<uintptr_t>(handle));
    if (it == t.objects.end()) return false;
    // Moved out before the erase, which would otherwise drop the table's reference, and perhaps
    // run the destructor, under the lock.
    doomed = std::move(it->second);
    t.objects.erase(it);
  }
  return true;
}

size_t OpenHandleCount() {
  HandleTable& t = Table();
  std::lock_guard<std::mutex> guard(t.lock);
  return t.objects.size();
}

}  // namespace zunt::win

HANDLE WINAPI GetCurrentProcess(void) { return reinterpret_cast<HANDLE>(static_cast<LONG_PTR>(-1)); }

BOOL WINAPI GetProcessHandleCount(HANDLE process, PDWORD handleCount) {
  if (process != GetCurrentProcess()) {
    zunt::win::SetCallError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  if (!handleCount) {
    zunt::win::SetCallError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  *handleCount = static_cast<DWORD>(zunt::win::OpenHandleCount());
  return TRUE;
}

// Closing the same handle twice fails the second time, as its entry is gone.
BOOL WINAPI CloseHandle(HANDLE handle) {
  if (!zunt::win::UnregisterHandle(handle)) {
    zunt::win::SetCallError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  return TRUE;
}
