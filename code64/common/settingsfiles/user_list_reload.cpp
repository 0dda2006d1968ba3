/*
 * Copies two per-printer limits from the settings INI into items, and runs the rewrite of a
 * printer's user lists one store after another. The rewrite takes no result from its steps, so its
 * answer of 1 says only that it ran to the end or had no usable context.
 */
#include "settingsfiles/user_list_reload.h"

#include "install/default_keys.h"
#include "items/item_access.h"
#include "items/item_ids.h"
#include "printer/printer_info.h"
#include "settingsfiles/free_size_store.h"
#include "settingsfiles/presets.h"
#include "settingsfiles/quality_lists.h"
#include "settingsfiles/stamps.h"
#include "storage/ini_access.h"
#include "storage/item_store.h"
#include "storage/printer_paths.h"
#include "storage/system_info.h"

#include <cstdint>

void IniReadChapterLimits(DriverContext* ctx) {
    if (!ctx || !ctx->work || !ctx->items) return;
    const WCHAR* ini = CtxGetSettingsIniPath(ctx);
    for (std::uint16_t id : {ITM_wdmChapterMax, ITM_wdmChapterTrayMax}) {
        const ItemDescriptor* item = ItmFindDescriptor(ctx, id);
        if (!item || !item->storageName || !item->storageName[0]) continue;
        // Without an INI path the value is 0 and is still stored below, so a limit from an earlier
        // read does not linger.
        const UINT value = ini && ini[0] ? IniReadInt(CtxGetPrinterName(ctx), item->storageName, 0, ini) : 0;
        ItmSetRawValue(ctx, id, value);
    }
}

int UlistReloadAll(HANDLE hPrinter, DriverContext* ctx) {
    if (!ctx || !ctx->work || !ctx->items) return 1;
    if (!PrnIsConnection(ctx)) PrnSaveItemsAndFonts(hPrinter ? hPrinter : ctx->hPrinter, ctx);
    UlistCopyDefaultKeys(ctx);
    UlistRefreshPresets(ctx);
    UlistRefreshQualityLists(ctx);
    UlistRefreshStamps(ctx);
    UlistRefreshFreeSizes(ctx);
    return 1;
}
