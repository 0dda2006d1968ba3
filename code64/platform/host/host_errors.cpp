/*
 * Maps the errno of a failed host call to a Windows code through one stateless switch; the
 * caller's `missing` sways ENOENT alone, and `otherwise` answers for unlisted values.
 */
#include "host/host_errors.h"

#include "base/errors.h"

#include <cerrno>

namespace zunt::win {

DWORD ErrorFromErrno(int err, MissingIs missing, DWORD otherwise) {
  switch (err) {
    case ENOENT:
      return missing == MissingIs::File ? ERROR_FILE_NOT_FOUND : ERROR_PATH_NOT_FOUND;
    case ENOTDIR:
      return ERROR_PATH_NOT_FOUND;
    case EEXIST:
      return ERROR_FILE_EXISTS;
    case EACCES:
    case EPERM:
    case EROFS:
    // ReadHostFile answers a folder with this same code without an errno.
    case EISDIR:
      return ERROR_ACCESS_DENIED;
    case ENOTEMPTY:
      return ERROR_DIR_NOT_EMPTY;
    case ENOSPC:
    case EDQUOT:
      return ERROR_DISK_FULL;
    case ENAMETOOLONG:
      return ERROR_FILENAME_EXCED_RANGE;
    case EMFILE:
    case ENFILE:
      return ERROR_TOO_MANY_OPEN_FILES;
    case ENOMEM:
      return ERROR_NOT_ENOUGH_MEMORY;
    default:
      return otherwise;
  }
}

}  // namespace zunt::win
