/*
 * Defines the same functions as api_neighbours.cpp, so one program can link only one of the two.
 * Loading, the stamp check and the quality save forward to the same calls.
 */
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

namespace zunt::api {

int ApiLoadSettingsFile(DriverContext* ctx, const WCHAR* file, std::uint32_t flags) {
    if (!ctx || !file || !file[0]) return 0;
    return SfileLoad(ctx->hPrinter, file, flags, ctx) ? 1 : 0;
}

void ApiApplyPresetWatermark(DriverContext* ctx) { UlistCheckPresetStamp(ctx); }

// Uses neither argument and contacts no spooler; the answer is 1 even for a null handle.
int ApiAskDocumentProperties(HANDLE, const WCHAR*) { return 1; }
void ApiSaveSettingsToListedQuality128(DriverContext* ctx) { UlistSaveQuality(ctx, kApiListedQualityEntry); }

}  // namespace zunt::api
