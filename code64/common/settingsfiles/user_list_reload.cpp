#include "settingsfiles/user_list_reload.h"

#include <cstdint>

#include "items/item_access.h"
#include "items/item_ids.h"
#include "paths/printer_paths.h"
#include "printer/printer_info.h"
#include "storage/ini_access.h"

void IniReadChapterLimits(DriverContext* ctx) {
    if (!ctx || !ctx->work || !ctx->items) return;
    const WCHAR* ini = CtxGetSettingsIniPath(ctx);
    for (std::uint16_t id : {ITM_wdmChapterMax, ITM_wdmChapterTrayMax}) {
        const ItemDescriptor* item = ItmFindDescriptor(ctx, id);
        if (!item || !item->storageName || !item->storageName[0]) continue;
        const UINT value = ini && ini[0] ? IniReadInt(CtxGetPrinterName(ctx), item->storageName, 0, ini) : 0;
        ItmSetRawValue(ctx, id, value);
    }
}
