// The exclusion service's query exports of zuntexc.
#include "service/driver_devmode_ansi.h"
#include "service/settings_ini_name.h"
#include "zunt/api/zuntdrv_api.h"

#define ZUNT_EXPORT extern "C" __attribute__((visibility("default")))

static_assert(kExcAnsiDevmodeSize == static_cast<std::int32_t>(kAnsiDevmodeBytes));

ZUNT_EXPORT std::int32_t ExcGetIniFileName(const char* printerName, std::int32_t size, void* buffer,
                                           std::int32_t* length) {
    return ExcQueryIniFileName(printerName, size, buffer, length);
}

ZUNT_EXPORT std::int32_t ExcGetDriverDevmode(const char* printerName, std::int32_t flags, std::int32_t size,
                                             void* buffer, std::int32_t* length) {
    return ExcQueryDriverDevmode(printerName, flags, size, buffer, length);
}
