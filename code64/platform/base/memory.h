// Global and local memory. Blocks carry their size; GMEM_ZEROINIT/LMEM_ZEROINIT zero them.
// Handles of fixed blocks are their addresses, as on Windows.
#pragma once
#include "base/wintypes.h"

#define GMEM_FIXED 0x0000u
#define GMEM_MOVEABLE 0x0002u
#define GMEM_ZEROINIT 0x0040u
#define GPTR (GMEM_FIXED | GMEM_ZEROINIT)
#define GHND (GMEM_MOVEABLE | GMEM_ZEROINIT)
#define LMEM_FIXED 0x0000u
#define LMEM_MOVEABLE 0x0002u
#define LMEM_ZEROINIT 0x0040u
#define LPTR (LMEM_FIXED | LMEM_ZEROINIT)
#define LHND (LMEM_MOVEABLE | LMEM_ZEROINIT)

WINAPI_EXPORT HGLOBAL WINAPI GlobalAlloc(UINT flags, SIZE_T bytes);
WINAPI_EXPORT HGLOBAL WINAPI GlobalFree(HGLOBAL mem);
WINAPI_EXPORT SIZE_T WINAPI GlobalSize(HGLOBAL mem);
WINAPI_EXPORT LPVOID WINAPI GlobalLock(HGLOBAL mem);
WINAPI_EXPORT BOOL WINAPI GlobalUnlock(HGLOBAL mem);
WINAPI_EXPORT HGLOBAL WINAPI GlobalReAlloc(HGLOBAL mem, SIZE_T bytes, UINT flags);
WINAPI_EXPORT HLOCAL WINAPI LocalAlloc(UINT flags, SIZE_T bytes);
WINAPI_EXPORT HLOCAL WINAPI LocalFree(HLOCAL mem);
WINAPI_EXPORT SIZE_T WINAPI LocalSize(HLOCAL mem);

// Test switches of the stand-in, not Windows.
// The n-th GlobalAlloc, LocalAlloc or GlobalReAlloc from now fails with
// ERROR_NOT_ENOUGH_MEMORY (1 = the next); 0 clears. Answers how many allocations the
// switch it replaces was still waiting for (0: it fired, or none was set), so a caller
// can tell whether a run reached the n-th allocation.
WINAPI_EXPORT DWORD WINAPI ZuntFailAllocationAt(DWORD n);
// Global and local blocks allocated and not yet freed in this process.
WINAPI_EXPORT SIZE_T WINAPI ZuntLiveAllocationCount();
// Global and local allocations of this process that failed so far (injected or not), so
// that a result worked out while one failed is not kept.
WINAPI_EXPORT ULONGLONG WINAPI ZuntFailedAllocationCount();
