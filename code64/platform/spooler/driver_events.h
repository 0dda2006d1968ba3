// The spooler's calls that reach a printer's interface library beyond its capability and
// property calls: connections (their printer events), GDI's document events, and the hold
// of a job the driver refuses before the port. AddPrinterW, DeletePrinter and
// AddPrinterDriverW raise their events too (spooler/winspool.h declares them):
// - AddPrinterW raises PRINTER_EVENT_INITIALIZE; when the library answers FALSE the printer
//   goes again and the call fails with the library's error. Without a device mode in the
//   record, the library's default (DrvConvertDevMode, CDM_DRIVER_DEFAULT) becomes the
//   printer's.
// - DeletePrinter raises PRINTER_EVENT_DELETE while the printer is still there (its answer
//   is not used).
// - AddPrinterDriverW that replaces a record lets go of the old interface library and calls
//   DrvUpgradePrinter (level 1) for each local printer of the driver.
#pragma once
#include "spooler/winspool.h"

// A job the driver's DevQueryPrintEx refused on a printer with PRINTER_ATTRIBUTE_ENABLE_DEVQ:
// it stays in the queue, its pStatus the driver's text.
#define JOB_STATUS_BLOCKED_DEVQ 0x00000200u

// A connection to "\\SERVER\Printer", a printer its server offers (ZuntOfferRemotePrinter):
// it joins this machine's connections, then its interface library's DrvPrinterEvent
// (PRINTER_EVENT_ADD_CONNECTION) runs; the connection stays whatever the library answers,
// as the spooler only reports it. TRUE for a connection already there;
// ERROR_INVALID_PRINTER_NAME for a printer not offered.
WINAPI_EXPORT BOOL WINAPI AddPrinterConnectionW(LPWSTR pName);
// PRINTER_EVENT_DELETE_CONNECTION while the connection is there, then the connection goes
// (its server still offers the printer). ERROR_INVALID_PRINTER_NAME when there is none.
WINAPI_EXPORT BOOL WINAPI DeletePrinterConnectionW(LPWSTR pName);

typedef HANDLE HDC;  // as GDI declares it
// GDI's call at each step of a printer DC's life (DrvDocumentEvent of the printer's
// interface library); DOCUMENTEVENT_UNSUPPORTED (0) when the library has no such entry.
WINAPI_EXPORT INT WINAPI DocumentEvent(HANDLE hPrinter, HDC hdc, INT iEsc, ULONG cbIn, PVOID pvIn, ULONG cbOut,
                                       PVOID pvOut);

// Stand-in administration (not Windows): a printer another computer offers, as
// ZuntAddPrinterConnection records it but not yet a connection of this machine: it opens
// by its full name, and AddPrinterConnectionW makes it one.
WINAPI_EXPORT BOOL ZuntOfferRemotePrinter(LPCWSTR serverName, const PRINTER_INFO_2W* info);
