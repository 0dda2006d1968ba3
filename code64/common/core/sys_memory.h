// Every buffer of the core is zero-filled global memory from SysAllocZeroed and goes
// back through SysFreeMemory.
#pragma once
#include <cstddef>
#include <memory>

void* SysAllocZeroed(std::size_t bytes);
// The same block left as it comes, for a caller that fills all of it at once (a whole
// file read into it) and never lets a partly filled one out.
void* SysAllocUnfilled(std::size_t bytes);
// Null is ignored.
void SysFreeMemory(void* block);

struct SysMemoryDeleter {
    void operator()(void* block) const { SysFreeMemory(block); }
};
template <typename T>
using SysMemoryPtr = std::unique_ptr<T, SysMemoryDeleter>;

template <typename T>
SysMemoryPtr<T> SysAllocRecord(std::size_t bytes = sizeof(T)) {
    return SysMemoryPtr<T>(static_cast<T*>(SysAllocZeroed(bytes)));
}
