/*
 * Feeds the property sheets with device information and default trays. A refresh works down from
 * switched off, to the device cache, to stored printer data, and asks the device through a module
 * event only when these have nothing usable or a module insists. The tray step is separate: it
 * copies default-tray items over the tray settings and writes the chapter tray to the INI as well.
 */
#include "bidi/device_sheets.h"

#include "context/context.h"
#include "context/device_query_events.h"
#include "context/feature_modules.h"
#include "items/devmode_members.h"
#include "items/item_access.h"
#include "items/item_ids.h"
#include "printer/printer_info.h"
#include "storage/device_info.h"
#include "storage/ini_access.h"
#include "storage/printer_paths.h"

#include <string>

namespace {

bool IsConnection(const DriverContext* ctx) { return DmGetConnectionFlag(ctx) == 1; }

void SetTray(DriverContext* ctx, std::uint16_t tray, std::uint16_t deviceDefault) {
    ItmSetRawValue(ctx, tray, ItmGetRawValue(ctx, deviceDefault) & 0xFFFF);
}

}  // namespace

int BidiQueryThroughHooks(DriverContext* ctx, void* window) {
    BidiRunQueryRecord record{window, 0};
    CtxFireModuleEvent(ctx, kBidiEventRunQuery, &record);
    return static_cast<int>(record.result);
}

int BidiRefreshForDocumentSheets(DriverContext* ctx, void* window) {
    if (!ctx) return 0;
    if (!BidiIsQueryEnabled(ctx)) return 1;
    // The cache is consulted only off a connection; when it exists, it alone decides, and the
    // printer data below is not looked at.
    if (!IsConnection(ctx) && BidiHasDeviceCache(ctx))
        return BidiIsDeviceCacheFilled(ctx) ? BidiSetQueryState(ctx) : BidiQueryThroughHooks(ctx, window);
    BidiAnswerRecord again{};
    // The event is raised only when printer data exists. The zeroed record means that, with no
    // module answering, the kept data is used.
    if (!BidiHasDeviceInfo(ctx->hPrinter, ctx) ||
        (CtxFireModuleEvent(ctx, kBidiEventAskDespiteCache, &again), again.answer != 0))
        return BidiQueryThroughHooks(ctx, window);
    const int result = BidiSetQueryState(ctx);
    std::uint8_t function = 0;
    if (BidiGetFuncValue(ctx->hPrinter, &function)) DmSetBidiFuncBits(ctx, function);
    return result;
}

void BidiApplyDefaultTrays(DriverContext* ctx) {
    if (!ctx || BidiIsTrayOverridden(ctx)) return;
    SetTray(ctx, ITM_zdmCoverInputTray, ITM_zdmCoverDefTray);
    SetTray(ctx, ITM_zdmBackCoverInputTray, ITM_zdmCoverDefTray);
    SetTray(ctx, ITM_zdmMPInputTray, ITM_zdmMPDefTray);
    SetTray(ctx, ITM_zdmReverseCoverInputTray, ITM_zdmReverseCoverDefTray);
    const std::uint64_t chapter = ItmGetRawValue(ctx, ITM_zdmChapterDefTray1);
    ItmSetRawValue(ctx, ITM_wdmChapterTray, chapter);
    const WCHAR* key = ItmGetMemberName(ctx, ITM_wdmChapterTray);
    const WCHAR* ini = CtxGetSettingsIniPath(ctx);
    if (!key || !key[0] || !ini || !ini[0]) return;
    // Read back after the store and written as signed decimal, so 0xFFFFFFFF becomes "-1".
    const std::string digits = std::to_string(static_cast<std::int32_t>(ItmGetRawValue(ctx, ITM_wdmChapterTray)));
    const std::u16string value(digits.begin(), digits.end());
    IniWriteString(CtxGetSectionName(ctx), key, value.c_str(), ini);
}
