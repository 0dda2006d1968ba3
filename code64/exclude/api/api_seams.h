// Operations of the settings API's neighbours. Some are brought forward whole here
// (the job-control library's
// printer information); the others call parts not built yet and do the least their
// callers can live with until their part replaces them (same name, same contract).
#pragma once
#include "defaults/device_query_hook.h"  // BidiQueryDeviceSilent: the core's query
#include "zunt/context/driver_context.h"

#include <cstdint>

namespace zunt::api {
// Settings-file load of a preset (SfileLoad with its flags); 1 loaded.
int ApiLoadSettingsFile(DriverContext* ctx, const WCHAR* file, std::uint32_t flags);
// Step 3 of a preset's application: the watermark items follow the stamp list.
void ApiApplyPresetWatermark(DriverContext* ctx);
// The spooler's document properties of the printer, asked once at enable: the stand-in
// has no DocumentPropertiesW, so only the buffer is sized (1 when it could be).
int ApiAskDocumentProperties(HANDLE hPrinter, const WCHAR* printerName);
// The entry that user print macro 160 stores its quality settings in.
inline constexpr std::int32_t kApiListedQualityEntry = 128;
// Saves the quality settings into the file of quality list entry 128.
void ApiSaveSettingsToListedQuality128(DriverContext* ctx);
}  // namespace zunt::api
