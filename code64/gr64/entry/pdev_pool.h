// The PDEV's memory pool: every allocation a PDEV makes comes from it and one destroy
// frees them all. Blocks are fixed global memory, not cleared.
#pragma once

#include <cstddef>

struct PoolBlock;

// The list head: the most recently allocated block.
struct PdevPool {
  PoolBlock* last;
};

PdevPool* PoolCreate();
// Null when memory runs out.
void* PoolAlloc(PdevPool* pool, size_t size);
// A pointer that is not a block of this pool is ignored.
void PoolFree(PdevPool* pool, void* block);
void PoolDestroy(PdevPool* pool);
