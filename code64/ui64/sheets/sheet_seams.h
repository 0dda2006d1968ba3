// Steps of the sheets that belong to parts not built yet, under their final names. Each
// does the least the sheets can live with and counts its calls (SheetSeamCalls), so a
// test sees that a sheet asked; the issues that build them replace them here.
#pragma once
#include "zunt/context/driver_context.h"

#include "gdi/wingdi.h"
#include "user/winuser.h"
#include "windows.h"

#include <cstdint>

// The device query of the sheets (the maker's bidirectional library is not bound yet):
// the full query with its progress window and the device-data-only query both fail (0),
// as a query fails when the library cannot be had; nothing is changed.
int BidiQueryDeviceWithProgress(DriverContext* ctx, HWND window);
int BidiQueryDeviceData(DriverContext* ctx, HWND window);
// The warning that the device query failed (message 7002).
void BidiWarnQueryFailed(DriverContext* ctx, HWND window);

long SheetSeamCalls(const char* name);
