// The driver's machine-wide registry values, the stored printer name, and folders named
// by printer data.
#pragma once
#include "zunt/context/driver_context.h"

#include <cstdint>

inline constexpr char16_t kDriverRegistryKey[] = u"SOFTWARE\\TAVIK\\ZuntDrv";

// A value under HKEY_LOCAL_MACHINE `key` into `buffer` (size in bytes; on success `size`
// holds the bytes read). True on success.
bool SysReadRegistryValue(const WCHAR* key, const WCHAR* name, void* buffer, DWORD* size);
// Creates the key when missing and writes the value.
bool SysWriteRegistryValue(const WCHAR* key, const WCHAR* name, const void* data, DWORD size, DWORD type);
// A text value of the driver's key into `buffer` (size in bytes), always terminated. A
// value that does not fit with its terminator fails.
bool SysReadDriverRegistry(const WCHAR* name, WCHAR* buffer, DWORD size);
// Writes REG_SZ text of `byteCount` bytes under the driver's key.
bool SysWriteDriverRegistry(const WCHAR* name, const WCHAR* text, DWORD byteCount);

// Companion applications: kind 2 the job-binding application (a non-zero "INSTALL_COUNT"
// under Software\TAVIK\Toolhub\Stackmate), kind 8 the preview application (a non-zero
// "VERSION" under Software\TAVIK\Toolhub\Preview). 1 installed; 0, and for any other kind.
int SysIsCompanionInstalled(std::uint32_t kind, DriverContext* ctx);
// The custom-setup switch: the first 16 bits of "SaveDeviceSetup" under
// Software\TAVIK\ZuntDrvCustomSetup are 1.
int SysIsSaveDeviceSetupOn(DriverContext* ctx);

// Printer data "ZUNTPrinterName" (up to 522 bytes) into `buffer` (261 characters). True when
// read.
bool PrnReadStoredPrinterName(HANDLE hPrinter, WCHAR* buffer);

// A data folder named by the printer-data value `name`: "%SYSTEMROOT%..." under the Windows
// directory, or a folder as written; either must exist, and gets "\_zunt" appended.
// "%USERPROFILE%..." stands for the printer's per-user data folder itself. -1 when no
// per-user folder (or no memory), 0 when the value is missing, empty or not usable, 1 when
// usable; with `out`, the folder is copied there and a folder that does not fit gives 0.
int PathFromPrinterDataDir(HANDLE hPrinter, const WCHAR* name, WCHAR* out, std::uint32_t capacity);
