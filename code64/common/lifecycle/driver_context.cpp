#include "context/feature_modules.h"
#include "core/driver_record.h"
#include "core/library_kind.h"
#include "core/sys_memory.h"
#include "defaults/kept_default_record.h"
#include "install/install_services.h"
#include "items/devmode_copies.h"
#include "items/item_access.h"
#include "items/item_table.h"
#include "jobcontrol/job_control.h"
#include "language/resource_strings.h"
#include "lifecycle/context_cache.h"
#include "lifecycle/context_life.h"
#include "lifecycle/desc_loader.h"
#include "lifecycle/process_setup.h"
#include "printer/printer_info.h"
#include "rules/evaluator.h"
#include "settingsfiles/presets.h"
#include "storage/font_lists.h"
#include "storage/item_store.h"
#include "storage/printer_data.h"

#include <atomic>
#include <cstring>
#include <iterator>
#include <mutex>
#include <new>

namespace {

// The initialisation flag is held per thread, as a depth, not process-wide: another
// user's call on another thread while the spooler initialises a printer keeps its own
// settings, and a nested scope cannot clear an outer one's.
thread_local int g_contextInitDepth = 0;

bool IsGraphicsLibrary() { return zunt::CoreLibraryKind() == zunt::LibraryKind::Graphics; }
bool IsInterfaceLibrary() { return zunt::CoreLibraryKind() == zunt::LibraryKind::Interface; }

// The language code of the help file the last open read, with what it was read for: the
// printer handle (a handle's value is never given twice in a process), the library kind
// and mode (which help file: the driver's or the printer's), and the machine's stamp
// taken before the read. An open of that printer at the same stamp reads the same code,
// so it takes it from here: the machine is read once for each change, not at each open.
struct KeptLanguage {
    std::mutex lock;
    bool valid = false;
    HANDLE printer = nullptr;
    zunt::LibraryKind library{};
    std::uint16_t mode = 0;
    ZUNT_CHANGE_STAMP stamp{};
    WCHAR code[std::size(ContextWorkArea{}.languageCode)]{};
};

KeptLanguage& LanguageKept() {
    static KeptLanguage kept;
    return kept;
}

void SetLanguageCode(DriverContext* ctx, const DmMachineStamp& stamp) {
    ContextWorkArea& w = *ctx->work;
    KeptLanguage& kept = LanguageKept();
    const zunt::LibraryKind library = zunt::CoreLibraryKind();
    if (stamp.valid) {
        std::lock_guard hold(kept.lock);
        if (kept.valid && kept.printer == ctx->hPrinter && kept.library == library && kept.mode == w.mode &&
            kept.stamp == stamp.stamp) {
            std::memcpy(w.languageCode, kept.code, sizeof w.languageCode);
            return;
        }
    }
    CtxSetLanguageCodeFromResource(ctx);
    if (!stamp.valid) return;
    std::lock_guard hold(kept.lock);
    kept.valid = true;
    kept.printer = ctx->hPrinter;
    kept.library = library;
    kept.mode = w.mode;
    kept.stamp = stamp.stamp;
    std::memcpy(kept.code, w.languageCode, sizeof kept.code);
}

// A font list pair of the record: count item, list item and entry size.
struct FontListPair {
    std::uint16_t countItem;
    std::uint16_t listItem;
    std::size_t entrySize;
};
constexpr FontListPair kFontLists[] = {{10006, 10007, 68}, {10008, 10009, 68}, {10004, 10005, 128}};

void FreeAllLists(DriverContext* ctx) {
    if (!ctx->work || !ctx->work->lists) return;
    ctx->work->lists->ReleaseAll([](void* list) { SysFreeMemory(list); });
}

// Frees everything a context owns, whatever stage its creation reached: every piece
// is checked before it is freed, so a half-built context is undone whole.
void FreeContext(DriverContext* ctx) {
    if (!ctx) return;
    ContextWorkArea* w = ctx->work;
    if (w) {
        CtxFreeShadowLists(ctx);
        SysFreeMemory(w->shadowDevmode);
        SysFreeMemory(w->defaultDevmode);
        w->shadowDevmode = w->defaultDevmode = nullptr;
    }
    // A context still reading shared item rows has changed none: its font lists go with
    // its other lists below and its record with it, without a write into a row for them.
    if (!ItmSharesRows(ctx->items)) PrnFreeFontTables(ctx);
    // Every font list anything else (a snapshot, a parked table) still refers to.
    FreeAllLists(ctx);
    ResFreeResourceModules(ctx);
    RuleFreeStack(ctx);
    ItmFreeTable(ctx->items);
    if (ctx->pages != CtxGetTemplate().pages) CtxFreePageTable(ctx->pages);
    if (ctx->model != CtxGetTemplate().model) SysFreeMemory(ctx->model);
    SysFreeMemory(ctx->devmode);
    if (w) {
        for (DevmodeRecord*& s : w->snapshots) {
            SysFreeMemory(s);
            s = nullptr;
        }
        // A parked font-substitution table stays among the context's lists (the
        // snapshot's reference must still resolve), so FreeAllLists has freed it.
        w->savedFontTable = nullptr;
        UlistPresetCache(ctx, nullptr, kUlistCacheFree);
        CtxFreeModules(ctx);
        // The pages' fonts (interface library) are deleted by the sheet layer that
        // made them; the core has no GDI of its own yet.
        if (w->lists) {
            w->lists->~ListReferenceTable();
            SysFreeMemory(w->lists);
        }
        SysFreeMemory(w);
    }
    SysFreeMemory(ctx);
}

// Steps 6-14 of creation; false when memory ran out (the caller undoes it all).
// The item table is made later, with the context's record: nothing before reads it.
bool BuildContext(DriverContext* ctx, const PRINTER_INFO_2W* info, std::uint16_t flags, std::uint32_t kind,
                  const DmMachineStamp& stamp) {
    if (IsGraphicsLibrary()) ctx->pages = CtxGetTemplate().pages;
    else if (!(ctx->pages = CtxSharePageTable())) return false;

    ctx->model = static_cast<ModelConstants*>(SysAllocZeroed(sizeof(ModelConstants)));
    if (!ctx->model) return false;
    *ctx->model = CtxGetModelConstants();

    ctx->work = static_cast<ContextWorkArea*>(SysAllocZeroed(sizeof(ContextWorkArea)));
    if (!ctx->work) return false;
    ContextWorkArea& w = *ctx->work;
    void* lists = SysAllocZeroed(sizeof(ListReferenceTable));
    if (!lists) return false;
    w.lists = new (lists) ListReferenceTable();
    PrnCachePrinterInfo(info, ctx);
    for (DevmodeRecord*& s : w.snapshots)
        if (!(s = static_cast<DevmodeRecord*>(SysAllocZeroed(sizeof(DevmodeRecord))))) return false;
    w.takeSettingsLock = (flags & CTX_OPEN_NO_SETTINGS_LOCK) ? 0 : 1;
    w.checkAdministrator = (flags & CTX_OPEN_NO_ADMIN_CHECK) ? 0 : 1;
    w.mode = flags & CTX_OPEN_MODE_MASK;
    w.openFlags = flags & CTX_OPEN_BUILD_MASK;
    w.kind = kind;

    if (w.mode == 0 || w.mode == 1 || w.mode == 3) CtxGetDriverName(ctx);
    const ModelListEntry* entry = CtxFindModelEntry(ctx, w.driverName);
    w.modelFeatures = entry ? entry->featureMask : 0;
    SetLanguageCode(ctx, stamp);

    w.shadowDevmode = static_cast<DevmodeRecord*>(SysAllocZeroed(sizeof(DevmodeRecord)));
    w.defaultDevmode = static_cast<DevmodeRecord*>(SysAllocZeroed(sizeof(DevmodeRecord)));
    if (!w.shadowDevmode || !w.defaultDevmode) return false;

    UlistPresetCache(ctx, nullptr, kUlistCacheClear);
    CtxInitModules(ctx);
    return true;
}

// The job values of the batch install that are secrets (kinds 3, 8, 10 and 11).
constexpr std::uint16_t kBatchInstallSecretItems[] = {ITM_zdmJOBPassword, ITM_zdmStoredPassword,
                                                     ITM_wdmAuthenticationPassword,
                                                     ITM_wdmAuthenticationNetworkKey};

// The batch-install step of a full open (interface library only): job values that
// the batch install left in printer data go to the job-control library once. The
// marker is cleared, and the secrets removed from printer data (readable by every user
// of the printer), only after the values were delivered; until then they wait there.
// Whether it only read: no batch install was waiting.
bool ApplyBatchInstall(DriverContext* ctx) {
    const WCHAR* section = CtxGetSectionName(ctx);
    const WCHAR* ini = InstGetBatchIniPath(ctx);
    if (!InstReadDrvInstSet(ini, section)) return true;
    JcReadItemsFromPrinterData(ctx, kJcBatchInstallMask);
    const bool delivered = JcPushValues(ctx, kJcBatchInstallMask) == 0;
    if (PrnReadItemByMemberName(ctx->hPrinter, ctx, ItmFindDescriptor(ctx, ITM_zdmUserCode))) JcPushValues(ctx, 1);
    if (!delivered) return false;
    // A handle that may not write printer data cannot delete either; the step goes on.
    for (std::uint16_t id : kBatchInstallSecretItems)
        if (const WCHAR* key = ItmGetMemberName(ctx, id)) PrnDeleteData(ctx->hPrinter, key);
    InstWriteDrvInstSet(ini, section, 0);
    return false;
}

}  // namespace

