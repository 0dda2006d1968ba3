#include "storage/printer_data.h"

#include "winspool.h"

namespace {

// The spooler's calls take the value name as a mutable pointer and never write it.
LPWSTR ValueName(const WCHAR* name) { return const_cast<LPWSTR>(name); }

}  // namespace

bool PrnGetData(HANDLE hPrinter, void* buffer, DWORD size, const WCHAR* name) {
    if (!buffer || !size || !name) return false;
    DWORD type = 0, needed = 0;
    return GetPrinterDataW(hPrinter, ValueName(name), &type, static_cast<LPBYTE>(buffer), size, &needed) ==
           ERROR_SUCCESS;
}

bool PrnSetTypedData(HANDLE hPrinter, const void* data, DWORD size, DWORD type, const WCHAR* name) {
    if (!data || !size || !name) return false;
    return SetPrinterDataW(hPrinter, ValueName(name), type, static_cast<LPBYTE>(const_cast<void*>(data)), size) ==
           ERROR_SUCCESS;
}

bool PrnSetBinaryData(HANDLE hPrinter, const void* data, DWORD size, const WCHAR* name) {
    return PrnSetTypedData(hPrinter, data, size, REG_BINARY, name);
}

bool PrnSetStringData(HANDLE hPrinter, const WCHAR* text, DWORD byteCount, const WCHAR* name) {
    return PrnSetTypedData(hPrinter, text, byteCount, REG_SZ, name);
}

bool PrnDeleteData(HANDLE hPrinter, const WCHAR* name) {
    if (!name) return false;
    return DeletePrinterDataW(hPrinter, ValueName(name)) == ERROR_SUCCESS;
}
