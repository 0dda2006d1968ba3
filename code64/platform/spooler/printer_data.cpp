// Printer data: named values of a printer under keys ("PrinterDriverData" for the plain
// calls), with registry types. Reading needs any handle of the printer; writing and
// deleting need administer access. A key's values are listed by index or all at once.
#include "base/text.h"
#include "spooler/spool_internal.h"

#include <algorithm>
#include <cstring>

using namespace zunt::win;
using namespace zunt::win::spool;

namespace {

DWORD Result(DWORD err, const char* function = __builtin_FUNCTION()) {
  SetCallError(err, function);
  return err;
}

// The printer behind a handle for a printer-data call; ERROR_SUCCESS or the failure.
DWORD PrinterForData(HANDLE h, PrinterRecord& record, std::shared_ptr<PrinterHandle>& handle) {
  handle = PrinterOf(h);
  if (!handle) return ERROR_INVALID_HANDLE;
  if (handle->IsServer()) return ERROR_NOT_SUPPORTED;
  auto found = Store::PrinterById(handle->printerId);
  if (!found) return ERROR_PRINTER_DELETED;
  record = std::move(*found);
  return ERROR_SUCCESS;
}

// PrinterForData's checks without the copy: the caller changes the record under the lock.
DWORD PrinterIdForData(HANDLE h, std::shared_ptr<PrinterHandle>& handle) {
  handle = PrinterOf(h);
  if (!handle) return ERROR_INVALID_HANDLE;
  if (handle->IsServer()) return ERROR_NOT_SUPPORTED;
  if (!Store::ReadPrinter(handle->printerId, [](const PrinterRecord&) {})) return ERROR_PRINTER_DELETED;
  return ERROR_SUCCESS;
}

// GetPrinterDataExW with the key's length known (the plain call's key is a constant).
DWORD GetData(HANDLE hPrinter, std::u16string_view key, LPCWSTR pValueName, LPDWORD pType, LPBYTE pData, DWORD nSize,
              LPDWORD pcbNeeded, const char* function = __builtin_FUNCTION()) {
  if (!pcbNeeded || key.empty() || !pValueName || (!pData && nSize)) return Result(ERROR_INVALID_PARAMETER, function);
  // The codes of PrinterForData: a server handle has no printer data.
  auto handle = PrinterOf(hPrinter);
  if (!handle) return Result(ERROR_INVALID_HANDLE, function);
  if (handle->IsServer()) return Result(ERROR_NOT_SUPPORTED, function);
  DWORD err = ERROR_SUCCESS;
  // Read where the spooler keeps the record, so that holding no copy of it, a later change
  // of one value can change it in place.
  const bool found = Store::ReadPrinter(handle->printerId, [&](const PrinterRecord& record) {
    const DataValue* value = record.FindData(key, WideView(pValueName));
    if (!value) {
      err = ERROR_FILE_NOT_FOUND;
      return;
    }
    *pcbNeeded = static_cast<DWORD>(value->bytes.size());
    if (pType) *pType = value->type;
    if (nSize < value->bytes.size()) {
      err = ERROR_MORE_DATA;
      return;
    }
    if (!value->bytes.empty()) std::memcpy(pData, value->bytes.data(), value->bytes.size());
  });
  if (!found) err = ERROR_PRINTER_DELETED;
  if (err != ERROR_SUCCESS) return Result(err, function);
  return ERROR_SUCCESS;
}

}  // namespace

DWORD WINAPI GetPrinterDataExW(HANDLE hPrinter, LPCWSTR pKeyName, LPCWSTR pValueName, LPDWORD pType, LPBYTE pData,
                               DWORD nSize, LPDWORD pcbNeeded) {
  return GetData(hPrinter, WideView(pKeyName), pValueName, pType, pData, nSize, pcbNeeded);
}

