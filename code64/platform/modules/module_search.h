// Internal: from the name given to LoadLibrary to the file that is loaded.
#pragma once

#include "base/wintypes.h"
#include "host/host_paths.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace zunt::win {

struct ModuleName {
  std::u16string name;  // as given, with ".dll" added when the leaf had no extension
  std::u16string leaf;  // file name part of `name`
  bool hasFolder = false;
};

// Normalises a module name. Fails with ERROR_INVALID_PARAMETER (empty) or
// ERROR_MOD_NOT_FOUND (no file name in it).
DWORD ParseModuleName(std::u16string_view given, ModuleName& out);
// True when the leaf name is listed in "absent_modules" (case-insensitive; listed names
// without extension mean "<name>.dll").
bool IsAbsentModule(std::u16string_view leaf);

struct ModuleFile {
  std::string host;        // host path to dlopen
  std::u16string windows;  // Windows path reported by GetModuleFileNameW
  uint64_t device = 0;
  uint64_t inode = 0;
  HostPathInfo state;  // as found: a data-file image of it is reused while it stands
};

// Finds the file: the mapped path for a name with a folder; else the machine's System32,
// then the folders of ZUNT_MODULE_PATH. ERROR_MOD_NOT_FOUND when there is none.
DWORD LocateModule(const ModuleName& name, ModuleFile& out);

}  // namespace zunt::win
