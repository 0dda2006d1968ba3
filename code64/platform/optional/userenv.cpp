// userenv.dll: the profile folder of a token's user.
#include "base/errors.h"
#include "base/machine.h"
#include "optional/shell.h"
#include "security/security.h"

#include <cstring>
#include <string>
#include <type_traits>

WINAPI_EXPORT BOOL WINAPI GetUserProfileDirectoryW(HANDLE token, LPWSTR profileDir, LPDWORD size) {
  if (!size) {
    zunt::win::SetCallError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  // The token must be one that may be queried; its user is the machine's user.
  DWORD needed = 0;
  if (!GetTokenInformation(token, TokenUser, nullptr, 0, &needed) && GetLastError() != ERROR_INSUFFICIENT_BUFFER)
    return FALSE;
  std::u16string profile = zunt::win::ProfileDirectory(zunt::win::MachineSettingW("user"));
  DWORD length = static_cast<DWORD>(profile.size() + 1);
  if (!profileDir || *size < length) {
    *size = length;
    zunt::win::SetCallError(ERROR_INSUFFICIENT_BUFFER);
    return FALSE;
  }
  std::memcpy(profileDir, profile.c_str(), length * sizeof(WCHAR));
  *size = length;
  return TRUE;
}

static_assert(std::is_same_v<decltype(&GetUserProfileDirectoryW), GetUserProfileDirectoryWFn>);
