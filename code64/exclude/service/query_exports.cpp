// The exclusion service's query exports of zuntexc.
#include "service/driver_devmode_ansi.h"
#include "service/exclusion_handle.h"
#include "service/exclusion_queries.h"
#include "service/settings_ini_name.h"
#include "service/watermark_pjl.h"
#include "zunt/api/zuntexc_exclusion.h"

// C linkage keeps the exported names unmangled, and default visibility keeps them exported even in
// a build that hides symbols.
#define ZUNT_EXPORT extern "C" __attribute__((visibility("default")))

// These tie the constants of the public interface to the internal ones; if either side changes
// alone, the build stops.
static_assert(kExcAnsiDevmodeSize == static_cast<int>(kAnsiDevmodeBytes));
static_assert(kExcImageWatermarks == static_cast<int>(kWatermarkImage) && kExcTextWatermarks == 0);

ZUNT_EXPORT int ExcGetPrinterOption(ExcHandle* handle, const char* name, int size, char* buffer, int* length) {
    // The use object lives until the function returns, so it spans the whole query, and it must be
    // tested before it is dereferenced.
    const ExcHandleUse use(handle);
    if (!use) return -1;
    return ExcListPrinterOption(*use, name, size, buffer, length);
}

ZUNT_EXPORT int ExcGetPrinterValue(ExcHandle* handle, const char* name, int size, char* buffer, int* length) {
    const ExcHandleUse use(handle);
    if (!use) return -1;
    return ExcReadPrinterValue(*use, name, size, buffer, length);
}

// Selector 0 lists the text watermarks, any other value the image ones.
ZUNT_EXPORT int ExcGetWaterMarkList(ExcHandle* handle, int selector, int size, void* buffer, int* length) {
    const ExcHandleUse use(handle);
    if (!use) return -1;
    return ExcListWatermarks(*use, selector, size, buffer, length);
}

// This query takes a printer name instead of an exclusion handle, so it needs no handle test.
ZUNT_EXPORT int ExcGetIniFileName(const char* printerName, int size, void* buffer, int* length) {
    return ExcQueryIniFileName(printerName, size, buffer, length);
}

ZUNT_EXPORT int ExcGetDriverDevmode(const char* printerName, int flags, int size, void* buffer, int* length) {
    return ExcQueryDriverDevmode(printerName, flags, size, buffer, length);
}
