// Raw access to a printer's printer data (GetPrinterDataW / SetPrinterDataW on the
// printer handle). Each call answers whether the spooler call succeeded; a missing
// buffer, size or name fails without calling.
#pragma once
#include <cstdint>

#include "base/wintypes.h"

bool PrnGetData(HANDLE hPrinter, void* buffer, DWORD size, const WCHAR* name);
bool PrnSetBinaryData(HANDLE hPrinter, const void* data, DWORD size, const WCHAR* name);
bool PrnSetTypedData(HANDLE hPrinter, const void* data, DWORD size, DWORD type, const WCHAR* name);
// REG_SZ of `byteCount` bytes (the caller decides whether the terminator is stored).
bool PrnSetStringData(HANDLE hPrinter, const WCHAR* text, DWORD byteCount, const WCHAR* name);
// DeletePrinterDataW; false when the value was not deleted (missing included).
bool PrnDeleteData(HANDLE hPrinter, const WCHAR* name);