void CtxSetContextInitFlag(bool on) {
    if (on)
        ++g_contextInitDepth;
    else if (g_contextInitDepth > 0)
        --g_contextInitDepth;
}
bool CtxGetContextInitFlag() { return g_contextInitDepth > 0; }

DriverContext* CtxCreate(HANDLE hPrinter, HANDLE hDescriptionPrinter, void*, std::uint16_t flags, std::uint32_t kind,
                         std::int32_t matchValue, PRINTER_INFO_2W* info) {
    CoreInstallLayerHooks();  // a program may create contexts without a library's attach
    if (CtxGetContextInitFlag()) kind |= CTX_KIND_MACHINE_SETTINGS;
    SysMemoryPtr<PRINTER_INFO_2W> fetched;
    if (!info) {
        fetched.reset(static_cast<PRINTER_INFO_2W*>(PrnGetPrinterInfo(hPrinter, 2)));
        info = fetched.get();
    }
    if (kind == CTX_KIND_GRAPHICS_REQUEST) kind = CTX_KIND_GRAPHICS;
    if (DriverContext* cached = CtxLookupCache(hPrinter, flags, kind, matchValue, info)) return cached;

    // Before the build's first read of the machine (what the printer record gave above
    // only reaches the work area, which a kept default record is compared with).
    const DmMachineStamp stamp = DmTakeMachineStamp();
    // The driver record is asked of the spooler once for the whole build.
    const CoreDriverRecordScope driverRecord(hPrinter);
    auto* ctx = static_cast<DriverContext*>(SysAllocZeroed(sizeof(DriverContext)));
    if (!ctx) return nullptr;
    ContextPtr owner(ctx);  // frees the half-built context on every failure below
    *ctx = CtxGetTemplate();
    ctx->items = nullptr;
    ctx->pages = nullptr;
    ctx->model = nullptr;
    ctx->hPrinter = hPrinter;
    ctx->hDescriptionPrinter = hDescriptionPrinter;
    if (!BuildContext(ctx, info, flags, kind, stamp)) return nullptr;

    const std::uint16_t mode = ctx->work->mode;
    if (mode <= 3) {
        ctx->description = DescLoadCompiled(ctx);
        if (!ctx->description) return nullptr;
        RuleAllocStack(ctx);
        if (!ctx->work->conditionStack) return nullptr;
        // The item table comes with the record. The batch-install step reads the machine
        // as the build does, and is kept with it.
        if (!DmOpenDefaultRecord(ctx, mode, mode == 0 || (flags & CTX_OPEN_LOAD_STORED_ITEMS), stamp,
                                 mode == 0 && IsInterfaceLibrary() ? ApplyBatchInstall : nullptr))
            return nullptr;
        CtxSaveShadowDevmode(ctx);
    } else if (!(ctx->items = ItmCreateTable())) {
        return nullptr;
    }
    return owner.release();
}

