/*
 * Runs the printer's device and document property sheets from opening to closing and saves what
 * was set in them. At the first reason a sheet opens a driver context, merges its device mode,
 * stores the context in info->UserData and adds its pages; later reasons find it there, and the
 * destroy reason saves or undoes the changes and closes it. The frame state inside the context
 * carries the sheet's callback, handle, kind, applied and committed marks and the copy for
 * cancelling. Callback and handle must be in the frame before pages are added. The commit
 * functions also work while a sheet is open and choose their steps by the sheet kind.
 */
#include "sheets/property_sheets.h"

#include "bidi/device_sheets.h"
#include "context/context.h"
#include "context/context_extensions.h"
#include "core/sys_memory.h"
#include "defaults/derived_items.h"
#include "devmode/devmode_merge.h"
#include "docprops/document_properties.h"
#include "entry/install_options.h"
#include "entry/preset_refresh_run.h"
#include "entry/printer_initialisation.h"
#include "entry/server_user_lists.h"
#include "entry/user_migration.h"
#include "entry/workers.h"
#include "install/install_services.h"
#include "install/user_code_store.h"
#include "items/devmode_members.h"
#include "items/item_access.h"
#include "items/model_predicates.h"
#include "jobcontrol/job_control.h"
#include "language/resource_strings.h"
#include "lifecycle/context_life.h"
#include "paper/environment_flags.h"
#include "printer/printer_info.h"
#include "rules/control_rules.h"
#include "settingsfiles/default_section.h"
#include "sheets/page_dialog.h"
#include "sheets/sheet_opening.h"
#include "sheets/varno_page.h"
#include "storage/data_folders.h"
#include "storage/device_info.h"
#include "storage/driver_registry.h"
#include "storage/item_store.h"
#include "storage/system_info.h"

#include "files/files.h"
#include "ini/ini.h"

#include <array>
#include <cstring>
#include <iterator>
#include <string_view>

