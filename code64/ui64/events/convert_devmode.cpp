// DrvConvertDevMode: the public conversion, the driver's default device mode (the moment
// a new printer's settings are initialised) and, after a conversion, the refresh of the
// printer's stored settings to the driver's version.
#include "core/sys_memory.h"
#include "defaults/record_defaults.h"
#include "description/option_nodes.h"
#include "devmode/devmode_copy.h"
#include "devmode/devmode_merge.h"
#include "entry/batch_install.h"
#include "entry/printer_init.h"
#include "entry/printer_initialisation.h"
#include "entry/user_migration.h"
#include "entry/workers.h"
#include "events/printer_access.h"
#include "install/model_registry.h"
#include "install/printer_information.h"
#include "items/devmode_members.h"
#include "items/item_access.h"
#include "items/item_ids.h"
#include "items/model_predicates.h"
#include "jobcontrol/job_control.h"
#include "printserver/server_pull.h"
#include "rules/devmode_upgrade.h"
#include "settingsfiles/default_lists.h"
#include "settingsfiles/default_section.h"
#include "settingsfiles/user_list_reload.h"
#include "settingsfiles/userlist_events.h"
#include "storage/driver_keys.h"
#include "storage/folder_security.h"
#include "storage/item_store.h"
#include "storage/printer_paths.h"
#include "storage/settings_lock.h"
#include "storage/system_info.h"

#include <array>
#include <cstring>
#include <optional>

