// Synchronisation: critical sections, mutexes (unnamed and machine-wide named ones),
// waits, the tick count and Sleep.
#pragma once
#include "base/wintypes.h"

// ---- Critical sections --------------------------------------------------------------

struct _RTL_CRITICAL_SECTION_DEBUG;

// Windows' x64 layout. The stand-in keeps its lock object behind LockSemaphore and keeps
// OwningThread (the owner's thread id), RecursionCount and SpinCount up to date.
typedef struct _RTL_CRITICAL_SECTION {
  _RTL_CRITICAL_SECTION_DEBUG* DebugInfo;
  LONG LockCount;
  LONG RecursionCount;
  HANDLE OwningThread;
  HANDLE LockSemaphore;
  ULONG_PTR SpinCount;
} RTL_CRITICAL_SECTION, *PRTL_CRITICAL_SECTION;
typedef RTL_CRITICAL_SECTION CRITICAL_SECTION;
typedef PRTL_CRITICAL_SECTION PCRITICAL_SECTION;
typedef PRTL_CRITICAL_SECTION LPCRITICAL_SECTION;
static_assert(sizeof(CRITICAL_SECTION) == 40);
static_assert(offsetof(CRITICAL_SECTION, LockCount) == 8);
static_assert(offsetof(CRITICAL_SECTION, RecursionCount) == 12);
static_assert(offsetof(CRITICAL_SECTION, OwningThread) == 16);
static_assert(offsetof(CRITICAL_SECTION, LockSemaphore) == 24);
static_assert(offsetof(CRITICAL_SECTION, SpinCount) == 32);

#define CRITICAL_SECTION_NO_DEBUG_INFO 0x01000000u

WINAPI_EXPORT void WINAPI InitializeCriticalSection(LPCRITICAL_SECTION section);
WINAPI_EXPORT BOOL WINAPI InitializeCriticalSectionAndSpinCount(LPCRITICAL_SECTION section, DWORD spinCount);
WINAPI_EXPORT BOOL WINAPI InitializeCriticalSectionEx(LPCRITICAL_SECTION section, DWORD spinCount, DWORD flags);
WINAPI_EXPORT DWORD WINAPI SetCriticalSectionSpinCount(LPCRITICAL_SECTION section, DWORD spinCount);
WINAPI_EXPORT void WINAPI EnterCriticalSection(LPCRITICAL_SECTION section);
WINAPI_EXPORT BOOL WINAPI TryEnterCriticalSection(LPCRITICAL_SECTION section);
WINAPI_EXPORT void WINAPI LeaveCriticalSection(LPCRITICAL_SECTION section);
WINAPI_EXPORT void WINAPI DeleteCriticalSection(LPCRITICAL_SECTION section);

// ---- Mutexes and waits ----------------------------------------------------------------

#define MUTANT_QUERY_STATE 0x0001u
#define MUTANT_ALL_ACCESS (STANDARD_RIGHTS_REQUIRED | SYNCHRONIZE | MUTANT_QUERY_STATE)
#define MUTEX_MODIFY_STATE MUTANT_QUERY_STATE
#define MUTEX_ALL_ACCESS MUTANT_ALL_ACCESS
#define CREATE_MUTEX_INITIAL_OWNER 0x00000001u

#define WAIT_OBJECT_0 0x00000000u
#define WAIT_ABANDONED 0x00000080u
#define WAIT_ABANDONED_0 WAIT_ABANDONED
#define WAIT_TIMEOUT 0x00000102u
#define WAIT_FAILED 0xFFFFFFFFu

// Named mutexes are machine-wide: every process using the same machine folder sees the
// same object. "Global\" and "Local\" name the same namespace here; names are
// case-sensitive. An owner that dies (process or thread) while owning leaves the mutex
// abandoned: the next waiter gets WAIT_ABANDONED and owns it.
WINAPI_EXPORT HANDLE WINAPI CreateMutexW(LPSECURITY_ATTRIBUTES attributes, BOOL initialOwner, LPCWSTR name);
WINAPI_EXPORT HANDLE WINAPI CreateMutexExW(LPSECURITY_ATTRIBUTES attributes, LPCWSTR name, DWORD flags,
                                           DWORD desiredAccess);
WINAPI_EXPORT HANDLE WINAPI OpenMutexW(DWORD desiredAccess, BOOL inheritHandle, LPCWSTR name);
WINAPI_EXPORT BOOL WINAPI ReleaseMutex(HANDLE mutex);
// ZUNT-DEPARTURE: no WaitForMultipleObjects and no events; waits are on one mutex at a time.
WINAPI_EXPORT DWORD WINAPI WaitForSingleObject(HANDLE handle, DWORD milliseconds);

// Stand-in administration (not Windows): the next `count` calls of WaitForSingleObject in
// this process fail with WAIT_FAILED and the last error `error`, as a wait on a broken
// object would, whatever handle they are given; 0 ends it. Tests reach callers' failure
// paths with it.
WINAPI_EXPORT void ZuntFailNextWaits(DWORD count, DWORD error);

// ---- Time -------------------------------------------------------------------------------

// Milliseconds of a monotonic clock; the 32-bit form wraps after about 49.7 days.
// A fixed value comes from the in-process override, else from the machine setting
// "tick_count", else the real clock runs.
WINAPI_EXPORT DWORD WINAPI GetTickCount(void);
WINAPI_EXPORT ULONGLONG WINAPI GetTickCount64(void);
WINAPI_EXPORT void WINAPI Sleep(DWORD milliseconds);

// Stand-in administration (not Windows): fixes the tick count of this process to `ms`
// (both forms), or returns to the machine setting / real clock with -1.
WINAPI_EXPORT void ZuntSetTickCountOverride(int64_t ms);
