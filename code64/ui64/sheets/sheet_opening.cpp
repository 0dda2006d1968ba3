/*
 * Gets a printer and its device mode ready before a sheet or a document request works with them.
 * UiRunOpeningChecks needs just a printer handle and hands on the information it read; the
 * device-mode steps take an open context. UiPrepareContextDevmode belongs before
 * UiSetDocumentFlags, since a rebuild from the defaults may replace flags already set. The caller
 * carries the DocumentFlags answer across a merge to UiRestoreDocumentFlags.
 * UiCallCommonPropertySheet touches no context.
 */
#include "sheets/sheet_opening.h"

#include "core/handle_owners.h"
#include "defaults/record_defaults.h"
#include "entry/user_migration.h"
#include "items/devmode_identity.h"
#include "items/devmode_members.h"
#include "items/model_predicates.h"
#include "paper/environment_flags.h"
#include "printer/printer_info.h"
#include "rules/devmode_upgrade.h"
#include "storage/driver_registry.h"
#include "storage/font_lists.h"
#include "storage/item_store.h"
#include "storage/system_info.h"

namespace {

constexpr std::uint32_t kCompanionBinder = 2;
constexpr std::uint32_t kCompanionPreview = 8;

void RebuildDefaults(DriverContext* ctx) {
    DmInitDefaults(ctx);
    PrnFreeFontTables(ctx);
    PrnLoadStartupItems(ctx);
}

}  // namespace

bool UiRunOpeningChecks(HANDLE hPrinter, SheetOpening* out) {
    out->info.reset(static_cast<PRINTER_INFO_2W*>(PrnGetPrinterInfo(hPrinter, 2)));
    if (!out->info) return false;
    out->nameChanged = PrnIsRenamed(hPrinter, out->info.get());
    // A renamed printer skips the migration, because && stops at nameChanged. An answer other than
    // 1 drops the information again, so a false return leaves `info` empty.
    if (!out->nameChanged && InstMigrateUserSettings(hPrinter, 1, out->info.get()) != 1) {
        out->info.reset();
        return false;
    }
    return true;
}

bool UiPrepareContextDevmode(DriverContext* ctx) {
    if (!ctx || !ctx->description) return false;
    const DevmodeRecord* record = CtxGetDevmode(ctx);
    const auto* dm = reinterpret_cast<const DEVMODEW*>(record);
    // The size is settled before the model and version are compared, so those checks read a record
    // of the expected length.
    if (std::uint32_t{dm->dmSize} + dm->dmDriverExtra != DmGetDevmodeSize()) {
        RebuildDefaults(ctx);
    } else if (!DmIsSameModelVersion(record)) {
        if (DmIsSameModel(record) && DmCompareVersion(record) == 1)
            DmUpgradeVersion(record, ctx);
        else
            RebuildDefaults(ctx);
    }
    return true;
}

DocumentFlags UiSetDocumentFlags(DriverContext* ctx, DWORD fMode) {
    if (SysIsWin2000BeforeSp4()) {
        DmMarkUserDefaultFlag(ctx);
        DmSetOsClassNt5(ctx);
    } else {
        if (fMode & DM_USER_DEFAULT) {
            DmMarkUserDefaultFlag(ctx);
            // On Windows 2000 SP4 the flag survives only inside Explorer; in another process it is
            // marked and then cleared again.
            if (SysIsWin2000Sp4() && !CtxIsInExplorer()) DmClearUserDefaultFlag(ctx);
        } else {
            DmClearUserDefaultFlag(ctx);
        }
        if (SysIsNt5OrLater())
            DmSetOsClassNt5(ctx);
        else
            DmSetOsClassLegacy(ctx);
    }
    if (fMode & DM_NOPERMISSION)
        DmMarkNoPermissionFlag(ctx);
    else
        DmClearNoPermissionFlag(ctx);
    if (PrnIsConnection(ctx))
        DmMarkConnectionFlag(ctx);
    else
        DmClearConnectionFlag(ctx);
    DocumentFlags flags;
    flags.binder = SysIsCompanionInstalled(kCompanionBinder, ctx) ? 1 : 0;
    flags.preview = SysIsCompanionInstalled(kCompanionPreview, ctx) ? 1 : 0;
    DmSetBinderAppFlag(ctx, flags.binder);
    DmSetPreviewAppFlag(ctx, flags.preview);
    // Read, not set: UiRestoreDocumentFlags later writes this answer into both provider flags.
    flags.provider = DmGetProviderUserCodeFlag(ctx);
    return flags;
}

void UiRestoreDocumentFlags(DriverContext* ctx, const DocumentFlags& flags) {
    DmSetBinderAppFlag(ctx, flags.binder);
    DmSetPreviewAppFlag(ctx, flags.preview);
    DmSetProviderUserCodeFlag(ctx, flags.provider ? 1 : 0);
    DmSetProviderUserCodeFlag2(ctx, flags.provider ? 1 : 0);
}

LONG UiCallCommonPropertySheet(HWND owner, PFNPROPSHEETUI function, LPARAM header, LONG* pResult) {
    const ScopedModule service(LoadLibraryW(u"compstui.dll"));
    if (!service) return -1;
    auto call = reinterpret_cast<CommonPropertySheetUIWFn>(
        reinterpret_cast<void*>(GetProcAddress(service.get(), "CommonPropertySheetUIW")));
    if (!call) return -1;
    // The service fills a DWORD, so the caller's LONG goes through a local; pResult may be null.
    DWORD result = pResult ? static_cast<DWORD>(*pResult) : 0;
    const LONG answer = call(owner, function, header, &result);
    if (pResult) *pResult = static_cast<LONG>(result);
    return answer;
}
