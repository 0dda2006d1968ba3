// Where a device query's answer is kept: the printer-data marks "BidiFlag" (4 bytes, bit 0:
// device information is held in printer data), "BidiFunc" (1 byte: the device function
// bits) and "BidiExFlag" (4 bytes, bit 0: the device's default trays were taken into the
// printing preferences once), and the device-information cache zuntdev.ini in the data
// folder, one section per printer, for callers that may not write printer data. Every
// user may write the cache; the printer data only a caller with the right to.
#pragma once
#include "zunt/context/driver_context.h"

#include <cstdint>

// The printer-data values, read and written as binary of their own size; TRUE when the
// spooler call succeeded (a value missing or of another size reads as failed).
BOOL BidiGetFlagValue(HANDLE hPrinter, std::uint32_t* value);
BOOL BidiSetFlagValue(HANDLE hPrinter, const std::uint32_t* value);
BOOL BidiGetFuncValue(HANDLE hPrinter, std::uint8_t* value);
BOOL BidiSetFuncValue(HANDLE hPrinter, const std::uint8_t* value);
BOOL BidiGetExFlagValue(HANDLE hPrinter, std::uint32_t* value);
BOOL BidiSetExFlagValue(HANDLE hPrinter, const std::uint32_t* value);

// "BidiFlag" was read and has bit 0 set.
int BidiHasDeviceInfo(HANDLE hPrinter, DriverContext* ctx);
// "BidiFlag" read and the same bytes written back: whether this caller may store device
// values in printer data.
int BidiCanWritePrinterData(DriverContext* ctx);

// The cache file's path (MAX_PATH units); empty when it does not fit. The buffer.
WCHAR* BidiGetDeviceCachePath(DriverContext* ctx, WCHAR* buffer);
// The printer's section holds "BidiFlag" (the driver never writes 7, the default read).
int BidiHasDeviceCache(DriverContext* ctx);
// The section's "BidiFlag" is not 0.
int BidiIsDeviceCacheFilled(DriverContext* ctx);
// Removes the printer's whole section; 1 done.
int BidiDeleteDeviceCache(DriverContext* ctx);
// Loads the printer's section into the device mode (the settings files' device-cache load
// and the section's "BidiFunc" into the device function bits), through the loader the
// core installs when it starts; without one nothing is loaded (0).
int BidiLoadDeviceCache(DriverContext* ctx);
using BidiDeviceCacheLoader = int (*)(DriverContext* ctx);
void BidiSetDeviceCacheLoader(BidiDeviceCacheLoader loader);

// Whether the device's default trays were taken once already, and the mark that they
// were: in the cache when the printer is not a connection and its section holds
// "BidiExFlag", else in printer data. A caller that cannot write printer data counts
// them as taken.
int BidiIsTrayOverridden(DriverContext* ctx);
void BidiMarkTrayOverride(DriverContext* ctx);

// The two switches of the language section of the settings INI (default 1): the device
// may be asked, and the name it reports must be one the model INI lists. On only when
// the settings INI has a drive path and the value is exactly 1.
int BidiIsQueryEnabled(DriverContext* ctx);
int BidiIsModelCheckEnabled(DriverContext* ctx);
// The device-information flag := 1 when the query is enabled, else 0. Returns 1.
std::int32_t BidiSetQueryState(DriverContext* ctx);
