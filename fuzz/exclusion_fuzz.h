// The PJL command exclusion of the service library as an application calls it, for the
// fuzz targets of its inputs: the exports linked in (the same code zuntexc.dll exports)
// and one handle on the sample printer kept for the process.
#pragma once
#include "core/library_kind.h"
#include "fuzz_machine.h"
#include "service/pjl_lines.h"
#include "zunt/api/zuntexc_exclusion.h"

#include "windows.h"

#include <cstdint>
#include <string>
#include <vector>

extern "C" {
ExcHandle* ExcGetExclusive(const char* printerName);
void ExcFreeExclusive(ExcHandle* handle);
int ExcSetCommandBase(ExcHandle* handle, const char* base, int* changeLength);
int ExcUpdateCommand(ExcHandle* handle, const char* line, int* changeLength);
int ExcGetCommandChange(ExcHandle* handle, int size, void* buffer, int* length);
int ExcGetCommandBase(ExcHandle* handle, int size, void* buffer, int* length);
int ExcGetCommandValue(ExcHandle* handle, const char* name, int acceptableOnly, int size, void* buffer, int* length);
int ExcGetPrinterOption(ExcHandle* handle, const char* name, int size, char* buffer, int* length);
int ExcGetPrinterValue(ExcHandle* handle, const char* name, int size, char* buffer, int* length);
int ExcGetWaterMarkList(ExcHandle* handle, int selector, int size, void* buffer, int* length);
int ExcGetIniFileName(const char* printerName, int size, void* buffer, int* length);
int ExcGetDriverDevmode(const char* printerName, int flags, int size, void* devmodeA, int* length);
}

namespace zunt::fuzz {

inline constexpr char kExclusionPrinter[] = "ZUNT Sample";

// A base that holds every command the library requires, for targets that query a handle
// as an application does after loading its base.
inline constexpr char kExclusionSampleBase[] =
    "@PJL SET APLPAGESIZE = A4 \r\n@PJL SET APLPAGELAYOUT = PORTRAIT \r\n@PJL SET PAPER = A4 \r\n"
    "@PJL SET TRAY = ALL \r\n@PJL SET COPIES = 2 \r\n@PJL SET SCALETYPE = PAPERSCALE \r\n"
    "@PJL SET PAPERSCALEH = 100 \r\n@PJL SET MEDIATYPE = PLAIN \r\n@PJL SET COLLATE = SORT \r\n";

// The service library's process as the exports find it (the machine and printer made
// first); once.
inline void ExclusionSetUp() {
    static const bool done = [] {
        CoreSetLibraryKind(LibraryKind::Service);
        FuzzSamplePrinter();
        // Every context open loads and frees the job-control library; held once here it
        // is never unmapped under the fuzzer, whose counters cover its code too.
        LoadLibraryW(u"C:\\Windows\\System32\\spool\\drivers\\x64\\3\\QARJC64.DLL");
        return true;
    }();
    (void)done;
}

// The handle, opened once.
inline ExcHandle* ExclusionHandle() {
    static ExcHandle* const handle = [] {
        ExclusionSetUp();
        return ExcGetExclusive(kExclusionPrinter);
    }();
    return handle;
}

// A text of the read convention into a buffer of exactly its size; every line the
// library writes must read back to the end of the text.
inline std::string ReadExclusionText(int (*call)(ExcHandle*, int, void*, int*), ExcHandle* handle) {
    int length = 0;
    if (call(handle, 0, nullptr, &length) < 0 || length <= 0) return {};
    std::vector<char> text(static_cast<std::size_t>(length));
    if (call(handle, length, text.data(), &length) != 0) __builtin_trap();
    if (text.back() != '\0') __builtin_trap();
    const char* at = text.data();
    PjlSetLine line;
    for (std::int32_t used; (used = ParsePjlSetLine(at, line)) > 0;) at += used;
    if (*at != '\0') __builtin_trap();
    return std::string(text.data(), text.size() - 1);
}

}  // namespace zunt::fuzz
