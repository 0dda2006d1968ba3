// The twelve exports of zuntui.dll. Ordinals, in the alphabetical order of the names:
// 1 DevQueryPrintEx, 2 DllMain, 3 DrvAdvancedDocumentProperties, 4 DrvConvertDevMode,
// 5 DrvDeviceCapabilities, 6 DrvDevicePropertySheets, 7 DrvDocumentEvent,
// 8 DrvDocumentProperties, 9 DrvDocumentPropertySheets, 10 DrvPrinterEvent,
// 11 DrvUpgradePrinter, 12 PrinterProperties. Each is a pass-through to its worker.
#include "entry/exports.h"

#include "entry/workers.h"

// C linkage keeps the names undecorated, as callers look them up by their Windows names. The
// visibility attribute exports them even when the library is built with hidden symbols.
#define ZUNTUI_EXPORT extern "C" __attribute__((visibility("default")))

ZUNTUI_EXPORT BOOL WINAPI DevQueryPrintEx(PDEVQUERYPRINT_INFO info) { return UiDevQueryPrintEx(info); }

// The worker returns TRUE for every reason, so attaching never fails through this result.
ZUNTUI_EXPORT BOOL WINAPI DllMain(HINSTANCE module, DWORD reason, LPVOID reserved) {
    return UiDllMain(module, reason, reserved);
}

// Output comes before input here, the reverse of DrvConvertDevMode. Both have the same type, so
// the compiler would not notice a swap.
ZUNTUI_EXPORT LONG WINAPI DrvAdvancedDocumentProperties(HWND window, HANDLE hPrinter, PWSTR deviceName,
                                                        PDEVMODEW output, PDEVMODEW input) {
    return UiAdvancedDocumentProperties(window, hPrinter, deviceName, output, input);
}

// Input comes before output here; the order must stay as Windows passes it.
ZUNTUI_EXPORT BOOL WINAPI DrvConvertDevMode(LPWSTR printerName, PDEVMODEW in, PDEVMODEW out, PLONG needed, DWORD mode) {
    return UiConvertDevMode(printerName, in, out, needed, mode);
}

ZUNTUI_EXPORT DWORD WINAPI DrvDeviceCapabilities(HANDLE hPrinter, PWSTR deviceName, WORD capability, PVOID output,
                                                 PDEVMODEW devmode) {
    return UiDeviceCapabilities(hPrinter, deviceName, capability, output, devmode);
}

// Called through its address by the property-sheet service, so signature and calling convention
// must stay as they are.
ZUNTUI_EXPORT LONG WINAPI DrvDevicePropertySheets(PPROPSHEETUI_INFO info, LPARAM lParam) {
    return UiDevicePropertySheets(info, lParam);
}

// Each buffer travels with its own size, input first; what they hold depends on the escape.
ZUNTUI_EXPORT INT WINAPI DrvDocumentEvent(HANDLE hPrinter, HDC dc, INT escape, ULONG inSize, PVOID in, ULONG outSize,
                                          PVOID out) {
    return UiDocumentEvent(hPrinter, dc, escape, inSize, in, outSize, out);
}

ZUNTUI_EXPORT LONG WINAPI DrvDocumentProperties(HWND window, HANDLE hPrinter, PWSTR deviceName, PDEVMODEW output,
                                                PDEVMODEW input, DWORD mode) {
    return UiDocumentProperties(window, hPrinter, deviceName, output, input, mode);
}

ZUNTUI_EXPORT LONG WINAPI DrvDocumentPropertySheets(PPROPSHEETUI_INFO info, LPARAM lParam) {
    return UiDocumentPropertySheets(info, lParam);
}

// The meaning of lParam depends on the event, so it goes on untouched.
ZUNTUI_EXPORT BOOL WINAPI DrvPrinterEvent(LPWSTR printerName, INT driverEvent, DWORD flags, LPARAM lParam) {
    return UiPrinterEvent(printerName, driverEvent, flags, lParam);
}

// The level tells which structure upgradeInfo points to.
ZUNTUI_EXPORT BOOL WINAPI DrvUpgradePrinter(DWORD level, LPBYTE upgradeInfo) {
    return UiUpgradePrinter(level, upgradeInfo);
}

ZUNTUI_EXPORT BOOL WINAPI PrinterProperties(HWND window, HANDLE hPrinter) {
    return UiPrinterProperties(window, hPrinter);
}
