// The item check pass over items 35-634 on the sample printer's record: mode 2 (keep
// what is valid, as after every merge) and mode 1 (reset, as at every default build),
// beside a plain read of the same members as the baseline. Each iteration starts from
// the same record. Runs on a machine of its own under the temporary folder.
#include "bench_machine.h"
#include "items/item_access.h"
#include "items/item_ids.h"
#include "lifecycle/context_life.h"
#include "support/sample_printer.h"
#include "validation/validator_table.h"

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

namespace {

struct Sample {
    DriverContext* ctx;
    DevmodeRecord start;  // the record every iteration starts from
};

Sample& Context() {
    static Sample sample = [] {
        zunt::bench::MakeBenchMachine("check-bench");
        HANDLE printer = nullptr;
        if (!zunt::test::InstallSamplePrinter(zunt::bench::SampleDescriptionText(), &printer)) std::abort();
        DriverContext* ctx = CtxCreate(printer, printer, nullptr, 1, CTX_KIND_GENERAL, 0, nullptr);
        if (!ctx || !ctx->devmode) std::abort();
        // Values the pass repairs: out of range, unknown, and the always-written ones.
        ItmSetRawValue(ctx, ITM_zdmGammaC, 12);
        ItmSetRawValue(ctx, ITM_zdmSaturation, static_cast<std::uint8_t>(-80));
        ItmSetRawValue(ctx, ITM_zdmBackCoverInputTray, 4000);
        ItmSetRawValue(ctx, ITM_zdmFuncSelectPunch, 1);
        Sample s{ctx, {}};
        std::memcpy(&s.start, ctx->devmode, sizeof s.start);
        return s;
    }();
    return sample;
}

void BM_RecordCopyAndMemberReads(benchmark::State& state) {
    Sample& s = Context();
    for (auto _ : state) {
        std::memcpy(s.ctx->devmode, &s.start, sizeof s.start);
        std::uint64_t sum = 0;
        for (std::uint16_t id = 35; id <= 634; ++id) sum += ItmReadMember(s.ctx, ItmFindDescriptor(s.ctx, id));
        benchmark::DoNotOptimize(sum);
    }
}

void BM_CheckPass(benchmark::State& state) {
    Sample& s = Context();
    const auto mode = static_cast<std::int32_t>(state.range(0));
    for (auto _ : state) {
        std::memcpy(s.ctx->devmode, &s.start, sizeof s.start);
        ItmCheckAllItems(s.ctx->devmode, s.ctx, mode);
        benchmark::ClobberMemory();
    }
}

}  // namespace

BENCHMARK(BM_RecordCopyAndMemberReads)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_CheckPass)->Arg(kCheckPassKeepValid)->Arg(kCheckPassReset)->Unit(benchmark::kMicrosecond);
