// Kernel object handles: one process-wide table, closed with CloseHandle.
#pragma once
#include "base/wintypes.h"

WINAPI_EXPORT BOOL WINAPI CloseHandle(HANDLE handle);

// The pseudo handle (-1) that names the calling process; it needs no closing.
WINAPI_EXPORT HANDLE WINAPI GetCurrentProcess(void);
// The number of handles the process holds open. Only the calling process can be asked
// here (its pseudo handle); any other handle is ERROR_INVALID_HANDLE.
WINAPI_EXPORT BOOL WINAPI GetProcessHandleCount(HANDLE process, PDWORD handleCount);