namespace {

constexpr std::uint16_t kOpenDefaultsFlags =
    CTX_OPEN_NO_SETTINGS_LOCK | CTX_OPEN_NO_ADMIN_CHECK | CTX_OPEN_MATCH_ANY_MODE | CTX_OPEN_MATCH_ANY_HANDLE;  // 0x1B00
constexpr std::uint16_t kOpenInitFlags = CTX_OPEN_NO_SETTINGS_LOCK | CTX_OPEN_NO_ADMIN_CHECK;  // 0x300
constexpr std::uint32_t kMergeAfterUpgrade = kMergeDeviceSheet | kMergeInBuffer;             // 0x4000008
constexpr std::uint32_t kSaveSectionFlags = 0x80000004u;
constexpr std::int32_t kServerTypeClient = 17;

ContextPtr OpenContext(HANDLE printer, std::uint16_t flags) {
    return ContextPtr(CtxOpenWithFlags(printer, printer, nullptr, flags, CTX_KIND_GENERAL),
                      ContextCloser{CTX_RELEASE_GENERAL});
}

// Relies on the record beginning with the public device mode; the cast moves no data.
DEVMODEW* PublicOf(DevmodeRecord* record) { return reinterpret_cast<DEVMODEW*>(record); }

// The length the device mode states for itself, public part plus driver part: 220 + 1000 gives
// 1220. It can differ from DmGetDevmodeSize when another driver version wrote it.
std::size_t OwnLength(const DEVMODEW* dm) { return std::size_t{dm->dmSize} + dm->dmDriverExtra; }

// A case-sensitive search anywhere in the name: "Office\Client 1" matches, "Office\client 1" does
// not.
bool NameNamesClientSide(const WCHAR* name) {
    if (!name) return false;
    const std::u16string_view text(name);
    return text.find(u"\\Client") != std::u16string_view::npos;
}

// CDM_DRIVER_DEFAULT once the buffer is known to be large enough: 1 or 0.
int DriverDefault(const WCHAR* name, DEVMODEW* pdmOut) {
    // Whether the printer is a connection can only be asked of an open handle, so it is opened
    // with the connection's defaults first and, if local, opened again with the local ones.
    ScopedPrinter printer = UiOpenPrinter(name, kDefaultsConvertConnection);
    if (!printer) return 0;  // nothing to work on: no handle goes further
    const bool connection = PrnIsConnectionOfHandle(printer.get());
    if (!connection) {
        printer = UiOpenPrinter(name, kDefaultsConvertLocal);
        if (!printer) return 0;
    }
    PrinterInitInProgress init;
    // A connection, or a printer already set up that has a device mode, needs no initialisation:
    // the defaults are built in a context and copied out, and no stamp is written.
    if (connection || (InstIsBatchInstallDone(printer.get(), 0) && PrnHasPrinterDevmode(printer.get()))) {
        ContextPtr ctx = OpenContext(printer.get(), kOpenDefaultsFlags);
        if (!ctx) return 0;
        DmInitDefaults(ctx.get());
        if (pdmOut) std::memcpy(pdmOut, CtxGetDevmode(ctx.get()), DmGetDevmodeSize());
        return 1;
    }
    {
        // The mutex covers the initialisation alone and is released before the server's device
        // mode is asked for.
        const SettingsLockGuard lock(nullptr);
        if (!InstInitializePrinter(printer.get(), pdmOut, 0)) return 0;
    }
    // Ended by hand because the object itself lives until the function returns, while the server
    // part and the stamp belong after the initialisation.
    init.End();
    std::int32_t serverType = 0;
    {
        SysMemoryPtr<DevmodeRecord> server = SysAllocRecord<DevmodeRecord>();
        ContextPtr ctx = OpenContext(printer.get(), kOpenInitFlags);
        if (!server || !ctx) return 0;
        // The server is asked before `pdmOut` is tested because its type is needed for the stamp
        // even when the caller wants no device mode.
        if (SrvGetServerDevmode(ctx.get(), server.get(), &serverType) && pdmOut) {
            switch (DmCompareVersion(server.get())) {
            case 1: {
                std::int32_t size = static_cast<std::int32_t>(DmGetDevmodeSize());
                // Converts into the context's device mode, so the upgrade and merge can work there
                // before the result is copied out. If the conversion fails, `pdmOut` keeps what
                // the initialisation gave it.
                if (DmConvertDevModeCore(name, PublicOf(server.get()), PublicOf(CtxGetDevmode(ctx.get())), &size,
                                         kDmConvert) == 1) {
                    DmUpgradeVersion(server.get(), ctx.get());
                    DmMergeDevmode(ctx.get(), nullptr, kMergeAfterUpgrade);
                    std::memcpy(pdmOut, CtxGetDevmode(ctx.get()), DmGetDevmodeSize());
                }
                break;
            }
            // The server's mode is not used; the caller keeps the one from the initialisation.
            case 2: break;
            default: std::memcpy(pdmOut, server.get(), DmGetDevmodeSize()); break;
            }
        }
    }
    // A client-side name or server type 17 stamps only the machine's install time (0); otherwise
    // the first-install time is written as well (2).
    const std::int32_t selector = NameNamesClientSide(name) || serverType == kServerTypeClient ? 0 : 2;
    return InstStampInstallTime(printer.get(), 1, selector) ? 1 : 0;
}

void TakeOptionDefault(DriverContext* ctx, std::uint16_t item) {
    ItmSetValue(ctx, item, DescGetOptionDefault(item, ctx));
}

// CDM_CONVERT after a finished conversion: 1 or 0.
int RefreshStoredSettings(const WCHAR* name, const DEVMODEW* pdmIn, DEVMODEW* pdmOut) {
    // Measured on the input, since the converted output no longer shows which version the caller's
    // device mode came from.
    const int version = DmCompareVersion(pdmIn, OwnLength(pdmIn));
    const ScopedPrinter printer =
        UiOpenPrinter(name, UiIsConnectionByName(name) ? kDefaultsConvertConnection : kDefaultsConvertLocal);
    if (!printer) return 0;
    std::array<WCHAR, 260> iniPath{};
    if (CtxBuildSettingsIniPath(iniPath.data(), iniPath.size(), 0, printer.get()) &&
        GetFileAttributesW(iniPath.data()) == INVALID_FILE_ATTRIBUTES)
        return 1;  // the printer's settings were never initialised here: nothing to refresh
    PrinterInitInProgress init;
    ContextPtr ctx = OpenContext(printer.get(), kOpenInitFlags);
    if (!ctx) return 0;
    JcResyncIdentity(ctx.get());
    PrnStorePrinterName(printer.get());
    // Without a work area the batch keys are looked up under an empty section name.
    const WCHAR* section = ctx->work ? ctx->work->printerName : u"";
    std::int32_t installType = 2;
    // Pending batch keys outrank the version: even an input of the current version leads to an
    // initialisation then.
    if (InstHasPendingBatchKeys(section) || InstModelIniHasBatchKeys(section, printer.get())) {
        if (!InstInitializePrinter(printer.get(), pdmOut, 5)) return 0;
        installType = 3;
    } else if (version == 1) {
        InstVerifyModelRegistration(ctx.get());
        // Takes the converted mode into the context, so the steps below build on the caller's
        // settings; the upgraded and merged result goes back to `pdmOut` further down.
        if (pdmOut) DmCopyDevmode(pdmOut, PublicOf(CtxGetDevmode(ctx.get())), OwnLength(pdmOut));
        InstProcessInstallIni(ctx.get(), 0x1000);
        UlistQueryPluginHook(ctx.get());
        // Has to precede the save, which stores the items held in this context.
        TakeOptionDefault(ctx.get(), ITM_wdmCustomFunc1);
        PrnSaveItems(printer.get(), ctx.get(), 2, kSaveSectionFlags);
        DmUpgradeVersion(pdmIn, OwnLength(pdmIn), ctx.get());
        CtxQueryPrintNotification(ctx.get(), 1);
        DmMergeDevmode(ctx.get(), nullptr, kMergeAfterUpgrade);
        UlistReloadAll(printer.get(), ctx.get());
        if (pdmOut) DmCopyDevmodeCore(PublicOf(CtxGetDevmode(ctx.get())), pdmOut, DmGetDevmodeSize());
        InstCopyPrinterInformationEx(printer.get(), 0, ctx.get(), 1);
        PathRepairDataDirSecurity(ctx.get());
        if (ItmGetLockInfo(ctx.get()) && ItmIsDefaultLocked(ctx.get())) SfileRefreshDefaultData(ctx.get());
    } else if (version == 2) {
        if (!InstInitializePrinter(printer.get(), pdmOut, 1)) return 0;
        if (pdmOut) {
            // The context was opened before the initialisation, so its defaults are built again
            // before they are handed to the caller.
            DmInitDefaults(ctx.get());
            CtxQueryPrintNotification(ctx.get(), 0);
            DmCopyDevmodeCore(PublicOf(CtxGetDevmode(ctx.get())), pdmOut, DmGetDevmodeSize());
        }
        installType = 1;
    } else {
        // For the remaining versions the stored settings are refreshed, but `pdmOut` stays exactly
        // as the conversion left it.
        InstVerifyModelRegistration(ctx.get());
        InstProcessInstallIni(ctx.get(), 0x1000);
        InstCopyPrinterInformationEx(printer.get(), 0, ctx.get(), 1);
        TakeOptionDefault(ctx.get(), ITM_wdmCustomFunc1);
        PrnSaveItems(printer.get(), ctx.get(), 2, kSaveSectionFlags);
        PathRepairDataDirSecurity(ctx.get());
    }
    init.End();
    // The type records which way was taken: 3 batch, 1 initialised, 2 refreshed. Selector 0 leaves
    // the first-install time alone.
    return InstStampInstallTime(printer.get(), installType, 0) ? 1 : 0;
}

}  // namespace

// The core conversion runs first, and its answer decides whether stored settings are touched at
// all. For a driver default, 2 means the buffer is large enough and the real work follows; for a
// convert, 1 means it is finished and the refresh follows. A failure in either follow-up makes the
// whole call FALSE, even though `out` may already be filled. The 351 mode has no follow-up, and
// other combinations answer FALSE.
BOOL UiConvertDevMode(LPWSTR printerName, PDEVMODEW in, PDEVMODEW out, PLONG needed, DWORD mode) {
    const std::int32_t result = DmConvertDevModeCore(printerName, in, out, reinterpret_cast<std::int32_t*>(needed), mode);
    if (mode == kDmDriverDefault && result == 2) return DriverDefault(printerName, out) == 1;
    if (mode == kDmConvert && result == 1) return RefreshStoredSettings(printerName, in, out) == 1;
    return mode == kDmConvert351 && result == 1;
}
