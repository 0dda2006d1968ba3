// A PDEV of the graphics library made by hand for the benchmarks that time its hooks
// without a job: its pool, clip cache and output stream writing to a channel that
// discards, an engine device and the surface DrvEnableSurface gives it; and the memcpy
// yardstick the figures are read against.
#pragma once
#include "drawing/clip_cache.h"
#include "entry/pdev_hooks.h"

#include "engine/engine.h"

#include <benchmark/benchmark.h>
#include <cstring>
#include <functional>
#include <vector>

namespace zunt::bench {

inline BOOL WINAPI DiscardBytes(HANDLE, const void*, DWORD count, DWORD* written) {
  *written = count;
  return TRUE;
}

// `configure` sets the fields the benchmark needs (mode, colour, page size) on the zeroed
// PDEV before its surface is enabled.
struct BenchPdev {
  Pdev* pdev;
  HDEV hdev;
  SURFOBJ* surface = nullptr;
  explicit BenchPdev(const std::function<void(Pdev&)>& configure) {
    PdevPool* pool = PoolCreate();
    pdev = static_cast<Pdev*>(PoolAlloc(pool, sizeof(Pdev)));
    std::memset(pdev, 0, sizeof(Pdev));
    pdev->pool = pool;
    pdev->magic = pdev->magicEnd = kPdevMagic;
    configure(*pdev);
    pdev->clipCache = ClipCacheCreate(pdev);
    pdev->output.pdev = pdev;
    OutReset(&pdev->output);
    static int channel;
    OutBindChannel(&pdev->output, reinterpret_cast<HMODULE>(&channel), nullptr, DiscardBytes);
    hdev = engine::CreateDevice({0x30101, 0, nullptr});
    engine::SetDevicePdev(hdev, reinterpret_cast<DHPDEV>(pdev));
    pdev->hdev = hdev;
    if (HSURF handle = DrvEnableSurface(reinterpret_cast<DHPDEV>(pdev))) surface = EngLockSurface(handle);
  }
  ~BenchPdev() {
    if (surface) EngUnlockSurface(surface);
    DrvDisableSurface(reinterpret_cast<DHPDEV>(pdev));
    engine::DeleteDevice(hdev);
    ClipCacheFree(pdev, pdev->clipCache);
    PoolDestroy(pdev->pool);
  }
  BenchPdev(const BenchPdev&) = delete;
  BenchPdev& operator=(const BenchPdev&) = delete;
  // What the page holds goes to the channel, as DrvSendPage would send it.
  bool Flush() { return OutFlush(&pdev->output) != FALSE; }
};

// The yardstick: memcpy of `bytes` between two buffers of their own.
inline void MemcpyOf(benchmark::State& state, std::size_t bytes) {
  std::vector<std::uint8_t> from(bytes, 0x5A), to(bytes, 1);
  for (auto _ : state) {
    std::memcpy(to.data(), from.data(), bytes);
    benchmark::DoNotOptimize(to.data());
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes));
}

}  // namespace zunt::bench
