#include "entry/printer_initialisation.h"

#include "context/context_extensions.h"
#include "context/feature_modules.h"
#include "context/server_pull.h"
#include "defaults/record_defaults.h"
#include "description/option_nodes.h"
#include "entry/batch_install.h"
#include "entry/install_options.h"
#include "entry/user_migration.h"
#include "install/default_keys.h"
#include "install/install_services.h"
#include "install/model_registry.h"
#include "install/printer_information.h"
#include "items/devmode_members.h"
#include "items/item_access.h"
#include "items/model_predicates.h"
#include "jobcontrol/job_control.h"
#include "lifecycle/context_life.h"
#include "paper/environment_flags.h"
#include "printer/printer_info.h"
#include "printserver/server_pull.h"
#include "settingsfiles/default_lists.h"
#include "storage/data_folders.h"
#include "storage/device_info.h"
#include "storage/driver_keys.h"
#include "storage/driver_registry.h"
#include "storage/folder_security.h"
#include "storage/font_lists.h"
#include "storage/ini_access.h"
#include "storage/item_store.h"
#include "storage/lock_data.h"
#include "storage/printer_data.h"
#include "storage/printer_paths.h"
#include "storage/server_library.h"
#include "storage/system_info.h"
#include "zunt/model/model_constants.h"

#include "windows.h"

#include <cstring>
#include <iterator>
#include <vector>

namespace {

constexpr std::uint32_t kIdentityKinds = 0x0700;   // the driver identity, kinds 256-258
constexpr std::uint32_t kConnectionKinds = 0x009E; // owner, job password, user ID, document name, stored password
constexpr std::uint32_t kClearedJobItems = 0x389F; // kinds 1-5 and 8-11
constexpr std::uint32_t kEventInstallDone = 48;
constexpr std::uint32_t kEventConnectionInit = 49;
constexpr std::uint32_t kEventLockQuality = 60;
constexpr std::uint32_t kEventLockPresets = 59;
constexpr std::uint32_t kServerPullWithUserLists = 7;
constexpr std::int32_t kReleaseAtOnce = CTX_RELEASE_FREE;
constexpr int kDriverVersionSlot = 57;
constexpr DWORD kDeviceCacheSectionChars = 30720;
constexpr std::uint32_t kLockGroupStore = 2;

// Event 49's record.
struct ConnectionInitRecord {
    std::uint64_t callType;
    std::uint64_t answer;
};
static_assert(sizeof(ConnectionInitRecord) == 16);

bool SetDword(HANDLE hPrinter, const WCHAR* name, std::uint32_t value) {
    return PrnSetBinaryData(hPrinter, &value, sizeof value, name);
}

// Step 5: a custom data folder replaces the default root one, which is then removed.
void RemoveDefaultRootFolder(HANDLE hPrinter, DriverContext* ctx, std::int32_t type) {
    const bool custom = ItmGetCustomFuncBit(ctx, ITM_wdmCustomFunc1) != 0 || ItmGetRawValue(ctx, ITM_zdmHidden2Func7) != 0;
    if (!custom) return;
    bool elsewhere = false;
    if (type == kInitConnection)
        elsewhere = PathFromPrinterDataDir(hPrinter, u"_ZUNTDirectoryClient", nullptr, 0) == 1;
    else
        elsewhere = SysReadDriverRegistry(u"_ZUNTDirectory", ctx->work->textBuffer, sizeof ctx->work->textBuffer);
    if (elsewhere) PathRemoveRootDataDir();
}

// Step 37: a connection takes the server's lock groups from printer data and applies them.
void ApplyConnectionLocks(HANDLE hPrinter, DriverContext* ctx) {
    if (ItemDescriptor* first = ItmFindDescriptor(ctx, ITM_zdmLock000InfoBitDefault))
        PrnLoadGroupedItems(hPrinter, ctx, first, kLockGroupStore, kValueUnsigned8, u"zdmLock000InfoBit",
                            ITM_zdmLock000InfoBitDefault, ITM_zdmLock000InfoBitResolution);
    if (ItemDescriptor* first = ItmFindDescriptor(ctx, ITM_zdmLock001InfoBitColor))
        PrnLoadGroupedItems(hPrinter, ctx, first, kLockGroupStore, kValueUnsigned8, u"zdmLock001InfoBit",
                            ITM_zdmLock001InfoBitColor, 10433);
    if (ItemDescriptor* item = ItmFindDescriptor(ctx, ITM_zdmLockDstResolutionBoth))
        PrnReadItem(hPrinter, ctx, item, 0, nullptr);
    PrnApplyLockData(hPrinter, ctx);
    CtxFireModuleEvent(ctx, kEventLockQuality, nullptr);
    CtxFireModuleEvent(ctx, kEventLockPresets, nullptr);
}

// The context works on the machine's settings INI while it lives: its kind word marks it,
// and the settings INI path it kept is composed again, then both are put back.
class MachineSettingsOfContext {
public:
    explicit MachineSettingsOfContext(DriverContext* ctx) : ctx_(ctx), kind_(ctx->work->kind) {
        std::memcpy(path_, ctx->work->settingsIniPath, sizeof path_);
        ctx->work->kind |= CTX_KIND_MACHINE_SETTINGS;
        ctx->work->settingsIniPath[0] = 0;
    }
    ~MachineSettingsOfContext() {
        ctx_->work->kind = kind_;
        std::memcpy(ctx_->work->settingsIniPath, path_, sizeof path_);
    }
    MachineSettingsOfContext(const MachineSettingsOfContext&) = delete;
    MachineSettingsOfContext& operator=(const MachineSettingsOfContext&) = delete;

private:
    DriverContext* ctx_;
    std::uint32_t kind_;
    WCHAR path_[260];
};

const WCHAR* DriverVersion(DriverContext* ctx) {
    const ModelConstants& model = ctx->model ? *ctx->model : CtxGetModelConstants();
    return ModelText(model, kDriverVersionSlot);
}

}  // namespace

