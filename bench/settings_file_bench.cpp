// A plain save and a plain load of the sample printer's settings as a settings file (about
// a thousand keys in one section, written as one block and read from one buffer), beside
// the same keys written and read one by one through the profile calls, which reopen and
// rescan the file for every key. Runs on a machine of its own under the temporary folder.
#include "bench_machine.h"
#include "lifecycle/context_life.h"
#include "settingsfiles/settings_files.h"
#include "storage/fast_ini.h"
#include "support/sample_printer.h"

#include "windows.h"

#include <benchmark/benchmark.h>
#include <fstream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace {

constexpr WCHAR kFile[] = u"C:\\ProgramData\\office.zsd";
constexpr WCHAR kProfileFile[] = u"C:\\ProgramData\\office-by-key.zsd";

HANDLE Printer() {
    static HANDLE printer = [] {
        zunt::bench::MakeBenchMachine("settings-file-bench");
        HANDLE opened = nullptr;
        if (!zunt::test::InstallSamplePrinter(zunt::bench::SampleDescriptionText(), &opened)) std::abort();
        return opened;
    }();
    return printer;
}

ContextPtr OpenContext() {
    HANDLE printer = Printer();
    return ContextPtr(CtxCreate(printer, printer, nullptr, 0, CTX_KIND_GENERAL, 0, nullptr));
}

// The section and keys a plain save wrote, in file order.
struct SavedSection {
    std::u16string name;
    std::vector<std::pair<std::u16string, std::u16string>> keys;
};
SavedSection ReadBack() {
    SavedSection saved;
    char* buffer = FastIniReadFile(kFile);
    std::istringstream lines(buffer ? buffer : "");
    FastIniFree(buffer);
    std::string line;
    while (std::getline(lines, line)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.empty()) continue;
        if (line[0] == '[') {
            if (!saved.name.empty()) break;  // only the first section
            saved.name.assign(line.begin() + 1, line.end() - 1);
            continue;
        }
        const std::size_t eq = line.find('=');
        saved.keys.emplace_back(std::u16string(line.begin(), line.begin() + static_cast<std::ptrdiff_t>(eq)),
                                std::u16string(line.begin() + static_cast<std::ptrdiff_t>(eq) + 1, line.end()));
    }
    return saved;
}

void BM_PlainSave(benchmark::State& state) {
    ContextPtr ctx = OpenContext();
    if (!ctx) return state.SkipWithError("no context");
    for (auto _ : state)
        if (!SfileSave(ctx->hPrinter, kFile, 0, ctx.get())) state.SkipWithError("save failed");
    state.counters["keys"] = static_cast<double>(ReadBack().keys.size());
}
BENCHMARK(BM_PlainSave)->Unit(benchmark::kMillisecond);

void BM_PlainLoad(benchmark::State& state) {
    ContextPtr ctx = OpenContext();
    if (!ctx || !SfileSave(ctx->hPrinter, kFile, 0, ctx.get())) return state.SkipWithError("no saved file");
    for (auto _ : state)
        if (!SfileLoad(ctx->hPrinter, kFile, 0, ctx.get())) state.SkipWithError("load failed");
}
BENCHMARK(BM_PlainLoad)->Unit(benchmark::kMillisecond);

// The same section written key by key through the profile calls.
void BM_SaveKeyByKey(benchmark::State& state) {
    ContextPtr ctx = OpenContext();
    if (!ctx || !SfileSave(ctx->hPrinter, kFile, 0, ctx.get())) return state.SkipWithError("no saved file");
    const SavedSection saved = ReadBack();
    for (auto _ : state) {
        DeleteFileW(kProfileFile);
        for (const auto& [key, value] : saved.keys)
            WritePrivateProfileStringW(saved.name.c_str(), key.c_str(), value.c_str(), kProfileFile);
    }
}
BENCHMARK(BM_SaveKeyByKey)->Unit(benchmark::kMillisecond)->Iterations(3);

// The same section read key by key through the profile calls.
void BM_LoadKeyByKey(benchmark::State& state) {
    ContextPtr ctx = OpenContext();
    if (!ctx || !SfileSave(ctx->hPrinter, kFile, 0, ctx.get())) return state.SkipWithError("no saved file");
    const SavedSection saved = ReadBack();
    WCHAR value[1024];
    for (auto _ : state)
        for (const auto& [key, unused] : saved.keys)
            benchmark::DoNotOptimize(
                GetPrivateProfileStringW(saved.name.c_str(), key.c_str(), u"", value, 1024, kFile));
}
BENCHMARK(BM_LoadKeyByKey)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
