/*
 * Brings the default presets up to date at most once for a printer's section of the settings INI.
 * InstRunPresetRefresh narrows the call type by the pack and device flags, tests the marker, then
 * refreshes with or without the user; SetRefreshMarkers comes last, so a run that stops early
 * leaves the refresh open for a later call.
 */
#include "entry/preset_refresh_run.h"

#include "items/devmode_members.h"
#include "items/model_predicates.h"
#include "messages/message_box.h"
#include "printer/printer_info.h"
#include "settingsfiles/preset_refresh.h"
#include "sheets/sub_dialogs.h"
#include "storage/ini_access.h"
#include "storage/item_store.h"
#include "storage/printer_data.h"
#include "storage/printer_paths.h"
#include "storage/system_info.h"

#include "windows.h"

namespace {

constexpr std::uint16_t kOptionsPage = 1011;
constexpr std::uint16_t kSubDialogDevice = 4;

void SetRefreshMarkers(DriverContext* ctx) {
    IniWriteString(CtxGetPrinterName(ctx), u"PresetRefresh", u"1", CtxGetSettingsIniPath(ctx));
    const std::uint32_t one = 1;
    PrnSetBinaryData(ctx->hPrinter, &one, sizeof one, u"PresetRefresh");
}

}  // namespace

// Only IDCANCEL counts as a refusal; any other result lets the refresh go on.
bool UiAskStalePresets(DriverContext* ctx, const WCHAR*) {
    return MsgWarningOkCancel(ctx, nullptr, kMsgBatchInstallReplaces) != IDCANCEL;
}

int InstRunPresetRefresh(DriverContext* ctx, std::int32_t callType) {
    if (!ctx || !ctx->work || !CtxGetBuildSwitch(1)) return 1;
    const WCHAR* ini = CtxGetSettingsIniPath(ctx);
    const WCHAR* printer = CtxGetPrinterName(ctx);
    if (!ini || !ini[0] || !printer) return 1;
    const bool packInstalled = IniReadInt(printer, u"PackInstallDone", 0, ini) == 1;
    if (callType == 2 && packInstalled) return 1;
    // With "PackInstallDone" = 1, type 2 has already returned, while type 0 becomes 1 and
    // refreshes without message, options page or terminal server check.
    if (callType == 0 && (DmGetDeviceInfoFlag(ctx) || packInstalled)) callType = 1;
    // A missing entry reads as 0 and lets the refresh run; any other number blocks it.
    if (IniReadInt(printer, u"PresetRefresh", 0, ini) != 0) return 1;
    switch (callType) {
        case 0:
            if (SysDetectTerminalServer(ctx->hPrinter)) return 1;
            // The user confirms the device options first; the options page runs without Cancel.
            ctx->work->frame.noCancel = 1;
            MsgShow(ctx, nullptr, kMsgPresetRefresh, MB_ICONINFORMATION, MB_OK);
            UiOpenSubDialog(ctx, kSubDialogDevice, kOptionsPage, nullptr);
            // The flag lives in the shared context, so it is cleared whether or not the page was
            // applied.
            ctx->work->frame.noCancel = 0;
            // Without an applied page no marker is written, and the next type 0 call asks again.
            if (ctx->work->frame.applied == 1) {
                PrnSaveItems(ctx->hPrinter, ctx, 2, 0);
                InstRefreshDefaultPresets(ctx, false);
                SetRefreshMarkers(ctx);
            }
            return 1;
        case 1:
            InstRefreshDefaultPresets(ctx, false);
            SetRefreshMarkers(ctx);
            return 1;
        case 2:
            if (SysDetectTerminalServer(ctx->hPrinter)) return 1;
            MsgShow(ctx, nullptr, kMsgPresetRefresh, MB_ICONINFORMATION, MB_OK);
            InstRefreshDefaultPresets(ctx, false);
            SetRefreshMarkers(ctx);
            return 1;
        default: return 1;
    }
}
