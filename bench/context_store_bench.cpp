// Opening a full (mode 0) context of the sample printer, with the description cache
// warm and no parked context to take (each context is freed, not parked): the default
// record, the stored items and the font lists, the shadow copy. And a forced save of the
// printer's section-2 items into printer data. Runs on a machine of its own under the
// temporary folder.
#include "bench_machine.h"
#include "lifecycle/context_life.h"
#include "storage/item_store.h"
#include "storage/printer_paths.h"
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

namespace {

HANDLE Printer() {
    static HANDLE printer = [] {
        zunt::bench::MakeBenchMachine("store-bench");
        HANDLE opened = nullptr;
        if (!zunt::test::InstallSamplePrinter(zunt::bench::SampleDescriptionText(), &opened)) std::abort();
        // The settings INI's folder, as the installation leaves it; a first context
        // warms the description cache and stores the font lists.
        ContextPtr first(CtxCreate(opened, opened, nullptr, 0, CTX_KIND_GENERAL, 0, nullptr));
        if (!first) std::abort();
        std::u16string folder = CtxGetSettingsIniPath(first.get());
        folder.resize(folder.rfind(u'\\'));
        CreateDirectoryW(folder.c_str(), nullptr);
        return opened;
    }();
    return printer;
}

void BM_OpenFullContext(benchmark::State& state) {
    HANDLE printer = Printer();
    for (auto _ : state) {
        ContextPtr ctx(CtxCreate(printer, printer, nullptr, 0, CTX_KIND_GENERAL, 0, nullptr));
        if (!ctx) state.SkipWithError("no context");
        benchmark::DoNotOptimize(ctx.get());
    }
}
BENCHMARK(BM_OpenFullContext)->Unit(benchmark::kMillisecond);

void BM_ForcedSectionTwoSave(benchmark::State& state) {
    HANDLE printer = Printer();
    ContextPtr ctx(CtxCreate(printer, printer, nullptr, 0, CTX_KIND_GENERAL, 0, nullptr));
    if (!ctx) {
        state.SkipWithError("no context");
        return;
    }
    for (auto _ : state) benchmark::DoNotOptimize(PrnSaveItems(printer, ctx.get(), 2, kPrnSaveForce));
}
BENCHMARK(BM_ForcedSectionTwoSave)->Unit(benchmark::kMillisecond);

void BM_UnchangedSectionTwoSave(benchmark::State& state) {
    HANDLE printer = Printer();
    ContextPtr ctx(CtxCreate(printer, printer, nullptr, 0, CTX_KIND_GENERAL, 0, nullptr));
    if (!ctx) {
        state.SkipWithError("no context");
        return;
    }
    for (auto _ : state) benchmark::DoNotOptimize(PrnSaveItems(printer, ctx.get(), 2, 0));
}
BENCHMARK(BM_UnchangedSectionTwoSave)->Unit(benchmark::kMillisecond);

}  // namespace