int InstInitializePrinter(HANDLE hPrinter, DEVMODEW* pdmOut, std::int32_t callType) {
    const bool user = callType == kInitUserUpgrade;           // U
    const bool connectionCheck = callType == kInitUserConnection;  // C
    std::int32_t type = (user || connectionCheck) ? kInitConnection : callType;

    // 1. The context: from the stored device mode, or from fresh defaults for the spooler's
    // initialise event; with the stored items for pending batch keys. The caller holds the
    // settings mutex where it takes it, so the context never takes it again.
    std::uint16_t flags = CTX_OPEN_NO_SETTINGS_LOCK | CTX_OPEN_NO_ADMIN_CHECK | (type == kInitPrinter ? 3 : 1);
    if (type == kInitPendingBatch) flags |= CTX_OPEN_LOAD_STORED_ITEMS;
    ContextPtr owned(CtxOpenWithFlags(hPrinter, hPrinter, nullptr, flags, CTX_KIND_GENERAL),
                     ContextCloser{kReleaseAtOnce});
    DriverContext* ctx = owned.get();
    if (!ctx || !ctx->work) return 0;
    if (type == kInitPendingBatch) type = kInitDriverDefault;
    const WCHAR* printerName = CtxGetPrinterName(ctx);

    // 2-3. The data folders an administrator named, and the machine data folder.
    InstApplyDataDirectory(hPrinter, printerName, CtxGetModelIniPath(ctx));
    InstApplyDataDirectory(hPrinter, printerName, InstGetBatchIniPath(ctx));
    PathCreateMachineDataDirOfHandle(hPrinter);

    // 4. The custom functions' first item takes the description's default, stored as printer data.
    ItmSetRawValue(ctx, ITM_wdmCustomFunc1, DescGetOptionDefault(ITM_wdmCustomFunc1, ctx));
    PrnSaveItems(hPrinter, ctx, 2, kPrnSaveCustomFuncs);

    if ((type == kInitDriverDefault || type == kInitConnection) && !user) RemoveDefaultRootFolder(hPrinter, ctx, type);
    bool pack = InstHasPendingBatchKeys(printerName);  // 6
    InstRunExpandFiles(ctx);                          // 7
    DmSetOsClassNt5(ctx);                             // 8
    if (type != kInitConnection) PrnStoreHelpFileName(ctx);  // 9
    InstApplyInstallOptions(printerName, ctx);         // 10
    InstCopyPrinterInformation(hPrinter, 0, ctx);      // 11
    if (type != kInitConnection) {                     // 12
        PrnStorePrinterName(hPrinter);
        PrnStoreDriverName(hPrinter);
        PrnEnsureDefaultFontTable(hPrinter, ctx);
    }
    BidiDeleteDeviceCache(ctx);  // 13

    // 14. The model's install files and its package's default files; without memory for
    // its paths the job-control, batch and registration steps are skipped.
    if (InstProcessInstallIni(ctx, 0)) {
        JcResetProviderFlags(ctx);  // 15
        JcPushValues(ctx, kIdentityKinds);
        if (type == kInitConnection && !user) {  // 16
            JcOpen(ctx);
            JcClearValues(ctx, kConnectionKinds);
            JcClose(ctx);
        }
        // 17. The batch install writes its identity values through one job-control handle.
        const bool jobOpened = InstHasPendingBatchKeys(printerName);
        if (jobOpened) JcOpen(ctx);
        // 18. The batch package, else the model's default package.
        if (!InstRunBatchInstall(ctx) || !InstApplyBatchDefaultZst(0, ctx, user ? 1 : 0)) {
            InstApplyModelDefaultZst(0, type, ctx);
            pack = false;
        }
        InstCopyDefaultKeys(ctx, kDefaultKeysSeed, nullptr);  // 20
        const WCHAR* ini = CtxGetSettingsIniPath(ctx);
        if (pack && ini && ini[0]) IniWriteString(printerName, u"PackInstallDone", u"1", ini);  // 21
        if (type == kInitConnection && !user && ini && ini[0])                                   // 22
            IniWriteString(printerName, u"DrvInstVersion", DriverVersion(ctx), ini);
        if (type == kInitDriverDefault || type == kInitPrinter) {  // 23
            InstRegisterModel(ctx);
        } else {  // 24
            ConnectionInitRecord record{static_cast<std::uint64_t>(callType), 0};
            CtxFireModuleEvent(ctx, kEventConnectionInit, &record);
            if (record.answer == 1) InstRegisterModel(ctx);
        }
        if (jobOpened) JcClose(ctx);  // 25
    }
    InstRepairFreeSizesAndStamps(ctx);                    // 26
    CtxFireModuleEvent(ctx, kEventInstallDone, nullptr);  // 27

    const bool local = type == kInitDriverDefault || type == kInitPrinter;
    if (local) {
        CtxQueryPrintNotification(ctx, 0);  // 28
        JcClearItems(ctx, kClearedJobItems);
        // 29. A printer connected to a print server keeps the server's items.
        if (CtxHasBuildFeature(kServerPullWithUserLists) && SrvGetPullState(ctx) == 1)
            PrnSaveFontTables(hPrinter, ctx);
        else
            PrnSaveSection2AndFonts(hPrinter, ctx);
        // 30. A locked default is kept as the reference the lock restores.
        if (ItmGetLockInfo(ctx) && ItmIsDefaultLocked(ctx) && ctx->work->defaultDevmode && ctx->devmode) {
            std::memcpy(ctx->work->defaultDevmode, ctx->devmode, sizeof(DevmodeRecord));
            PrnStoreLockDefaultData(hPrinter, ctx);
        }
        PrnRegisterDriverFiles(hPrinter, ctx);  // 31
        SetDword(hPrinter, u"BidiFlag", 0);
        SetDword(hPrinter, u"BidiExFlag", 0);
        const std::uint8_t func = 0;
        PrnSetBinaryData(hPrinter, &func, sizeof func, u"BidiFunc");
    }
    if (!user) PrnStoreLogFileName(type == kInitConnection ? 0 : 1, ctx);  // 32
    if (type == kInitDriverDefault && pdmOut && ctx->devmode) {            // 33
        DmInitEnvironmentFlags(ctx);
        std::memcpy(pdmOut, ctx->devmode, DmGetDevmodeSize());
    }
    PathRepairDataDirSecurity(ctx);  // 34
    if (type == kInitPrinter && !user) CtxRunServerPull(kServerPullWithUserLists, 0, ctx);  // 35
    if (type == kInitConnection && !user && !connectionCheck && CtxHasBuildFeature(kServerPullWithUserLists) &&
        SrvGetPullState(ctx) == 1)  // 36
        SrvClearServerInformation(ctx);
    if (type == kInitConnection && !user && PrnIsConnection(ctx)) ApplyConnectionLocks(hPrinter, ctx);  // 37
    return 1;  // 38: the context is freed at once
}