namespace {

constexpr std::uint32_t kDeviceMergeFlags = 0x400000A;
constexpr std::uint32_t kDocumentMergeFlags = kMergeDocumentProperties;               // 0x2000000
constexpr std::uint32_t kDocumentMergeNotified = kMergeDocumentProperties | kMergeKeepNotices;  // 0x2400000
constexpr std::uint32_t kCompanionBinder = 2;
constexpr std::uint32_t kCompanionPreview = 8;
constexpr std::uint32_t kNetworkKeyKind = 0x2000;
// The user code typed on the other page goes to the job-control library with the rest,
// from which the job's start fetches it into the job header; read back at once, it is
// what the library keeps.
constexpr std::uint32_t kDocumentJobKinds = 0x9F;      // user code, owner, job password, user ID, document, stored password
constexpr std::uint32_t kCommitJobKinds = 0x189F;      // the same and the two authentication values
// This is kCommitJobKinds plus 0x2000, the network key, so one fetch after a commit serves both
// kinds of sheet.
constexpr std::uint32_t kFetchedJobKinds = 0x389F;     // kinds 1-5 and 8-11
constexpr std::uint16_t kNetworkKeyPage = 4019;
constexpr std::uint16_t kNetworkKeyControl = 2988;
constexpr WORD kSheetIcon = 64082;

// Needs a context with its work area; OpenSheetContext refuses one without it.
SheetFrameState& Frame(DriverContext* ctx) { return ctx->work->frame; }

DriverContext* ContextOf(PPROPSHEETUI_INFO info) { return reinterpret_cast<DriverContext*>(info->UserData); }

// The result goes to two places, the info record of the current call and the sheet's own callback.
// Without a callback only the first is set.
void SetSheetResult(DriverContext* ctx, PPROPSHEETUI_INFO info, LONG_PTR result) {
    info->Result = static_cast<ULONG_PTR>(result);
    auto callback = reinterpret_cast<PFNCOMPROPSHEET>(Frame(ctx).sheetCallback);
    if (callback) callback(static_cast<HANDLE>(Frame(ctx).sheetHandle), CPSFUNC_SET_RESULT, 0, result);
}

// The device sheet tells the directory service the printer may have changed; the
// answer is not used.
void PublishPrinter(DriverContext* ctx) {
    PRINTER_INFO_7W info7{};
    info7.pszObjectGUID = nullptr;
    info7.dwAction = DSPRINT_UPDATE;
    SetPrinterW(ctx->hPrinter, 7, reinterpret_cast<LPBYTE>(&info7), 0);
}

// zuntopt.ini in the machine data directory, section = printer name: "ZuntInstDone" 1
// takes the display language, 0 applies the install options.
void RunInstallOptionsStep(DriverContext* ctx) {
    WCHAR path[260];
    if (!PathInDataDir(path, 260, u"zuntopt.ini", ctx)) return;
    if (GetFileAttributesW(path) == INVALID_FILE_ATTRIBUTES) return;
    const WCHAR* printer = CtxGetPrinterName(ctx);
    // The default of -1 keeps a missing entry apart from a written 0, so a printer without an
    // entry gets neither step.
    const int done = static_cast<int>(GetPrivateProfileIntW(printer, u"ZuntInstDone", -1, path));
    if (done == 1) {
        const UINT language = GetPrivateProfileIntW(printer, u"DispLang", 0, path);
        // Only the low byte of the language is kept: 1033, which is 0x409, becomes 9.
        ItmSetRawValue(ctx, ITM_zdmLanguageID, language & 0xFFu);
    } else if (done == 0) {
        InstApplyInstallOptions(printer, ctx);
    }
}

void SetOsClass(DriverContext* ctx) {
    if (SysIsNt5OrLater())
        DmSetOsClassNt5(ctx);
    else
        DmSetOsClassLegacy(ctx);
}

void SetNoPermission(DriverContext* ctx, bool noPermission) {
    if (noPermission)
        DmMarkNoPermissionFlag(ctx);
    else
        DmClearNoPermissionFlag(ctx);
}

// The device sheet's network-key step of an apply.
void StoreNetworkKey(DriverContext* ctx) {
    JcOpen(ctx);
    // With bit 0x4 set the key is written as it stands. Otherwise the item is emptied before the
    // write, and the field on the page is emptied too if its window exists.
    if (ItmGetAuthEntryMask(ctx, 4) & 0x4) {
        JcWriteValues(ctx, kNetworkKeyKind);
    } else {
        ItemDescriptor* key = ItmFindDescriptor(ctx, ITM_wdmAuthenticationNetworkKey);
        if (key) ItmSetString(ctx, key, u"");
        JcWriteValues(ctx, kNetworkKeyKind);
        ctx->work->textBuffer[0] = 0;
        PageRecord* page = CtxFindPage(ctx, kNetworkKeyPage);
        ControlRecord* control = page ? CtxFindControl(ctx, page, kNetworkKeyControl) : nullptr;
        if (control && control->hwnd) SetWindowTextW(control->hwnd, ctx->work->textBuffer);
    }
    // Without an authentication mode the secure mode is reset. Callers run this step before saving
    // the device options, so the reset value is saved with them.
    if (ItmGetRawValue(ctx, ITM_zdmPrnFuncAuthenticationMode) == 0)
        ItmSetRawValue(ctx, ITM_zdmPrnFuncAuthenticationSecureMode, 0);
    JcClose(ctx);
}

void SaveDeviceSetup(DriverContext* ctx) {
    if (!SysIsSaveDeviceSetupOn(ctx)) return;
    SfileWriteModelDefaultFile(ctx);
    SfileWriteDefaultsText(nullptr, 8, ctx);
}

// Whether the document sheet keeps a copy for cancelling depends on both answers: device
// information must be there and the trays must not be overridden.
struct DeviceInfoAnswer {
    bool overridden = false;
    bool deviceInfo = false;
    bool CancelCopyApplies() const { return !overridden && deviceInfo; }
};

DeviceInfoAnswer AskDeviceInfo(DriverContext* ctx) {
    DeviceInfoAnswer answer;
    answer.overridden = BidiIsTrayOverridden(ctx) != 0;
    // With a device cache and a connection flag other than 1, it is the cache that answers;
    // otherwise the question goes by the printer handle.
    if (DmGetConnectionFlag(ctx) != 1 && BidiHasDeviceCache(ctx))
        answer.deviceInfo = BidiIsDeviceCacheFilled(ctx) != 0;
    else
        answer.deviceInfo = BidiHasDeviceInfo(ctx->hPrinter, ctx) != 0;
    return answer;
}

void FreeCancelCopy(DriverContext* ctx) {
    SysFreeMemory(Frame(ctx).cancelCopy);
    // Set to null because UiReleaseSheetFrame frees the same field again when the sheet closes.
    Frame(ctx).cancelCopy = nullptr;
}

// The cancel path: the INIT copy restored and stored again.
void RestoreCancelCopy(DriverContext* ctx) {
    // The copy can be missing, because the device question is asked anew for each reason and may
    // be answered differently than at the opening. The tray override is marked in both cases.
    if (Frame(ctx).cancelCopy) {
        // Record size is the measure in all three places: when the copy is allocated, when it is
        // filled and here.
        std::memcpy(ctx->devmode, Frame(ctx).cancelCopy, DmGetRecordSize());
        FreeCancelCopy(ctx);
        PrnCommitPrinterState(ctx);
    }
    BidiMarkTrayOverride(ctx);
}

void CloseSheetContext(DriverContext* ctx) {
    // The frame lives in the context's work area, so it has to be released before the context
    // closes.
    UiReleaseSheetFrame(ctx);
    CtxClose(ctx);
}

// The sheet's title is the printer's name. PrinterProperties hands the device sheet a
// header without one: the context's printer name stands in, so the caption never reads
// " Properties" alone.
LONG GetInfoHeader(DriverContext* ctx, LPARAM lParam, const WCHAR* printerName) {
    auto* header = reinterpret_cast<PPROPSHEETUI_INFO_HEADER>(lParam);
    if (!header) return -1;
    // These flags leave out the Apply button and have the system add the word for properties to
    // the title.
    header->Flags = PSUIHDRF_NOAPPLYNOW | PSUIHDRF_PROPTITLE;
    if (!printerName || !printerName[0]) printerName = CtxGetPrinterName(ctx);
    // Only the pointer is handed over, so the name has to outlive this call.
    header->pTitle = const_cast<LPWSTR>(printerName);
    header->hInst = UiGetModuleHandle();
    header->IconID = kSheetIcon;
    return 1;
}

LONG SetResultReason(PPROPSHEETUI_INFO info, LPARAM lParam) {
    const auto* result = reinterpret_cast<const SETRESULT_INFO*>(lParam);
    // Without a result record the value already in info stays.
    if (result) info->Result = static_cast<ULONG_PTR>(result->Result);
    return 1;
}

// The opening checks, then the sheet's context with its device mode prepared; null when
// any step fails (nothing is left open).
DriverContext* OpenSheetContext(HANDLE printer, SheetOpening* opening) {
    if (!UiRunOpeningChecks(printer, opening)) return nullptr;
    DriverContext* ctx = CtxOpenWithInfo(printer, printer, nullptr, CTX_KIND_GENERAL, opening->info.get());
    if (!ctx) return nullptr;
    // The work area is checked first because all later steps reach the sheet's frame through it.
    if (!ctx->work || !UiPrepareContextDevmode(ctx)) {
        CtxClose(ctx);
        return nullptr;
    }
    return ctx;
}

// --- The device sheet ---------------------------------------------------------------

LONG DeviceInit(PPROPSHEETUI_INFO info) {
    auto* header = reinterpret_cast<PDEVICEPROPERTYHEADER>(info->lParamInit);
    HANDLE printer = header->hPrinter;
    SheetOpening opening;
    DriverContext* ctx = OpenSheetContext(printer, &opening);
    if (!ctx) return -1;
    // A changed printer name is dealt with before any settings are read. If the user settings
    // cannot be moved over, the sheet does not open.
    if (opening.nameChanged) {
        InstHandlePrinterRename(ctx);
        if (InstMigrateUserSettings(printer, 1, opening.info.get()) != 1) {
            // Closing the context is enough at this stage, as the sheet frame holds nothing yet.
            CtxClose(ctx);
            return -1;
        }
    }
    RunInstallOptionsStep(ctx);
    DmSetTerminalServerFlag(ctx, SysDetectTerminalServer(printer) ? 1 : 0);
    DmSetAdministratorFlag(ctx, SysIsAdministrator(ctx) ? 1 : 0);
    if (DmGetConnectionFlag(ctx) != 1 && BidiIsDeviceCacheFilled(ctx)) BidiLoadDeviceCache(ctx);
    BidiQueryThroughHooks(ctx, nullptr);
    const bool noPermission = (header->Flags & DPS_NOPERMISSION) != 0;
    SetOsClass(ctx);
    // These two flags and the permission flag are set again after the merge, so they hold whatever
    // the merge writes into the device mode.
    DmMarkUserDefaultFlag(ctx);
    DmMarkDeviceSheetFlag(ctx);
    SetNoPermission(ctx, noPermission);
    DmSetBinderAppFlag(ctx, SysIsCompanionInstalled(kCompanionBinder, ctx) ? 1 : 0);
    DmSetPreviewAppFlag(ctx, SysIsCompanionInstalled(kCompanionPreview, ctx) ? 1 : 0);
    JcFetchValues(ctx, kNetworkKeyKind);
    // Skipped when the user may not change the printer or the device information flag is set.
    if (!DmGetNoPermissionFlag(ctx) && !DmGetDeviceInfoFlag(ctx)) InstRunPresetRefresh(ctx, 2);
    if (!DmMergeDevmode(ctx, nullptr, kDeviceMergeFlags)) {
        CtxClose(ctx);
        return -1;
    }
    // From here the context belongs to the sheet and is closed by the destroy reason; before this
    // line each failure has to close it itself.
    info->UserData = reinterpret_cast<ULONG_PTR>(ctx);
    PublishPrinter(ctx);
    InstApplyLocaleCountry(ctx);
    DmMarkUserDefaultFlag(ctx);
    DmMarkDeviceSheetFlag(ctx);
    SetNoPermission(ctx, noPermission);
    // UiAddPropertyPages gives up without callback and handle, so both must be in the frame before
    // it is called.
    Frame(ctx).sheetCallback = reinterpret_cast<void*>(info->pfnComPropSheet);
    Frame(ctx).sheetHandle = info->hComPropSheet;
    Frame(ctx).committed = 0;
    Frame(ctx).sheetKind = kSheetDevice;
    UiAddPropertyPages(ctx, kSheetDevice);
    PlugAddVarnoUiPage(ctx);
    return 1;
}

LONG DeviceDestroy(PPROPSHEETUI_INFO info, DriverContext* ctx) {
    if (Frame(ctx).applied == 1) {
        // Comes before the commit because it can change items which the commit then saves.
        StoreNetworkKey(ctx);
        PrnCommitDeviceOptions(ctx);
        SaveDeviceSetup(ctx);
        InstRunPresetRefresh(ctx, 1);
        if (BidiCanWritePrinterData(ctx)) BidiDeleteDeviceCache(ctx);
        SetSheetResult(ctx, info, 1);
    } else {
        // Nothing was applied, so nothing is written and the caller gets 0.
        info->Result = 0;
    }
    // A reason arriving after this finds no context and is answered with -1.
    info->UserData = 0;
    // Needs the context, so it must come before the close. The document sheet has no such page to
    // unload.
    PlugUnloadVarnoUi(ctx);
    CloseSheetContext(ctx);
    return 1;
}

// --- The document sheet -------------------------------------------------------------

// The log code field of the other page shows the printer's log code, which lives with the
// printer (its install options), not in the device mode.
void ShowStoredLogCode(DriverContext* ctx) {
    // The code stays in the frame as well, where StoreTypedLogCode compares it with what was
    // typed.
    WCHAR* shown = Frame(ctx).shownLogCode;
    UcodeReadStoredCode(ctx, shown, std::size(Frame(ctx).shownLogCode));
    ItmSetTerminatedString(ctx, ITM_zdmLogCode, shown);
}

// A log code typed and confirmed becomes the printer's, in use while not empty, written as
// the installer's user-code options are. Unchanged, nothing is written.
void StoreTypedLogCode(DriverContext* ctx) {
    std::array<WCHAR, 16> typed{};
    ItemDescriptor* item = ItmFindDescriptor(ctx, ITM_zdmLogCode);
    // Without the item or a readable text the stored code is left alone.
    if (!item || !ItmGetString(ctx, item, typed.data(), typed.size())) return;
    if (std::u16string_view(typed.data()) == std::u16string_view(Frame(ctx).shownLogCode)) return;
    // Clearing a code counts as a change: with "1234" shown and nothing typed, the use is switched
    // off and the empty code is written.
    ItmSetRawValue(ctx, ITM_zdmLogCodeUse, typed[0] ? 1 : 0);
    ItmSetTerminatedString(ctx, ITM_zdmDllLogCode, typed.data());
    InstWriteUserCodeOptions(CtxGetPrinterName(ctx), 0, ctx);
}

LONG DocumentInit(PPROPSHEETUI_INFO info) {
    auto* header = reinterpret_cast<DOCUMENTPROPERTYHEADER*>(info->lParamInit);
    if (!header) return -1;
    HANDLE printer = header->hPrinter;
    SheetOpening opening;
    DriverContext* ctx = OpenSheetContext(printer, &opening);
    if (!ctx) return -1;
    // The rename comes first, then the server's user lists, and only then are the user settings
    // moved over.
    if (opening.nameChanged) InstHandlePrinterRename(ctx);
    SrvApplyServerUserLists(ctx);
    if (opening.nameChanged && InstMigrateUserSettings(printer, 1, opening.info.get()) != 1) {
        CtxClose(ctx);
        return -1;
    }
    RunInstallOptionsStep(ctx);
    DmSetTerminalServerFlag(ctx, SysDetectTerminalServer(printer) ? 1 : 0);
    DmSetAdministratorFlag(ctx, SysIsAdministrator(ctx) ? 1 : 0);
    std::uint32_t mergeFlags = kDocumentMergeFlags;
    // When the UI mode change flag is clear, print notification is queried and the merge is told
    // to keep the notices; otherwise the plain document merge is used.
    if (!DmGetUiModeChangeFlag(ctx)) {
        CtxQueryPrintNotification(ctx, 1);
        mergeFlags = kDocumentMergeNotified;
    }
    if (DmGetConnectionFlag(ctx) != 1 && BidiIsDeviceCacheFilled(ctx)) BidiLoadDeviceCache(ctx);
    BidiRefreshForDocumentSheets(ctx, nullptr);
    // Asked after the cache is loaded and the device refreshed, so the answer reflects both.
    const DeviceInfoAnswer device = AskDeviceInfo(ctx);
    if (device.CancelCopyApplies()) {
        BidiApplyDefaultTrays(ctx);
        // Allocated before the merge, so that a lack of memory ends the opening early. The
        // contents follow after the merge, at the end of the preparations.
        Frame(ctx).cancelCopy = SysAllocZeroed(DmGetRecordSize());
        if (!Frame(ctx).cancelCopy) {
            CtxClose(ctx);
            return -1;
        }
    }
    const DWORD mode = header->fMode;
    // The flags set here are returned and put back after the merge, so they survive what the merge
    // does to the device mode.
    const DocumentFlags flags = UiSetDocumentFlags(ctx, mode);
    DmClearDeviceSheetFlag(ctx);
    // On Windows 2000 before service pack 4 the right to write is tried out by writing one item,
    // and only if the permission flag does not already rule it out. Elsewhere the user default
    // flag has to be set.
    const bool presetRefresh =
        SysIsWin2000BeforeSp4()
            ? !DmGetNoPermissionFlag(ctx) &&
                  PrnWriteItemData(printer, ctx, ItmFindDescriptor(ctx, ITM_zdmSourceOptionTypeDuplex))
            : DmGetUserDefaultFlag(ctx) == 1 && !DmGetNoPermissionFlag(ctx);
    if (presetRefresh) InstRunPresetRefresh(ctx, 0);
    // The caller's mode bits and the merge bits travel in one word.
    if (!DmMergeDevmode(ctx, header->pdmIn, mergeFlags | mode)) {
        // Releases the frame too, since the cancel copy may already be allocated at this point.
        CloseSheetContext(ctx);
        return -1;
    }
    UiRestoreDocumentFlags(ctx, flags);
    info->UserData = reinterpret_cast<ULONG_PTR>(ctx);
    ShowStoredLogCode(ctx);
    InstApplyLocaleCountry(ctx);
    if (device.CancelCopyApplies()) {
        // Applied a second time because the merge may have replaced the trays. The copy is taken
        // right after, so cancelling goes back to the merged settings with the default trays.
        BidiApplyDefaultTrays(ctx);
        std::memcpy(Frame(ctx).cancelCopy, ctx->devmode, DmGetRecordSize());
    } else {
        FreeCancelCopy(ctx);
    }
    // Both device modes belong to the caller; they are remembered here and later forgotten, not
    // freed.
    ctx->work->requestInput = header->pdmIn;
    ctx->work->requestOutput = header->pdmOut;
    ctx->work->requestMode = static_cast<std::int32_t>(mode);
    // A caller that gives no output size gets the full device mode size.
    Frame(ctx).outputCapacity = header->cbOut ? header->cbOut : DmGetDevmodeSize();
    Frame(ctx).sheetCallback = reinterpret_cast<void*>(info->pfnComPropSheet);
    Frame(ctx).sheetHandle = info->hComPropSheet;
    Frame(ctx).committed = 0;
    Frame(ctx).sheetKind = kSheetDocument;
    UiAddPropertyPages(ctx, kSheetDocument);
    return 1;
}

// There are four endings: applied settings are saved; a cancel after an earlier commit keeps that
// commit; a cancel without device information reports 0; any other cancel restores the copy.
LONG DocumentDestroy(PPROPSHEETUI_INFO info, DriverContext* ctx, const DeviceInfoAnswer& device) {
    const auto mode = static_cast<DWORD>(ctx->work->requestMode);
    if (Frame(ctx).applied == 1) {
        // Runs before the job values are written, so the log code items are up to date by then.
        StoreTypedLogCode(ctx);
        JcOpen(ctx);
        JcWriteValues(ctx, kDocumentJobKinds);
        // Bit 0x1 stands for the user name and bit 0x2 for the password. What has its bit clear is
        // emptied: a mask of 0x2 removes the name and keeps the password.
        const std::uint32_t mask = ItmGetAuthEntryMask(ctx, 3);
        if (!(mask & 0x1)) {
            JcDeleteValue(ctx, 9);
            if (ItemDescriptor* user = ItmFindDescriptor(ctx, ITM_wdmAuthenticationUserName)) ItmSetString(ctx, user, u"");
        }
        if (!(mask & 0x2)) {
            if (ItemDescriptor* password = ItmFindDescriptor(ctx, ITM_wdmAuthenticationPassword))
                ItmSetString(ctx, password, u"");
            // Written once more, because the first write went out before the password was emptied.
            JcWriteValues(ctx, 0x1000);
        }
        JcReadValues(ctx, 1);
        JcClose(ctx);
        // The output device mode is written only if the caller asked for an update or a copy.
        if (mode & (DM_UPDATE | DM_COPY)) PrnCommitPrinterState(ctx);
        if (device.CancelCopyApplies()) BidiMarkTrayOverride(ctx);
        SaveDeviceSetup(ctx);
        SetSheetResult(ctx, info, 1);
    } else if (SysIsNt5OrLater() && Frame(ctx).committed) {
        // The settings were already saved while the sheet was open, so a cancel now still reports
        // success.
        if (device.CancelCopyApplies()) BidiMarkTrayOverride(ctx);
        SetSheetResult(ctx, info, 1);
    } else if (!device.CancelCopyApplies()) {
        info->Result = 0;
    } else {
        RestoreCancelCopy(ctx);
        // The restored settings have been stored again, so the caller is told of a result as after
        // an apply.
        SetSheetResult(ctx, info, 1);
    }
    info->UserData = 0;
    CloseSheetContext(ctx);
    return 1;
}

}  // namespace

