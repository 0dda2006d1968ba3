// ole32.dll: the task allocator. Blocks come from the process heap (malloc), so a block
// that shell32 hands out is freed here, as COM's one allocator per process allows.
#include "optional/shell.h"

#include <cstdlib>
#include <type_traits>

WINAPI_EXPORT LPVOID WINAPI CoTaskMemAlloc(SIZE_T bytes) { return std::malloc(bytes ? bytes : 1); }
WINAPI_EXPORT void WINAPI CoTaskMemFree(LPVOID block) { std::free(block); }
WINAPI_EXPORT LPVOID WINAPI CoTaskMemRealloc(LPVOID block, SIZE_T bytes) { return std::realloc(block, bytes ? bytes : 1); }

static_assert(std::is_same_v<decltype(&CoTaskMemAlloc), CoTaskMemAllocFn>);
static_assert(std::is_same_v<decltype(&CoTaskMemFree), CoTaskMemFreeFn>);
