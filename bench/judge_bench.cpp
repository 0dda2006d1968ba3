// The computed conditions of the option rules: all 192 ids evaluated on one context,
// with the descriptor cache empty (each iteration starts from the state of a fresh
// context, so the cache fills as the conditions read) and with the cache warm. Runs on
// a machine of its own under the temporary folder.
#include "bench_machine.h"
#include "items/item_access.h"
#include "items/item_ids.h"
#include "judges/judge_evaluate.h"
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

namespace {

// A context of the sample printer, made once per run, with settings that walk the
// whole automatic tray scan and the finisher and folding paths.
DriverContext* Context() {
    static DriverContext* ctx = [] {
        zunt::bench::MakeBenchMachine("judge-bench");
        HANDLE printer = nullptr;
        if (!zunt::test::InstallSamplePrinter(zunt::bench::SampleDescriptionText(), &printer)) std::abort();
        DriverContext* opened = CtxCreate(printer, printer, nullptr, 1, CTX_KIND_GENERAL, 0, nullptr);
        if (!opened || !opened->work) std::abort();
        const std::pair<std::uint16_t, std::uint64_t> settings[] = {
            {ITM_dmDefaultSource, 7},          {ITM_zdmSourceOptionTypeLCT1, 1}, {ITM_zdmSourceOptionTypeManual, 1},
            {ITM_zdmSourceOptionTypeMulti, 1}, {ITM_zdmFuncSelectPunch, 1},     {ITM_zdmFuncSelectStaple, 1},
            {ITM_zdmStapleType, 0x21},         {ITM_zdmPunchType, 1},           {ITM_zdmOutputOption2TypeFIN2NA, 1},
            {ITM_zdmFoldingType, 5},           {ITM_zdmCoverInputTray, 2},      {ITM_zdmOutPaperSize, 9},
        };
        for (const auto& [id, value] : settings) ItmSetRawValue(opened, id, value);
        for (std::uint16_t id = ITM_zdmTray1Paper; id <= ITM_zdmTray30PaperExt1; ++id) ItmSetRawValue(opened, id, 9);
        return opened;
    }();
    return ctx;
}

std::uint32_t EvaluateAll(DriverContext* ctx) {
    std::uint32_t sum = 0;
    for (std::uint16_t id = kJudgeConditionFirst; id <= kJudgeRangeLast; ++id) sum += JudgeEvaluate(ctx, id);
    return sum;
}

void BM_AllConditionsCacheFilling(benchmark::State& state) {
    DriverContext* ctx = Context();
    for (auto _ : state) {
        std::memset(ctx->work->judgeItemCache, 0, sizeof ctx->work->judgeItemCache);
        benchmark::DoNotOptimize(EvaluateAll(ctx));
    }
}

void BM_AllConditionsCacheWarm(benchmark::State& state) {
    DriverContext* ctx = Context();
    EvaluateAll(ctx);
    for (auto _ : state) benchmark::DoNotOptimize(EvaluateAll(ctx));
}

}  // namespace

BENCHMARK(BM_AllConditionsCacheFilling)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_AllConditionsCacheWarm)->Unit(benchmark::kMicrosecond);
