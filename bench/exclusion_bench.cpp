// The PJL command exclusion of zuntexc.dll as an application calls it, loaded by name, on
// the sample printer of a machine of its own under the temporary folder, with the
// description cache warm: a bare open and free of a handle, one check per PJL job (open,
// a ten-line base, three updates with their change lists, close), and one update with its
// change list on an open handle. Compare the first two as a ratio of one run.
#include "bench_machine.h"
#include "support/sample_printer.h"
#include "zunt/api/zuntexc_exclusion.h"

#include "windows.h"
#include "winspool.h"

#include <benchmark/benchmark.h>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

constexpr char kPrinter[] = "ZUNT Sample";

struct Api {
    PFN_ExcGetExclusive open;
    PFN_ExcFreeExclusive free;
    PFN_ExcSetCommandBase setBase;
    PFN_ExcUpdateCommand update;
    PFN_ExcGetCommandChange getChange;
};

// The sample base: ten lines, as samples/base.pjl holds them.
std::string Base() {
    std::ifstream in(ZUNT_BENCH_SOURCE_DIR "/samples/base.pjl", std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

const Api& Library() {
    static const Api api = [] {
        if (!getenv("ZUNT_MODULE_PATH")) setenv("ZUNT_MODULE_PATH", ZUNT_BENCH_MODULE_DIR, 1);
        zunt::bench::MakeBenchMachine("exclusion-bench");
        HANDLE printer = nullptr;
        if (!zunt::test::InstallSamplePrinter(zunt::bench::SampleDescriptionText(), &printer)) std::abort();
        ClosePrinter(printer);
        HMODULE module = LoadLibraryW(u"zuntexc.dll");
        if (!module) std::abort();
        auto get = [module](const char* name) { return reinterpret_cast<void*>(GetProcAddress(module, name)); };
        Api a{reinterpret_cast<PFN_ExcGetExclusive>(get("ExcGetExclusive")),
              reinterpret_cast<PFN_ExcFreeExclusive>(get("ExcFreeExclusive")),
              reinterpret_cast<PFN_ExcSetCommandBase>(get("ExcSetCommandBase")),
              reinterpret_cast<PFN_ExcUpdateCommand>(get("ExcUpdateCommand")),
              reinterpret_cast<PFN_ExcGetCommandChange>(get("ExcGetCommandChange"))};
        if (!a.open || !a.free || !a.setBase || !a.update || !a.getChange) std::abort();
        // Warm the description cache.
        a.free(a.open(kPrinter));
        return a;
    }();
    return api;
}

// One update and, when it left lines, their read.
void Offer(const Api& api, ExcHandle* handle, const char* line, std::vector<char>& change) {
    int length = 0;
    if (api.update(handle, line, &length) == 1) {
        change.resize(static_cast<std::size_t>(length));
        api.getChange(handle, length, change.data(), &length);
    }
}

constexpr const char* kUpdates[] = {"@PJL SET TRAY = MANUAL \r\n", "@PJL SET MEDIATYPE = COATED \r\n",
                                    "@PJL SET COPIES = 3 \r\n"};

void BM_OpenFree(benchmark::State& state) {
    const Api& api = Library();
    for (auto _ : state) {
        ExcHandle* h = api.open(kPrinter);
        benchmark::DoNotOptimize(h);
        api.free(h);
    }
}
BENCHMARK(BM_OpenFree)->Unit(benchmark::kMillisecond);

void BM_CheckPerJob(benchmark::State& state) {
    const Api& api = Library();
    const std::string base = Base();
    std::vector<char> change;
    for (auto _ : state) {
        ExcHandle* h = api.open(kPrinter);
        int length = 0;
        if (api.setBase(h, base.c_str(), &length) < 0) state.SkipWithError("the sample base was refused");
        for (const char* line : kUpdates) Offer(api, h, line, change);
        api.free(h);
    }
}
BENCHMARK(BM_CheckPerJob)->Unit(benchmark::kMillisecond);

// The same update offered again and again: the rules refuse it each time, so every round
// rebuilds the set, the differences and the base.
void BM_UpdateOnOpenHandle(benchmark::State& state) {
    const Api& api = Library();
    std::string base = Base();
    const std::string plain = "MEDIATYPE = PLAIN", coated = "MEDIATYPE = COATED";
    if (const auto at = base.find(plain); at != std::string::npos) base.replace(at, plain.size(), coated);
    ExcHandle* h = api.open(kPrinter);
    int length = 0;
    api.setBase(h, base.c_str(), &length);
    std::vector<char> change;
    for (auto _ : state) Offer(api, h, kUpdates[0], change);
    api.free(h);
}
BENCHMARK(BM_UpdateOnOpenHandle)->Unit(benchmark::kMillisecond);

}  // namespace
