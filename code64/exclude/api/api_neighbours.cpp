/*
 * Thin calls from the API into the settings-file, stamp-list, quality-list and spooler code. They
 * keep no state here and hand the caller's context or printer handle on.
 */
#include "api/api_neighbours.h"

#include "core/handle_owners.h"
#include "core/sys_memory.h"
#include "items/item_access.h"
#include "items/item_ids.h"
#include "printer/printer_info.h"
#include "settingsfiles/presets.h"
#include "settingsfiles/quality_lists.h"
#include "settingsfiles/settings_files.h"
#include "storage/ini_access.h"
#include "storage/printer_paths.h"

#include "windows.h"
#include "winspool.h"

#include <cstddef>

namespace zunt::api {

int ApiLoadSettingsFile(DriverContext* ctx, const WCHAR* file, std::uint32_t flags) {
    // An empty name counts as not loaded, like a null one, and never reaches SfileLoad.
    if (!ctx || !file || !file[0]) return 0;
    return SfileLoad(ctx->hPrinter, file, flags, ctx) ? 1 : 0;
}

void ApiApplyPresetWatermark(DriverContext* ctx) { UlistCheckPresetStamp(ctx); }

int ApiAskDocumentProperties(HANDLE hPrinter, const WCHAR* printerName) {
    LPWSTR name = const_cast<LPWSTR>(printerName);
    // The size includes the driver's private data behind the public DEVMODEW, so the buffer must
    // be sized from this answer; sizeof(DEVMODEW) could let the second call write past its end.
    const LONG size = DocumentPropertiesW(nullptr, hPrinter, name, nullptr, nullptr, 0);
    if (size <= 0) return 1;
    const SysMemoryPtr<BYTE> scratch(static_cast<BYTE*>(SysAllocZeroed(static_cast<std::size_t>(size))));
    if (!scratch) return 0;
    DocumentPropertiesW(nullptr, hPrinter, name, reinterpret_cast<PDEVMODEW>(scratch.get()), nullptr, DM_OUT_BUFFER);
    return 1;
}

void ApiSaveSettingsToListedQuality128(DriverContext* ctx) { UlistSaveQuality(ctx, kApiListedQualityEntry); }

}  // namespace zunt::api
