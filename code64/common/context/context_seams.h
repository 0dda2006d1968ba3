// Steps of context creation, release and item access that call parts of the driver
// not written yet. Each answers as the context must behave until its part arrives,
// which replaces the function here with the real one (same name, same contract).
#pragma once
#include "zunt/context/driver_context.h"

#include <cstdint>

// The device-information cache (zuntdev.ini in the data folder, one section per printer;
// defined with the settings files). The cache holds an entry for the printer when its
// section has a "BidiFlag" key, and is filled when that key is not 0. A load reads the
// printer's section as a settings file of the device-cache kind; the load's result. A
// delete removes the printer's whole section (1 done).
int BidiHasDeviceCache(DriverContext* ctx);
int BidiIsDeviceCacheFilled(DriverContext* ctx);
int BidiLoadDeviceCache(DriverContext* ctx);
int BidiDeleteDeviceCache(DriverContext* ctx);
// Printer data "BidiFlag" (4 bytes) was read and has bit 0 set: the printer's device
// information is held in printer data.
int BidiHasDeviceInfo(HANDLE hPrinter, DriverContext* ctx);
// The sheets' device steps: the device's default trays (none known, nothing applied),
// whether the user overrode them (no), the mark that they were (nothing kept), the query
// through the feature modules and the document sheets' refresh (no device to ask).
void BidiApplyDefaultTrays(DriverContext* ctx);
int BidiIsTrayOverridden(DriverContext* ctx);
void BidiMarkTrayOverride(DriverContext* ctx);
int BidiQueryThroughHooks(DriverContext* ctx, void* reserved);
int BidiRefreshForDocumentSheets(DriverContext* ctx, void* reserved);
// Printer data "BidiFlag" can be read and the same value written back: whether this
// caller may store device values in printer data.
int BidiCanWritePrinterData(DriverContext* ctx);
// The print server's copy of a printer-data value: no server library yet, so nothing is
// copied (0, nothing changed).
int SrvCopyServerPrinterData(HANDLE hPrinter, const WCHAR* name, DWORD* type, void* out, DWORD expectedSize,
                             DWORD* outSize, DWORD registryType, void* serverState);
