// Device modes asked for without a sheet, and the old entries that show a sheet on
// behalf of a window.
#pragma once
#include "zunt/context/driver_context.h"

#include "spooler/winddiui.h"

#include <cstddef>
#include <cstdint>

// The stored device mode's size, 1 after the work, or -1 (also when the caller's cbOut
// cannot take the output: ERROR_INSUFFICIENT_BUFFER, nothing written).
LONG UiDocumentPropertiesNoUi(DOCUMENTPROPERTYHEADER* header, PRINTER_INFO_2W* info, bool nameChanged);
// The output device mode of a document request or sheet (input, output and mode from the
// context's work area), into at most `capacity` bytes: 1.
int PrnWriteOutputDevmode(DriverContext* ctx, std::size_t capacity);
// The shared step of DrvDocumentProperties and DrvAdvancedDocumentProperties: the sheet
// with DM_PROMPT (its Result, or -1 when the property-sheet service cannot be had), else
// the no-UI path.
LONG UiRunDocumentProperties(HWND window, HANDLE hPrinter, PWSTR deviceName, PDEVMODEW output, PDEVMODEW input,
                             DWORD mode);
