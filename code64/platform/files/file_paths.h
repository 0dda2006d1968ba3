// Internal: resolving Windows names of files and folders to host paths with the
// last-error codes Windows gives for missing names.
#pragma once

#include "base/machine.h"

#include <string>

namespace zunt::win {

// The name must exist: ERROR_FILE_NOT_FOUND when only the last component is missing,
// ERROR_PATH_NOT_FOUND when a folder on the way is.
DWORD ResolveExisting(const WCHAR* name, MappedPath& out);
// The name may be missing but its folder must exist (ERROR_PATH_NOT_FOUND otherwise).
DWORD ResolveForCreate(const WCHAR* name, MappedPath& out);
std::string HostParent(const std::string& host);

}  // namespace zunt::win
