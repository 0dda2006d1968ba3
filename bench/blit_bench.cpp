// Bitmaps sent through the transfer hooks on a vector page, records to a channel that
// discards: DrvCopyBits of a whole 4,800 x 7,000 24-bit bitmap (the caller's bits), of a
// 2,000 x 2,000 part of it (read straight from its rows), and DrvStretchBlt of a 2,000 x
// 2,000 bitmap to half its size with the image-reduction flag (the engine reduces it
// first); each beside memcpy of the bytes sent.
#include "bench_pdev.h"

#include <benchmark/benchmark.h>
#include <cstring>

namespace {

using zunt::bench::MemcpyOf;

constexpr std::int32_t kWidth = 4800, kLength = 7000, kPart = 2000;

// A vector PDEV of a colour machine with the image-reduction flag.
void VectorColour(Pdev& p) {
  p.machineColor = 1;
  p.colorProcess = 2;
  p.color = 2;
  p.imageReduction = 1;
  p.printableWidthDots = kWidth;
  p.printableLengthDots = kLength;
}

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
  zunt::bench::BenchPdev v(VectorColour);
  Bitmap source(kWidth, kLength);
  if (!v.surface || !source.so) {
    state.SkipWithError("no surface");
    return;
  }
  RECTL dest{0, 0, width, height};
  for (auto _ : state) {
    if (!DrvCopyBits(v.surface, source.so, nullptr, nullptr, &dest, &from) || !v.Flush())
      state.SkipWithError("DrvCopyBits failed");
  }
  state.SetBytesProcessed(state.iterations() * std::int64_t{width} * height * 3);
}

void BM_CopyBitsWholeBitmap(benchmark::State& state) { CopyBits(state, kWidth, kLength, {0, 0}); }
BENCHMARK(BM_CopyBitsWholeBitmap)->Unit(benchmark::kMillisecond);
void BM_CopyBitsPart(benchmark::State& state) { CopyBits(state, kPart, kPart, {100, 100}); }
BENCHMARK(BM_CopyBitsPart)->Unit(benchmark::kMillisecond);

void BM_StretchBltToHalfWithReduction(benchmark::State& state) {
  zunt::bench::BenchPdev v(VectorColour);
  Bitmap source(kPart, kPart);
  if (!v.surface || !source.so) {
    state.SkipWithError("no surface");
    return;
  }
  RECTL dest{0, 0, kPart / 2, kPart / 2}, from{0, 0, kPart, kPart};
  POINTL origin{0, 0};
  for (auto _ : state) {
    if (!DrvStretchBlt(v.surface, source.so, nullptr, nullptr, nullptr, nullptr, &origin, &dest, &from, nullptr,
                       COLORONCOLOR) ||
        !v.Flush())
      state.SkipWithError("DrvStretchBlt failed");
  }
  state.SetBytesProcessed(state.iterations() * std::int64_t{kPart} * kPart * 3);
}
BENCHMARK(BM_StretchBltToHalfWithReduction)->Unit(benchmark::kMillisecond);

// The yardsticks: memcpy of the bytes each transfer reads.
void BM_MemcpyOfTheWholeBitmap(benchmark::State& state) { MemcpyOf(state, std::size_t{kWidth} * kLength * 3); }
BENCHMARK(BM_MemcpyOfTheWholeBitmap)->Unit(benchmark::kMillisecond);
void BM_MemcpyOfThePart(benchmark::State& state) { MemcpyOf(state, std::size_t{kPart} * kPart * 3); }
BENCHMARK(BM_MemcpyOfThePart)->Unit(benchmark::kMillisecond);

}  // namespace