LONG UiDevicePropertySheets(PPROPSHEETUI_INFO info, LPARAM lParam) {
    if (!info || !info->lParamInit) return -1;
    if (info->Reason == PROPSHEETUI_REASON_INIT) return DeviceInit(info);
    auto* header = reinterpret_cast<PDEVICEPROPERTYHEADER>(info->lParamInit);
    // The opening checks are repeated for each reason except destroy, where a failed check would
    // keep the context from being saved and closed.
    if (info->Reason != PROPSHEETUI_REASON_DESTROY) {
        SheetOpening opening;
        if (!UiRunOpeningChecks(header->hPrinter, &opening)) return -1;
    }
    DriverContext* ctx = ContextOf(info);
    if (!ctx) return -1;
    // Done for each reason after the first, the destroy reason included; DeviceInit makes its own
    // call.
    PublishPrinter(ctx);
    switch (info->Reason) {
        case PROPSHEETUI_REASON_GET_INFO_HEADER:
            return GetInfoHeader(ctx, lParam, header->pszPrinterName);
        case PROPSHEETUI_REASON_SET_RESULT:
            return SetResultReason(info, lParam);
        case PROPSHEETUI_REASON_GET_ICON:
            return -1;
        case PROPSHEETUI_REASON_DESTROY:
            return DeviceDestroy(info, ctx);
        default:
            return 1;
    }
}