DWORD WINAPI GetPrinterDataW(HANDLE hPrinter, LPWSTR pValueName, LPDWORD pType, LPBYTE pData, DWORD nSize,
                             LPDWORD pcbNeeded) {
  return GetData(hPrinter, SPLREG_PRINTER_DRIVER_DATA, pValueName, pType, pData, nSize, pcbNeeded);
}

DWORD WINAPI SetPrinterDataExW(HANDLE hPrinter, LPCWSTR pKeyName, LPCWSTR pValueName, DWORD Type, LPBYTE pData,
                               DWORD cbData) {
  if (!pKeyName || !*pKeyName || !pValueName || (!pData && cbData) || Type > REG_QWORD)
    return Result(ERROR_INVALID_PARAMETER);
  std::shared_ptr<PrinterHandle> handle;
  if (DWORD err = PrinterIdForData(hPrinter, handle); err != ERROR_SUCCESS) return Result(err);
  if (!handle->CanAdminister()) return Result(ERROR_ACCESS_DENIED);
  DataValue value{std::u16string(WideView(pKeyName)), std::u16string(WideView(pValueName)), Type,
                  std::vector<uint8_t>(pData, pData + cbData)};
  return Result(Store::SetData(handle->printerId, std::move(value)));
}

DWORD WINAPI SetPrinterDataW(HANDLE hPrinter, LPWSTR pValueName, DWORD Type, LPBYTE pData, DWORD cbData) {
  return SetPrinterDataExW(hPrinter, SPLREG_PRINTER_DRIVER_DATA, pValueName, Type, pData, cbData);
}

DWORD WINAPI DeletePrinterDataExW(HANDLE hPrinter, LPCWSTR pKeyName, LPCWSTR pValueName) {
  if (!pKeyName || !*pKeyName || !pValueName) return Result(ERROR_INVALID_PARAMETER);
  std::shared_ptr<PrinterHandle> handle;
  if (DWORD err = PrinterIdForData(hPrinter, handle); err != ERROR_SUCCESS) return Result(err);
  if (!handle->CanAdminister()) return Result(ERROR_ACCESS_DENIED);
  return Result(Store::DeleteData(handle->printerId, WideView(pKeyName), WideView(pValueName)));
}

DWORD WINAPI DeletePrinterDataW(HANDLE hPrinter, LPWSTR pValueName) {
  return DeletePrinterDataExW(hPrinter, SPLREG_PRINTER_DRIVER_DATA, pValueName);
}

DWORD WINAPI EnumPrinterDataW(HANDLE hPrinter, DWORD dwIndex, LPWSTR pValueName, DWORD cbValueName,
                              LPDWORD pcbValueName, LPDWORD pType, LPBYTE pData, DWORD cbData, LPDWORD pcbData) {
  if (!pcbValueName || !pcbData || (!pValueName && cbValueName) || (!pData && cbData))
    return Result(ERROR_INVALID_PARAMETER);
  PrinterRecord record;
  std::shared_ptr<PrinterHandle> handle;
  if (DWORD err = PrinterForData(hPrinter, record, handle); err != ERROR_SUCCESS) return Result(err);
  std::vector<const DataValue*> values;
  for (const auto& v : record.data)
    if (EqualsIgnoreCase(v.key, SPLREG_PRINTER_DRIVER_DATA)) values.push_back(&v);
  auto nameBytes = [](const DataValue* v) { return static_cast<DWORD>((v->name.size() + 1) * sizeof(WCHAR)); };
  // Both sizes 0: the largest name and data of all values, to size the buffers once.
  if (cbValueName == 0 && cbData == 0) {
    if (values.empty()) return Result(ERROR_NO_MORE_ITEMS);
    DWORD maxName = 0, maxData = 0;
    for (const auto* v : values) {
      maxName = std::max(maxName, nameBytes(v));
      maxData = std::max(maxData, static_cast<DWORD>(v->bytes.size()));
    }
    *pcbValueName = maxName;
    *pcbData = maxData;
    return Result(ERROR_MORE_DATA);
  }
  if (dwIndex >= values.size()) return Result(ERROR_NO_MORE_ITEMS);
  const DataValue* v = values[dwIndex];
  *pcbValueName = nameBytes(v);
  *pcbData = static_cast<DWORD>(v->bytes.size());
  if (cbValueName < nameBytes(v) || cbData < v->bytes.size()) return Result(ERROR_MORE_DATA);
  std::memcpy(pValueName, v->name.c_str(), nameBytes(v));
  if (!v->bytes.empty()) std::memcpy(pData, v->bytes.data(), v->bytes.size());
  if (pType) *pType = v->type;
  return ERROR_SUCCESS;
}

