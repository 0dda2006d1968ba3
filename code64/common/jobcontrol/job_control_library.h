// Binding the maker's job-control library QARJC64.DLL from a printer's driver directory:
// the steps every client of the library shares (the interface library's, the graphics
// library's at print time, the service library's single reads).
#pragma once
#include "zunt/api/job_control_interface.h"

#include "windows.h"

#include <cstdint>

// Interface versions asked for, in order, ending in 0.
inline constexpr std::uint16_t kJcSupportedVersions[] = {kJobControlInterfaceVersion, 0};

struct JcLibrary {
    HMODULE module = nullptr;
    JcGetInterfaceProc getInterface = nullptr;
    JcDisposeInterfaceProc disposeInterface = nullptr;
};

// Loads QARJC64.DLL from the printer's driver directory and looks up JCGetInterface and
// JCDisposeInterface: 0, or the system error (never 0) with nothing left loaded.
DWORD JcLoadLibrary(HANDLE hPrinter, JcLibrary* library);
// Asks for each version of the zero-ended list in turn until the library grants one: 0
// with the table and the version, else the last result (a grant without a table counts as
// refused) with *table null.
std::uint32_t JcNegotiateInterface(const JcLibrary& library, const std::uint16_t* versions, void** table,
                                   std::uint16_t* version);
// Frees the library (the caller has given back every table first) and clears the record.
void JcFreeLibrary(JcLibrary* library);

// The library's Get in the text format. A value of `needed` bytes into `out` (`size`
// bytes): straight in when it fits, else through a buffer of its own of which the first
// `size` bytes are kept. Either way the last character within `size` bytes is 0, so a
// longer value is cut to the buffer. The library's result.
std::uint32_t JcReadValueInto(const JobControlInterface* table, void* job, std::uint32_t kind, std::uint32_t needed,
                              WCHAR* out, std::uint32_t size);
