// comctl32.dll as the driver loads it by name: DllGetVersion of the classic common
// controls (5.82), which have no visual styles, unless the machine setting
// "comctl32_version" ("major.minor", such as "6.00") gives another.
#include "base/machine.h"
#include "base/wintypes.h"
#include "optional/shell.h"

#include <cstdio>
#include <cstdlib>

extern "C" __attribute__((visibility("default"))) HRESULT WINAPI DllGetVersion(DLLVERSIONINFO* info) {
  if (!info || info->cbSize < sizeof(DLLVERSIONINFO)) return E_INVALIDARG;
  char text[32] = "5.82";
  ZuntMachineGetSetting("comctl32_version", text, sizeof text);
  if (!text[0]) std::snprintf(text, sizeof text, "5.82");
  char* end = nullptr;
  info->dwMajorVersion = static_cast<DWORD>(std::strtoul(text, &end, 10));
  info->dwMinorVersion = end && *end == '.' ? static_cast<DWORD>(std::strtoul(end + 1, nullptr, 10)) : 0;
  info->dwBuildNumber = 7601;
  info->dwPlatformID = DLLVER_PLATFORM_NT;
  return S_OK;
}
