// The spooler's ways into a printer's interface library (its driver record's ConfigFile):
// DeviceCapabilitiesW, DocumentPropertiesW and AdvancedDocumentPropertiesW, and
// PrinterProperties; and the printer events the spooler raises itself (spool_internal.h).
#include "base/errors.h"
#include "base/machine.h"
#include "base/text.h"
#include "dialogs/windlg.h"
#include "modules/modules.h"
#include "propsheet/compstui.h"
#include "spooler/driver_events.h"
#include "spooler/spool_internal.h"
#include "spooler/winddiui.h"
#include "spooler/winspool.h"

#include <map>
#include <mutex>
#include <string>
#include <vector>

using namespace zunt::win;

namespace {

using DrvDeviceCapabilitiesFn = DWORD(WINAPI*)(HANDLE, PWSTR, WORD, PVOID, PDEVMODEW);
using DrvPrinterPropertiesFn = BOOL(WINAPI*)(HWND, HANDLE);
using DrvPrinterEventFn = BOOL(WINAPI*)(LPWSTR, INT, DWORD, LPARAM);
using DrvConvertDevModeFn = BOOL(WINAPI*)(LPWSTR, PDEVMODEW, PDEVMODEW, PLONG, DWORD);
using DrvUpgradePrinterFn = BOOL(WINAPI*)(DWORD, LPBYTE);
using DevQueryPrintExFn = BOOL(WINAPI*)(PDEVQUERYPRINT_INFO);
using DrvDocumentEventFn = INT(WINAPI*)(HANDLE, HDC, INT, ULONG, PVOID, ULONG, PVOID);

// Interface libraries once loaded stay loaded while the machine stays the same: queries
// come in bursts (one call per index, often two), and the library keeps what it found
// between them. Keyed by the library's full path, case as the driver record gives it. A
// process that moves to another machine lets go of the libraries of the one before, so
// nothing a library kept of that machine reaches the new one.
std::mutex gConfigMutex;
struct LoadedConfigModules {
  std::string machine;
  std::map<std::u16string, HMODULE> modules;
};
LoadedConfigModules& Loaded() {
  static auto* loaded = new LoadedConfigModules();
  return *loaded;
}

// Frees modules outside the lock: a library's detach may call the spooler.
void FreeModules(const std::vector<HMODULE>& modules) {
  for (HMODULE module : modules) FreeLibrary(module);
}

HMODULE ConfigModule(const std::u16string& path) {
  std::vector<HMODULE> stale;
  HMODULE module = nullptr;
  {
    std::lock_guard lock(gConfigMutex);
    auto& loaded = Loaded();
    const std::string machine = MachineRoot();
    if (loaded.machine != machine) {
      for (const auto& [name, old] : loaded.modules) stale.push_back(old);
      loaded.modules.clear();
      loaded.machine = machine;
    }
    if (auto it = loaded.modules.find(path); it != loaded.modules.end()) {
      module = it->second;
    } else {
      module = LoadLibraryW(path.c_str());
      if (module) loaded.modules.emplace(path, module);
    }
  }
  FreeModules(stale);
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

template <typename Fn>
Fn Entry(HMODULE module, const char* name) {
  return module ? reinterpret_cast<Fn>(reinterpret_cast<void*>(GetProcAddress(module, name))) : nullptr;
}

// The open printer's interface library, loaded once for the process.
HMODULE ConfigModuleOf(HANDLE printer) {
  const std::u16string configFile = ConfigFileOf(printer);
  return configFile.empty() ? nullptr : ConfigModule(configFile);
}

// The open printer's interface library loaded for one call of the spooler's own (an event,
// an upgrade, a job's check), and let go after it, as the spooler does: nothing the library
// keeps for such a call outlives it, unless the library is loaded for queries anyway.
class ConfigModuleForCall {
 public:
  explicit ConfigModuleForCall(HANDLE printer) {
    const std::u16string configFile = ConfigFileOf(printer);
    if (!configFile.empty()) module_ = LoadLibraryW(configFile.c_str());
  }
  ~ConfigModuleForCall() {
    if (module_) {
      const DWORD error = GetLastError();
      FreeLibrary(module_);
      SetLastError(error);
    }
  }
  ConfigModuleForCall(const ConfigModuleForCall&) = delete;
  ConfigModuleForCall& operator=(const ConfigModuleForCall&) = delete;
  HMODULE get() const { return module_; }

 private:
  HMODULE module_ = nullptr;
};

// A printer named by a caller's handle, or opened by name for the call when there is none.
class PrinterForCall {
 public:
  PrinterForCall(HANDLE given, LPCWSTR name) : handle_(given) {
    if (!handle_ && name && OpenPrinterW(const_cast<LPWSTR>(name), &handle_, nullptr)) owned_ = true;
  }
  ~PrinterForCall() {
    if (owned_) {
      const DWORD error = GetLastError();
      ClosePrinter(handle_);
      SetLastError(error);
    }
  }
  PrinterForCall(const PrinterForCall&) = delete;
  PrinterForCall& operator=(const PrinterForCall&) = delete;
  HANDLE get() const { return handle_; }

 private:
  HANDLE handle_ = nullptr;
  bool owned_ = false;
};

LONG DocumentPropertySheets(HMODULE module, PROPSHEETUI_INFO* info, DOCUMENTPROPERTYHEADER* header) {
  auto sheets = Entry<PFNPROPSHEETUI>(module, "DrvDocumentPropertySheets");
  if (!sheets) {
    SetCallError(ERROR_PROC_NOT_FOUND, "DocumentPropertiesW");
    return -1;
  }
  return sheets(info, reinterpret_cast<LPARAM>(header));
}

}  // namespace

namespace zunt::win::spool {

BOOL RaisePrinterEvent(LPCWSTR printerName, INT event) {
  HANDLE printer = nullptr;
  if (!OpenPrinterW(const_cast<LPWSTR>(printerName), &printer, nullptr)) return FALSE;
  const ConfigModuleForCall module(printer);
  ClosePrinter(printer);
  auto raise = Entry<DrvPrinterEventFn>(module.get(), "DrvPrinterEvent");
  if (!raise) return TRUE;
  // What the driver sets meanwhile is written once, with the event's end.
  Store::DataBatch batch;
  SetLastError(ERROR_SUCCESS);
  const BOOL raised = raise(const_cast<LPWSTR>(printerName), event, 0, 0);
  const DWORD lastError = GetLastError();
  if (const DWORD kept = batch.End(); kept != ERROR_SUCCESS) {
    SetLastError(kept);
    return FALSE;
  }
  SetLastError(lastError);
  return raised;
}

std::vector<uint8_t> DriverDefaultDevmode(LPCWSTR printerName) {
  HANDLE printer = nullptr;
  if (!OpenPrinterW(const_cast<LPWSTR>(printerName), &printer, nullptr)) return {};
  const ConfigModuleForCall module(printer);
  ClosePrinter(printer);
  auto convert = Entry<DrvConvertDevModeFn>(module.get(), "DrvConvertDevMode");
  if (!convert) return {};
  LONG size = 0;
  // The size first (ERROR_INSUFFICIENT_BUFFER with the size needed), then the device mode.
  convert(const_cast<LPWSTR>(printerName), nullptr, nullptr, &size, CDM_DRIVER_DEFAULT);
  if (size <= 0) return {};
  std::vector<uint8_t> devmode(static_cast<size_t>(size));
  if (!convert(const_cast<LPWSTR>(printerName), nullptr, reinterpret_cast<DEVMODEW*>(devmode.data()), &size,
               CDM_DRIVER_DEFAULT))
    return {};
  return devmode;
}

void ReleaseConfigModule(const std::u16string& configFile) {
  std::vector<HMODULE> released;
  {
    std::lock_guard lock(gConfigMutex);
    auto& modules = Loaded().modules;
    for (auto it = modules.begin(); it != modules.end();) {
      if (EqualsIgnoreCase(it->first, configFile)) {
        released.push_back(it->second);
        it = modules.erase(it);
      } else {
        ++it;
      }
    }
  }
  FreeModules(released);
}

BOOL QueryJobPrintable(LPCWSTR printerName, std::vector<uint8_t> devmode, std::u16string& why) {
  why.clear();
  HANDLE printer = nullptr;
  if (!OpenPrinterW(const_cast<LPWSTR>(printerName), &printer, nullptr)) return TRUE;  // nothing to ask
  BOOL printable = TRUE;
  const ConfigModuleForCall module(printer);
  if (auto query = Entry<DevQueryPrintExFn>(module.get(), "DevQueryPrintEx")) {
    // The driver may rewrite the job's device mode (its form fields); the job keeps its own.
    std::u16string text(kJobStatusTextMax, u'\0');
    DEVQUERYPRINT_INFO info{sizeof(DEVQUERYPRINT_INFO), 1, printer,
                            devmode.empty() ? nullptr : reinterpret_cast<DEVMODEW*>(devmode.data()),
                            text.data(), static_cast<DWORD>(text.size()), 0};
    printable = query(&info);
    if (!printable) why.assign(text.c_str());
  }
  ClosePrinter(printer);
  return printable;
}

BOOL UpgradePrinterDriver(LPCWSTR printerName, LPCWSTR oldDriverDirectory) {
  HANDLE printer = nullptr;
  if (!OpenPrinterW(const_cast<LPWSTR>(printerName), &printer, nullptr)) return FALSE;
  const ConfigModuleForCall module(printer);
  ClosePrinter(printer);
  auto upgrade = Entry<DrvUpgradePrinterFn>(module.get(), "DrvUpgradePrinter");
  if (!upgrade) return TRUE;
  DRIVER_UPGRADE_INFO_1 info{const_cast<LPWSTR>(printerName), const_cast<LPWSTR>(oldDriverDirectory)};
  Store::DataBatch batch;
  const BOOL upgraded = upgrade(1, reinterpret_cast<LPBYTE>(&info));
  const DWORD lastError = GetLastError();
  if (const DWORD kept = batch.End(); kept != ERROR_SUCCESS) {
    SetLastError(kept);
    return FALSE;
  }
  SetLastError(lastError);
  return upgraded;
}

}  // namespace zunt::win::spool

LONG WINAPI DocumentPropertiesW(HWND hWnd, HANDLE hPrinter, LPWSTR pDeviceName, PDEVMODEW pDevModeOutput,
                                PDEVMODEW pDevModeInput, DWORD fMode) {
  const PrinterForCall printer(hPrinter, pDeviceName);
  if (!printer.get()) {
    if (!hPrinter && !pDeviceName) SetCallError(ERROR_INVALID_HANDLE, "DocumentPropertiesW");
    return -1;
  }
  HMODULE module = ConfigModuleOf(printer.get());
  if (!module) return -1;
  // The driver's device-mode size first: the output buffer is taken to hold that many.
  DOCUMENTPROPERTYHEADER header{};
  header.cbSize = sizeof header;
  header.hPrinter = printer.get();
  header.pszPrinterName = pDeviceName;
  const LONG size = DocumentPropertySheets(module, nullptr, &header);
  if (fMode == 0 || !pDevModeOutput || size < 0) return size;
  header.pdmIn = pDevModeInput;
  header.pdmOut = pDevModeOutput;
  header.cbOut = static_cast<DWORD>(size);
  header.fMode = fMode;
  if (fMode & DM_IN_PROMPT) {
    HMODULE service = LoadLibraryW(u"compstui.dll");
    auto sheet = Entry<CommonPropertySheetUIWFn>(service, "CommonPropertySheetUIW");
    auto sheets = Entry<PFNPROPSHEETUI>(module, "DrvDocumentPropertySheets");
    LONG answer = -1;
    DWORD result = 0;
    if (sheet && sheets) answer = sheet(hWnd, sheets, reinterpret_cast<LPARAM>(&header), &result);
    if (service) FreeLibrary(service);
    if (answer < 0) return -1;
    return result == CPSUI_OK ? IDOK : IDCANCEL;
  }
  const LONG answer = DocumentPropertySheets(module, nullptr, &header);
  return answer > 0 ? IDOK : answer;
}

LONG WINAPI AdvancedDocumentPropertiesW(HWND hWnd, HANDLE hPrinter, LPWSTR pDeviceName, PDEVMODEW pDevModeOutput,
                                        PDEVMODEW pDevModeInput) {
  if (!pDevModeOutput) return DocumentPropertiesW(hWnd, hPrinter, pDeviceName, nullptr, nullptr, 0);
  const DWORD mode = DM_IN_PROMPT | DM_OUT_BUFFER | DM_ADVANCED | (pDevModeInput ? DM_IN_BUFFER : 0);
  return DocumentPropertiesW(hWnd, hPrinter, pDeviceName, pDevModeOutput, pDevModeInput, mode) == IDOK ? 1 : 0;
}

BOOL WINAPI PrinterProperties(HWND hWnd, HANDLE hPrinter) {
  HMODULE module = ConfigModuleOf(hPrinter);
  if (auto properties = Entry<DrvPrinterPropertiesFn>(module, "PrinterProperties")) return properties(hWnd, hPrinter);
  // A library without the old entry: its device sheet through the property-sheet service.
  auto sheets = Entry<PFNPROPSHEETUI>(module, "DrvDevicePropertySheets");
  HMODULE service = LoadLibraryW(u"compstui.dll");
  auto sheet = Entry<CommonPropertySheetUIWFn>(service, "CommonPropertySheetUIW");
  DEVICEPROPERTYHEADER header{sizeof(DEVICEPROPERTYHEADER), 0, hPrinter, nullptr};
  DWORD result = 0;
  if (sheets && sheet) sheet(hWnd, sheets, reinterpret_cast<LPARAM>(&header), &result);
  if (service) FreeLibrary(service);
  return result != 0 ? TRUE : FALSE;
}

int WINAPI DeviceCapabilitiesW(LPCWSTR pDevice, LPCWSTR, WORD fwCapability, LPWSTR pOutput,
                               const DEVMODEW* pDevMode) {
  HANDLE printer = nullptr;
  if (!pDevice || !OpenPrinterW(const_cast<LPWSTR>(pDevice), &printer, nullptr)) return -1;
  int answer = -1;
  if (HMODULE module = ConfigModuleOf(printer)) {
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

INT WINAPI DocumentEvent(HANDLE hPrinter, HDC hdc, INT iEsc, ULONG cbIn, PVOID pvIn, ULONG cbOut, PVOID pvOut) {
  auto event = Entry<DrvDocumentEventFn>(ConfigModuleOf(hPrinter), "DrvDocumentEvent");
  return event ? event(hPrinter, hdc, iEsc, cbIn, pvIn, cbOut, pvOut) : DOCUMENTEVENT_UNSUPPORTED;
}
