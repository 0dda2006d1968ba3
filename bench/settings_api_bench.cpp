// The settings interface of zuntexc.dll as an application calls it, loaded by name, on
// the sample printer of a machine of its own under the temporary folder: opening and
// closing a handle with the caches warm, asking every capability (count, then list),
// the all-capabilities gather, and a single-value set that builds the changed-status
// bitmap; and, beside that copies set, a print-method set, a watermark definition with its
// stamp save and a chapter read.
#include "bench_machine.h"
#include "support/sample_printer.h"
#include "zunt/api/zuntdrv_api.h"

#include "base/machine.h"
#include "windows.h"
#include "winspool.h"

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

constexpr char kPrinter[] = "ZUNT Sample";

// An export as its own type, through the generic function type, which converts to any other.
template <typename Fn>
Fn Entry(HMODULE module, const char* name) {
    return reinterpret_cast<Fn>(reinterpret_cast<void (*)()>(GetProcAddress(module, name)));
}

struct Api {
    PFN_ZUNTDrvCheckAPIVer check;
    PFN_ZUNTDrvInit init;
    PFN_ZUNTDrvEnable enable;
    PFN_ZUNTDrvDisable disable;
    PFN_ZUNTDrvGetCaps caps;
    PFN_ZUNTDrvSetStatus set;
    PFN_ZUNTDrvGetStatus get;
};

const Api& Library() {
    static const Api api = [] {
        if (!getenv("ZUNT_MODULE_PATH")) setenv("ZUNT_MODULE_PATH", ZUNT_BENCH_MODULE_DIR, 1);
        zunt::bench::MakeBenchMachine("api-bench");
        HANDLE printer = nullptr;
        if (!zunt::test::InstallSamplePrinter(zunt::bench::SampleDescriptionText(), &printer)) std::abort();
        ClosePrinter(printer);
        HMODULE module = LoadLibraryW(u"zuntexc.dll");
        if (!module) std::abort();
        Api a{Entry<PFN_ZUNTDrvCheckAPIVer>(module, "ZUNTDrvCheckAPIVer"),
              Entry<PFN_ZUNTDrvInit>(module, "ZUNTDrvInit"),
              Entry<PFN_ZUNTDrvEnable>(module, "ZUNTDrvEnable"),
              Entry<PFN_ZUNTDrvDisable>(module, "ZUNTDrvDisable"),
              Entry<PFN_ZUNTDrvGetCaps>(module, "ZUNTDrvGetCaps"),
              Entry<PFN_ZUNTDrvSetStatus>(module, "ZUNTDrvSetStatus"),
              Entry<PFN_ZUNTDrvGetStatus>(module, "ZUNTDrvGetStatus")};
        a.check(kPrinter);
        const ZuntDrvInitRecord record{0, kZuntDrvApiVersionMax};
        a.init(1, &record);
        // Warm the description cache and the printer's stores.
        a.disable(a.enable(kPrinter));
        return a;
    }();
    return api;
}

void BM_EnableDisable(benchmark::State& state) {
    const Api& api = Library();
    for (auto _ : state) {
        const ZuntDrvHandle h = api.enable(kPrinter);
        benchmark::DoNotOptimize(h);
        api.disable(h);
    }
}
BENCHMARK(BM_EnableDisable)->Unit(benchmark::kMillisecond);

// Every capability id of the newest version, as a gather asks them.
void BM_EveryCapability(benchmark::State& state) {
    const Api& api = Library();
    const ZuntDrvHandle h = api.enable(kPrinter);
    std::vector<std::uint8_t> buffer(4096 * 260);
    for (auto _ : state) {
        for (std::uint32_t id = 1; id <= 282; ++id) {
            if (id == 128) id = 257;
            const auto n = api.caps(h, id, nullptr);
            if (n > 0 && n < 4096) api.caps(h, id, buffer.data());
        }
    }
    api.disable(h);
}
BENCHMARK(BM_EveryCapability)->Unit(benchmark::kMillisecond);

