// Choosing a preset on the sample printer, as a preset choice in the sheet does
// (UlistSelectPreset): the first time from the preset's file, every later time from the
// context's cache of applied presets. Runs on a machine of its own under the temporary
// folder.
#include "bench_machine.h"
#include "items/item_access.h"
#include "items/item_ids.h"
#include "lifecycle/context_life.h"
#include "settingsfiles/preset_append.h"
#include "settingsfiles/presets.h"
#include "storage/folder_security.h"
#include "support/sample_printer.h"

#include "windows.h"

#include <benchmark/benchmark.h>
#include <cstdlib>

namespace {

HANDLE Printer() {
    static HANDLE printer = [] {
        zunt::bench::MakeBenchMachine("presets-bench");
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

// Entry 0, stored once from a context whose choices differ from the defaults.
bool MakePreset() {
    static const bool made = [] {
        ContextPtr ctx = OpenContext();
        if (!ctx || !PathCreateMachineDataDir(ctx.get())) return false;
        ItmSetRawValue(ctx.get(), ITM_zdmScaleH, 150);
        WCHAR file[kUlistPresetFileNameChars] = {};
        if (!UlistMakePresetFileName(ctx.get(), file)) return false;
        UcfAppendPreset(ctx.get(), file, u"Drafts", u"Scaled to 150 %");
        UlistSavePreset(ctx.get(), 0);
        return true;
    }();
    return made;
}

void BM_SelectPresetFromFile(benchmark::State& state) {
    ContextPtr ctx = OpenContext();
    if (!ctx || !MakePreset()) return state.SkipWithError("no preset");
    for (auto _ : state) {
        UlistPresetCache(ctx.get(), nullptr, kUlistCacheFree);
        UlistSelectPreset(ctx.get(), 0);
    }
    if (ItmGetRawValue(ctx.get(), ITM_zdmScaleH) != 150) state.SkipWithError("preset not applied");
}
BENCHMARK(BM_SelectPresetFromFile)->Unit(benchmark::kMicrosecond);

void BM_SelectPresetFromCache(benchmark::State& state) {
    ContextPtr ctx = OpenContext();
    if (!ctx || !MakePreset()) return state.SkipWithError("no preset");
    UlistSelectPreset(ctx.get(), 0);
    for (auto _ : state) UlistSelectPreset(ctx.get(), 0);
    if (ItmGetRawValue(ctx.get(), ITM_zdmScaleH) != 150) state.SkipWithError("preset not applied");
}
BENCHMARK(BM_SelectPresetFromCache)->Unit(benchmark::kMicrosecond);

}  // namespace
