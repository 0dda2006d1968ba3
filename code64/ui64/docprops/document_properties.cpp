#include "docprops/document_properties.h"

#include "caps/common_caps.h"
#include "devmode/devmode_copy.h"
#include "devmode/devmode_merge.h"
#include "entry/printer_initialisation.h"
#include "entry/server_user_lists.h"
#include "entry/user_migration.h"
#include "entry/workers.h"
#include "install/install_services.h"
#include "items/devmode_identity.h"
#include "items/devmode_members.h"
#include "items/item_access.h"
#include "items/item_ids.h"
#include "lifecycle/context_life.h"
#include "paper/public_fields.h"
#include "sheets/property_sheets.h"
#include "sheets/sheet_opening.h"
#include "storage/driver_keys.h"
#include "storage/system_info.h"

#include <algorithm>

namespace {

constexpr std::uint32_t kMergeNoSheet = kMergeWithoutSheet | kMergeDocumentProperties | kMergeInBuffer;  // 0x22000008
constexpr std::uint32_t kAccountingKinds = 0x389F;  // kinds 1-5 and 8-11
constexpr DWORD kAdvancedMode = DM_ADVANCED | DM_PROMPT | DM_COPY;
constexpr std::size_t kCollateEnd = offsetof(DEVMODEW, dmCollate) + sizeof(DEVMODEW::dmCollate);

LONG StoredSize() { return static_cast<LONG>(DmGetDevmodeSize()); }

bool WritesOutput(DWORD mode) { return (mode & (DM_UPDATE | DM_COPY)) != 0; }

// Bytes the output takes: the stored size, or the smaller public and private parts of
// the stored one and the input.
std::size_t OutputBytes(const DEVMODEW* input) {
    const std::size_t publicSize = DmGetPublicSize();
    const std::size_t privateSize = DmGetDevmodeSize() - publicSize;
    if (!input || !DmIsReadableDevmode(input)) return DmGetDevmodeSize();
    return std::min<std::size_t>(input->dmSize, publicSize) + std::min<std::size_t>(input->dmDriverExtra, privateSize);
}

std::int16_t CollateValue(DriverContext* ctx) {
    return (ItmGetRawValue(ctx, ITM_zdmFuncSelectSort) & 0xFFFFu) ? 1 : 0;
}

// Collation of a device mode by the sort option, or cleared when it cannot be offered.
void SetCollate(DEVMODEW* dm, bool supported, std::int16_t value) {
    if (dm->dmSize < kCollateEnd) return;
    if (supported) {
        dm->dmFields |= DM_COLLATE;
        dm->dmCollate = value;
    } else {
        dm->dmFields &= ~DM_COLLATE;
        dm->dmCollate = 0;
    }
}

// A device mode of this driver handed in keeps its own call flags: they say in which call a
// device mode was worked on, no call reads them back (every merge keeps its own), and so a
// device mode whose settings come back unchanged is the caller's own, byte for byte.
void KeepCallersFlags(const DEVMODEW* input, DEVMODEW* output) {
    const std::size_t stored = DmGetDevmodeSize();
    if (!input || !output || !DmIsReadableDevmode(input) ||
        static_cast<std::size_t>(input->dmSize) + input->dmDriverExtra != stored ||
        static_cast<std::size_t>(output->dmSize) + output->dmDriverExtra != stored ||
        !DmIsSameModelVersion(input, stored))
        return;
    const auto* from = reinterpret_cast<const DevmodeRecord*>(input);
    auto* to = reinterpret_cast<DevmodeRecord*>(output);
    for (EnvFlag flag : kCallEnvFlags) DmSetEnvFlagOf(to, flag, DmGetEnvFlagOf(from, flag));
}

}  // namespace

int PrnWriteOutputDevmode(DriverContext* ctx, std::size_t capacity) {
    if (!ctx || !ctx->work) return 1;
    const auto mode = static_cast<DWORD>(ctx->work->requestMode);
    if (!WritesOutput(mode)) return 1;
    const auto* input = static_cast<const DEVMODEW*>(ctx->work->requestInput);
    auto* output = static_cast<DEVMODEW*>(ctx->work->requestOutput);
    if (mode & DM_COPY) DmBuildCommonCaps(ctx);
    // Job accounting values (user code, owner, passwords, user ID, document name and the
    // authentication values) never leave in a device mode handed out.
    JcClearItems(ctx, kAccountingKinds);
    auto* own = reinterpret_cast<DEVMODEW*>(CtxGetDevmode(ctx));
    const bool supported = DmIsCollateSupported(ctx) != 0;
    if ((mode & DM_COPY) || (ctx->work->kind & CTX_KIND_DOCUMENT_PROPERTIES)) {
        if (!output) return 1;
        DmCopyDevmodeLimited(own, input, output, capacity);
        KeepCallersFlags(input, output);
        const bool inputCollates = input && DmIsReadableDevmode(input) && input->dmSize >= kCollateEnd &&
                                   (input->dmFields & DM_COLLATE);
        // An application's own collate request stands, unless the user answered it in the
        // sheet: a box ticked there reaches the device mode handed back.
        if (supported && inputCollates && !(mode & DM_PROMPT) && (SysIsWin2000BeforeSp4() || DmGetUserDefaultFlag(ctx) != 1))
            return 1;
        SetCollate(output, supported, CollateValue(ctx));
        return 1;
    }
    if (output) {
        DmCopyDevmodeLimited(own, input, output, capacity);
        KeepCallersFlags(input, output);
    }
    SetCollate(own, supported, CollateValue(ctx));
    return 1;
}