LONG UiDocumentSheetReason(PPROPSHEETUI_INFO info, LPARAM lParam) {
    auto* header = reinterpret_cast<DOCUMENTPROPERTYHEADER*>(info->lParamInit);
    // Handled before the header check because DocumentInit checks the header itself. The info
    // record must not be null here.
    if (info->Reason == PROPSHEETUI_REASON_INIT) return DocumentInit(info);
    if (!header) return -1;
    SheetOpening opening;
    if (!UiRunOpeningChecks(header->hPrinter, &opening)) return -1;
    DriverContext* ctx = ContextOf(info);
    if (!ctx) return -1;
    // Asked afresh for each reason, so the destroy reason goes by the state of the device at
    // closing time.
    const DeviceInfoAnswer device = AskDeviceInfo(ctx);
    switch (info->Reason) {
        case PROPSHEETUI_REASON_GET_INFO_HEADER:
            return GetInfoHeader(ctx, lParam, header->pszPrinterName);
        case PROPSHEETUI_REASON_SET_RESULT:
            return SetResultReason(info, lParam);
        case PROPSHEETUI_REASON_GET_ICON:
            return -1;
        case PROPSHEETUI_REASON_DESTROY:
            return DocumentDestroy(info, ctx, device);
        default:
            return 1;
    }
}

