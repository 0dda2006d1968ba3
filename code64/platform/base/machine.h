// The simulated machine: one host folder (ZUNT_MACHINE) holding drives, registry, spooler
// and the machine's settings. Functions with the Zunt prefix are the stand-in's own
// administration interface, used by the host program and the tests; they are not Windows.
#pragma once

#include "base/wintypes.h"

#include <string>
#include <string_view>

// Lays out a fresh machine in hostDir (created when missing) with default settings:
// drive C: with Windows, System32, the x64 driver directory, ProgramData and the current
// user's profile. Returns TRUE on success. Existing content is kept.
WINAPI_EXPORT BOOL ZuntMachineCreate(const char* hostDir);
// Reads or writes one machine setting (UTF-8). Get returns the length copied (0 when
// unset); Set with a null value removes the setting. Settings are shared by every process
// using the machine.
WINAPI_EXPORT BOOL ZuntMachineSetSetting(const char* key, const char* value);
WINAPI_EXPORT DWORD ZuntMachineGetSetting(const char* key, char* buffer, DWORD size);
// The machine's change stamp, for caches of results derived from what the machine holds.
// Two equal stamps taken in one process mean that nothing the process can read of the
// machine through the stand-in changed in between: the spooler's records, the registry,
// the machine settings, files' times, and every file and folder under the drives that the
// process has looked at. FALSE when the stand-in cannot vouch for that (no machine, or a
// change could go unseen): then nothing derived may be kept or reused.
struct ZUNT_CHANGE_STAMP {
  ULONGLONG values[8];
  bool operator==(const ZUNT_CHANGE_STAMP&) const = default;
};
WINAPI_EXPORT BOOL ZuntMachineChangeStamp(ZUNT_CHANGE_STAMP* stamp);

namespace zunt::win {

// Setting keys and their defaults.
//   user            current user name ("User")
//   administrator   1 when the user is in BUILTIN\Administrators ("1")
//   version         major.minor.build ("10.0.19045")
//   product_type    1 workstation, 2 domain controller, 3 server ("1")
//   service_pack    service-pack major ("0")
//   terminal_server 1 when terminal services run in application mode ("0")
//   country         LOCALE_ICOUNTRY of the user's locale ("1")
//   lcid            user locale id ("1033")
//   acp             ANSI code page, 1252 or 932 ("1252")
//   computer        computer name ("ZUNTHOST")
//   absent_modules  comma-separated module names that LoadLibrary must not find ("")
//   deny_set_dacl   1 when the user may not change DACLs of files ("0")
//   tick_count      fixed GetTickCount value when set (tests); else the real clock
//   local_time      fixed local time "YYYY-MM-DD hh:mm:ss.mmm" when set; else the real clock

// Host folder of the machine: ZUNT_MACHINE, or empty when unset.
std::string MachineRoot();
std::string MachineSetting(std::string_view key, std::string_view fallback = {});
std::u16string MachineSettingW(std::string_view key, std::u16string_view fallback = {});
long MachineSettingInt(std::string_view key, long fallback);
bool SetMachineSetting(std::string_view key, const char* value);

// Host path of a folder of the machine outside its drives ("registry", "spooler", "locks").
std::string MachineArea(std::string_view area);

// Maps a Windows path ("C:\Dir\File", "\\?\C:\...", "\Dir" on the current drive, or a path
// relative to the current directory) to its host path. Each existing component is matched
// case-insensitively and takes its on-disk case; the rest keep the case given. '/' counts
// as '\'; "." and ".." are resolved; trailing dots and blanks of components are dropped.
// Returns ERROR_SUCCESS, or ERROR_INVALID_NAME (bad characters), ERROR_BAD_NETPATH (UNC),
// ERROR_PATH_NOT_FOUND (unknown drive or no machine), ERROR_FILENAME_EXCED_RANGE.
struct MappedPath {
  std::string host;           // host path
  std::u16string windows;     // normalised Windows path, on-disk case where it exists
  bool exists = false;        // the whole path exists
  bool plainFile = false;     // it exists as a regular file, not through a link
};
DWORD MapWindowsPath(std::u16string_view windowsPath, MappedPath& out);
DWORD MapWindowsPath(const WCHAR* windowsPath, MappedPath& out);

// The host path a Windows path names when each of its components exists in the case
// given, as MapWindowsPath finds it then; without looking at the path itself. A drive's
// root gives ERROR_PATH_NOT_FOUND. Both put the process's change watch on the folders of
// the path they give (host/change_watch.h) before the caller or they look at it.
DWORD ExactHostPath(std::u16string_view windowsPath, std::string& host);

// Normalises a Windows path without touching the disk (GetFullPathNameW's rules).
DWORD NormalizeWindowsPath(std::u16string_view windowsPath, std::u16string& out);

// Well-known Windows folders of the machine.
std::u16string WindowsDirectory();      // C:\Windows
std::u16string SystemDirectory();       // C:\Windows\System32
std::u16string DriverDirectory();       // C:\Windows\System32\spool\drivers\x64\3
std::u16string ProfileDirectory(std::u16string_view user);  // C:\Users\<user>

}  // namespace zunt::win
