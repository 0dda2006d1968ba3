// The device-capability lists on a capabilities context of the sample printer, each
// asked as an application asks it (a first call for the count, a second for the
// entries), beside the context-cache hit that every DrvDeviceCapabilities call pays
// first. Runs on a machine of its own under the temporary folder.
#include "bench_machine.h"
#include "caps/device_caps.h"
#include "items/item_ids.h"
#include "lifecycle/context_life.h"
#include "support/sample_printer.h"

#include "base/machine.h"
#include "windows.h"

#include <benchmark/benchmark.h>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

HANDLE Printer() {
    static HANDLE printer = [] {
        zunt::bench::MakeBenchMachine("caps-bench");
        HANDLE h = nullptr;
        if (!zunt::test::InstallSamplePrinter(zunt::bench::SampleDescriptionText(), &h)) std::abort();
        return h;
    }();
    return printer;
}

// As the device-capabilities worker opens its context (flags 0, so the cache can serve it).
DriverContext* Open() { return CtxOpen(Printer(), Printer(), nullptr, CTX_KIND_CAPABILITIES); }

DriverContext* Context() {
    static DriverContext* ctx = [] {
        DriverContext* c = Open();
        if (!c || !c->devmode) std::abort();
        return c;
    }();
    return ctx;
}

// The baseline: a capabilities context taken from the cache and parked again.
void BM_ContextCacheHit(benchmark::State& state) {
    CtxRelease(Open(), CTX_RELEASE_CAPABILITIES);
    for (auto _ : state) {
        DriverContext* ctx = Open();
        benchmark::DoNotOptimize(ctx);
        CtxRelease(ctx, CTX_RELEASE_CAPABILITIES);
    }
}

template <class Entry, class List>
void Twice(benchmark::State& state, std::size_t perEntry, List list) {
    DriverContext* ctx = Context();
    std::vector<Entry> out(64 * perEntry);
    for (auto _ : state) {
        const std::int32_t n = list(ctx, nullptr);
        benchmark::DoNotOptimize(list(ctx, n > 0 ? out.data() : nullptr));
    }
}

void BM_Bins(benchmark::State& state) {
    Twice<std::uint16_t>(state, 1, [](DriverContext* ctx, std::uint16_t* out) { return CapGetBins(ctx, out); });
}
void BM_BinNames(benchmark::State& state) {
    Twice<WCHAR>(state, kCapBinNameChars,
                 [](DriverContext* ctx, WCHAR* out) { return CapGetBinNames(ctx, out, kCapBinNameChars); });
}
void BM_Papers(benchmark::State& state) {
    Twice<std::uint16_t>(state, 1,
                         [](DriverContext* ctx, std::uint16_t* out) { return CapGetPapers(ctx, out, ITM_dmPaperSize); });
}
void BM_PaperNames(benchmark::State& state) {
    Twice<WCHAR>(state, kCapPaperNameChars, [](DriverContext* ctx, WCHAR* out) {
        return CapGetPaperNames(ctx, out, kCapPaperNameChars, ITM_dmPaperSize);
    });
}
void BM_PaperSizes(benchmark::State& state) {
    Twice<POINTL>(state, 1,
                  [](DriverContext* ctx, POINTL* out) { return CapGetPaperSizes(ctx, out, ITM_dmPaperSize); });
}
void BM_Resolutions(benchmark::State& state) {
    Twice<std::int32_t>(state, 2, [](DriverContext* ctx, std::int32_t* out) { return CapGetResolutions(ctx, out); });
}

}  // namespace

BENCHMARK(BM_ContextCacheHit)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Bins)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_BinNames)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Papers)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PaperNames)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PaperSizes)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Resolutions)->Unit(benchmark::kMicrosecond);
