// Names composed inside the Windows, system and driver directories, and names written
// relative to the system directory or with the "%SYSTEMDRIVE%" / "%SYSTEMROOT%" prefixes.
//
// Every composing operation writes into the caller's buffer (size in characters) and
// returns it. A result that does not fit, or a directory that cannot be had, leaves the
// buffer empty; callers test the first character.
#pragma once
#include "zunt/context/driver_context.h"

#include <cstdint>
#include <string_view>

// Copies text with its terminator when it fits `size`, else empties the buffer. The
// buffer; null stays null.
WCHAR* PathPutText(WCHAR* buffer, std::uint32_t size, std::u16string_view text);
// A name whose second character is ':' (drive letter and colon); UNC names are not.
bool PathIsAbsolute(const WCHAR* name);
// ASCII letters compared without case (the prefixes the driver knows are ASCII).
bool PathStartsWithIgnoringCase(std::u16string_view text, std::u16string_view prefix);

// GetSystemWindowsDirectoryW into the buffer; always 1.
int PathGetSystemWindowsDirectory(WCHAR* buffer, std::uint32_t size);
// GetSystemDirectoryW into the buffer: its length, 0 on failure (the context is not used).
std::uint32_t PathGetSystemDirectory(WCHAR* buffer, std::uint32_t size, DriverContext* ctx = nullptr);
// The directory, "\" and the name. Null buffer or name, or size 0: the buffer untouched.
WCHAR* PathInWindowsDir(WCHAR* buffer, std::uint32_t size, const WCHAR* name);
WCHAR* PathInSystemDir(WCHAR* buffer, std::uint32_t size, const WCHAR* name);
// The directory of the printer's driver file (DRIVER_INFO_3 pDriverPath up to and with
// its last '\') and the name. Without driver information the buffer is emptied.
WCHAR* PathInDriverDir(WCHAR* buffer, std::uint32_t size, const WCHAR* name, HANDLE hPrinter);
// In place: a name without drive letter becomes the driver directory and the name;
// unchanged when there is no driver directory or the result does not fit.
WCHAR* PathMakeDriverDirRelative(WCHAR* path, std::uint32_t capacity, DriverContext* ctx);
// Just the driver directory, with its closing '\'.
WCHAR* PathGetDriverDirOfHandle(WCHAR* buffer, std::uint32_t size, HANDLE hPrinter);
// A name with n leading "..\" resolved against the system directory: C:\WINDOWS\system32
// and ..\a.ini give C:\WINDOWS\a.ini. No leading "..\", or more than the directory has
// separators: empty.
WCHAR* PathInSystemDirParent(WCHAR* buffer, std::uint32_t size, const WCHAR* name);
// The system drive's root (first three characters of the system directory) + rest, and
// the Windows directory + "\" + rest.
WCHAR* PathInSystemDrive(WCHAR* buffer, std::uint32_t size, const WCHAR* rest, DriverContext* ctx = nullptr);
WCHAR* PathInSystemRoot(WCHAR* buffer, std::uint32_t size, const WCHAR* rest, DriverContext* ctx = nullptr);
// In place: an absolute name stays (true); "%SYSTEMDRIVE%" or "%SYSTEMROOT%" (any case)
// at the start of a name under 260 characters is expanded (true when the result is not
// empty); any other name stays and gives false.
bool PathExpandSystemPrefix(WCHAR* name, std::uint32_t size, DriverContext* ctx = nullptr);
