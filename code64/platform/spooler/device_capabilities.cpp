// DeviceCapabilitiesW: the spooler's way to a printer driver's DrvDeviceCapabilities. As
// Windows does, it opens the printer by name, loads the interface library its driver
// record names as ConfigFile and hands the query on with the printer handle.
#include "base/errors.h"
#include "base/text.h"
#include "modules/modules.h"
#include "spooler/spool_internal.h"
#include "spooler/winspool.h"

#include <map>
#include <mutex>
#include <string>

using namespace zunt::win;

namespace {

using DrvDeviceCapabilitiesFn = DWORD(WINAPI*)(HANDLE, PWSTR, WORD, PVOID, PDEVMODEW);

// Interface libraries once loaded stay loaded for the process's life: queries come in
// bursts (one call per index, often two), and the library keeps what it found between
// them. Keyed by the library's full path, case as the driver record gives it.
std::mutex gConfigMutex;
std::map<std::u16string, HMODULE>& LoadedConfigModules() {
  static auto* modules = new std::map<std::u16string, HMODULE>();
  return *modules;
}

HMODULE ConfigModule(const std::u16string& path) {
  std::lock_guard lock(gConfigMutex);
  auto& modules = LoadedConfigModules();
  if (auto it = modules.find(path); it != modules.end()) return it->second;
  HMODULE module = LoadLibraryW(path.c_str());
  if (module) modules.emplace(path, module);
  return module;
}

// The driver record's ConfigFile of an open printer; empty when it cannot be read.
std::u16string ConfigFileOf(HANDLE printer) {
  DWORD needed = 0;
  GetPrinterDriverW(printer, nullptr, 2, nullptr, 0, &needed);
  if (needed < sizeof(DRIVER_INFO_2W)) return {};
  std::u16string buffer((needed + 1) / sizeof(WCHAR) + 1, u'\0');
  auto* bytes = reinterpret_cast<LPBYTE>(buffer.data());
  if (!GetPrinterDriverW(printer, nullptr, 2, bytes, needed, &needed)) return {};
  const auto* info = reinterpret_cast<const DRIVER_INFO_2W*>(bytes);
  return info->pConfigFile ? std::u16string(info->pConfigFile) : std::u16string();
}

}  // namespace

int WINAPI DeviceCapabilitiesW(LPCWSTR pDevice, LPCWSTR, WORD fwCapability, LPWSTR pOutput,
                               const DEVMODEW* pDevMode) {
  HANDLE printer = nullptr;
  if (!pDevice || !OpenPrinterW(const_cast<LPWSTR>(pDevice), &printer, nullptr)) return -1;
  int answer = -1;
  const std::u16string configFile = ConfigFileOf(printer);
  if (HMODULE module = configFile.empty() ? nullptr : ConfigModule(configFile)) {
    auto query = reinterpret_cast<DrvDeviceCapabilitiesFn>(
        reinterpret_cast<void*>(GetProcAddress(module, "DrvDeviceCapabilities")));
    if (query)
      answer = static_cast<int>(query(printer, const_cast<PWSTR>(pDevice), fwCapability, pOutput,
                                      const_cast<PDEVMODEW>(pDevMode)));
    else
      SetCallError(ERROR_PROC_NOT_FOUND, "DeviceCapabilitiesW");
  }
  // The driver's own last error stays for the caller to read.
  const DWORD error = GetLastError();
  ClosePrinter(printer);
  SetLastError(error);
  return answer;
}