// Adds the pages whose flags share a bit with pageKind and whose node is not hidden, and returns
// how many the sheet accepted. A page that fails is passed over and the rest are still tried.
int UiAddPropertyPages(DriverContext* ctx, std::uint16_t pageKind) {
    // The sheet's pages are the context's own from here on.
    if (!ctx || !ctx->work || !ctx->pages || !CtxOwnPageTable(ctx->pages)) return 0;
    SheetFrameState& frame = Frame(ctx);
    auto callback = reinterpret_cast<PFNCOMPROPSHEET>(frame.sheetCallback);
    if (!callback || !frame.sheetHandle) return 0;
    // Each opening starts as not applied, so closing without confirming takes the cancel path.
    frame.applied = 0;
    int added = 0;
    for (std::int64_t i = 0; i < ctx->pages->count; ++i) {
        PageRecord& page = ctx->pages->rows[i];
        if (!(page.flags & pageKind)) continue;
        if (ItmIsHidden(ctx, static_cast<std::uint16_t>(page.nodeId))) continue;
        PROPSHEETPAGEW psp{};
        psp.dwSize = PROPSHEETPAGEW_V3_SIZE;
        psp.dwFlags = PSP_HASHELP;
        psp.hInstance = ResGetResourceModule(ctx);
        psp.pszTemplate = MAKEINTRESOURCEW(page.pageId);
        psp.pfnDlgProc = UiPropertyPageProc;
        // The page procedure receives the context this way, through the page structure passed when
        // the dialog is initialised.
        psp.lParam = reinterpret_cast<LPARAM>(ctx);
        HPROPSHEETPAGE handle = CreatePropertySheetPageW(&psp);
        if (!handle) continue;
        // An accepted page belongs to the sheet, which destroys it; a refused one still belongs to
        // this code and is destroyed here.
        if (callback(static_cast<HANDLE>(frame.sheetHandle), CPSFUNC_ADD_HPROPSHEETPAGE,
                     reinterpret_cast<LPARAM>(handle), 0))
            ++added;
        else
            DestroyPropertySheetPage(handle);
    }
    return added;
}

