// A plain save and a plain load of the sample printer's settings as a settings file (about
// a thousand keys in one section, written as one block and read from one buffer), beside
// the same keys written and read one by one through the profile calls, which reopen and
// rescan the file for every key; and the walk's lookups over a section that lacks some of
// its keys, through the scan and through a cursor. Runs on a machine of its own under the
// temporary folder.
#include "bench_machine.h"
#include "bench_timing.h"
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

// A walk of the saved keys, in saved order, over a section that lacks `missingPercent` of
// them (a file of an older version, one edited by hand): every lookup through the scan
// that resumes at the position, and through a cursor, timed in turn. Counters: the
// medians' milliseconds and the ratio scan / cursor.
void BM_WalkWithMissingKeys(benchmark::State& state) {
    ContextPtr ctx = OpenContext();
    if (!ctx || !SfileSave(ctx->hPrinter, kFile, 0, ctx.get())) return state.SkipWithError("no saved file");
    const SavedSection saved = ReadBack();
    const auto missingPercent = static_cast<std::size_t>(state.range(0));
    std::string text = "[" + std::string(saved.name.begin(), saved.name.end()) + "]\r\n";
    for (std::size_t i = 0; i < saved.keys.size(); ++i) {
        if (i * missingPercent / 100 != (i + 1) * missingPercent / 100) continue;  // spread evenly
        const auto& [key, value] = saved.keys[i];
        text += std::string(key.begin(), key.end()) + "=" + std::string(value.begin(), value.end()) + "\r\n";
    }
    const char* section = FastIniFindSection(saved.name.c_str(), text.c_str());
    if (!section) return state.SkipWithError("no section");
    WCHAR value[1024];
    std::size_t scanFound = 0, cursorFound = 0;
    const auto scan = [&] {
        std::uint32_t position = 0;
        scanFound = 0;
        for (const auto& entry : saved.keys)
            scanFound += FastIniGetString(entry.first.c_str(), u"", value, 1024, section, &position) > 0;
    };
    const auto cursor = [&] {
        FastIniCursor image(section);
        cursorFound = 0;
        for (const auto& entry : saved.keys)
            cursorFound += FastIniGetString(entry.first.c_str(), u"", value, 1024, image) > 0;
    };
    for (auto _ : state) {
        const std::vector<double> medians = zunt::bench::MeasureInTurn(15, {scan, cursor});
        state.counters["scan_ms"] = medians[0];
        state.counters["cursor_ms"] = medians[1];
        state.counters["ratio"] = medians[0] / medians[1];
    }
    state.counters["keys"] = static_cast<double>(saved.keys.size());
    state.counters["found"] = static_cast<double>(cursorFound);
    if (scanFound != cursorFound) state.SkipWithError("the cursor found other keys than the scan");
}
BENCHMARK(BM_WalkWithMissingKeys)->Arg(0)->Arg(10)->Arg(50)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
