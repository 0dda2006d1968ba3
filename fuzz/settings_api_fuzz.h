// The settings interface of the service library as an application calls it, for the
// fuzz targets of its inputs: the exports linked in (the same code zuntexc.dll exports)
// and one handle on the sample printer kept for the process.
#pragma once
#include "core/library_kind.h"
#include "fuzz_machine.h"
#include "zunt/api/zuntdrv_api.h"

#include <cstdint>

extern "C" {
std::int32_t ZUNTDrvCheckAPIVer(const char* printerName);
std::int32_t ZUNTDrvInit(std::int32_t enable, const ZuntDrvInitRecord* record);
ZuntDrvHandle ZUNTDrvEnable(const char* printerName);
std::int32_t ZUNTDrvDisable(ZuntDrvHandle handle);
std::int32_t ZUNTDrvGetLastError(ZuntDrvHandle handle);
std::intptr_t ZUNTDrvGetCaps(ZuntDrvHandle handle, std::uint32_t id, void* buffer);
std::int32_t ZUNTDrvSetStatus(ZuntDrvHandle handle, std::uint32_t id, void* record, std::uint8_t* changed,
                              std::int32_t mode);
std::int32_t ZUNTDrvGetStatus(ZuntDrvHandle handle, std::uint32_t id, void* record, std::uint32_t callerVersion);
std::int32_t ZUNTDrvGetDevmode(ZuntDrvHandle handle, std::int32_t flags, void* out);
std::int32_t ZUNTDrvGetDevmodeEx(ZuntDrvHandle handle, std::int32_t flags, void* out, const void* in);
}

namespace zunt::fuzz {

inline constexpr char kSamplePrinterAnsi[] = "ZUNT Sample";

// A handle at the newest version, enabled once (the machine and printer made first).
inline ZuntDrvHandle SettingsApiHandle() {
    static const ZuntDrvHandle handle = [] {
        CoreSetLibraryKind(LibraryKind::Service);
        FuzzSamplePrinter();
        ZUNTDrvCheckAPIVer(kSamplePrinterAnsi);
        const ZuntDrvInitRecord init{0, kZuntDrvApiVersionMax};
        ZUNTDrvInit(1, &init);
        return ZUNTDrvEnable(kSamplePrinterAnsi);
    }();
    return handle;
}

}  // namespace zunt::fuzz
