// The device-information cache zuntdev.ini as a settings file of its own kind: one
// section per printer holding the device items (the settings files' device-item
// selection) beside "BidiFlag", "BidiFunc" and "BidiExFlag" (storage/device_info.h).
#pragma once
#include "zunt/context/driver_context.h"

// Loads the printer's section of `path` into the device mode, then the device function
// bits := the section's "BidiFunc" (default 0). The settings-file load's result.
int BidiLoadDeviceCacheFrom(const WCHAR* path, DriverContext* ctx);
// The same on the data folder's cache; the loader the core installs behind
// BidiLoadDeviceCache.
int BidiLoadDeviceCacheFile(DriverContext* ctx);
// Saves the context's device items into the printer's section, then writes "BidiFlag" =
// "1", "BidiFunc" = the device function bits, "BidiExFlag" = "1" (also after a failed
// save). The settings-file save's result.
int BidiSaveDeviceCache(DriverContext* ctx);
