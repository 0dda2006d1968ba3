// comctl32.dll as the driver loads it by name: DllGetVersion of the classic common
// controls (5.82), which have no visual styles.
#include "base/wintypes.h"

typedef struct _DLLVERSIONINFO {
  DWORD cbSize;
  DWORD dwMajorVersion;
  DWORD dwMinorVersion;
  DWORD dwBuildNumber;
  DWORD dwPlatformID;
} DLLVERSIONINFO;
static_assert(sizeof(DLLVERSIONINFO) == 20);

extern "C" __attribute__((visibility("default"))) HRESULT WINAPI DllGetVersion(DLLVERSIONINFO* info) {
  if (!info || info->cbSize < sizeof(DLLVERSIONINFO)) return E_INVALIDARG;
  info->dwMajorVersion = 5;
  info->dwMinorVersion = 82;
  info->dwBuildNumber = 7601;
  info->dwPlatformID = 2;  // DLLVER_PLATFORM_NT
  return S_OK;
}