// --- Commit -------------------------------------------------------------------------

int PrnCommitDeviceSettings(DriverContext* ctx) {
    if (!ctx || !ctx->work) return 0;
    // Kept aside and put back at the end, so that saving and fetching leave the flag as the user
    // had it.
    const std::uint8_t uiModeChange = DmGetUiModeChangeFlag(ctx);
    // DocumentDestroy reads this mark: a later cancel then still reports a result.
    Frame(ctx).committed = 1;
    const int result = PrnCommitJobValues(ctx);
    // The old shadow lists are dropped before the device mode just saved becomes the new shadow.
    CtxFreeShadowLists(ctx);
    CtxSaveShadowDevmode(ctx);
    JcFetchValues(ctx, kFetchedJobKinds);
    DmSetUiModeChangeFlag(ctx, uiModeChange);
    auto callback = reinterpret_cast<PFNCOMPROPSHEET>(Frame(ctx).sheetCallback);
    if (callback) {
        if (Frame(ctx).sheetKind & kSheetDevice) {
            PublishPrinter(ctx);
            callback(static_cast<HANDLE>(Frame(ctx).sheetHandle), CPSFUNC_SET_RESULT, 0, 1);
        } else if (static_cast<DWORD>(ctx->work->requestMode) & (DM_UPDATE | DM_COPY)) {
            callback(static_cast<HANDLE>(Frame(ctx).sheetHandle), CPSFUNC_SET_RESULT, 0, 1);
        }
    }
    return result;
}

