// The per-context paths of the driver's files: the driver directory and the files in
// it, the model and install INIs, the settings INI, the language resource libraries,
// the help file, and the DriverID of the model INI. Each path is built into a bounded
// buffer and is empty when it cannot be built whole. Context forms keep their result in
// the work area: the settings, model and install INI paths in fields of their own,
// filled on first use; every other path built on the driver directory in the
// driver-directory field, valid until the next such call.
#pragma once
#include "zunt/context/driver_context.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string_view>

inline constexpr std::size_t kPathCapacity = 260;

// Driver directory with a trailing backslash: the directory of the driver file, else
// the system directory's spooler driver folder of this platform.
const WCHAR* CtxGetDriverDirectory(DriverContext* ctx);
WCHAR* CtxQueryDriverDirectory(HANDLE hPrinter, WCHAR* buffer, std::size_t capacity = kPathCapacity);
const WCHAR* CtxGetDriverFilePath(DriverContext* ctx, const WCHAR* fileName);
WCHAR* CtxMakeDriverFilePath(HANDLE hPrinter, WCHAR* buffer, const WCHAR* fileName,
                             std::size_t capacity = kPathCapacity);

// The model INI: its name when absolute, else in the driver directory.
const WCHAR* CtxGetModelIniPath(DriverContext* ctx);
WCHAR* CtxBuildModelIniPath(HANDLE hPrinter, WCHAR* buffer, std::size_t capacity = kPathCapacity);
// The install INI in the driver directory.
const WCHAR* CtxGetInstallIniPath(DriverContext* ctx);

// Looks a folder up into a buffer: its length, or 0 when there is none.
using FolderLookup = std::function<std::size_t(WCHAR* buffer, std::size_t capacity)>;
// The settings INI: `name` as it is when absolute; else the user folder + "\" + name
// when `perUser` and that folder is found, else the machine folder + "\" + name. False
// (and `out` empty) when no folder is found or the path does not fit.
bool PathComposeSettingsIni(WCHAR* out, std::size_t capacity, const WCHAR* name, bool perUser,
                            const FolderLookup& userFolder, const FolderLookup& machineFolder);
// The context's settings INI (per user on a terminal server unless the context is of
// the machine-settings kind). Empty when it cannot be built; tried again next time.
const WCHAR* CtxGetSettingsIniPath(DriverContext* ctx);
// The settings INI in the per-user folder (which 1) or the machine folder (otherwise)
// of a printer: 1, or 0 with the buffer empty.
int CtxBuildSettingsIniPath(WCHAR* buffer, std::size_t capacity, std::uint32_t which, HANDLE hPrinter);
int CtxBuildSettingsIniPathFromInfo(WCHAR* buffer, std::size_t capacity, std::uint32_t which, HANDLE hPrinter,
                                    const PRINTER_INFO_2W* info);

// A resource library file name from the printer description: a leaf name only (no
// separator, no ':', no "..").
bool PathIsResourceLibraryName(std::u16string_view name);
// directory + name with the two characters before the last '.' replaced by the
// language code; false (out empty) when the name is not a leaf, has no two characters
// before its '.', the code is not two characters, or the path does not fit.
bool PathBuildResourceLibraryPath(WCHAR* out, std::size_t capacity, std::u16string_view directory,
                                  std::u16string_view name, std::u16string_view code);
// directory + name with the characters at length - 8, - 6 and - 5 of the path replaced
// by 'C', 'X', 'X'; the name must be a leaf of at least 8 characters with a three-letter
// extension, so that every replaced character lies in front of its '.'.
bool PathBuildNeutralResourceLibraryPath(WCHAR* out, std::size_t capacity, std::u16string_view directory,
                                         std::u16string_view name);
// The path with the text after its last '.' replaced by `extension` (same length only).
bool PathReplaceExtension(WCHAR* path, std::u16string_view extension);

const WCHAR* CtxGetResourceDllPath(DriverContext* ctx);
const WCHAR* CtxGetNeutralResourceDllPath(DriverContext* ctx);
// The resource library's language code is "jp" in any case.
bool CtxIsJapaneseResource(DriverContext* ctx);
// driver directory + the printer data "HelpFileName"; without it, the resource library
// path with "hlp" as its extension. Empty when neither can be built.
const WCHAR* CtxGetHelpFilePath(DriverContext* ctx);

// zdmDriverID := "DriverID" of the driver-name section of the model INI when its path is
// absolute (0 when the key is missing), else 0.
void CtxLoadDriverId(DriverContext* ctx);

// The context's last error: a system error code or a settings-file result 0-3.
void CtxSetLastError(DriverContext* ctx, std::int32_t code);
std::int32_t CtxGetLastError(const DriverContext* ctx);
