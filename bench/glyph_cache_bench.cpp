// The printer's glyph cache as a page of text fills it and the page's end empties it: n
// distinct glyphs entered (each beside a glyph buffer taken from the pool and given back,
// as the bitmap emitters do), then one flush. The time per glyph at each n shows how the
// flush grows with the cache; run as one program, the rows compare as ratios.
#include "entry/pdev.h"
#include "text/glyph_cache.h"

#include <benchmark/benchmark.h>
#include <cstring>

namespace {

void BM_FillAndFlush(benchmark::State& state) {
  PdevPool* pool = PoolCreate();
  auto* pdev = static_cast<Pdev*>(PoolAlloc(pool, sizeof(Pdev)));
  std::memset(pdev, 0, sizeof(Pdev));
  pdev->pool = pool;
  const auto glyphs = static_cast<std::uint32_t>(state.range(0));
  for (auto _ : state) {
    for (std::uint32_t i = 0; i < glyphs; ++i) {
      // Two fonts' worth of codes, so that buckets hold more than one key.
      const std::uint32_t font = 1 + (i & 1);
      const auto code = static_cast<std::uint16_t>(i >> 1);
      void* buffer = PoolAlloc(pool, 256);
      const std::uint32_t bucket = GlcHash(pdev, font, pdev->glyphCacheGeneration, code);
      if (!buffer || !GlcInsert(pdev, bucket, font, pdev->glyphCacheGeneration, code, 2))
        state.SkipWithError("no pool memory");
      PoolFree(pool, buffer);
    }
    GlcFlush(pdev);
  }
  state.SetItemsProcessed(state.iterations() * glyphs);
  PoolDestroy(pool);
}
BENCHMARK(BM_FillAndFlush)->RangeMultiplier(4)->Range(256, 16384)->Unit(benchmark::kMicrosecond);

}  // namespace
