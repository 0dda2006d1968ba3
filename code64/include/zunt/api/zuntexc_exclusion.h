// The PJL command exclusion of the service library zuntexc.dll, as an outside application
// sees it: the Exc* exports (looked up by name with GetProcAddress). An application opens
// a handle on a printer, loads a base of PJL SET lines, offers changes one line at a
// time and reads back the lines the printer's option rules changed.
//
// Texts are ANSI (the system code page) and NUL-terminated. Every line the library writes
// reads "@PJL SET " NAME " = " VALUE " \r\n"; word lists are NUL-separated with a final
// extra NUL.
//
// Read calls take (buffer size, buffer, needed-length pointer) and answer 0 done (the
// needed length counts the terminating NULs; 0 when there is nothing), 1 buffer too small
// (the needed length is given, nothing is copied; a null buffer counts as size 0) or -1
// failure. The length pointer may be null.
#pragma once
#include <cstdint>

// Opaque to applications.
struct ExcHandle;

// ExcSetCommandBase and ExcUpdateCommand.
inline constexpr int kExcNoChanges = 0;
inline constexpr int kExcChangesPending = 1;
inline constexpr int kExcFailed = -1;
inline constexpr int kExcBaseRefused = -2;  // no base, or one of APLPAGESIZE, APLPAGELAYOUT, PAPER, TRAY missing

extern "C" {
// A new handle on the printer, or null.
using PFN_ExcGetExclusive = ExcHandle* (*)(const char* printerName);
// Null does nothing.
using PFN_ExcFreeExclusive = void (*)(ExcHandle* handle);
// 0 taken as given, 1 the rules changed some lines (read them with ExcGetCommandChange),
// -1 a malformed line or failure, -2 refused.
using PFN_ExcSetCommandBase = int (*)(ExcHandle* handle, const char* base, int* changeLength);
// One PJL SET line. 0 taken as given (or a command the base does not hold), 1 change
// lines pending, -1 malformed or failure.
using PFN_ExcUpdateCommand = int (*)(ExcHandle* handle, const char* line, int* changeLength);
// The pending change lines; read once.
using PFN_ExcGetCommandChange = int (*)(ExcHandle* handle, int size, void* buffer, int* length);
// The base as the rules left it.
using PFN_ExcGetCommandBase = int (*)(ExcHandle* handle, int size, void* buffer, int* length);
// The words a command may take; with `acceptableOnly` only those the rules would keep now.
using PFN_ExcGetCommandValue = int (*)(ExcHandle* handle, const char* name, int acceptableOnly, int size,
                                       void* buffer, int* length);
}
