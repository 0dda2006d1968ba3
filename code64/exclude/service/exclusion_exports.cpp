// The Exc* exports of zuntexc that open, free and drive an exclusion handle: the base,
// the updates, their change lines and the words a command may take.
#include "service/exclusion_engine.h"
#include "service/exclusion_handle.h"
#include "zunt/api/zuntexc_exclusion.h"

#include <cstring>

#define ZUNT_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

void SetLength(int* length, std::int32_t value) {
    if (length) *length = value;
}

// The read convention: 1 when the text does not fit (a null buffer holds nothing), else
// the text is copied and 0.
int CopyOut(const char* text, std::int32_t needed, int size, void* buffer) {
    if (needed == 0) return 0;
    if (!buffer || size < needed) return 1;
    std::memcpy(buffer, text, static_cast<std::size_t>(needed));
    return 0;
}

}  // namespace

ZUNT_EXPORT ExcHandle* ExcGetExclusive(const char* printerName) { return ExcOpenHandle(printerName); }

ZUNT_EXPORT void ExcFreeExclusive(ExcHandle* handle) { ExcCloseHandle(handle); }

ZUNT_EXPORT int ExcSetCommandBase(ExcHandle* handle, const char* base, int* changeLength) {
    const ExcHandleUse use(handle);
    if (!use) return kExcResultFailed;
    SetLength(changeLength, 0);
    const std::int32_t result = ExcLoadBase(*use, base);
    SetLength(changeLength, use->change.Length());
    return result;
}

ZUNT_EXPORT int ExcUpdateCommand(ExcHandle* handle, const char* line, int* changeLength) {
    const ExcHandleUse use(handle);
    if (!use) return kExcResultFailed;
    if (!line) return kExcResultNone;
    SetLength(changeLength, 0);
    const std::int32_t result = ExcApplyUpdate(*use, line);
    SetLength(changeLength, use->change.Length());
    return result;
}

ZUNT_EXPORT int ExcGetCommandChange(ExcHandle* handle, int size, void* buffer, int* length) {
    const ExcHandleUse use(handle);
    if (!use) return kExcResultFailed;
    SetLength(length, use->change.Length());
    const int result = CopyOut(use->change.Text(), use->change.Length(), size, buffer);
    // Read once: taken lines are gone.
    if (result == 0) use->change.Clear();
    return result;
}

ZUNT_EXPORT int ExcGetCommandBase(ExcHandle* handle, int size, void* buffer, int* length) {
    const ExcHandleUse use(handle);
    if (!use) return kExcResultFailed;
    SetLength(length, use->base.Length());
    return CopyOut(use->base.Text(), use->base.Length(), size, buffer);
}

ZUNT_EXPORT int ExcGetCommandValue(ExcHandle* handle, const char* name, int acceptableOnly, int size, void* buffer,
                                   int* length) {
    const ExcHandleUse use(handle);
    if (!use) return kExcResultFailed;
    SetLength(length, 0);
    PjlTextBuffer list;
    if (ExcListCommandValues(*use, name, acceptableOnly != 0, list) != 0 || list.Failed()) return kExcResultFailed;
    SetLength(length, list.Length());
    return CopyOut(list.Text(), list.Length(), size, buffer);
}
