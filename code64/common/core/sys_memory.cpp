/*
 * Wraps fixed global memory, whose handle is the pointer itself, so no locking is needed.
 */
#include "core/sys_memory.h"

#include "base/memory.h"

void* SysAllocZeroed(std::size_t bytes) { return GlobalAlloc(GPTR, bytes); }
void* SysAllocUnfilled(std::size_t bytes) { return GlobalAlloc(GMEM_FIXED, bytes); }

void SysFreeMemory(void* block) {
    if (block) GlobalFree(block);
}
