// Internal: the one translation of a host errno into a Windows error code.
#pragma once

#include "base/wintypes.h"

namespace zunt::win {

// Windows tells a missing leaf (ERROR_FILE_NOT_FOUND: an open or a read of a file that is
// not there) from a missing folder on the way (ERROR_PATH_NOT_FOUND: a create in a folder
// that is not there); ENOENT carries no such difference, so each call says which it is.
enum class MissingIs { File, Path };

// The Windows error for `err` (an errno of a failed host call). ENOTDIR is always
// ERROR_PATH_NOT_FOUND; errors with no Windows counterpart give `otherwise`.
DWORD ErrorFromErrno(int err, MissingIs missing, DWORD otherwise);

}  // namespace zunt::win
