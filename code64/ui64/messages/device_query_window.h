// The device query as the property pages run it: with the progress window while the
// device answers, and the warning that it could not be asked.
#pragma once
#include "zunt/context/driver_context.h"

// The full query with the progress window (message 7001).
BOOL BidiQueryDeviceWithProgress(DriverContext* ctx, HWND window);
// The device-data-only query, always with the progress window.
BOOL BidiQueryDeviceData(DriverContext* ctx, HWND window);
// The warning that the device query failed (message 7002).
void BidiWarnQueryFailed(DriverContext* ctx, HWND window);
