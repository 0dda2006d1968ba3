/*
 * Maps a name to a host path and turns what is missing into an error code. Both resolvers share
 * one mapping step; ResolveExisting adds the demand that the name itself exists.
 */
#include "files/file_paths.h"

#include "base/errors.h"
#include "host/host_paths.h"

namespace zunt::win {

std::string HostParent(const std::string& host) {
  size_t slash = host.find_last_of('/');
  // /a/b gives /a, while /a and a name without a slash both give /.
  return slash == std::string::npos || slash == 0 ? std::string("/") : host.substr(0, slash);
}

DWORD ResolveForCreate(const WCHAR* name, MappedPath& out) {
  if (!name) return ERROR_PATH_NOT_FOUND;
  if (!*name) return ERROR_PATH_NOT_FOUND;
  if (DWORD err = MapWindowsPath(name, out); err != ERROR_SUCCESS) return err;
  if (!out.exists && !IsHostFolder(HostParent(out.host))) return ERROR_PATH_NOT_FOUND;
  return ERROR_SUCCESS;
}

DWORD ResolveExisting(const WCHAR* name, MappedPath& out) {
  if (DWORD err = ResolveForCreate(name, out); err != ERROR_SUCCESS) return err;
  return out.exists ? ERROR_SUCCESS : ERROR_FILE_NOT_FOUND;
}

}  // namespace zunt::win
