#include "entry/install_seams.h"

#include "defaults/record_defaults.h"
#include "entry/default_lists.h"
#include "install/default_keys.h"
#include "install/printer_information.h"
#include "items/devmode_members.h"
#include "lifecycle/context_life.h"
#include "printer/printer_info.h"
#include "storage/driver_keys.h"
#include "storage/folder_security.h"
#include "storage/font_lists.h"
#include "storage/ini_access.h"
#include "storage/item_store.h"
#include "storage/printer_paths.h"

#include <atomic>
#include <cstring>
#include <map>
#include <mutex>
#include <string>

namespace {

std::atomic<long> gMigrateCalls{0};
// What the answering seams answer (tests change them to reach their callers' other paths).
std::atomic<int> gMigrateAnswer{1};
std::atomic<int> gReplayAnswer{0};
std::mutex gCallsMutex;

// Freed with the library (a block kept past its unload would be lost to the process).
std::map<std::string, long>& Calls() {
    static std::map<std::string, long> calls;
    return calls;
}

void Count(const char* name) {
    std::lock_guard lock(gCallsMutex);
    ++Calls()[name];
}

// The list part of applying the model's package default file: its default-item block, its
// presets and quality files registered, its name kept as the settings INI's "DefaultZst".
// Until the batch install marks a printer done, each initialisation runs this: only a
// printer whose preset list was never written gets the defaults, so the user's own list
// survives a later initialisation.
void ApplyModelDefaultLists(DriverContext* ctx) {
    WCHAR package[260] = {};
    if (!InstModelPackagePath(ctx, package)) return;
    const WCHAR* ini = CtxGetSettingsIniPath(ctx);
    const WCHAR* printer = CtxGetPrinterName(ctx);
    if (!ini || !printer || IniReadInt(printer, u"Count", 0x7FFF, ini) != 0x7FFF) return;
    InstInstallDefaultLists(package, 0, ctx);
    InstCopyDefaultKeys(ctx, kDefaultKeysDefaultFile, package);
}

}  // namespace

int InstMigrateUserSettings(HANDLE, std::uint32_t, const PRINTER_INFO_2W*) {
    ++gMigrateCalls;
    return gMigrateAnswer.load();
}

long InstMigrateUserSettingsCalls() { return gMigrateCalls.load(); }

int InstCheckUserMigration(HANDLE hPrinter) { return InstMigrateUserSettings(hPrinter, 1, nullptr); }

bool InstInitializePrinter(HANDLE hPrinter, DEVMODEW* pdmOut, std::int32_t callType) {
    Count("InstInitializePrinter");
    // The spooler's initialisation and the driver default store the options the model
    // installs (the section-2 items) and the font tables as printer data: a context built
    // later from the printer's stored device mode reads them there, not from the
    // description.
    const bool storesOptions = callType == 0 || callType == 1 || callType == 5;
    if (!pdmOut && !storesOptions) return true;
    // The sequence's context: built from the stored device mode (mode 1; type 5 with the
    // stored items) or, for the spooler's initialisation, from fresh defaults (mode 3);
    // freed at once, never parked.
    std::uint16_t flags = CTX_OPEN_NO_SETTINGS_LOCK | CTX_OPEN_NO_ADMIN_CHECK | (callType == 1 ? 3 : 1);
    if (callType == 5) flags |= CTX_OPEN_LOAD_STORED_ITEMS;
    ContextPtr ctx(CtxOpenWithFlags(hPrinter, hPrinter, nullptr, flags, CTX_KIND_GENERAL),
                   ContextCloser{CTX_RELEASE_FREE});
    // A printer whose driver builds no context (no model of its name) has nothing to store;
    // the initialise event still lets the spooler keep it until the sequence is built.
    if (!ctx) return !pdmOut;
    // The machine data folder, the model's default free sizes and stamps in a new settings
    // INI there, and the names the printer keeps of itself.
    if (storesOptions) {
        PathCreateMachineDataDirOfHandle(hPrinter);
        // The help file's name names the job strings' library the document events load.
        PrnStoreHelpFileName(ctx.get());
        InstCopyPrinterInformation(hPrinter, 0, ctx.get());
        PrnStorePrinterName(hPrinter);
        PrnStoreDriverName(hPrinter);
        PrnEnsureDefaultFontTable(hPrinter, ctx.get());
    }
    DmInitDefaults(ctx.get());
    if (storesOptions) {
        // The package's default presets: unpacked and copied into the data folder, then
        // listed; over the defaults, so that their copies hold the defaults of what a
        // preset leaves unset.
        InstProcessInstallIni(ctx.get(), 0);
        ApplyModelDefaultLists(ctx.get());
        PrnSaveSection2AndFonts(hPrinter, ctx.get());
    }
    if (pdmOut) std::memcpy(pdmOut, CtxGetDevmode(ctx.get()), DmGetDevmodeSize());
    return true;
}

bool InstStampInstallTime(HANDLE, std::int32_t, std::int32_t) {
    Count("InstStampInstallTime");
    return true;
}
bool InstCopyUserListFiles(HANDLE) {
    Count("InstCopyUserListFiles");
    return true;
}
bool InstUpgradeUserSettings(HANDLE, std::int32_t) {
    Count("InstUpgradeUserSettings");
    return true;
}
int InstReplayBatchInstZst(HANDLE, const PRINTER_INFO_2W*) {
    Count("InstReplayBatchInstZst");
    return gReplayAnswer.load();
}
void InstHandlePrinterRename(DriverContext*) { Count("InstHandlePrinterRename"); }
bool SrvGetServerDevmode(DriverContext*, DevmodeRecord*, std::int32_t* serverType) {
    Count("SrvGetServerDevmode");
    if (serverType) *serverType = 0;
    return false;
}
void SrvApplyServerUserLists(DriverContext*) { Count("SrvApplyServerUserLists"); }

long InstSeamCalls(const char* name) {
    std::lock_guard lock(gCallsMutex);
    const auto it = Calls().find(name);
    return it == Calls().end() ? 0 : it->second;
}

void InstSeamSetAnswers(int migrate, int replay) {
    gMigrateAnswer = migrate;
    gReplayAnswer = replay;
}
