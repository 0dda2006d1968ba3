// Internal: printer handles and the packing of spooler records into callers' buffers.
#pragma once

#include "base/errors.h"
#include "base/kernel_object.h"
#include "host/generations.h"
#include "host/unique_fd.h"
#include "spooler/spool_store.h"
#include "spooler/winspool.h"

#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zunt::win::spool {

// One open printer (or the local print server when printerId is 0). The handle keeps the
// access it was granted and the defaults it was opened with, as the spooler's does.
class PrinterHandle : public KernelObject {
 public:
  ObjectKind Kind() const override { return ObjectKind::Printer; }

  uint64_t printerId = 0;
  ACCESS_MASK granted = 0;
  std::vector<uint8_t> devMode;  // pDefault->pDevMode, for the jobs of this handle
  std::u16string datatype;       // pDefault->pDatatype
  uint64_t jobId = 0;            // the document open on this handle (StartDocPrinterW)
  bool pageOpen = false;
  // While the document is open: its spool file, open for appending and marked as spooled
  // by this process; the pages ended so far; the spooler's change counter when the job
  // was last seen to exist (no other change since: it still does).
  UniqueFd spoolFile;
  DWORD pages = 0;
  std::optional<GenerationStamp> jobSeen;

  bool IsServer() const { return printerId == 0; }
  bool CanAdminister() const {
    return (granted & (IsServer() ? SERVER_ACCESS_ADMINISTER : PRINTER_ACCESS_ADMINISTER)) != 0;
  }
};

// The printer handle behind h, or null (ERROR_INVALID_HANDLE set).
std::shared_ptr<PrinterHandle> PrinterOf(HANDLE h);
// A handle of an existing printer (not the server); ERROR_INVALID_HANDLE or
// ERROR_PRINTER_DELETED set otherwise.
std::shared_ptr<PrinterHandle> OpenPrinterOf(HANDLE h, PrinterRecord& record,
                                              const char* function = __builtin_FUNCTION());
// The same with the record as last read (Store::PrinterSnapshot), for calls that only read it.
std::shared_ptr<PrinterHandle> OpenPrinterOf(HANDLE h, std::shared_ptr<const PrinterRecord>& record,
                                              const char* function = __builtin_FUNCTION());

// The user may administer printers (machine setting "administrator").
bool IsAdministrator();
// "\\COMPUTER" of this machine.
std::u16string LocalServerName();
// A valid device mode: dmSize and dmDriverExtra within the given byte count.
bool ValidDevMode(const DEVMODEW* dm);
std::vector<uint8_t> DevModeBytes(const DEVMODEW* dm);

// Lays records out in a caller's buffer: the fixed records first, then strings and device
// modes after them. A first pass with no buffer measures the bytes needed.
class Packer {
 public:
  Packer(BYTE* fixedBase, BYTE* buffer, size_t fixedSize) : fixed_(fixedBase), buffer_(buffer), used_(fixedSize) {}

  template <class T>
  T* Fixed(size_t index) {
    return reinterpret_cast<T*>(fixed_ + index * sizeof(T));
  }
  // Copies the text and its terminating zero; null for an empty text when asked.
  WCHAR* String(std::u16string_view s, bool nullWhenEmpty = false) {
    if (s.empty() && nullWhenEmpty) return nullptr;
    Align(alignof(WCHAR));
    WCHAR* out = buffer_ ? reinterpret_cast<WCHAR*>(buffer_ + used_) : nullptr;
    if (out) {
      std::memcpy(out, s.data(), s.size() * sizeof(WCHAR));
      out[s.size()] = 0;
    }
    used_ += (s.size() + 1) * sizeof(WCHAR);
    return out;
  }
  // A multi-string: each text with its zero, then one more zero; null when there are none.
  WCHAR* MultiString(const std::vector<std::u16string>& list) {
    if (list.empty()) return nullptr;
    std::u16string joined;
    for (const auto& s : list) {
      joined += s;
      joined += u'\0';
    }
    return String(joined);
  }
  DEVMODEW* DevMode(const std::vector<uint8_t>& bytes) {
    if (bytes.empty()) return nullptr;
    Align(8);
    BYTE* out = buffer_ ? buffer_ + used_ : nullptr;
    if (out) std::memcpy(out, bytes.data(), bytes.size());
    used_ += bytes.size();
    return reinterpret_cast<DEVMODEW*>(out);
  }
  size_t Needed() const { return used_; }

 private:
  void Align(size_t a) { used_ = (used_ + a - 1) / a * a; }
  BYTE* fixed_;
  BYTE* buffer_;
  size_t used_;
};

// The two-call size protocol: *pcbNeeded always receives the size; FALSE with
// ERROR_INSUFFICIENT_BUFFER when the buffer is smaller. fill(Packer&) writes the records.
template <class Fill>
BOOL PackInto(LPBYTE buffer, DWORD cbBuf, LPDWORD pcbNeeded, size_t fixedSize, Fill&& fill,
              const char* function = __builtin_FUNCTION()) {
  std::vector<BYTE> scratch(fixedSize ? fixedSize : 1);
  Packer sizing(scratch.data(), nullptr, fixedSize);
  fill(sizing);
  size_t needed = sizing.Needed();
  if (needed > 0xFFFFFFFFu) {
    SetCallError(ERROR_NOT_ENOUGH_MEMORY, function);
    return FALSE;
  }
  *pcbNeeded = static_cast<DWORD>(needed);
  if (!buffer || cbBuf < needed) {
    SetCallError(ERROR_INSUFFICIENT_BUFFER, function);
    return FALSE;
  }
  std::memset(buffer, 0, needed);
  Packer real(buffer, buffer, fixedSize);
  fill(real);
  return TRUE;
}

// The printer's interface library, loaded for the call and let go after it, raised by the
// spooler itself: DrvPrinterEvent(event)
// (TRUE when the library has no such entry; FALSE when the printer does not open), the
// driver's default device mode (DrvConvertDevMode with CDM_DRIVER_DEFAULT; empty when it
// cannot be had) and DrvUpgradePrinter at level 1.
BOOL RaisePrinterEvent(LPCWSTR printerName, INT event);
std::vector<uint8_t> DriverDefaultDevmode(LPCWSTR printerName);
BOOL UpgradePrinterDriver(LPCWSTR printerName, LPCWSTR oldDriverDirectory);
// Lets go of the loaded interface library of that path (a driver record replaced).
void ReleaseConfigModule(const std::u16string& configFile);
// DevQueryPrintEx of the printer's interface library on a job's device mode: TRUE when
// the job may print (also when the printer or the library or its entry cannot be had);
// FALSE with the driver's text in `why`.
inline constexpr size_t kJobStatusTextMax = 256;
BOOL QueryJobPrintable(LPCWSTR printerName, std::vector<uint8_t> devmode, std::u16string& why);

}  // namespace zunt::win::spool