int InstHandlePrinterRename(DriverContext* ctx) {
    if (!ctx || !ctx->work) return 0;
    HANDLE hPrinter = ctx->hPrinter;
    if (PrnIsConnection(ctx) || InstHasClientName(hPrinter)) return 0;
    const WCHAR* current = CtxGetPrinterName(ctx);
    if (!current || !current[0]) return 0;
    WCHAR stored[261] = {};
    if (PrnReadStoredPrinterName(hPrinter, stored) && lstrcmpiW(stored, current) == 0) return 0;

    {
        // The machine's settings hold what an installation seeded.
        const MachineSettingsOfContext machine(ctx);
        InstCopyDefaultKeys(ctx, kDefaultKeysSeed, nullptr);
        // The device information cached under the old name follows the printer.
        WCHAR cache[MAX_PATH] = {};
        if (stored[0] && PathInDataDir(cache, MAX_PATH, u"zuntdev.ini", ctx)[0]) {
            std::vector<WCHAR> section(kDeviceCacheSectionChars);
            if (GetPrivateProfileSectionW(stored, section.data(), kDeviceCacheSectionChars, cache) > 0)
                WritePrivateProfileSectionW(current, section.data(), cache);
        }
        InstApplyModelDefaultZst(0x10, -1, ctx);
        InstRepairFreeSizesAndStamps(ctx);
        InstRewriteInstallOptions(current, ctx);
    }
    if (!InstStampInstallTime(hPrinter, 1, kStampMachineFirst)) return 0;
    PrnStorePrinterName(hPrinter);
    PrnStoreDriverName(hPrinter);
    return 1;
}
