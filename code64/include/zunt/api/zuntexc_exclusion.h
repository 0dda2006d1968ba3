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
// The pending change lines; read once. A line with an empty value names a command of the
// base that the printer cannot take (a word or number it does not know, or a value the
// rules left that no word says): it is left out of the base.
using PFN_ExcGetCommandChange = int (*)(ExcHandle* handle, int size, void* buffer, int* length);
// The base as the rules left it.
using PFN_ExcGetCommandBase = int (*)(ExcHandle* handle, int size, void* buffer, int* length);
// The words a command may take; with `acceptableOnly` only those the rules would keep now.
using PFN_ExcGetCommandValue = int (*)(ExcHandle* handle, const char* name, int acceptableOnly, int size,
                                       void* buffer, int* length);
}

// --- Queries ----------------------------------------------------------------------------------
// Read calls like the ones above; they change nothing an application sees (the watermark
// list leaves the handle's device mode as it was).

// Bytes of the ANSI device mode (a DEVMODEA followed by the driver's private part).
inline constexpr int kExcAnsiDevmodeSize = 1172;
// ExcGetWaterMarkList: text watermarks (0) or image watermarks (any other value).
inline constexpr int kExcTextWatermarks = 0;
inline constexpr int kExcImageWatermarks = 1;

extern "C" {
// The words a printer option (COLLATE, OUTBIN, TRAY, PAPER) allows on the installed
// hardware; nothing for any other name.
using PFN_ExcGetPrinterOption = int (*)(ExcHandle* handle, const char* name, int size, char* buffer, int* length);
// A printer value (MEMORYSIZE, USERCODE, the roll and tray papers, orientations, media) as
// its word; a text comes in double quotes.
using PFN_ExcGetPrinterValue = int (*)(ExcHandle* handle, const char* name, int size, char* buffer, int* length);
// The stored watermarks of one kind as PJL SET lines: a block per watermark ended by a
// NUL, and one more NUL after the last.
using PFN_ExcGetWaterMarkList = int (*)(ExcHandle* handle, int selector, int size, void* buffer, int* length);
// The printer's settings INI as an ANSI path (the user's own on a terminal server).
using PFN_ExcGetIniFileName = int (*)(const char* printerName, int size, void* buffer, int* length);
// The printer's device mode rebuilt from its defaults and stored settings (flags 1, the
// only one), as kExcAnsiDevmodeSize bytes whose dmDeviceName is the name given, cut to
// 31 bytes. A null or small buffer answers 1 with the size whatever the flags.
using PFN_ExcGetDriverDevmode = int (*)(const char* printerName, int flags, int size, void* devmodeA, int* length);
}
