// Bitmaps sent through the transfer hooks on a vector page, records to a channel that
// discards: DrvCopyBits of a whole 4,800 x 7,000 24-bit bitmap (the caller's bits), of a
// 2,000 x 2,000 part of it (read straight from its rows), and DrvStretchBlt of a 2,000 x
// 2,000 bitmap to half its size with the image-reduction flag (the engine reduces it
// first); each beside memcpy of the bytes sent.
#include "drawing/clip_cache.h"
#include "entry/pdev_hooks.h"

#include "engine/engine.h"

#include <benchmark/benchmark.h>
#include <cstring>
#include <vector>

namespace {

constexpr std::int32_t kWidth = 4800, kLength = 7000, kPart = 2000;

BOOL WINAPI Discard(HANDLE, const void*, DWORD count, DWORD* written) {
  *written = count;
  return TRUE;
}

// A vector PDEV of a colour machine with its device surface, writing to the discarding
// channel.
struct VectorPdev {
  Pdev* pdev;
  HDEV hdev;
  SURFOBJ* device = nullptr;
  VectorPdev() {
    PdevPool* pool = PoolCreate();
    pdev = static_cast<Pdev*>(PoolAlloc(pool, sizeof(Pdev)));
    std::memset(pdev, 0, sizeof(Pdev));
    pdev->pool = pool;
    pdev->magic = pdev->magicEnd = kPdevMagic;
    pdev->machineColor = 1;
    pdev->colorProcess = 2;
    pdev->color = 2;
    pdev->imageReduction = 1;
    pdev->printableWidthDots = kWidth;
    pdev->printableLengthDots = kLength;
    pdev->clipCache = ClipCacheCreate(pdev);
    pdev->output.pdev = pdev;
    OutReset(&pdev->output);
    static int channel;
    OutBindChannel(&pdev->output, reinterpret_cast<HMODULE>(&channel), nullptr, Discard);
    hdev = zunt::engine::CreateDevice({0x30101, 0, nullptr});
    zunt::engine::SetDevicePdev(hdev, reinterpret_cast<DHPDEV>(pdev));
    pdev->hdev = hdev;
    if (HSURF surface = DrvEnableSurface(reinterpret_cast<DHPDEV>(pdev))) device = EngLockSurface(surface);
  }
  ~VectorPdev() {
    if (device) EngUnlockSurface(device);
    DrvDisableSurface(reinterpret_cast<DHPDEV>(pdev));
    zunt::engine::DeleteDevice(hdev);
    ClipCacheFree(pdev, pdev->clipCache);
    PoolDestroy(pdev->pool);
  }
  // What the page holds goes to the channel, as DrvSendPage would send it.
  bool Flush() { return OutFlush(&pdev->output) != FALSE; }
};

// A top-down 24-bit engine bitmap of width x height, every byte set.
struct Bitmap {
  HSURF handle;
  SURFOBJ* so;
  Bitmap(std::int32_t width, std::int32_t height) {
    handle = reinterpret_cast<HSURF>(EngCreateBitmap({width, height}, 0, BMF_24BPP, BMF_TOPDOWN, nullptr));
    so = handle ? EngLockSurface(handle) : nullptr;
    if (so) std::memset(so->pvBits, 0x5A, so->cjBits);
  }
  ~Bitmap() {
    if (so) EngUnlockSurface(so);
    if (handle) EngDeleteSurface(handle);
  }
};

void CopyBits(benchmark::State& state, std::int32_t width, std::int32_t height, POINTL from) {
  VectorPdev v;
  Bitmap source(kWidth, kLength);
  if (!v.device || !source.so) {
    state.SkipWithError("no surface");
    return;
  }
  RECTL dest{0, 0, width, height};
  for (auto _ : state) {
    if (!DrvCopyBits(v.device, source.so, nullptr, nullptr, &dest, &from) || !v.Flush())
      state.SkipWithError("DrvCopyBits failed");
  }
  state.SetBytesProcessed(state.iterations() * std::int64_t{width} * height * 3);
}

void BM_CopyBitsWholeBitmap(benchmark::State& state) { CopyBits(state, kWidth, kLength, {0, 0}); }
BENCHMARK(BM_CopyBitsWholeBitmap)->Unit(benchmark::kMillisecond);
void BM_CopyBitsPart(benchmark::State& state) { CopyBits(state, kPart, kPart, {100, 100}); }
BENCHMARK(BM_CopyBitsPart)->Unit(benchmark::kMillisecond);

void BM_StretchBltToHalfWithReduction(benchmark::State& state) {
  VectorPdev v;
  Bitmap source(kPart, kPart);
  if (!v.device || !source.so) {
    state.SkipWithError("no surface");
    return;
  }
  RECTL dest{0, 0, kPart / 2, kPart / 2}, from{0, 0, kPart, kPart};
  POINTL origin{0, 0};
  for (auto _ : state) {
    if (!DrvStretchBlt(v.device, source.so, nullptr, nullptr, nullptr, nullptr, &origin, &dest, &from, nullptr,
                       COLORONCOLOR) ||
        !v.Flush())
      state.SkipWithError("DrvStretchBlt failed");
  }
  state.SetBytesProcessed(state.iterations() * std::int64_t{kPart} * kPart * 3);
}
BENCHMARK(BM_StretchBltToHalfWithReduction)->Unit(benchmark::kMillisecond);

// The yardsticks: memcpy of the bytes each transfer reads.
void MemcpyOf(benchmark::State& state, std::size_t bytes) {
  std::vector<std::uint8_t> from(bytes, 0x5A), to(bytes, 1);
  for (auto _ : state) {
    std::memcpy(to.data(), from.data(), bytes);
    benchmark::DoNotOptimize(to.data());
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes));
}
void BM_MemcpyOfTheWholeBitmap(benchmark::State& state) { MemcpyOf(state, std::size_t{kWidth} * kLength * 3); }
BENCHMARK(BM_MemcpyOfTheWholeBitmap)->Unit(benchmark::kMillisecond);
void BM_MemcpyOfThePart(benchmark::State& state) { MemcpyOf(state, std::size_t{kPart} * kPart * 3); }
BENCHMARK(BM_MemcpyOfThePart)->Unit(benchmark::kMillisecond);

}  // namespace