LONG UiDocumentPropertiesNoUi(DOCUMENTPROPERTYHEADER* header, PRINTER_INFO_2W* info, bool nameChanged) {
    // The caller's room first: cbOut then reports the stored size.
    const DWORD capacity = header->cbOut;
    header->cbOut = static_cast<DWORD>(StoredSize());
    const DWORD mode = header->fMode;
    if (mode == 0 || !header->pdmOut) return StoredSize();
    if (WritesOutput(mode) && OutputBytes(header->pdmIn) > capacity) {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return -1;
    }
    ContextPtr ctx(CtxOpenForDevmode(header->hPrinter, header->hPrinter, nullptr, CTX_KIND_DOCUMENT_PROPERTIES,
                                     static_cast<std::int32_t>(mode), info),
                   ContextCloser{CTX_RELEASE_GENERAL});
    if (!ctx || !ctx->work || !UiPrepareContextDevmode(ctx.get())) return -1;
    ctx->work->requestInput = header->pdmIn;
    ctx->work->requestOutput = header->pdmOut;
    ctx->work->requestMode = static_cast<std::int32_t>(mode);
    if (nameChanged) InstHandlePrinterRename(ctx.get());
    SrvApplyServerUserLists(ctx.get());
    if (nameChanged && info && InstMigrateUserSettings(header->hPrinter, 1, info) != 1) return -1;
    const DocumentFlags flags = UiSetDocumentFlags(ctx.get(), mode);
    if ((mode & DM_MODIFY) && header->pdmIn) {
        if (!DmMergeDevmode(ctx.get(), header->pdmIn, mode | kMergeNoSheet)) return -1;
        UiRestoreDocumentFlags(ctx.get(), flags);
    }
    if (WritesOutput(mode)) PrnWriteOutputDevmode(ctx.get(), capacity);
    return 1;
}

LONG UiRunDocumentProperties(HWND window, HANDLE hPrinter, PWSTR deviceName, PDEVMODEW output, PDEVMODEW input,
                             DWORD mode) {
    DOCUMENTPROPERTYHEADER header{};
    header.cbSize = sizeof header;
    header.hPrinter = hPrinter;
    header.pszPrinterName = deviceName;
    header.pdmIn = input;
    header.pdmOut = output;
    // These entries have no output size of their own: the caller's buffer holds a device
    // mode of this driver.
    header.cbOut = static_cast<DWORD>(StoredSize());
    header.fMode = mode;
    if (mode & DM_PROMPT) {
        LONG result = 0;
        if (UiCallCommonPropertySheet(window, UiDocumentPropertySheets, reinterpret_cast<LPARAM>(&header), &result) < 0)
            return -1;
        return result;
    }
    return UiDocumentPropertiesNoUi(&header, nullptr, true);
}

LONG UiDocumentPropertySheets(PPROPSHEETUI_INFO info, LPARAM lParam) {
    if (info) return UiDocumentSheetReason(info, lParam);
    auto* header = reinterpret_cast<DOCUMENTPROPERTYHEADER*>(lParam);
    if (!header) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return -1;
    }
    SheetOpening opening;
    if (header->fMode != 0 && header->pdmOut && !UiRunOpeningChecks(header->hPrinter, &opening)) return -1;
    return UiDocumentPropertiesNoUi(header, opening.info.get(), opening.nameChanged);
}

LONG UiDocumentProperties(HWND window, HANDLE hPrinter, PWSTR deviceName, PDEVMODEW output, PDEVMODEW input,
                          DWORD mode) {
    if (mode == 0 || !output) return StoredSize();
    InstCheckUserMigration(hPrinter);
    const LONG result = UiRunDocumentProperties(window, hPrinter, deviceName, output, input, mode);
    if (result > 0) return IDOK;
    return result == 0 ? IDCANCEL : result;
}

LONG UiAdvancedDocumentProperties(HWND window, HANDLE hPrinter, PWSTR deviceName, PDEVMODEW output,
                                  PDEVMODEW input) {
    if (!output) return StoredSize();
    InstCheckUserMigration(hPrinter);
    return UiRunDocumentProperties(window, hPrinter, deviceName, output, input, kAdvancedMode) > 0 ? 1 : 0;
}

BOOL UiPrinterProperties(HWND window, HANDLE hPrinter) {
    DEVICEPROPERTYHEADER header{};
    header.cbSize = sizeof header;
    header.hPrinter = hPrinter;
    LONG result = 1;
    const DWORD permission = 1;
    if (!PrnSetPermission(hPrinter, &permission, sizeof permission)) header.Flags |= DPS_NOPERMISSION;
    // Without the property-sheet service no sheet was shown and nothing was confirmed: a
    // failure, with the loader's error left for the caller.
    if (UiCallCommonPropertySheet(window, UiDevicePropertySheets, reinterpret_cast<LPARAM>(&header), &result) < 0)
        return FALSE;
    return result != 0 ? TRUE : FALSE;
}
