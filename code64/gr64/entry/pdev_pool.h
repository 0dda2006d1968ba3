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
// A pointer that is not a block of this pool is ignored. The chain is searched from the
// newest block.
void PoolFree(PdevPool* pool, void* block);
// Many blocks at once, in one walk of the chain (freeing n blocks one by one searches it n
// times): each is marked, then PoolFreeMarked frees every marked block. Only a block of
// the pool may be marked.
void PoolMark(void* block);
void PoolFreeMarked(PdevPool* pool);
void PoolDestroy(PdevPool* pool);
