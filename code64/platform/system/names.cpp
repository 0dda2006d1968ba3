// User and computer names from the machine's settings.
#include "base/errors.h"
#include "base/machine.h"
#include "strings/codepage.h"
#include "system/system.h"

#include <cstring>
#include <string>

BOOL WINAPI GetUserNameW(LPWSTR lpBuffer, LPDWORD pcbBuffer) {
  // Size 0 with a null buffer passes as a size query: the needed size is at least 1, so the call
  // ends in the branch that reports it and the copy is not reached.
  if (!pcbBuffer || (*pcbBuffer > 0 && !lpBuffer)) {
    zunt::win::SetCallError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  std::u16string name = zunt::win::MachineSettingW("user", u"User");
  DWORD needed = static_cast<DWORD>(name.size() + 1);
  // The terminator is included: the default "User" needs 5.
  if (*pcbBuffer < needed) {
    *pcbBuffer = needed;
    zunt::win::SetCallError(ERROR_INSUFFICIENT_BUFFER);
    return FALSE;
  }
  std::memcpy(lpBuffer, name.c_str(), needed * sizeof(WCHAR));
  *pcbBuffer = needed;
  return TRUE;
}

// The name is converted before it is measured, so the sizes are bytes in the ANSI code page and
// can differ from the character count GetUserNameW gives.
BOOL WINAPI GetUserNameA(LPSTR lpBuffer, LPDWORD pcbBuffer) {
  if (!pcbBuffer || (*pcbBuffer > 0 && !lpBuffer)) {
    zunt::win::SetCallError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  std::string name = zunt::win::WideToAnsi(zunt::win::MachineSettingW("user", u"User"));
  DWORD needed = static_cast<DWORD>(name.size() + 1);
  if (*pcbBuffer < needed) {
    *pcbBuffer = needed;
    zunt::win::SetCallError(ERROR_INSUFFICIENT_BUFFER);
    return FALSE;
  }
  std::memcpy(lpBuffer, name.c_str(), needed);
  *pcbBuffer = needed;
  return TRUE;
}

BOOL WINAPI GetComputerNameW(LPWSTR lpBuffer, LPDWORD nSize) {
  if (!nSize || (*nSize > 0 && !lpBuffer)) {
    zunt::win::SetCallError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  std::u16string name = zunt::win::MachineSettingW("computer", u"ZUNTHOST");
  // The two outcomes count differently: for the default "ZUNTHOST" a short buffer reports 9, with
  // the terminator, and success reports 8, without it.
  if (*nSize < name.size() + 1) {
    *nSize = static_cast<DWORD>(name.size() + 1);
    zunt::win::SetCallError(ERROR_BUFFER_OVERFLOW);
    return FALSE;
  }
  std::memcpy(lpBuffer, name.c_str(), (name.size() + 1) * sizeof(WCHAR));
  *nSize = static_cast<DWORD>(name.size());
  return TRUE;
}
