// The exports of zuntui.dll by their Windows names, for the library's own code: the two
// sheet callbacks are handed to the property-sheet service by address.
#pragma once
#include "propsheet/compstui.h"
#include "spooler/winddiui.h"
#include "windows.h"

extern "C" {
BOOL WINAPI DevQueryPrintEx(PDEVQUERYPRINT_INFO info);
LONG WINAPI DrvAdvancedDocumentProperties(HWND window, HANDLE hPrinter, PWSTR deviceName, PDEVMODEW output,
                                          PDEVMODEW input);
BOOL WINAPI DrvConvertDevMode(LPWSTR printerName, PDEVMODEW in, PDEVMODEW out, PLONG needed, DWORD mode);
DWORD WINAPI DrvDeviceCapabilities(HANDLE hPrinter, PWSTR deviceName, WORD capability, PVOID output, PDEVMODEW devmode);
LONG WINAPI DrvDevicePropertySheets(PPROPSHEETUI_INFO info, LPARAM lParam);
INT WINAPI DrvDocumentEvent(HANDLE hPrinter, HDC dc, INT escape, ULONG inSize, PVOID in, ULONG outSize, PVOID out);
LONG WINAPI DrvDocumentProperties(HWND window, HANDLE hPrinter, PWSTR deviceName, PDEVMODEW output, PDEVMODEW input,
                                  DWORD mode);
LONG WINAPI DrvDocumentPropertySheets(PPROPSHEETUI_INFO info, LPARAM lParam);
BOOL WINAPI DrvPrinterEvent(LPWSTR printerName, INT driverEvent, DWORD flags, LPARAM lParam);
BOOL WINAPI DrvUpgradePrinter(DWORD level, LPBYTE upgradeInfo);
BOOL WINAPI PrinterProperties(HWND window, HANDLE hPrinter);
}