// The sheet kind picks the way: the device sheet saves its options under the printer, the document
// sheet passes the job values on and writes the output device mode. The context must not be null.
int PrnCommitJobValues(DriverContext* ctx) {
    if (Frame(ctx).sheetKind & kSheetDevice) {
        StoreNetworkKey(ctx);
        InstRunPresetRefresh(ctx, 1);
        return PrnCommitDeviceOptions(ctx);
    }
    JcOpen(ctx);
    JcWriteValues(ctx, kCommitJobKinds);
    // Reads the user code back while the library is still open, so the item holds what the library
    // kept when the refresh below runs.
    JcReadValues(ctx, 1);
    JcClose(ctx);
    return PrnRefreshAndSave(ctx, 4);
}

int PrnCommitDeviceOptions(DriverContext* ctx) { return PrnSaveDeviceOptions(ctx, 3); }

int PrnSaveDeviceOptions(DriverContext* ctx, std::int32_t kind) {
    // Derived items are brought up to date first, so that what is saved agrees with the items they
    // derive from.
    DmRefreshDerivedItems(ctx->devmode, ctx, kind);
    PrnSaveItemsAndFonts(ctx->hPrinter, ctx);
    return 1;
}

int PrnCommitPrinterState(DriverContext* ctx) { return PrnRefreshAndSave(ctx, 3); }

