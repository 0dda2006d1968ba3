/*
 * Gives each context its own copy of the feature-module table and offers notifications, events and
 * page messages to the copied hooks. CtxInitModules copies the table and allocates the state
 * blocks; the broadcasts then walk that copy in row order, and the first non-zero answer ends the
 * walk. Hooks set in the interface library's table therefore reach only contexts initialised
 * afterwards. CtxFreeModules raises the closing event before it releases states, rows and holder.
 * Judge items bypass the holder and are routed by item number.
 */
#include "context/feature_modules.h"

#include "context/print_method_hooks.h"
#include "context/uiless_modules.h"
#include "core/library_kind.h"
#include "core/sys_memory.h"

#include <atomic>
#include <cstring>

// Returning 1 with the veto set also ends the event walk, so later modules don't see a vetoed
// item. Item 995 is vetoed, while 996 and 1009 get 0 and stay open to the other modules' vetoes.
std::int32_t UcfChapterMemberKeyEvent(DriverContext*, std::uint32_t event, void* data, void*) {
    if ((event != kPrnEventMemberKeySave && event != kPrnEventMemberKeyLoad) || !data) return 0;
    auto* record = static_cast<PrnMemberKeyVeto*>(data);
    if (!record->item || (record->item->id >= 996 && record->item->id <= 1009)) return 0;
    record->veto = 1;
    return 1;
}

namespace {

// Module order: presets, watermark editor, colour-matching profiles, custom paper size,
// chapters (the one with state: 8 bytes), installable options, font substitution,
// summary, settings lock, print method. The modules that need the property pages live
// in the interface library, which fills their hooks in at attach.
UcfModuleEntry g_moduleTable[kUcfModuleCount] = {
    {0, nullptr, nullptr, nullptr, nullptr}, {0, nullptr, nullptr, nullptr, nullptr},
    {0, nullptr, nullptr, nullptr, nullptr}, {0, nullptr, nullptr, nullptr, nullptr},
    {8, nullptr, UcfChapterNotify, nullptr, UcfChapterSettingsEvent}, {0, nullptr, nullptr, nullptr, nullptr},
    {0, nullptr, nullptr, nullptr, nullptr}, {0, nullptr, nullptr, nullptr, nullptr},
    {0, nullptr, nullptr, nullptr, nullptr}, {0, nullptr, nullptr, nullptr, nullptr},
};

// The single null check for the walks: a holder whose rows could not be allocated counts as no
// holder, so callers may index entries up to count.
UcfModuleHolder* HolderOf(const DriverContext* ctx) {
    return ctx && ctx->work && ctx->work->modules && ctx->work->modules->entries ? ctx->work->modules : nullptr;
}

}  // namespace

const UcfModuleEntry* UcfGetModuleTable(std::int32_t* count) {
    if (count) *count = kUcfModuleCount;
    // The service and graphics libraries have no property pages: theirs is the table of
    // hooks that work on settings alone.
    return zunt::CoreLibraryKind() == zunt::LibraryKind::Interface ? g_moduleTable : UcfUiLessModuleTable();
}

// stateSize is left alone, so the chapter row keeps its 8-byte block whichever hooks are
// installed. The three plain writes are not synchronised with the copy in CtxInitModules.
void UcfSetModuleHooks(std::int32_t module, UcfNotifyHook notify, UcfMessageHook message, UcfEventHook event) {
    if (module < 0 || module >= kUcfModuleCount) return;
    g_moduleTable[module].notify = notify;
    g_moduleTable[module].message = message;
    g_moduleTable[module].event = event;
}

int UcfHasFeature(const DriverContext*, std::uint16_t feature, std::uintptr_t) { return feature < 6 ? 1 : 0; }

// Needs no module holder, so these items can be answered even for a context whose modules could
// not be built.
std::int32_t UcfEvaluateJudgeHook(DriverContext* ctx, std::uint16_t item) {
    // 1292-1307 belong to the colour-matching profile module, 1404-1419 to the
    // print-method module. Every other id answers 0.
    if (item >= 1292 && item <= 1307) return UcfColourJudgeHook(ctx, item);
    if (item >= 1404 && item <= 1419) return UcfPrintMethodJudge(ctx, item);
    return 0;
}

