// The folders the settings INI can lie in: the printer's machine data folder and the
// user's own data folder, with the terminal-server test that chooses between them.
// They come from the storage layer's data folders; a lookup that finds no folder gives
// 0, and the settings INI path then stays empty rather than naming a wrong file.
#pragma once
#include "zunt/context/driver_context.h"

#include <cstddef>

// Whether the system is a terminal server (asked with a printer handle).
bool CtxSettingsIniOnTerminalServer(HANDLE hPrinter);
// Each writes the folder (without a trailing backslash) and returns its length, or 0
// (buffer emptied) when there is none or it does not fit `capacity` units.
std::size_t CtxSettingsIniUserFolder(DriverContext* ctx, WCHAR* buffer, std::size_t capacity);
std::size_t CtxSettingsIniUserFolderOfHandle(HANDLE hPrinter, WCHAR* buffer, std::size_t capacity);
std::size_t CtxSettingsIniMachineFolder(DriverContext* ctx, WCHAR* buffer, std::size_t capacity);
std::size_t CtxSettingsIniMachineFolderOfHandle(HANDLE hPrinter, WCHAR* buffer, std::size_t capacity);
std::size_t CtxSettingsIniMachineFolderOfInfo(HANDLE hPrinter, const PRINTER_INFO_2W* info, WCHAR* buffer,
                                              std::size_t capacity);
