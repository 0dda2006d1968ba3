// DrvUpgradePrinter and DrvPrinterEvent: a new driver version's file names in printer
// data, and the printer's and the connections' life: initialise, add, delete.
#include "core/sys_memory.h"
#include "entry/batch_install.h"
#include "entry/printer_init.h"
#include "entry/printer_initialisation.h"
#include "entry/user_migration.h"
#include "entry/workers.h"
#include "events/printer_access.h"
#include "items/item_access.h"
#include "items/item_ids.h"
#include "jobcontrol/job_control.h"
#include "lifecycle/context_life.h"
#include "printer/printer_info.h"
#include "storage/driver_keys.h"
#include "storage/ini_access.h"
#include "storage/printer_paths.h"
#include "storage/settings_lock.h"
#include "storage/system_info.h"

namespace {

// The returned pointer carries its own closer, so each early return in the handlers below still
// releases the context.
ContextPtr OpenGeneral(HANDLE printer) {
    return ContextPtr(CtxOpen(printer, printer, nullptr, CTX_KIND_GENERAL), ContextCloser{CTX_RELEASE_GENERAL});
}

// Full access is tried first, then read access. A failed initialisation does not stop the install
// time from being stamped, but it does skip the user's files, the settings upgrade and the batch
// replay, and the event then reports FALSE.
BOOL OnAddConnection(const WCHAR* name) {
    const ScopedPrinter printer = UiOpenPrinterFirst(name, {kDefaultsAddConnection, kDefaultsAddConnectionRead});
    if (!printer) return FALSE;
    BOOL result = TRUE;
    {
        // The inner block ends both the in-progress mark and the settings lock before the install
        // time is stamped; the lock, declared last, goes first.
        PrinterInitInProgress init;
        const SettingsLockGuard lock(nullptr);
        if (!InstInitializePrinter(printer.get(), nullptr, 2)) result = FALSE;
    }
    if (!InstStampInstallTime(printer.get(), 1, 0)) result = FALSE;
    // The order counts: the settings upgrade runs only after the list files were copied, and
    // neither runs once an earlier step has failed.
    if (result && (!InstCopyUserListFiles(printer.get()) || !InstUpgradeUserSettings(printer.get(), 1))) result = FALSE;
    if (result) {
        SysMemoryPtr<PRINTER_INFO_2W> info(static_cast<PRINTER_INFO_2W*>(PrnGetPrinterInfo(printer.get(), 2)));
        // A batch settings file replayed now replaces what the user would have had.
        if (InstReplayBatchInstZst(printer.get(), info.get()) == 1) result = FALSE;
    }
    return result;
}

// Works through three rows of access and gives up silently if none opens the printer. The context
// is declared after the printer, so it is released while the handle it was opened on is still
// open.
void OnDeleteConnection(const WCHAR* name) {
    const ScopedPrinter printer = UiOpenPrinterFirst(
        name, {kDefaultsDeleteConnection, kDefaultsDeleteConnectionServer, kDefaultsDeleteConnectionUse});
    if (!printer) return;
    ContextPtr ctx = OpenGeneral(printer.get());
    if (!ctx) return;
    JcOpen(ctx.get());
    // Cleared before the write below, so that JcWriteValues works from a context whose user code
    // is already 0.
    ItmSetRawValue(ctx.get(), ITM_zdmUserCode, 0);
    JcWriteValues(ctx.get(), 1);
    for (std::uint32_t kind : {2u, 3u, 4u, 5u, 8u, 9u, 10u}) JcDeleteValue(ctx.get(), kind);
    JcClose(ctx.get());
    // A non-null path also proves that ctx->work is set, which the two calls below rely on when
    // they read the printer name.
    const WCHAR* ini = ctx->work ? CtxGetSettingsIniPath(ctx.get()) : nullptr;
    if (ini && ini[0]) {
        InstWriteBatchInstallDone(ini, ctx->work->printerName, 0);
        IniWriteString(ctx->work->printerName, u"DrvInstVersion", u"", ini);
    }
}

// The printer is opened before the identity changes, so the open runs as the caller, unlike the
// connection events, which switch first. At the end the in-progress mark goes first, then the
// caller's identity returns, and the handle closes last. A printer whose batch install is already
// done is left alone and reports TRUE.
BOOL OnInitializePrinter(const WCHAR* name) {
    const ScopedPrinter printer = UiOpenPrinter(name, kDefaultsInitialize);
    if (!printer) return FALSE;
    BOOL result = TRUE;
    const SpoolerIdentityScope spooler;
    PrinterInitInProgress init;
    if (!InstIsBatchInstallDone(printer.get(), 0)) {
        if (!SysIsNt5OrLater()) {
            if (!InstInitializePrinter(printer.get(), nullptr, 1)) result = FALSE;
            init.End();
            if (!InstStampInstallTime(printer.get(), 1, 0)) result = FALSE;
        } else if (!InstHasBatchSection(printer.get())) {
            {
                const SettingsLockGuard lock(nullptr);
                if (!InstInitializePrinter(printer.get(), nullptr, 1)) result = FALSE;
            }
            // Ended by hand because the mark would otherwise last until the function returns and
            // cover the stamping too.
            init.End();
            if (!InstStampInstallTime(printer.get(), 1, 0)) result = FALSE;
        }
        // A batch section: the batch install initialises the printer later.
    }
    return result;
}

void OnDeletePrinter(const WCHAR* name) {
    const ScopedPrinter printer = UiOpenPrinterFirst(name, {kDefaultsDelete, kDefaultsDeleteServer, kDefaultsDeleteUse});
    if (!printer) return;
    ContextPtr ctx = OpenGeneral(printer.get());
    // The identity values live with the job-control library's handle for this printer;
    // without a context there is no handle to ask.
    if (!ctx) return;
    JcOpen(ctx.get());
    for (std::uint32_t kind : {256u, 257u, 258u}) JcDeleteValue(ctx.get(), kind);
    JcClose(ctx.get());
}

}  // namespace

