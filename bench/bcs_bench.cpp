// What the .BCS file and the description cache save: compiling a description into its
// image, loading the image from its .BCS file, and opening a context with a cold and a
// warm description cache; for the sample model's description and for a generated one
// ten times its size. Runs on a machine of its own under the temporary folder.
#include "bench_machine.h"
#include "description/bcs_file.h"
#include "description/description_cache.h"
#include "description_generator.h"
#include "lifecycle/context_life.h"
#include "lifecycle/desc_loader.h"
#include "support/sample_printer.h"

#include "base/machine.h"
#include "windows.h"
#include "winspool.h"

#include <benchmark/benchmark.h>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <unistd.h>

namespace {

constexpr char16_t kDataPath[] = u"C:\\Windows\\System32\\spool\\drivers\\x64\\3\\zunt510.zpd";

// A generated description at least ten times the sample's size, of the driver's version
// so that its .BCS file is kept.
std::string LargeText() {
    const std::size_t wanted = 10 * zunt::bench::SampleDescriptionText().size();
    std::string text;
    for (int n = 50; text.size() < wanted; n += 25)
        text = "*FileVersion: 8.61\n" + zunt::bench::GenerateLargeDescription(n, n);
    return text;
}

void PutFile(const std::u16string& path, const std::string& bytes) {
    if (!zunt::test::WriteMachineFile(path, bytes)) std::abort();
}

// The machine with the sample printer, made once per run.
HANDLE Printer() {
    static HANDLE printer = [] {
        zunt::bench::MakeBenchMachine("bcs-bench");
        HANDLE opened = nullptr;
        if (!zunt::test::InstallSamplePrinter("x", &opened)) std::abort();
        return opened;
    }();
    return printer;
}

// Puts the text in place as the printer's description, with a fresh .BCS file.
void UseDescription(benchmark::State& state, bool large) {
    static const std::string sample = zunt::bench::SampleDescriptionText(), big = LargeText();
    Printer();
    DescFreeCache();
    zunt::desc::BcsDelete(kDataPath);
    PutFile(kDataPath, large ? big : sample);
    auto image = zunt::desc::DescBuildImage(nullptr, kDataPath, true);
    if (!image) std::abort();
    state.counters["text_bytes"] = static_cast<double>(large ? big.size() : sample.size());
    state.counters["image_bytes"] = static_cast<double>(image->imageSize);
}

void BM_Compile(benchmark::State& state) {
    UseDescription(state, state.range(0));
    for (auto _ : state) benchmark::DoNotOptimize(zunt::desc::DescBuildImage(nullptr, kDataPath, false));
}

// The .BCS load as the loader runs it (the data file's stamp, the .BCS read, the check
// and relocation), through a context that only names the printer.
void BM_BcsLoad(benchmark::State& state) {
    UseDescription(state, state.range(0));
    DriverContext* ctx = CtxCreate(Printer(), Printer(), nullptr, CTX_OPEN_BARE, CTX_KIND_GENERAL, 0, nullptr);
    if (!ctx) state.SkipWithError("no context");
    for (auto _ : state) {
        DescFreeCache();
        if (!DescLoadCompiled(ctx)) state.SkipWithError("no .BCS");
    }
    CtxRelease(ctx, CTX_RELEASE_FREE);
}

void OpenAndRelease(benchmark::State& state, bool cold) {
    for (auto _ : state) {
        if (cold) DescFreeCache();
        DriverContext* ctx = CtxCreate(Printer(), Printer(), nullptr, 1, CTX_KIND_GENERAL, 0, nullptr);
        if (!ctx) state.SkipWithError("no context");
        CtxRelease(ctx, CTX_RELEASE_FREE);
    }
}

void BM_ContextOpenColdCache(benchmark::State& state) {
    UseDescription(state, state.range(0));
    OpenAndRelease(state, true);
}

void BM_ContextOpenWarmCache(benchmark::State& state) {
    UseDescription(state, state.range(0));
    OpenAndRelease(state, false);
}

// Argument 0: the sample's description; 1: the generated one ten times its size.
BENCHMARK(BM_Compile)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_BcsLoad)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ContextOpenColdCache)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ContextOpenWarmCache)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

}  // namespace
