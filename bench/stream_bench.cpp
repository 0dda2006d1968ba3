// The output stream's two paths to a channel that discards: small state records reserved
// one by one in the chunk list, and a 4,800 x 7,000 24-bit image (about 100 MB) written by
// CmdImage in 1 MiB pieces, beside memcpy of the same bytes on the same machine.
#include "entry/pdev.h"
#include "output/command_records.h"
#include "output/out_stream.h"

#include <benchmark/benchmark.h>
#include <cstring>
#include <vector>

namespace {

BOOL WINAPI Discard(HANDLE, const void*, DWORD count, DWORD* written) {
  *written = count;
  return TRUE;
}

// A PDEV of a colour job whose stream writes to the discarding channel.
struct Stream {
  Pdev* pdev;
  Stream() {
    PdevPool* pool = PoolCreate();
    pdev = static_cast<Pdev*>(PoolAlloc(pool, sizeof(Pdev)));
    std::memset(pdev, 0, sizeof(Pdev));
    pdev->pool = pool;
    pdev->machineColor = 1;
    pdev->color = 2;
    pdev->output.pdev = pdev;
    OutReset(&pdev->output);
    static int channel;
    OutBindChannel(&pdev->output, reinterpret_cast<HMODULE>(&channel), nullptr, Discard);
  }
  ~Stream() { PoolDestroy(pdev->pool); }
  OutputStream* out() { return &pdev->output; }
};

constexpr std::uint32_t kImageWidth = 4800, kImageRows = 7000;
constexpr std::size_t kImageStride = kImageWidth * 3;
constexpr std::size_t kImageBytes = kImageStride * kImageRows;

const std::vector<std::uint8_t>& Pixels() {
  static const std::vector<std::uint8_t> pixels = [] {
    std::vector<std::uint8_t> p(kImageBytes);
    for (std::size_t i = 0; i < p.size(); ++i) p[i] = static_cast<std::uint8_t>(i * 13 + (i >> 12));
    return p;
  }();
  return pixels;
}

// A page's worth of drawing state: the records a hook sends before it draws.
void BM_StateRecordsThroughReserve(benchmark::State& state) {
  Stream s;
  const ColorState colors{13, 2, 0xFFFFFF, 0x112233, 0, 0, 0, 0};
  const RealizedBrush solid{};
  constexpr int kRounds = 2000;  // 5 records each: 72,000 bytes, eight chunks
  for (auto _ : state) {
    for (int i = 0; i < kRounds; ++i) {
      CmdRop(s.out(), static_cast<std::uint8_t>(i));
      CmdBkMode(s.out(), 2);
      CmdColor(s.out(), colors);
      CmdPenWidth(s.out(), 3, 0xFFFFFFFF, 1);
      CmdBrush(s.out(), solid);
    }
    if (!OutFlush(s.out())) state.SkipWithError("flush failed");
  }
  state.SetItemsProcessed(state.iterations() * kRounds * 5);
  state.SetBytesProcessed(state.iterations() * kRounds * (4 + 4 + 12 + 8 + 8));
}
BENCHMARK(BM_StateRecordsThroughReserve)->Unit(benchmark::kMicrosecond);

void ImageTo(benchmark::State& state, std::uint32_t machineColor) {
  Stream s;
  s.pdev->machineColor = machineColor;
  const std::vector<std::uint8_t>& pixels = Pixels();
  for (auto _ : state) {
    if (!CmdImage(s.out(), 0, 0, kImageWidth, kImageRows, 0, 0, kImageWidth, kImageRows, 4, pixels.data(), nullptr,
                  FALSE) ||
        !OutFlush(s.out()))
      state.SkipWithError("image failed");
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kImageBytes));
}

// 24-bit colour: rows copied into 1 MiB pieces and written in 4 KiB pieces.
void BM_ImageColour(benchmark::State& state) { ImageTo(state, 1); }
BENCHMARK(BM_ImageColour)->Unit(benchmark::kMillisecond);

// The same image on a monochrome machine: converted to grey, a third of the bytes sent.
void BM_ImageGrey(benchmark::State& state) { ImageTo(state, 0); }
BENCHMARK(BM_ImageGrey)->Unit(benchmark::kMillisecond);

// The yardstick: one memcpy of the image's bytes into a buffer of the same size.
void BM_MemcpyOfTheImage(benchmark::State& state) {
  const std::vector<std::uint8_t>& pixels = Pixels();
  std::vector<std::uint8_t> target(kImageBytes, 1);
  for (auto _ : state) {
    std::memcpy(target.data(), pixels.data(), kImageBytes);
    benchmark::DoNotOptimize(target.data());
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kImageBytes));
}
BENCHMARK(BM_MemcpyOfTheImage)->Unit(benchmark::kMillisecond);

}  // namespace
