// Operations of the settings API's neighbours, in the form the API's steps call them: the
// settings files, the watermark list, the user quality list and the spooler's document
// properties.
#pragma once
#include "defaults/device_query_hook.h"  // BidiQueryDeviceSilent: the core's query
#include "zunt/context/driver_context.h"

#include <cstdint>

namespace zunt::api {
// Settings-file load of a preset (SfileLoad with its flags); 1 loaded.
int ApiLoadSettingsFile(DriverContext* ctx, const WCHAR* file, std::uint32_t flags);
// Step 3 of a preset's application: the watermark items follow the stamp list.
void ApiApplyPresetWatermark(DriverContext* ctx);
// The spooler's document properties of the printer, asked once at enable: the size, then
// a full copy into a zero-filled scratch buffer freed at once, so the printer's interface
// library has set up its settings before the API reads them. 0 when the buffer cannot be
// had; a printer that answers no size is not asked further (1).
int ApiAskDocumentProperties(HANDLE hPrinter, const WCHAR* printerName);
// The entry that user print macro 160 stores its quality settings in.
inline constexpr std::int32_t kApiListedQualityEntry = 128;
// Saves the quality settings into the file of quality list entry 128.
void ApiSaveSettingsToListedQuality128(DriverContext* ctx);
}  // namespace zunt::api
