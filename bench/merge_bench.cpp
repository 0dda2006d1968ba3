// The merge of an application's device mode into a context of the sample printer, with
// the flags of document properties without a sheet (0x2000008), beside a plain copy of
// the whole record (the floor every iteration pays to start from the same record) and a
// full context open and release (what an entry point pays before it merges). Runs on a
// machine of its own under the temporary folder.
#include "bench_machine.h"
#include "devmode/devmode_merge.h"
#include "lifecycle/context_life.h"
#include "support/sample_printer.h"

#include "base/machine.h"
#include "windows.h"

#include <benchmark/benchmark.h>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

struct Sample {
    HANDLE printer;
    DriverContext* ctx;
    DevmodeRecord start;                  // the record every iteration starts from
    std::vector<std::uint8_t> incoming;  // the application's device mode
};

Sample& Context() {
    static Sample sample = [] {
        zunt::bench::MakeBenchMachine("merge-bench");
        HANDLE printer = nullptr;
        if (!zunt::test::InstallSamplePrinter(zunt::bench::SampleDescriptionText(), &printer)) std::abort();
        DriverContext* ctx = CtxCreate(printer, printer, nullptr, 0, CTX_KIND_GENERAL, 0, nullptr);
        if (!ctx || !ctx->devmode) std::abort();
        Sample s{printer, ctx, {}, {}};
        std::memcpy(&s.start, ctx->devmode, sizeof s.start);
        // What an application hands back: the driver's device mode with its own choices.
        s.incoming.assign(reinterpret_cast<const std::uint8_t*>(ctx->devmode),
                          reinterpret_cast<const std::uint8_t*>(ctx->devmode) + kDmStoredSectionSize);
        auto* dm = reinterpret_cast<DEVMODEW*>(s.incoming.data());
        dm->dmOrientation = DMORIENT_LANDSCAPE;
        dm->dmCopies = 3;
        dm->dmFields |= DM_ORIENTATION | DM_COPIES;
        return s;
    }();
    return sample;
}

void BM_RecordCopy(benchmark::State& state) {
    Sample& s = Context();
    for (auto _ : state) {
        std::memcpy(s.ctx->devmode, &s.start, sizeof s.start);
        benchmark::ClobberMemory();
    }
}

void BM_MergeApplicationDevmode(benchmark::State& state) {
    Sample& s = Context();
    const auto* dm = reinterpret_cast<const DEVMODEW*>(s.incoming.data());
    for (auto _ : state) {
        std::memcpy(s.ctx->devmode, &s.start, sizeof s.start);
        if (!DmMergeDevmode(s.ctx, dm, 0x2000008, s.incoming.size())) state.SkipWithError("merge failed");
        benchmark::ClobberMemory();
    }
}

void BM_ContextOpenAndRelease(benchmark::State& state) {
    Sample& s = Context();
    for (auto _ : state) {
        DriverContext* ctx = CtxCreate(s.printer, s.printer, nullptr, 0, CTX_KIND_GENERAL, 0, nullptr);
        if (!ctx) state.SkipWithError("no context");
        CtxRelease(ctx, CTX_RELEASE_FREE);
    }
}

}  // namespace

BENCHMARK(BM_RecordCopy)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_MergeApplicationDevmode)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ContextOpenAndRelease)->Unit(benchmark::kMicrosecond);
