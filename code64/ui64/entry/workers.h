// The workers behind the exports of zuntui. Each export hands its arguments to its worker
// unchanged and returns the worker's answer unchanged; all behaviour lives here.
#pragma once
#include "propsheet/compstui.h"
#include "spooler/winddiui.h"
#include "windows.h"

BOOL UiDllMain(HINSTANCE module, DWORD reason, LPVOID reserved);

BOOL UiDevQueryPrintEx(PDEVQUERYPRINT_INFO info);
LONG UiAdvancedDocumentProperties(HWND window, HANDLE hPrinter, PWSTR deviceName, PDEVMODEW output, PDEVMODEW input);
BOOL UiConvertDevMode(LPWSTR printerName, PDEVMODEW in, PDEVMODEW out, PLONG needed, DWORD mode);
DWORD UiDeviceCapabilities(HANDLE hPrinter, PWSTR deviceName, WORD capability, PVOID output, PDEVMODEW devmode);
LONG UiDevicePropertySheets(PPROPSHEETUI_INFO info, LPARAM lParam);
INT UiDocumentEvent(HANDLE hPrinter, HDC dc, INT escape, ULONG inSize, PVOID in, ULONG outSize, PVOID out);
LONG UiDocumentProperties(HWND window, HANDLE hPrinter, PWSTR deviceName, PDEVMODEW output, PDEVMODEW input,
                          DWORD mode);
LONG UiDocumentPropertySheets(PPROPSHEETUI_INFO info, LPARAM lParam);
BOOL UiPrinterEvent(LPWSTR printerName, INT driverEvent, DWORD flags, LPARAM lParam);
BOOL UiUpgradePrinter(DWORD level, LPBYTE upgradeInfo);
BOOL UiPrinterProperties(HWND window, HANDLE hPrinter);

// The library's module handle from process attach to detach (the property sheets' instance).
HINSTANCE UiGetModuleHandle();
