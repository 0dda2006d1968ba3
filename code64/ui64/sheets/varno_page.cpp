/*
 * Loads a UI plug-in, has it create one property sheet page and hands that page to the sheet under
 * construction. MakePage records each thing it obtains in the work area's plugState as soon as it
 * has it, so PlugUnloadVarnoUi can release exactly what a failed or finished load left there.
 * After a success the plug-in must stay loaded while the sheet may still use the page, and the
 * unload comes after that.
 */
#include "sheets/varno_page.h"

#include "context/context.h"
#include "core/handle_owners.h"
#include "install/ui_plugins.h"
#include "items/devmode_members.h"
#include "items/item_access.h"
#include "items/item_ids.h"
#include "printer/printer_info.h"
#include "zunt/plugins/ui_plugin_interface.h"

#include "propsheet/compstui.h"
#include "propsheet/prsht.h"
#include "windows.h"

namespace {

// The plug-in's state: the five pointers of the work area's plugState.
enum Slot { kLibrary, kGetInterface, kDispose, kTable, kHandle };

void*& State(DriverContext* ctx, Slot slot) { return ctx->work->plugState[slot]; }

void** Table(DriverContext* ctx) { return static_cast<void**>(State(ctx, kTable)); }

// Steps 3 to 7: the page handle, or null when any step fails (what was loaded stays in
// the state for the unload).
HPROPSHEETPAGE MakePage(DriverContext* ctx, const char* path) {
    // Old pointers are forgotten here, not released, so an earlier load must have been unloaded
    // before.
    for (int slot = kLibrary; slot <= kHandle; ++slot) State(ctx, static_cast<Slot>(slot)) = nullptr;
    HMODULE library = PlugLoadLibrary(ctx, path);
    if (!library) return nullptr;
    State(ctx, kLibrary) = library;
    const ModelListEntry* model = CtxFindModelEntry(ctx, CtxGetDriverName(ctx));
    if (!model) return nullptr;
    auto getInterface = ModuleEntry<VarnoUiGetInterfaceFn>(library, "TBUIGetInterface");
    auto dispose = ModuleEntry<VarnoUiDisposeInterfaceFn>(library, "TBUIDisposeInterface");
    // Both entries are required before the table is asked for, so there is no table without a way
    // to dispose of it.
    if (!getInterface || !dispose) return nullptr;
    State(ctx, kGetInterface) = reinterpret_cast<void*>(getInterface);
    State(ctx, kDispose) = reinterpret_cast<void*>(dispose);
    void** table = nullptr;
    if (getInterface(kUiPluginInterfaceVersion, &table) != 0 || !table) return nullptr;
    State(ctx, kTable) = table;
    // Table entries are numbered from 1, so entry n is table[n - 1].
    auto open = reinterpret_cast<VarnoUiOpenFn>(table[kVarnoUiOpenEntry - 1]);
    void* handle = nullptr;
    if (open) open(&handle);
    // The result of open is not looked at; a handle still null is the sign of failure.
    if (!handle) return nullptr;
    State(ctx, kHandle) = handle;
    VarnoUiPageBlock block{};
    block.size = sizeof block;
    block.printerName = CtxGetPrinterName(ctx);
    block.mayChange = DmGetNoPermissionFlag(ctx) ? 0 : 1;
    block.colorMachine = static_cast<std::uint32_t>(ItmGetRawValue(ctx, ITM_zdmMachineTypeColor));
    block.authenticationMode = static_cast<std::uint32_t>(ItmGetRawValue(ctx, ITM_zdmPrnFuncAuthenticationMode));
    block.model[0] = static_cast<std::uint16_t>(model->word0);
    block.model[1] = static_cast<std::uint16_t>(model->word1);
    block.model[2] = static_cast<std::uint16_t>(model->word2);
    block.blockKind = 17;
    block.blockVersion = 1;
    auto createPage = reinterpret_cast<VarnoUiCreatePageFn>(table[kVarnoUiCreatePageEntry - 1]);
    void* page = nullptr;
    // 0 means success. A page left null despite it reaches the caller as a failure too.
    if (!createPage || createPage(&block, &page, handle) != 0) return nullptr;
    return static_cast<HPROPSHEETPAGE>(page);
}

}  // namespace

int PlugAddVarnoUiPage(DriverContext* ctx) {
    if (!ctx || !ctx->work) return 0;
    char path[kPlugPathBytes] = {};
    // Both flags are stored before loading because PlugUnloadVarnoUi tests them as well.
    ctx->work->varnoUiAssigned = PlugIsVarnoUiAssigned(ctx);
    ctx->work->varnoUiFound = PlugFindVarnoUiPath(ctx, path);
    HPROPSHEETPAGE page =
        ctx->work->varnoUiAssigned && ctx->work->varnoUiFound ? MakePage(ctx, path) : nullptr;
    if (page) {
        auto callback = reinterpret_cast<PFNCOMPROPSHEET>(ctx->work->frame.sheetCallback);
        // A page the sheet does not take is the driver's to destroy.
        if (!callback || !callback(static_cast<HANDLE>(ctx->work->frame.sheetHandle), CPSFUNC_ADD_HPROPSHEETPAGE,
                                   reinterpret_cast<LPARAM>(page), 0))
            DestroyPropertySheetPage(page);
        // Also 1 when the sheet refused the page: the plug-in then stays loaded until
        // PlugUnloadVarnoUi is called.
        return 1;
    }
    PlugUnloadVarnoUi(ctx);
    return 0;
}

void PlugUnloadVarnoUi(DriverContext* ctx) {
    // The flags come before the library slot, because MakePage clears the slots only when both are
    // set.
    if (!ctx || !ctx->work || !ctx->work->varnoUiAssigned || !ctx->work->varnoUiFound || !State(ctx, kLibrary))
        return;
    // The order matters: close is reached through the table, and both close and dispose are code
    // in the library, which is therefore freed last. The cleared library slot makes a second call
    // do nothing.
    if (void** table = Table(ctx)) {
        if (void* handle = State(ctx, kHandle)) {
            if (auto close = reinterpret_cast<VarnoUiCloseFn>(table[kVarnoUiCloseEntry - 1])) close(handle);
            State(ctx, kHandle) = nullptr;
        }
        if (auto dispose = reinterpret_cast<VarnoUiDisposeInterfaceFn>(State(ctx, kDispose))) dispose(table);
        State(ctx, kTable) = nullptr;
    }
    FreeLibrary(static_cast<HMODULE>(State(ctx, kLibrary)));
    State(ctx, kLibrary) = nullptr;
}