// Overwrites the holder and scratch pointers without freeing them, so the work area must be new or
// already emptied by CtxFreeModules.
void CtxInitModules(DriverContext* ctx) {
    if (!ctx || !ctx->work) return;
    ContextWorkArea& w = *ctx->work;
    w.moduleScratch = nullptr;
    w.moduleFlag = 0;
    auto holder = SysAllocRecord<UcfModuleHolder>();
    if (!holder) return;
    std::int32_t count = 0;
    const UcfModuleEntry* table = UcfGetModuleTable(&count);
    if (!table || count <= 0) {
        w.modules = holder.release();  // a holder without entries: no modules
        return;
    }
    auto entries = SysAllocRecord<UcfModuleEntry>(sizeof(UcfModuleEntry) * static_cast<std::size_t>(count));
    if (!entries) {
        w.modules = holder.release();
        return;
    }
    std::memcpy(entries.get(), table, sizeof(UcfModuleEntry) * static_cast<std::size_t>(count));
    for (std::int32_t i = 0; i < count; ++i) {
        // The copied row must not share a state pointer with the table; a row of size 0 keeps
        // null, and its hooks receive null as state.
        entries.get()[i].state = nullptr;
        if (entries.get()[i].stateSize <= 0) continue;
        entries.get()[i].state = SysAllocZeroed(static_cast<std::size_t>(entries.get()[i].stateSize));
        if (!entries.get()[i].state) {
            // A module without its state cannot run: the context gets no modules.
            for (std::int32_t j = 0; j < i; ++j) SysFreeMemory(entries.get()[j].state);
            w.modules = holder.release();
            return;
        }
    }
    holder->entries = entries.release();
    holder->count = count;
    w.modules = holder.release();
    // Fired only after the holder is stored, because the event walk finds the hooks through
    // ctx->work. A non-zero answer to event 1 would keep it from the later modules.
    CtxFireModuleEvent(ctx, 1, nullptr);
}

void CtxFreeModules(DriverContext* ctx) {
    if (!ctx || !ctx->work) return;
    ContextWorkArea& w = *ctx->work;
    SysFreeMemory(w.moduleScratch);
    w.moduleScratch = nullptr;
    UcfModuleHolder* holder = w.modules;
    if (!holder) return;
    // The hooks still need their state blocks and the stored holder here, so this comes before any
    // of the frees below.
    CtxFireModuleEvent(ctx, 2, nullptr);
    if (holder->entries)
        for (std::int32_t i = 0; i < holder->count; ++i) SysFreeMemory(holder->entries[i].state);
    SysFreeMemory(holder->entries);
    SysFreeMemory(holder);
    // Makes a repeated call return early and later broadcasts answer 0.
    w.modules = nullptr;
}

std::int32_t CtxNotifyModules(DriverContext* ctx, std::uint16_t code) {
    UcfModuleHolder* holder = HolderOf(ctx);
    if (!holder) return 0;
    for (std::int32_t i = 0; i < holder->count; ++i) {
        const UcfModuleEntry& e = holder->entries[i];
        if (!e.notify) continue;
        if (std::int32_t answer = e.notify(ctx, code, e.state)) return answer;
    }
    return 0;
}

// Tests the pointers, not what the hooks do: the table without pages has a notify hook in every
// row, so its contexts give true even where a hook just returns 0.
bool CtxModulesHaveNotifyHooks(const DriverContext* ctx) {
    const UcfModuleHolder* holder = HolderOf(ctx);
    for (std::int32_t i = 0; holder && i < holder->count; ++i)
        if (holder->entries[i].notify) return true;
    return false;
}

std::int32_t CtxFireModuleEvent(DriverContext* ctx, std::uint32_t event, void* data) {
    UcfModuleHolder* holder = HolderOf(ctx);
    if (!holder) return 0;
    for (std::int32_t i = 0; i < holder->count; ++i) {
        const UcfModuleEntry& e = holder->entries[i];
        if (!e.event) continue;
        if (std::int32_t answer = e.event(ctx, event, data, e.state)) return answer;
    }
    return 0;
}

namespace {
// The pages' hook; set and read from any thread, so atomic.
std::atomic<CtxBuiltInMessageHook> g_builtInHook{nullptr};
}  // namespace

void CtxSetBuiltInMessageHook(CtxBuiltInMessageHook hook) { g_builtInHook.store(hook, std::memory_order_release); }

std::int32_t CtxDispatchModuleMessage(DriverContext* ctx, PageRecord* page, ControlRecord* control,
                                      std::uint32_t message, std::uintptr_t wParam, std::intptr_t lParam) {
    // Loaded once into a local, so the null test and the call use the same pointer even if another
    // thread removes the hook in between.
    const CtxBuiltInMessageHook builtIn = g_builtInHook.load(std::memory_order_acquire);
    std::int32_t answer = builtIn ? builtIn(ctx, page, control, message, wParam, lParam) : 0;
    if (answer) return answer;
    // Checked after the built-in hook, which thus also runs for a context without modules.
    UcfModuleHolder* holder = HolderOf(ctx);
    if (!holder) return answer;
    for (std::int32_t i = 0; i < holder->count; ++i) {
        const UcfModuleEntry& e = holder->entries[i];
        if (!e.message) continue;
        answer = e.message(ctx, page, control, message, wParam, lParam, e.state);
        if (answer) return answer;
    }
    return answer;
}
