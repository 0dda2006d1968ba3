// A test switch of the stand-in's Global and Local memory, not Windows: memory too scarce
// for large blocks.
#pragma once

#include "base/memory.h"

// Every GlobalAlloc, LocalAlloc or GlobalReAlloc of more than `bytes` fails with
// ERROR_NOT_ENOUGH_MEMORY until the switch is cleared with 0. Answers the limit it replaces.
WINAPI_EXPORT SIZE_T WINAPI ZuntFailAllocationsAbove(SIZE_T bytes);
