// A raster page of 4,800 x 7,000 dots as the band loop sends it, at one and at 24 bits:
// DrvStartBanding, then DrvNextBand for each band (GDI draws nothing: an empty page)
// until the last band, whose records the page's end writes to a channel that discards;
// beside memcpy of the page's 24-bit bytes on the same machine.
#include "bench_pdev.h"

#include <benchmark/benchmark.h>

// The page's ends without its text blocks: the band loop's own work is what is measured.
extern "C" BOOL WINAPI DrvStartPage(SURFOBJ*) { return TRUE; }
extern "C" BOOL WINAPI DrvSendPage(SURFOBJ* pso) {
  Pdev* p = PdevFromHandle(pso->dhpdev);
  return p && OutFlush(&p->output);
}

namespace {

constexpr std::int32_t kWidth = 4800, kLength = 7000;

using zunt::bench::MemcpyOf;


void Page(benchmark::State& state, std::int16_t colorProcess, std::uint32_t color, std::int64_t bytesPerRow) {
  // A raster PDEV of a colour machine with its band surface.
  zunt::bench::BenchPdev r([&](Pdev& p) {
    p.rasterMode = 1;
    p.machineColor = 1;
    p.colorProcess = colorProcess;
    p.color = color;
    p.bandPageWidth = kWidth;
    p.bandPageLength = kLength;
  });
  if (!r.surface) {
    state.SkipWithError("no band surface");
    return;
  }
  const std::uint64_t sentBefore = r.pdev->output.sent;
  for (auto _ : state) {
    POINTL origin{};
    if (!DrvStartBanding(r.surface, &origin)) state.SkipWithError("DrvStartBanding failed");
    int bands = 0;
    while (origin.y != -1 && bands++ < 1000)
      if (!DrvNextBand(r.surface, &origin)) state.SkipWithError("DrvNextBand failed");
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
void MemcpyOfPage(benchmark::State& state, std::size_t bytesPerRow) { MemcpyOf(state, bytesPerRow * kLength); }
void BM_MemcpyOfTheOneBitPage(benchmark::State& state) { MemcpyOfPage(state, kWidth / 8); }
BENCHMARK(BM_MemcpyOfTheOneBitPage)->Unit(benchmark::kMillisecond);
void BM_MemcpyOfThe24BitPage(benchmark::State& state) { MemcpyOfPage(state, kWidth * 3); }
BENCHMARK(BM_MemcpyOfThe24BitPage)->Unit(benchmark::kMillisecond);

}  // namespace
