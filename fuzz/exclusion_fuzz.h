// The PJL command exclusion of the service library as an application calls it, for the
// fuzz targets of its inputs: the exports linked in (the same code zuntexc.dll exports)
// and one handle on the sample printer kept for the process.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "core/library_kind.h"
#include "windows.h"
#include "fuzz_machine.h"
#include "service/pjl_lines.h"
#include "zunt/api/zuntexc_exclusion.h"

extern "C" {
ExcHandle* ExcGetExclusive(const char* printerName);
void ExcFreeExclusive(ExcHandle* handle);
int ExcSetCommandBase(ExcHandle* handle, const char* base, int* changeLength);
int ExcUpdateCommand(ExcHandle* handle, const char* line, int* changeLength);
int ExcGetCommandChange(ExcHandle* handle, int size, void* buffer, int* length);
int ExcGetCommandBase(ExcHandle* handle, int size, void* buffer, int* length);
int ExcGetCommandValue(ExcHandle* handle, const char* name, int acceptableOnly, int size, void* buffer, int* length);
}

namespace zunt::fuzz {

// The handle, opened once (the machine and printer made first).
inline ExcHandle* ExclusionHandle() {
    static ExcHandle* const handle = [] {
        CoreSetLibraryKind(LibraryKind::Service);
        FuzzSamplePrinter();
        // Every context reopen loads and frees the job-control library; held once here it
        // is never unmapped under the fuzzer, whose counters cover its code too.
        LoadLibraryW(u"C:\\Windows\\System32\\spool\\drivers\\x64\\3\\QARJC64.DLL");
        return ExcGetExclusive("ZUNT Sample");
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
