// Kernel object handles: one process-wide table, closed with CloseHandle.
#pragma once
#include "base/wintypes.h"

WINAPI_EXPORT BOOL WINAPI CloseHandle(HANDLE handle);