DriverContext* CtxOpen(HANDLE hPrinter, HANDLE hDescriptionPrinter, void* reserved, std::uint32_t kind) {
    return CtxCreate(hPrinter, hDescriptionPrinter, reserved, 0, kind, 0, nullptr);
}

DriverContext* CtxOpenWithFlags(HANDLE hPrinter, HANDLE hDescriptionPrinter, void* reserved, std::uint16_t flags,
                                std::uint32_t kind) {
    return CtxCreate(hPrinter, hDescriptionPrinter, reserved, flags, kind, 0, nullptr);
}

DriverContext* CtxOpenWithInfo(HANDLE hPrinter, HANDLE hDescriptionPrinter, void* reserved, std::uint32_t kind,
                               PRINTER_INFO_2W* info) {
    return CtxCreate(hPrinter, hDescriptionPrinter, reserved, 0, kind, 0, info);
}

DriverContext* CtxOpenForDevmode(HANDLE hPrinter, HANDLE hDescriptionPrinter, void* reserved, std::uint32_t kind,
                                 std::int32_t matchValue, PRINTER_INFO_2W* info) {
    return CtxCreate(hPrinter, hDescriptionPrinter, reserved, 0, kind, matchValue, info);
}

void CtxRelease(DriverContext* ctx, std::uint16_t type) {
    if (!ctx) return;
    // Types 0 and 4 may park the context (and hand back an evicted one); every other
    // type frees it at once. Whatever is freed is freed whole, its font lists included.
    DriverContext* doomed = ctx;
    if (type == CTX_RELEASE_GENERAL || type == CTX_RELEASE_CAPABILITIES) doomed = CtxCacheOnRelease(ctx, type);
    FreeContext(doomed);
}

