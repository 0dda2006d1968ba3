// A printer interface library for the spooler's tests.
// - DrvDeviceCapabilities shows what it was handed: it writes into the output the name of
//   the printer its handle opens (so the handle is a live printer handle), a tab, the
//   device name, a tab and the device mode's paper (or "-"), and answers the index plus 1000.
// - The other entries the spooler and GDI call write one line each into the library's log
//   (ZuntTestUiLog reads it), with whether the printer named opens at that moment:
//   DrvPrinterEvent refuses PRINTER_EVENT_INITIALIZE of a printer whose name starts with
//   "Refused" (ERROR_ACCESS_DENIED), and initialises one whose name starts with "Stocked"
//   as an installing driver does: values "Option0".."Option99" set under "Options", each
//   read back at once (a line "read back N" gives how many came back), "Option7" deleted; DrvConvertDevMode's CDM_DRIVER_DEFAULT gives an A2
//   device mode with 8 private bytes; DevQueryPrintEx refuses an A3 job with a text;
//   DrvDocumentEvent answers DOCUMENTEVENT_SUCCESS.
#include "spooler/driver_events.h"
#include "spooler/winddiui.h"
#include "spooler/winspool.h"
#include "user/winuser.h"
#include "windows.h"

#include <algorithm>
#include <cstring>
#include <mutex>
#include <string>

#define EXPORT extern "C" __attribute__((visibility("default")))

namespace {

std::mutex gLogMutex;
std::string gLog;

std::string Narrow(const WCHAR* text) {
  std::string out;
  for (; text && *text; ++text) out += *text < 0x80 ? static_cast<char>(*text) : '?';
  return out;
}

bool Opens(const WCHAR* name) {
  HANDLE printer = nullptr;
  if (!OpenPrinterW(const_cast<LPWSTR>(name), &printer, nullptr)) return false;
  ClosePrinter(printer);
  return true;
}

void Log(const std::string& line) {
  std::lock_guard lock(gLogMutex);
  gLog += line + "\n";
}

constexpr WORD kPrivateBytes = 8;

}  // namespace

EXPORT DWORD WINAPI DrvDeviceCapabilities(HANDLE printer, PWSTR device, WORD index, PVOID output, PDEVMODEW devmode) {
  DWORD needed = 0;
  GetPrinterW(printer, 2, nullptr, 0, &needed);
  std::u16string buffer(needed / sizeof(WCHAR) + 1, u'\0');
  std::u16string text;
  if (needed && GetPrinterW(printer, 2, reinterpret_cast<LPBYTE>(buffer.data()), needed, &needed))
    text = reinterpret_cast<const PRINTER_INFO_2W*>(buffer.data())->pPrinterName;
  text += u'\t';
  text += device ? device : u"";
  text += u'\t';
  text += devmode ? std::u16string(1, static_cast<char16_t>(u'0' + devmode->dmPaperSize % 10)) : u"-";
  if (output) std::char_traits<char16_t>::copy(static_cast<WCHAR*>(output), text.c_str(), text.size() + 1);
  return 1000u + index;
}

EXPORT BOOL WINAPI DrvPrinterEvent(LPWSTR name, INT event, DWORD, LPARAM) {
  const std::string printer = Narrow(name);
  Log("event " + std::to_string(event) + " " + printer + (Opens(name) ? " open" : " gone"));
  if (event == PRINTER_EVENT_INITIALIZE && printer.rfind("Refused", 0) == 0) {
    SetLastError(ERROR_ACCESS_DENIED);
    return FALSE;
  }
  if (event == PRINTER_EVENT_INITIALIZE && printer.rfind("Stocked", 0) == 0) {
    HANDLE h = nullptr;
    PRINTER_DEFAULTSW admin{nullptr, nullptr, PRINTER_ALL_ACCESS};
    if (!OpenPrinterW(name, &h, &admin)) return FALSE;
    int readBack = 0;
    for (DWORD i = 0; i < 100; ++i) {
      std::u16string valueName = u"Option";
      for (char digit : std::to_string(i)) valueName += static_cast<char16_t>(digit);
      if (SetPrinterDataExW(h, u"Options", valueName.c_str(), REG_DWORD, reinterpret_cast<LPBYTE>(&i), sizeof i))
        break;
      DWORD type = 0, got = 0, needed = 0;
      if (!GetPrinterDataExW(h, u"Options", valueName.c_str(), &type, reinterpret_cast<LPBYTE>(&got), sizeof got,
                             &needed) &&
          got == i)
        ++readBack;
    }
    DeletePrinterDataExW(h, u"Options", u"Option7");
    ClosePrinter(h);
    Log("read back " + std::to_string(readBack));
  }
  return TRUE;
}

EXPORT BOOL WINAPI DrvConvertDevMode(LPWSTR name, PDEVMODEW, PDEVMODEW out, PLONG needed, DWORD mode) {
  Log("convert " + std::to_string(mode) + " " + Narrow(name) + (out ? " out" : " size"));
  if (mode != CDM_DRIVER_DEFAULT || !needed) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  const LONG size = sizeof(DEVMODEW) + kPrivateBytes;
  if (!out || *needed < size) {
    *needed = size;
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return FALSE;
  }
  std::memset(out, 0, size);
  std::char_traits<char16_t>::copy(out->dmDeviceName, u"Test default", 13);
  out->dmSize = sizeof(DEVMODEW);
  out->dmDriverExtra = kPrivateBytes;
  out->dmFields = DM_PAPERSIZE;
  out->dmPaperSize = DMPAPER_A2;
  std::memset(reinterpret_cast<BYTE*>(out) + sizeof(DEVMODEW), 0x5A, kPrivateBytes);
  *needed = size;
  return TRUE;
}

EXPORT BOOL WINAPI DrvUpgradePrinter(DWORD level, LPBYTE info) {
  const auto* upgrade = reinterpret_cast<const DRIVER_UPGRADE_INFO_1*>(info);
  Log("upgrade " + std::to_string(level) + " " + (upgrade ? Narrow(upgrade->pPrinterName) : std::string("-")));
  return TRUE;
}

EXPORT BOOL WINAPI DevQueryPrintEx(PDEVQUERYPRINT_INFO info) {
  const DEVMODEW* dm = info ? info->pDevMode : nullptr;
  Log("query " + (dm ? std::to_string(dm->dmPaperSize) : std::string("-")));
  if (!dm || dm->dmPaperSize != DMPAPER_A3) return TRUE;
  const std::u16string why = u"A3 is not loaded";
  if (info->pszErrorStr && info->cchErrorStr > why.size())
    std::char_traits<char16_t>::copy(info->pszErrorStr, why.c_str(), why.size() + 1);
  info->cchNeeded = static_cast<DWORD>(why.size() + 1);
  return FALSE;
}

EXPORT INT WINAPI DrvDocumentEvent(HANDLE, HDC hdc, INT event, ULONG, PVOID, ULONG, PVOID) {
  Log("document " + std::to_string(event) + (hdc ? " dc" : " no-dc"));
  return DOCUMENTEVENT_SUCCESS;
}

// The log so far, each call a line; the library keeps it for its life.
EXPORT void ZuntTestUiLog(char* buffer, DWORD size) {
  std::lock_guard lock(gLogMutex);
  if (!buffer || size == 0) return;
  const std::size_t n = std::min<std::size_t>(gLog.size(), size - 1);
  std::memcpy(buffer, gLog.data(), n);
  buffer[n] = '\0';
}
