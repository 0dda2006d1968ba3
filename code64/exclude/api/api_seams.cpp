#include "api/api_seams.h"

#include "core/handle_owners.h"
#include "items/item_access.h"
#include "items/item_ids.h"
#include "printer/printer_info.h"
#include "settingsfiles/presets.h"
#include "settingsfiles/quality_lists.h"
#include "settingsfiles/settings_files.h"
#include "storage/ini_access.h"
#include "storage/printer_paths.h"

#include "windows.h"

#include <cstring>

std::int32_t UcfGetProfileCount(DriverContext* ctx) {
    return static_cast<std::int32_t>(IniReadInt(CtxGetLanguageCode(ctx), u"CmmCount", 0, CtxGetSettingsIniPath(ctx)));
}

const ControlRecord* UcfGetProfileNameControl(DriverContext* ctx) {
    const PageRecord* page = CtxFindPage(ctx, 4011);
    if (!page || !page->controls) return nullptr;
    for (std::int16_t i = 0; i < page->controlCount; ++i)
        if (page->controls[i].item && page->controls[i].item->id == ITM_zdmColorMatchingMode) return &page->controls[i];
    return nullptr;
}

int UcfLoadProfileEntry(DriverContext* ctx, std::int32_t k) {
    const ControlRecord* control = UcfGetProfileNameControl(ctx);
    if (!control || !control->item) return 0;
    const std::int32_t count = UcfGetProfileCount(ctx);
    if (k >= count) k = 0;
    WCHAR name[261] = {};
    if (k >= 0) {
        WCHAR section[64] = {};
        wnsprintfW(section, 64, u"ColorMatching%d%s", k, CtxGetLanguageCode(ctx));
        IniReadString(section, u"zdmColorMatchingMode", u"", name, 261, CtxGetSettingsIniPath(ctx));
    }
    ItmSetString(ctx, control->item, name);
    return 1;
}

namespace zunt::api {

int ApiLoadSettingsFile(DriverContext* ctx, const WCHAR* file, std::uint32_t flags) {
    if (!ctx || !file || !file[0]) return 0;
    return SfileLoad(ctx->hPrinter, file, flags, ctx) ? 1 : 0;
}

void ApiApplyPresetWatermark(DriverContext* ctx) { UlistCheckPresetStamp(ctx); }

int ApiAskDocumentProperties(HANDLE, const WCHAR*) { return 1; }
void ApiSaveSettingsToListedQuality128(DriverContext* ctx) { UlistSaveQuality(ctx, kApiListedQualityEntry); }

}  // namespace zunt::api