int CtxSaveShadowDevmode(DriverContext* ctx) {
    if (!ctx || !ctx->work || !ctx->work->shadowDevmode || !ctx->devmode) return 0;
    CtxFreeShadowLists(ctx);
    DmCopyRecord(ctx->work->shadowDevmode, ctx->devmode);
    for (const FontListPair& pair : kFontLists) {
        const std::int64_t count = static_cast<std::int16_t>(ItmGetRawValue(ctx, pair.countItem));
        const void* list = CtxResolveList(ctx, static_cast<std::uint32_t>(ItmGetRawValue(ctx, pair.listItem)));
        std::uint32_t reference = 0;
        if (count > 0 && list) {
            const std::size_t bytes = static_cast<std::size_t>(count) * pair.entrySize;
            if (void* copy = SysAllocZeroed(bytes)) {
                std::memcpy(copy, list, bytes);
                reference = CtxAttachList(ctx, copy);
                if (!reference) SysFreeMemory(copy);
            }
        }
        ItmSetShadowRawValue(ctx, pair.countItem, reference ? static_cast<std::uint64_t>(count) : 0);
        ItmSetShadowRawValue(ctx, pair.listItem, reference);
    }
    return 1;
}

int CtxFreeShadowLists(DriverContext* ctx) {
    if (!ctx || !ctx->work || !ctx->work->shadowDevmode) return 0;
    for (const FontListPair& pair : kFontLists) {
        CtxFreeList(ctx, static_cast<std::uint32_t>(ItmGetShadowValue(ctx, pair.listItem)));
        ItmSetShadowRawValue(ctx, pair.listItem, 0);
        ItmSetShadowRawValue(ctx, pair.countItem, 0);
    }
    return 1;
}
