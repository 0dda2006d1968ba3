/*
 * Serves global and local memory from the C heap through one pair of helpers, so a block from
 * either family can be freed or sized by the other. Callers hold the address just past a header,
 * and the helpers step back to that header to check and measure the block. Failures set the call
 * error and return null, except that a failed free returns the pointer it was given.
 */
#include "base/memory.h"

#include "base/allocation_limit.h"
#include "base/errors.h"

#include <atomic>
#include <cstdlib>
#include <cstring>

namespace {

// Each block is preceded by a header holding its size, so GlobalSize answers and
// GlobalReAlloc can copy. 16 bytes keep the payload aligned like malloc's.
struct alignas(16) BlockHeader {
  SIZE_T size;
  uint64_t magic;
};
constexpr uint64_t kBlockMagic = 0x5A554E54474D454DULL;  // marks a live block

// Fault injection by count and the live-block count, shared by every thread.
std::atomic<DWORD> g_failCountdown{0};
std::atomic<SIZE_T> g_failAbove{0};
std::atomic<SIZE_T> g_liveBlocks{0};
std::atomic<ULONGLONG> g_failedAllocations{0};

// True when this allocation is the one the switch names.
bool InjectedFailure() {
  DWORD left = g_failCountdown.load();
  while (left && !g_failCountdown.compare_exchange_weak(left, left - 1)) {
  }
  return left == 1;
}

BlockHeader* HeaderOf(void* p) {
  if (!p) return nullptr;
  auto* h = static_cast<BlockHeader*>(p) - 1;
  return h->magic == kBlockMagic ? h : nullptr;
}

void* Allocate(UINT flags, SIZE_T bytes) {
  const SIZE_T limit = g_failAbove.load();
  // The injected check comes first, so a request refused for its size still uses up one count. The
  // 2^40 cap keeps header plus bytes from wrapping around.
  if (InjectedFailure() || bytes > (SIZE_T(1) << 40) || (limit && bytes > limit)) {
    ++g_failedAllocations;
    zunt::win::SetCallError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
  auto* h = static_cast<BlockHeader*>((flags & GMEM_ZEROINIT) ? std::calloc(1, sizeof(BlockHeader) + bytes)
                                                              : std::malloc(sizeof(BlockHeader) + bytes));
  if (!h) {
    ++g_failedAllocations;
    zunt::win::SetCallError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
  h->size = bytes;
  h->magic = kBlockMagic;
  ++g_liveBlocks;
  return h + 1;
}

void* Free(void* p) {
  if (!p) return nullptr;
  BlockHeader* h = HeaderOf(p);
  if (!h) {
    zunt::win::SetCallError(ERROR_INVALID_HANDLE);
    return p;
  }
  h->magic = 0;
  std::free(h);
  --g_liveBlocks;
  return nullptr;
}

}  // namespace

HGLOBAL WINAPI GlobalAlloc(UINT flags, SIZE_T bytes) { return Allocate(flags, bytes); }
HGLOBAL WINAPI GlobalFree(HGLOBAL mem) { return Free(mem); }
SIZE_T WINAPI GlobalSize(HGLOBAL mem) {
  BlockHeader* h = HeaderOf(mem);
  return h ? h->size : 0;
}
LPVOID WINAPI GlobalLock(HGLOBAL mem) { return HeaderOf(mem) ? mem : nullptr; }
BOOL WINAPI GlobalUnlock(HGLOBAL) { return FALSE; }
// Always moves to a new block. If that allocation fails, the old block stays valid and still
// belongs to the caller.
HGLOBAL WINAPI GlobalReAlloc(HGLOBAL mem, SIZE_T bytes, UINT flags) {
  BlockHeader* h = HeaderOf(mem);
  if (!h) {
    zunt::win::SetCallError(ERROR_INVALID_HANDLE);
    return nullptr;
  }
  // Zeroing is forced so that the bytes beyond the old size read as zero after growth.
  void* fresh = Allocate(flags | GMEM_ZEROINIT, bytes);
  if (!fresh) return nullptr;
  std::memcpy(fresh, mem, h->size < bytes ? h->size : bytes);
  Free(mem);
  return fresh;
}
HLOCAL WINAPI LocalAlloc(UINT flags, SIZE_T bytes) { return Allocate(flags, bytes); }
HLOCAL WINAPI LocalFree(HLOCAL mem) { return Free(mem); }
SIZE_T WINAPI LocalSize(HLOCAL mem) { return GlobalSize(mem); }

DWORD WINAPI ZuntFailAllocationAt(DWORD n) { return g_failCountdown.exchange(n); }
SIZE_T WINAPI ZuntFailAllocationsAbove(SIZE_T bytes) { return g_failAbove.exchange(bytes); }
ULONGLONG WINAPI ZuntFailedAllocationCount() { return g_failedAllocations.load(); }
SIZE_T WINAPI ZuntLiveAllocationCount() { return g_liveBlocks.load(); }
