// The printer's records as the spooler gives them, and the part of PRINTER_INFO_2 that
// a context keeps in its work area.
#pragma once
#include "zunt/context/driver_context.h"

#include <cstddef>
#include <cstdint>
#include <string>

// GetPrinterW / GetPrinterDriverW (default environment) with the two-call size
// protocol. The record in a new buffer (free with SysFreeMemory), or null.
void* PrnGetPrinterInfo(HANDLE hPrinter, std::uint32_t level);
// Inside a CoreDriverRecordScope of the printer (core/driver_record.h), level 3 is
// asked of the spooler once: each call gets its own copy of the first answer.
void* PrnGetDriverInfo(HANDLE hPrinter, std::uint32_t level);
// The job-control clients' form of PrnGetPrinterInfo: GetPrinterW's record at `level` in
// a new zero-filled buffer (free with GlobalFree), or null.
void* JcGetPrinterInfo(HANDLE hPrinter, std::uint32_t level);

// Fills connectionState, printerName, driverName and attributes from info where they
// are not known yet. Nothing when either is missing.
void PrnCachePrinterInfo(const PRINTER_INFO_2W* info, DriverContext* ctx);

// The printer name of the work area, filled from the spooler when empty.
const WCHAR* CtxGetPrinterName(DriverContext* ctx);
// The printer's name into a caller's buffer when it is shorter than `capacity`
// (otherwise the buffer is left as it was). Null buffer: null.
WCHAR* CtxQueryPrinterName(HANDLE hPrinter, WCHAR* buffer, std::uint32_t capacity);
WCHAR* CtxCopyPrinterName(WCHAR* buffer, std::uint32_t capacity, const PRINTER_INFO_2W* info);
// The driver name: the work area's, else the printer's (kept), else the model's default.
const WCHAR* CtxGetDriverName(DriverContext* ctx);
// The printer's driver name into a buffer of 260 units, cut to 259 when longer; the
// model's default when it has none. Null buffer: null.
WCHAR* CtxQueryDriverName(HANDLE hPrinter, WCHAR* buffer);
// A printer data value as text, up to its first terminator; empty when missing or not
// REG_SZ.
std::u16string PrnGetDataText(HANDLE hPrinter, const WCHAR* name);
// The printer data "HelpFileName" (REG_SZ); empty when missing or not text.
std::u16string PrnGetHelpFileName(HANDLE hPrinter);
// The language code of zdmLanguageID, copied into the work area.
const WCHAR* CtxGetLanguageCode(DriverContext* ctx);
// The language code from the help file's name: the driver's help file in mode 1 of the
// interface library, the printer data "HelpFileName" otherwise.
void CtxSetLanguageCodeFromResource(DriverContext* ctx);

// Copies text into a fixed field of `capacity` units, cut to fit and terminated.
void CtxCopyField(WCHAR* field, std::size_t capacity, const WCHAR* text);
// 1 when the printer data "ClientName" is readable and not empty (a client-side printer).
int InstHasClientName(HANDLE hPrinter);