// Same order as in PrnSaveDeviceOptions, but ending in the output device mode and the sections
// instead of items and fonts. The kind goes straight to the refresh: 3 from PrnCommitPrinterState,
// 4 from a document commit.
int PrnRefreshAndSave(DriverContext* ctx, std::int32_t kind) {
    DmRefreshDerivedItems(ctx->devmode, ctx, kind);
    return PrnWriteOutputAndSections(ctx);
}

int PrnWriteOutputAndSections(DriverContext* ctx) {
    // Only DocumentInit sets a capacity; after a device opening or a release it is 0 and the full
    // device mode size applies.
    const std::uint32_t capacity = Frame(ctx).outputCapacity ? Frame(ctx).outputCapacity : DmGetDevmodeSize();
    PrnWriteOutputDevmode(ctx, capacity);
    PrnSaveSections3And1(ctx->hPrinter, ctx);
    return 1;
}

// Frees what the frame owns and empties it, and can be called again, since the cleared fields
// leave nothing to free twice.
void UiReleaseSheetFrame(DriverContext* ctx) {
    if (!ctx || !ctx->work) return;
    SheetFrameState& frame = Frame(ctx);
    SysFreeMemory(frame.cancelCopy);
    if (frame.faceBrush) DeleteObject(frame.faceBrush);
    if (frame.whiteBrush) DeleteObject(frame.whiteBrush);
    // The cursors are the language library's shared ones: they live with the library.
    frame = SheetFrameState{};
    // Borrowed from the caller, so they are only forgotten.
    ctx->work->requestInput = nullptr;
    ctx->work->requestOutput = nullptr;
    ctx->work->requestMode = 0;
    // The pages' run-time fields go with the sheet: the next sheet prepares and binds
    // them again (with its own cursors and brushes). Pages still the template's have none.
    const bool own = ctx->pages && ctx->pages->rows != CtxGetTemplate().pages->rows;
    // The template's rows must not be written here, so the loop does not start unless the context
    // has its own table.
    for (std::int64_t i = 0; own && i < ctx->pages->count; ++i) {
        PageRecord& page = ctx->pages->rows[i];
        page.hwnd = nullptr;
        for (std::int16_t c = 0; c < page.controlCount; ++c) {
            ControlRecord& control = page.controls[c];
            // UiRefreshPage looks a window up only where this is null; an old handle left here
            // would stand for a window that is gone.
            control.hwnd = nullptr;
            control.node = nullptr;
            control.item = nullptr;
        }
    }
}
