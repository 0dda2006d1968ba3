#include "core/sys_memory.h"

#include "base/memory.h"

void* SysAllocZeroed(std::size_t bytes) { return GlobalAlloc(GPTR, bytes); }

void SysFreeMemory(void* block) {
    if (block) GlobalFree(block);
}