// The gather into one record and its free.
void BM_GatherAllCapabilities(benchmark::State& state) {
    const Api& api = Library();
    const ZuntDrvHandle h = api.enable(kPrinter);
    for (auto _ : state) {
        const auto record = api.caps(h, kZuntDrvCapsGatherAll, nullptr);
        if (!record) {
            state.SkipWithError("the gather failed");
            break;
        }
        api.caps(h, kZuntDrvCapsFreeAll, reinterpret_cast<void*>(record));
    }
    api.disable(h);
}
BENCHMARK(BM_GatherAllCapabilities)->Unit(benchmark::kMillisecond);

// Copies set to 1 and 2 in turn, with the changed-status bitmap built.
void BM_SetCopiesWithChangedBitmap(benchmark::State& state) {
    const Api& api = Library();
    const ZuntDrvHandle h = api.enable(kPrinter);
    std::uint8_t changed[64] = {};
    std::uint32_t copies = 1;
    for (auto _ : state) {
        StatusValueRecord record{1, copies, {}};
        if (api.set(h, 9, &record, changed, 0) != 0) {
            state.SkipWithError("the set failed");
            break;
        }
        copies = copies == 1 ? 2 : 1;
    }
    api.disable(h);
}
BENCHMARK(BM_SetCopiesWithChangedBitmap)->Unit(benchmark::kMillisecond);

// A merge job and a normal print in turn: the method's store is written each time.
void BM_SetPrintMethod(benchmark::State& state) {
    const Api& api = Library();
    const ZuntDrvHandle h = api.enable(kPrinter);
    std::uint8_t changed[64] = {};
    bool merge = true;
    for (auto _ : state) {
        StatusPrintMethodRecord record{};
        record.version = 1;
        record.method = merge ? 5 : 0;
        record.flags = merge ? kZuntDrvPrintFlagMergeFile : 0;
        std::memcpy(record.mergeFileName, "invoice", 8);
        if (api.set(h, 10, &record, changed, 0) != 0) {
            state.SkipWithError("the set failed");
            break;
        }
        merge = !merge;
    }
    api.disable(h);
}
BENCHMARK(BM_SetPrintMethod)->Unit(benchmark::kMillisecond);

// A text watermark defined again and again: checked, written and saved as stamp 256.
void BM_SetWatermarkDefinition(benchmark::State& state) {
    const Api& api = Library();
    const ZuntDrvHandle h = api.enable(kPrinter);
    std::uint32_t angle = 0;
    for (auto _ : state) {
        StatusWatermarkRecord record{};
        record.version = 3;
        record.kind = kZuntDrvWatermarkText;
        record.position = 64;
        record.pages = 1;
        record.density = 50;
        record.size = 72;
        record.angle = angle;
        std::memcpy(record.text, "CONFIDENTIAL", 13);
        std::memcpy(record.fontName, "Arial", 6);
        if (api.set(h, 16, &record, nullptr, 0) != 0) {
            state.SkipWithError("the set failed");
            break;
        }
        angle = angle == 0 ? 45 : 0;
    }
    api.disable(h);
}
BENCHMARK(BM_SetWatermarkDefinition)->Unit(benchmark::kMillisecond);

// The chapter switch and count read (the plug-in question, the revalidation and the work
// items saved each time).
void BM_GetChapters(benchmark::State& state) {
    const Api& api = Library();
    const ZuntDrvHandle h = api.enable(kPrinter);
    for (auto _ : state) {
        StatusChapterRecord record{};
        if (api.get(h, 67, &record, 0) != static_cast<std::int32_t>(sizeof record)) {
            state.SkipWithError("the get failed");
            break;
        }
        benchmark::DoNotOptimize(record);
    }
    api.disable(h);
}
BENCHMARK(BM_GetChapters)->Unit(benchmark::kMillisecond);

}  // namespace
