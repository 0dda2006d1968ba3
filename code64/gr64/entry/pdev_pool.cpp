// The pool as a chain of blocks, each led by a link to the block allocated before it and
// a mark for the bulk free.
#include "entry/pdev_pool.h"

#include "windows.h"

#include <cstdint>

struct PoolBlock {
  PoolBlock* previous;
  std::uintptr_t marked;
};

PdevPool* PoolCreate() {
  // Zeroed memory makes `last` null, which is the empty chain.
  auto* pool = static_cast<PdevPool*>(GlobalAlloc(GMEM_FIXED | GMEM_ZEROINIT, sizeof(PdevPool)));
  return pool;
}

void* PoolAlloc(PdevPool* pool, size_t size) {
  // A size close to SIZE_MAX would wrap once the header is added and yield a block far too small.
  if (!pool || size > SIZE_MAX - sizeof(PoolBlock)) return nullptr;
  auto* block = static_cast<PoolBlock*>(GlobalAlloc(GMEM_FIXED, sizeof(PoolBlock) + size));
  if (!block) return nullptr;
  block->previous = pool->last;
  block->marked = 0;
  pool->last = block;
  return block + 1;
}

void PoolFree(PdevPool* pool, void* memory) {
  if (!pool || !memory) return;
  PoolBlock* target = static_cast<PoolBlock*>(memory) - 1;
  // Walking the links rather than the blocks lets the newest block be unlinked in the same way as
  // one further down.
  for (PoolBlock** link = &pool->last; *link; link = &(*link)->previous) {
    if (*link == target) {
      *link = target->previous;
      GlobalFree(target);
      return;
    }
  }
}

void PoolMark(void* memory) {
  if (memory) (static_cast<PoolBlock*>(memory) - 1)->marked = 1;
}

void PoolFreeMarked(PdevPool* pool) {
  if (!pool) return;
  // The link advances only past a kept block; after a removal it already points at the next
  // candidate.
  for (PoolBlock** link = &pool->last; *link;) {
    PoolBlock* block = *link;
    if (block->marked) {
      *link = block->previous;
      GlobalFree(block);
    } else {
      link = &block->previous;
    }
  }
}

void PoolDestroy(PdevPool* pool) {
  if (!pool) return;
  for (PoolBlock* b = pool->last; b;) {
    // The link must be read before its block is freed.
    PoolBlock* previous = b->previous;
    GlobalFree(b);
    b = previous;
  }
  GlobalFree(pool);
}
