// Mutex handles and WaitForSingleObject.
#include "base/errors.h"
#include "base/kernel_object.h"
#include "base/text.h"
#include "sync/mutex_object.h"
#include "sync/sync.h"
#include "sync/waitable.h"

#include <atomic>
#include <memory>

namespace zunt::win {
namespace {

// Windows' generic mapping of mutex rights.
ACCESS_MASK MapMutexAccess(ACCESS_MASK access) {
  // Each generic bit is expanded into specific rights and then stripped, so the stored mask can be
  // tested directly. GENERIC_EXECUTE brings SYNCHRONIZE and makes the handle waitable;
  // GENERIC_READ alone does not, and Wait then refuses with ERROR_ACCESS_DENIED.
  if (access & MAXIMUM_ALLOWED) access = (access & ~MAXIMUM_ALLOWED) | MUTEX_ALL_ACCESS;
  if (access & GENERIC_READ) access |= STANDARD_RIGHTS_READ | MUTANT_QUERY_STATE;
  if (access & GENERIC_WRITE) access |= STANDARD_RIGHTS_WRITE;
  if (access & GENERIC_EXECUTE) access |= STANDARD_RIGHTS_EXECUTE | SYNCHRONIZE;
  if (access & GENERIC_ALL) access |= MUTEX_ALL_ACCESS;
  return access & ~(GENERIC_READ | GENERIC_WRITE | GENERIC_EXECUTE | GENERIC_ALL);
}

// Pairs one handle's rights with a mutex that other handles may share. Ownership is kept in
// MutexObject by thread id, not here, so a thread can take the mutex through one handle and
// release it through another to the same object.
class MutexHandle final : public WaitableObject {
 public:
  MutexHandle(std::shared_ptr<MutexObject> object, ACCESS_MASK access)
      : object_(std::move(object)), access_(access) {}
  ObjectKind Kind() const override { return ObjectKind::Mutex; }

  DWORD Wait(DWORD milliseconds) override {
    if (!(access_ & SYNCHRONIZE)) {
      SetCallError(ERROR_ACCESS_DENIED, "WaitForSingleObject");
      return WAIT_FAILED;
    }
    return object_->Acquire(milliseconds);
  }
  bool Release() { return object_->Release(); }

 private:
  std::shared_ptr<MutexObject> object_;
  ACCESS_MASK access_;
};

// Waits that the test switch makes fail, and their error.
std::atomic<DWORD> g_failingWaits{0};
std::atomic<DWORD> g_failingWaitError{ERROR_INVALID_HANDLE};

// Takes one failing wait when the switch has any left.
bool TakeFailingWait() {
  DWORD left = g_failingWaits.load();
  // A failed exchange reloads left, so the loop tests for zero again before retrying and the count
  // cannot wrap below it. With 2 left and three threads waiting at once, exactly two get true.
  while (left > 0)
    if (g_failingWaits.compare_exchange_weak(left, left - 1)) return true;
  return false;
}

// The default argument is evaluated at the call site, so errors carry the name of the exported
// function that called, such as OpenMutexW.
HANDLE CreateMutexCommon(LPCWSTR name, bool create, bool initialOwner, ACCESS_MASK access,
                         const char* function = __builtin_FUNCTION()) {
  DWORD error = ERROR_SUCCESS;
  bool existed = false;
  auto object = CreateOrOpenMutex(WideView(name), create, initialOwner, error, existed);
  if (!object) {
    SetCallError(error, function);
    return nullptr;
  }
  HANDLE handle = RegisterHandle(std::make_shared<MutexHandle>(std::move(object), MapMutexAccess(access)));
  // Windows reports whether a create found the name taken, and clears the error otherwise.
  if (create) SetCallError(existed ? ERROR_ALREADY_EXISTS : ERROR_SUCCESS, function);
  return handle;
}

}  // namespace
}  // namespace zunt::win

using namespace zunt::win;

// ZUNT-DEPARTURE: named mutexes ignore their security descriptor: every caller on the
// machine may wait for and release a named mutex it can open.
HANDLE WINAPI CreateMutexW(LPSECURITY_ATTRIBUTES, BOOL initialOwner, LPCWSTR name) {
  return CreateMutexCommon(name, true, initialOwner != FALSE, MUTEX_ALL_ACCESS);
}

HANDLE WINAPI CreateMutexExW(LPSECURITY_ATTRIBUTES, LPCWSTR name, DWORD flags, DWORD desiredAccess) {
  if (flags & ~CREATE_MUTEX_INITIAL_OWNER) {
    SetCallError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  return CreateMutexCommon(name, true, (flags & CREATE_MUTEX_INITIAL_OWNER) != 0, desiredAccess);
}

HANDLE WINAPI OpenMutexW(DWORD desiredAccess, BOOL, LPCWSTR name) {
  if (!name || !*name) {
    SetCallError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  return CreateMutexCommon(name, false, false, desiredAccess);
}

void ZuntFailNextWaits(DWORD count, DWORD error) {
  // The error goes in before the count, so a wait that takes one of the new failures already finds
  // its error.
  g_failingWaitError.store(error);
  g_failingWaits.store(count);
}

BOOL WINAPI ReleaseMutex(HANDLE mutex) {
  auto handle = LookupHandleAs<MutexHandle>(mutex, ObjectKind::Mutex);
  if (!handle) {
    SetCallError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  // Release sets the last error itself when the calling thread is not the owner. A mutex taken
  // twice stays owned after the first release.
  return handle->Release() ? TRUE : FALSE;
}

DWORD WINAPI WaitForSingleObject(HANDLE handle, DWORD milliseconds) {
  if (TakeFailingWait()) {
    SetCallError(g_failingWaitError.load());
    return WAIT_FAILED;
  }
  auto object = LookupHandle(handle);
  // The cast gives null both for no object and for an object that cannot be waited for, so one
  // test covers both.
  auto* waitable = dynamic_cast<WaitableObject*>(object.get());
  if (!waitable) {
    SetCallError(ERROR_INVALID_HANDLE);
    return WAIT_FAILED;
  }
  return waitable->Wait(milliseconds);
}
