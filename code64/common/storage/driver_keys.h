// The printer data the driver keeps about itself (its file names, the printer's name at
// install time, the permission value) and the print log's machine-wide defaults.
#pragma once
#include "zunt/context/driver_context.h"

#include <cstdint>

// "SPLUserModePrinterDriver" (the spool library) and "DriverIniFileName" (the settings
// INI), both REG_SZ without their terminating zero; then the graphics and ED file names,
// whose results do not count. True when both writes succeeded.
bool PrnRegisterDriverFiles(HANDLE hPrinter, DriverContext* ctx);
// "DriverGRFileName": the driver file's name (DRIVER_INFO_3 pDriverPath after its last
// '\'), with its zero. False when it has no file name part or the write fails.
bool PrnStoreGraphicsFileName(DriverContext* ctx);
// "DriverEDFileName": the model INI's [DriversFileName] "DriverEDFileName" (at most 26
// characters), with its zero.
bool PrnStoreEdFileName(DriverContext* ctx);
// "HelpFileName": the help file's name (DRIVER_INFO_3 pHelpFile after its last '\').
bool PrnStoreHelpFileName(DriverContext* ctx);
// The leaf names into the work area's textBuffer (and `buffer` when given, 260 units):
// true when found.
bool PrnGetDriverFileLeaf(void* ignored, WCHAR* buffer, void* ignored2, DriverContext* ctx);
bool PrnGetHelpFileLeaf(void* ignored, WCHAR* buffer, void* ignored2, DriverContext* ctx);
// "HelpFileName" of the context's printer or of a handle into `buffer` (size in units);
// false for no buffer, size 0 or a value that cannot be read whole.
bool PrnGetHelpFileNameOf(WCHAR* buffer, std::uint32_t size, DriverContext* ctx);
bool PrnGetHelpFileNameOfHandle(WCHAR* buffer, std::uint32_t size, HANDLE hPrinter);
// "DriverName" and "ZUNTPrinterName" from PRINTER_INFO_2, with their zero.
bool PrnStoreDriverName(HANDLE hPrinter);
bool PrnStorePrinterName(HANDLE hPrinter);
// "ZUNTPrinterName" (522 bytes) into `buffer` (261 units) or, with none, into the
// context's printerName. True when read.
bool PrnGetStoredPrinterName(HANDLE hPrinter, WCHAR* buffer, DriverContext* ctx);
// "Permission" as REG_DWORD of the caller's bytes.
bool PrnSetPermission(HANDLE hPrinter, const void* data, DWORD size);
// Always the print-log defaults; with `flag` also "LogFileName": the driver file's name
// with the extension "log". False when that name cannot be had or written.
bool PrnStoreLogFileName(int flag, DriverContext* ctx);
// "LogFileDirectory" (the Windows directory + "\temp\PrintLog") and "MaxLogFileSize" (64)
// under Software\TAVIK\PrintLog, each written when missing (an empty directory counts as
// missing). The writes may fail for an ordinary user: the next call tries again. 1.
int SysEnsurePrintLogDefaults(DriverContext* ctx);
