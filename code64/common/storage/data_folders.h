// Where the driver's writable files live: the machine data folder of a printer, the data
// folder, and the per-user data folder, and names composed inside them.
//
// Lookups return the folder's length (0 when none) or 1/0, and leave the buffer (size in
// characters) empty when they find nothing.
#pragma once
#include "zunt/context/driver_context.h"

#include <cstdint>

inline constexpr char16_t kDataFolderLeaf[] = u"_zunt";

// Machine data folder: a connection's printer data "_ZUNTDirectoryClient" when it names a
// usable folder; else the registry value "_ZUNTDirectory" as stored (when not empty); else
// the system drive's root + "_zunt". The forms differ in how the connection test is made.
std::uint32_t PathGetMachineDataDir(WCHAR* buffer, std::uint32_t size, DriverContext* ctx);
std::uint32_t PathGetMachineDataDirOfHandle(WCHAR* buffer, std::uint32_t size, HANDLE hPrinter);
std::uint32_t PathGetMachineDataDirOfInfo(WCHAR* buffer, std::uint32_t size, HANDLE hPrinter,
                                          const PRINTER_INFO_2W* info);
// The system drive's root + "_zunt" (C:\_zunt).
std::uint32_t PathGetRootDataDir(WCHAR* buffer, std::uint32_t size);
// Data folder: the machine data folder on NT 5 and later, the system directory before.
std::uint32_t PathGetDataDir(WCHAR* buffer, std::uint32_t size, DriverContext* ctx);
std::uint32_t PathGetDataDirOfHandle(WCHAR* buffer, std::uint32_t size, HANDLE hPrinter);
std::uint32_t PathGetDataDirOfInfo(WCHAR* buffer, std::uint32_t size, HANDLE hPrinter, const PRINTER_INFO_2W* info);

// Per-user data folder: the folder of the context's settings INI when that is already an
// absolute path; else on Vista and later the user's LocalLow folder + "\_zunt"; on NT 5
// the profile folder + "\_zunt"; before, the system directory + "\tavik\_zunt\" + the
// profile folder's last component.
std::uint32_t PathGetUserDataDir(WCHAR* buffer, std::uint32_t size, DriverContext* ctx);
std::uint32_t PathGetUserDataDirOfHandle(WCHAR* buffer, std::uint32_t size, HANDLE hPrinter);
// FOLDERID_LocalAppDataLow through shell32.dll and ole32.dll, loaded for the call. 1 or 0.
int PathGetLocalAppDataLow(WCHAR* buffer, std::uint32_t size);
// The caller's profile folder through UserEnv.dll. Without one, the plain form falls back
// to the printer's machine data folder (1 when that gives a folder); the strict form 0.
// Called from inside a machine-folder lookup (a connection's client folder that names the
// user's profile), the fallback gives no folder: the machine folder is what is being sought.
int PathGetUserProfileDir(WCHAR* buffer, std::uint32_t size, HANDLE hPrinter);
int PathGetUserProfileDirStrict(WCHAR* buffer, std::uint32_t size, HANDLE hPrinter);

// Terminal server and not a machine-settings context: the context's files go to the
// per-user data folder.
bool PathUsesUserDataDir(DriverContext* ctx);
// The folder of the settings INI: the per-user data folder when PathUsesUserDataDir and it
// is found, else the data folder. Its length, 0 when none.
std::uint32_t PathGetSettingsDir(WCHAR* buffer, std::uint32_t size, DriverContext* ctx);
// The data folder + "\" + name, or an empty buffer. Null buffer or name, or size 0: the
// buffer untouched.
WCHAR* PathInDataDir(WCHAR* buffer, std::uint32_t size, const WCHAR* name, DriverContext* ctx);
// The data-folder copy name of a settings file: the folder (per-user as for the settings
// INI, without fallback), "\", the name's leaf with its extension made "zsr". 1 or 0.
int PathMakeDataCopyName(WCHAR* buffer, const WCHAR* name, std::uint32_t size, DriverContext* ctx);
