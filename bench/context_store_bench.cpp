// Opening a full (mode 0) context of the sample printer, with the description cache
// warm and no parked context to take (each context is freed, not parked): the default
// record, the stored items and the font lists, the shadow copy. And a forced save of the
// printer's section-2 items into printer data. Runs on a machine of its own under the
// temporary folder.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "base/machine.h"
#include "context/context.h"
#include "paths/printer_paths.h"
#include "storage/item_store.h"
#include "support/sample_printer.h"
#include "windows.h"

namespace {

std::string SampleText() {
    std::ifstream in(ZUNT_BENCH_PACKAGE_DIR "/zunt510.zpd", std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

HANDLE Printer() {
    static HANDLE printer = [] {
        const auto dir = std::filesystem::temp_directory_path() / ("zunt-store-bench-" + std::to_string(getpid()));
        std::filesystem::create_directories(dir);
        setenv("ZUNT_MACHINE", dir.c_str(), 1);
        if (!ZuntMachineCreate(dir.c_str())) std::abort();
        HANDLE opened = nullptr;
        if (!zunt::test::InstallSamplePrinter(SampleText(), &opened)) std::abort();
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