// A level other than 1, a null record and a printer that does not open all end in
// ERROR_INVALID_PARAMETER. Later failures return FALSE without setting an error here. The
// migration check must answer exactly 1 before the driver files are registered.
BOOL UiUpgradePrinter(DWORD level, LPBYTE upgradeInfo) {
    const auto* info = reinterpret_cast<const DRIVER_UPGRADE_INFO_1*>(upgradeInfo);
    ScopedPrinter printer;
    if (level == 1 && info) printer = UiOpenPrinter(info->pPrinterName, kDefaultsUpgrade);
    if (!printer) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    if (InstCheckUserMigration(printer.get()) != 1) return FALSE;
    ContextPtr ctx = OpenGeneral(printer.get());
    return ctx && PrnRegisterDriverFiles(printer.get(), ctx.get()) ? TRUE : FALSE;
}

// Only the add-connection and initialise events can report failure; deletions and unknown events
// return TRUE whatever happened.
BOOL UiPrinterEvent(LPWSTR printerName, INT driverEvent, DWORD, LPARAM) {
    switch (driverEvent) {
    case PRINTER_EVENT_ADD_CONNECTION: {
        // Constructed before the call, so the printer is opened under the spooler's identity as
        // well, and the handler's result is ready before the client's identity comes back.
        const SpoolerIdentityScope spooler;
        return OnAddConnection(printerName);
    }
    case PRINTER_EVENT_DELETE_CONNECTION: {
        const SpoolerIdentityScope spooler;
        OnDeleteConnection(printerName);
        return TRUE;
    }
    case PRINTER_EVENT_INITIALIZE: return OnInitializePrinter(printerName);
    case PRINTER_EVENT_DELETE: OnDeletePrinter(printerName); return TRUE;
    default: return TRUE;
    }
}