DWORD WINAPI EnumPrinterDataExW(HANDLE hPrinter, LPCWSTR pKeyName, LPBYTE pEnumValues, DWORD cbEnumValues,
                                LPDWORD pcbEnumValues, LPDWORD pnEnumValues) {
  if (!pKeyName || !*pKeyName || !pcbEnumValues || !pnEnumValues || (!pEnumValues && cbEnumValues))
    return Result(ERROR_INVALID_PARAMETER);
  std::shared_ptr<const PrinterRecord> record;
  if (!OpenPrinterOf(hPrinter, record)) {
    auto handle = PrinterOf(hPrinter);
    return Result(!handle ? ERROR_INVALID_HANDLE : handle->IsServer() ? ERROR_NOT_SUPPORTED : ERROR_PRINTER_DELETED);
  }
  const std::u16string_view key = WideView(pKeyName);
  std::vector<const DataValue*> values;
  values.reserve(record->data.size());
  // Keys are nearly always stored in the spelling asked for: that compare comes first.
  for (const auto& v : record->data)
    if (v.key == key || EqualsIgnoreCase(v.key, key)) values.push_back(&v);
  *pnEnumValues = 0;
  // A key without values does not exist.
  if (values.empty()) {
    *pcbEnumValues = 0;
    return Result(ERROR_FILE_NOT_FOUND);
  }
  // The array first, then each name and its data, each at an 8-byte boundary.
  auto aligned = [](size_t n) { return (n + 7) & ~size_t{7}; };
  size_t needed = values.size() * sizeof(PRINTER_ENUM_VALUESW);
  for (const DataValue* v : values) needed += aligned((v->name.size() + 1) * sizeof(WCHAR)) + aligned(v->bytes.size());
  if (needed > 0xFFFFFFFFu) return Result(ERROR_NOT_ENOUGH_MEMORY);
  *pcbEnumValues = static_cast<DWORD>(needed);
  if (cbEnumValues < needed) return Result(ERROR_MORE_DATA);
  auto* entries = reinterpret_cast<PRINTER_ENUM_VALUESW*>(pEnumValues);
  LPBYTE at = pEnumValues + values.size() * sizeof(PRINTER_ENUM_VALUESW);
  for (size_t i = 0; i < values.size(); ++i) {
    const DataValue& v = *values[i];
    PRINTER_ENUM_VALUESW entry{};
    entry.cbValueName = static_cast<DWORD>((v.name.size() + 1) * sizeof(WCHAR));
    entry.pValueName = reinterpret_cast<LPWSTR>(at);
    std::memcpy(at, v.name.c_str(), entry.cbValueName);
    at += aligned(entry.cbValueName);
    entry.dwType = v.type;
    entry.cbData = static_cast<DWORD>(v.bytes.size());
    entry.pData = v.bytes.empty() ? nullptr : at;
    if (!v.bytes.empty()) std::memcpy(at, v.bytes.data(), v.bytes.size());
    at += aligned(v.bytes.size());
    std::memcpy(&entries[i], &entry, sizeof entry);
  }
  *pnEnumValues = static_cast<DWORD>(values.size());
  return ERROR_SUCCESS;
}
