// The device query as the sheets run it: with the progress dialog the user sees while
// the printer answers, and the warning when it could not be asked.
#pragma once
#include "zunt/context/driver_context.h"

#include "user/winuser.h"
#include "windows.h"

// The full query with the progress dialog; TRUE when the device answered (or the query
// is switched off), FALSE when it could not be asked.
int BidiQueryDeviceWithProgress(DriverContext* ctx, HWND window);
// The device-data-only query (system and emulation versions) with the progress dialog.
int BidiQueryDeviceData(DriverContext* ctx, HWND window);
// The warning that the device query failed (message 7002).
void BidiWarnQueryFailed(DriverContext* ctx, HWND window);
