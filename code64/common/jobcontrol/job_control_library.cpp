/*
 * Loads the job-control library for one printer and gets its interface table in two steps:
 * JcLoadLibrary fills a JcLibrary with the module and both entry points, then JcNegotiateInterface
 * calls the entry found there. The record is cleared when loading starts and again after freeing,
 * so null members mark it as unbound. JcReadValueInto comes later and works on a table and job
 * handle the caller already holds.
 */
#include "jobcontrol/job_control_library.h"

#include "storage/printer_paths.h"

#include <array>
#include <cstring>
#include <vector>

namespace {

template <typename Proc>
Proc Entry(HMODULE module, const char* name) {
    return reinterpret_cast<Proc>(reinterpret_cast<void*>(GetProcAddress(module, name)));
}

// A failure the system left without a code still reads as one.
DWORD FailureCode(DWORD fallback) {
    const DWORD error = GetLastError();
    return error ? error : fallback;
}

}  // namespace

DWORD JcLoadLibrary(HANDLE hPrinter, JcLibrary* library) {
    if (!library) return ERROR_INVALID_PARAMETER;
    *library = {};
    std::array<WCHAR, kPathCapacity + 1> path{};
    if (!CtxMakeDriverFilePath(hPrinter, path.data(), u"QARJC64.DLL", path.size())[0]) return ERROR_PATH_NOT_FOUND;
    library->module = LoadLibraryW(path.data());
    if (!library->module) return FailureCode(ERROR_MOD_NOT_FOUND);
    library->getInterface = Entry<JcGetInterfaceProc>(library->module, "JCGetInterface");
    library->disposeInterface = Entry<JcDisposeInterfaceProc>(library->module, "JCDisposeInterface");
    if (library->getInterface && library->disposeInterface) return 0;
    // Taken before the library is freed, since FreeLibrary can replace the thread's last error.
    const DWORD error = FailureCode(ERROR_PROC_NOT_FOUND);
    JcFreeLibrary(library);
    return error;
}

std::uint32_t JcNegotiateInterface(const JcLibrary& library, const std::uint16_t* versions, void** table,
                                   std::uint16_t* version) {
    std::uint32_t result = ERROR_NOT_SUPPORTED;
    if (table) *table = nullptr;
    if (!library.getInterface || !versions || !table) return result;
    for (; *versions; ++versions) {
        if (version) *version = *versions;
        void* granted = nullptr;
        result = library.getInterface(*versions, &granted);
        if (result == 0 && granted) {
            *table = granted;
            return 0;
        }
        // A grant without a table must not leave 0 behind, or the caller would read the last
        // refusal as success.
        if (result == 0) result = ERROR_INVALID_DATA;
    }
    return result;
}

void JcFreeLibrary(JcLibrary* library) {
    if (!library) return;
    if (library->module) FreeLibrary(library->module);
    *library = {};
}

std::uint32_t JcReadValueInto(const JobControlInterface* table, void* job, std::uint32_t kind, std::uint32_t needed,
                              WCHAR* out, std::uint32_t size) {
    std::uint32_t result;
    if (needed <= size) {
        result = table->JcIfGetValue(job, kind, kJobValueText, out, size, &needed);
    } else {
        std::vector<std::uint8_t> whole(needed, 0);
        result = table->JcIfGetValue(job, kind, kJobValueText, whole.data(), needed, &needed);
        // `needed` was above `size` when the buffer was made, so this copy stays inside it.
        std::memcpy(out, whole.data(), size);
    }
    // The index counts characters, not bytes: a `size` of 64 ends at out[31]. `size` must cover at
    // least one WCHAR.
    out[size / sizeof(WCHAR) - 1] = 0;
    return result;
}
