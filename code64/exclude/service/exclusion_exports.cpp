// The Exc* exports of zuntexc that open, free and drive an exclusion handle: the base,
// the updates, their change lines and the words a command may take.
#include <cstring>

#include "service/exclusion_engine.h"
#include "service/exclusion_handle.h"
#include "zunt/api/zuntexc_exclusion.h"

#define ZUNT_EXPORT extern "C" __attribute__((visibility("default")))

ZUNT_EXPORT ExcHandle* ExcGetExclusive(const char* printerName) { return ExcOpenHandle(printerName); }

ZUNT_EXPORT void ExcFreeExclusive(ExcHandle* handle) { ExcCloseHandle(handle); }
