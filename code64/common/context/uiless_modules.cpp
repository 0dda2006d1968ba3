#include "context/uiless_modules.h"

#include "context/print_method_hooks.h"
#include "items/item_access.h"
#include "items/item_ids.h"
#include "items/model_predicates.h"
#include "zunt/model/model_tables.h"

#include <atomic>
#include <cstdint>

namespace {

// The colour module's installed hooks; set once at start, read from any thread.
std::atomic<UcfNotifyHook> g_colourNotify{nullptr};
std::atomic<UcfEventHook> g_colourEvent{nullptr};
std::atomic<UcfJudgeHook> g_colourJudge{nullptr};

// One hook for every page message: nothing here has a page, so the built-in hook's
// answer is the dispatch's.
std::int32_t NoMessage(DriverContext*, PageRecord*, ControlRecord*, std::uint32_t, std::uintptr_t, std::intptr_t,
                       void*) {
    return 0;
}

// The notify hook of the modules that answer no number (presets, custom paper size,
// options check list, font substitution, summary).
std::int32_t NoNotify(DriverContext*, std::uint16_t, void*) { return 0; }

// The event hook of the presets and the watermark editor (their answers to events 3 and 7
// draw on pages), the options check list and the summary.
std::int32_t NoEvent(DriverContext*, std::uint32_t, void*, void*) { return 0; }

// The watermark editor's request to keep the current watermark in its stamp (notify
// 327), installed from above: the stamps lie above this layer.
std::atomic<UcfNotifyHook> g_watermarkNotify{nullptr};
std::int32_t WatermarkNotify(DriverContext* ctx, std::uint16_t code, void* state) {
    const UcfNotifyHook hook = g_watermarkNotify.load(std::memory_order_acquire);
    return hook ? hook(ctx, code, state) : 0;
}

// The custom paper size's events (installed from above; the graphics library's answers
// leave event 47 alone).
std::atomic<UcfEventHook> g_customPaperEvent{nullptr};
std::int32_t CustomPaperEvent(DriverContext* ctx, std::uint32_t event, void* data, void* state) {
    const UcfEventHook hook = g_customPaperEvent.load(std::memory_order_acquire);
    return hook ? hook(ctx, event, data, state) : 0;
}

// Module order as in the interface library. A null hook is one whose module is not built
// yet: the chapters' events 8-10 (the device query's), the font substitution's events. The
// print method's event 32 is left to the merge, which puts the option's default in itself
// (the same value): the description lies above this layer.
const UcfModuleEntry kUiLessTable[kUcfModuleCount] = {
    {0, nullptr, NoNotify, NoMessage, NoEvent},  // 0 presets
    {0, nullptr, WatermarkNotify, NoMessage, NoEvent},  // 1 watermark editor
    {0, nullptr, UcfColourUiLessNotifyHook, NoMessage, UcfColourEventHook},  // 2 colour-matching profiles
    {0, nullptr, NoNotify, NoMessage, CustomPaperEvent},  // 3 custom paper size
    // Chapters: the media-type copies and the events on settings alone. Events 1-3 and 25-27
    // keep the saved chapter rows of a page these libraries never show: they do nothing,
    // and the state block stays null.
    {8, nullptr, UcfChapterNotify, NoMessage, UcfChapterSettingsEvent},  // 4 chapters
    {0, nullptr, NoNotify, NoMessage, NoEvent},                  // 5 installable-options check list
    {0, nullptr, NoNotify, NoMessage, nullptr},                  // 6 font substitution
    {0, nullptr, NoNotify, NoMessage, NoEvent},                  // 7 settings summary
    {0, nullptr, UcfLockSettingsNotify, NoMessage, UcfLockSettingsEvent},  // 8 settings lock
    {0, nullptr, UcfPrintMethodNotify, NoMessage, UcfPrintMethodSettingsEvent},  // 9 print method
};

}  // namespace

const UcfModuleEntry* UcfUiLessModuleTable() { return kUiLessTable; }

void UcfSetWatermarkSettingsNotify(UcfNotifyHook hook) { g_watermarkNotify.store(hook, std::memory_order_release); }
void UcfSetCustomPaperSettingsEvent(UcfEventHook hook) { g_customPaperEvent.store(hook, std::memory_order_release); }

void UcfInstallColourHooks(UcfNotifyHook notify, UcfEventHook event, UcfJudgeHook judge) {
    g_colourNotify.store(notify, std::memory_order_release);
    g_colourEvent.store(event, std::memory_order_release);
    g_colourJudge.store(judge, std::memory_order_release);
}

std::int32_t UcfColourUiLessNotifyHook(DriverContext* ctx, std::uint16_t code, void* state) {
    const UcfNotifyHook hook = g_colourNotify.load(std::memory_order_acquire);
    return hook ? hook(ctx, code, state) : 0;
}

std::int32_t UcfColourEventHook(DriverContext* ctx, std::uint32_t event, void* data, void* state) {
    const UcfEventHook hook = g_colourEvent.load(std::memory_order_acquire);
    return hook ? hook(ctx, event, data, state) : 0;
}

std::int32_t UcfColourJudgeHook(DriverContext* ctx, std::uint16_t item) {
    const UcfJudgeHook hook = g_colourJudge.load(std::memory_order_acquire);
    return hook ? hook(ctx, item) : 0;
}

std::int32_t UcfLockSettingsNotify(DriverContext* ctx, std::uint16_t code, void*) {
    constexpr std::uint16_t kSnapshot = 312, kFirstRestore = 10000, kLastRestore = 11976;
    if (code == kSnapshot) {
        struct Kept {
            std::uint16_t snapshot, item;
        };
        static constexpr Kept kKept[] = {
            {ITM_wdmLock001Info, ITM_dmDefaultSource},          {ITM_wdmLock002Info, ITM_zdmMediaType},
            {ITM_wdmLock003Info, ITM_zdmNUPPOSTKind},           {ITM_wdmLock006Info, ITM_zdmPrnMethod},
            {ITM_wdmLock007Info, ITM_zdmLockDstResolutionBoth}, {ITM_wdmLock008Info, ITM_dmColor},
        };
        for (const Kept& k : kKept) ItmSetRawValue(ctx, k.snapshot, ItmGetRawValue(ctx, k.item));
        return 1;
    }
    if (code < kFirstRestore || code > kLastRestore || !ItmIsDefaultLocked(ctx)) return 0;
    for (const RestoreCodeRow* row = ItmGetRestoreCodeTable(); row && row->code; ++row) {
        if (row->code != code) continue;
        ItmSetRawValue(ctx, row->item, ItmGetReferenceValue(ctx, row->item));
        return 1;
    }
    return 0;
}
