// A raster page of 4,800 x 7,000 dots as the band loop sends it, at one and at 24 bits:
// DrvStartBanding, then DrvNextBand for each band (GDI draws nothing: an empty page)
// until the last band, whose records the page's end writes to a channel that discards;
// beside memcpy of the page's 24-bit bytes on the same machine.
#include "drawing/clip_cache.h"
#include "entry/pdev_hooks.h"

#include "engine/engine.h"

#include <benchmark/benchmark.h>
#include <cstring>
#include <vector>

// The page's ends without its text blocks: the band loop's own work is what is measured.
extern "C" BOOL WINAPI DrvStartPage(SURFOBJ*) { return TRUE; }
extern "C" BOOL WINAPI DrvSendPage(SURFOBJ* pso) {
  Pdev* p = PdevFromHandle(pso->dhpdev);
  return p && OutFlush(&p->output);
}

namespace {

constexpr std::int32_t kWidth = 4800, kLength = 7000;

BOOL WINAPI Discard(HANDLE, const void*, DWORD count, DWORD* written) {
  *written = count;
  return TRUE;
}

// A raster PDEV of a colour machine with its band surface, writing to the discarding
// channel.
struct RasterPdev {
  Pdev* pdev;
  HDEV hdev;
  SURFOBJ* band = nullptr;
  RasterPdev(std::int16_t colorProcess, std::uint32_t color) {
    PdevPool* pool = PoolCreate();
    pdev = static_cast<Pdev*>(PoolAlloc(pool, sizeof(Pdev)));
    std::memset(pdev, 0, sizeof(Pdev));
    pdev->pool = pool;
    pdev->magic = pdev->magicEnd = kPdevMagic;
    pdev->rasterMode = 1;
    pdev->machineColor = 1;
    pdev->colorProcess = colorProcess;
    pdev->color = color;
    pdev->bandPageWidth = kWidth;
    pdev->bandPageLength = kLength;
    pdev->clipCache = ClipCacheCreate(pdev);
    pdev->output.pdev = pdev;
    OutReset(&pdev->output);
    static int channel;
    OutBindChannel(&pdev->output, reinterpret_cast<HMODULE>(&channel), nullptr, Discard);
    hdev = zunt::engine::CreateDevice({0x30101, 0, nullptr});
    zunt::engine::SetDevicePdev(hdev, reinterpret_cast<DHPDEV>(pdev));
    pdev->hdev = hdev;
    if (HSURF surface = DrvEnableSurface(reinterpret_cast<DHPDEV>(pdev))) band = EngLockSurface(surface);
  }
  ~RasterPdev() {
    if (band) EngUnlockSurface(band);
    DrvDisableSurface(reinterpret_cast<DHPDEV>(pdev));
    zunt::engine::DeleteDevice(hdev);
    PoolDestroy(pdev->pool);
  }
};

void Page(benchmark::State& state, std::int16_t colorProcess, std::uint32_t color, std::int64_t bytesPerRow) {
  RasterPdev r(colorProcess, color);
  if (!r.band) {
    state.SkipWithError("no band surface");
    return;
  }
  const std::uint64_t sentBefore = r.pdev->output.sent;
  for (auto _ : state) {
    POINTL origin{};
    if (!DrvStartBanding(r.band, &origin)) state.SkipWithError("DrvStartBanding failed");
    int bands = 0;
    while (origin.y != -1 && bands++ < 1000)
      if (!DrvNextBand(r.band, &origin)) state.SkipWithError("DrvNextBand failed");
  }
  // Every page sends at least its rows.
  if (r.pdev->output.sent - sentBefore < static_cast<std::uint64_t>(state.iterations() * bytesPerRow * kLength))
    state.SkipWithError("the page's rows were not all sent");
  state.SetBytesProcessed(state.iterations() * bytesPerRow * kLength);
}

// One bit a dot (colour process 1, monochrome): 600-byte rows.
void BM_RasterPageOneBit(benchmark::State& state) { Page(state, 1, 1, kWidth / 8); }
BENCHMARK(BM_RasterPageOneBit)->Unit(benchmark::kMillisecond);

// 24 bits a dot on a colour job: 14,400-byte rows, about 100 MB a page.
void BM_RasterPage24Bit(benchmark::State& state) { Page(state, 2, 2, kWidth * 3); }
BENCHMARK(BM_RasterPage24Bit)->Unit(benchmark::kMillisecond);

// The yardsticks: one memcpy of the page's bytes, at one and at 24 bits.
void MemcpyOf(benchmark::State& state, std::size_t bytesPerRow) {
  const std::size_t bytes = bytesPerRow * kLength;
  std::vector<std::uint8_t> from(bytes, 0x5A), to(bytes, 1);
  for (auto _ : state) {
    std::memcpy(to.data(), from.data(), bytes);
    benchmark::DoNotOptimize(to.data());
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes));
}
void BM_MemcpyOfTheOneBitPage(benchmark::State& state) { MemcpyOf(state, kWidth / 8); }
BENCHMARK(BM_MemcpyOfTheOneBitPage)->Unit(benchmark::kMillisecond);
void BM_MemcpyOfThe24BitPage(benchmark::State& state) { MemcpyOf(state, kWidth * 3); }
BENCHMARK(BM_MemcpyOfThe24BitPage)->Unit(benchmark::kMillisecond);

}  // namespace
