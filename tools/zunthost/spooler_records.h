// Records of the spooler's Get and Enum functions, read as the host program's commands
// need them.
#pragma once

#include "core/handle_owners.h"
#include "host_common.h"

#include <cstddef>
#include <string>
#include <vector>

namespace zunthost {

// The two-call size protocol of the spooler's Get and Enum functions; at least `least`
// bytes, the record the caller reads. Throws HostError naming `what` on a failure.
template <class Call>
std::vector<BYTE> FetchSpoolerRecord(const char* what, std::size_t least, Call call) {
  std::vector<BYTE> buffer;
  DWORD size = 0;
  const DWORD status =
      WinQuerySized(buffer, size, [&](BYTE* b, DWORD cb, DWORD* needed) { return WinStatusOf(call(b, cb, needed)); });
  if (status != ERROR_SUCCESS) throw HostError(std::string("cannot read ") + what + ": " + ErrorText(status));
  if (size < least) throw HostError(std::string("cannot read ") + what + ": the record is short");
  return buffer;
}

// A printer opened by name (the user's own access) with its record and its driver's record
// (level 2 each), as the commands that drive the graphics library start. Throws HostError
// when the printer cannot be opened, a record cannot be read or the driver names no
// graphics library.
struct PrinterWithDriver {
  ScopedPrinter printer;
  std::vector<BYTE> printerInfo;
  std::vector<BYTE> driverInfo;
  const PRINTER_INFO_2W* Printer() const { return reinterpret_cast<const PRINTER_INFO_2W*>(printerInfo.data()); }
  const DRIVER_INFO_2W* Driver() const { return reinterpret_cast<const DRIVER_INFO_2W*>(driverInfo.data()); }
};

inline PrinterWithDriver OpenPrinterWithDriver(const std::string& name) {
  PrinterWithDriver out;
  std::u16string wide = Wide(name);
  if (!OpenPrinterW(wide.data(), out.printer.receive(), nullptr))
    throw HostError("cannot open printer \"" + name + "\": " + ErrorText(GetLastError()));
  HANDLE printer = out.printer.get();
  out.printerInfo = FetchSpoolerRecord("the printer", sizeof(PRINTER_INFO_2W),
                                       [&](BYTE* b, DWORD cb, DWORD* n) { return GetPrinterW(printer, 2, b, cb, n); });
  out.driverInfo = FetchSpoolerRecord("the printer's driver", sizeof(DRIVER_INFO_2W), [&](BYTE* b, DWORD cb, DWORD* n) {
    return GetPrinterDriverW(printer, nullptr, 2, b, cb, n);
  });
  if (!out.Driver()->pDriverPath) throw HostError("the printer's driver names no graphics library");
  return out;
}

}  // namespace zunthost
