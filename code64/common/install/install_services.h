// What context creation and the stores ask of the installation code: the batch-install
// INI, the client-printer test and the locale's country class; and the job-control
// values read from printer data.
#pragma once
#include "printer/printer_info.h"
#include "zunt/context/driver_context.h"

#include <cstdint>

// "ZUNT.ini" in the system directory, built into the work area's batchIniPath (empty
// when it does not fit).
const WCHAR* InstGetBatchIniPath(DriverContext* ctx);
// 1 when the section's "DrvInstSet" is an integer other than 0 and 32767 (missing).
int InstReadDrvInstSet(const WCHAR* iniPath, const WCHAR* section);
// Writes "DrvInstSet" = value in decimal. 1, or 0 when the write failed.
int InstWriteDrvInstSet(const WCHAR* iniPath, const WCHAR* section, std::int32_t value);
// Country class, units and default paper from the user's locale (class 1, 2 or 5 by the
// first digit of the country code, with inches and Letter; else class 0, metric, A4):
// kept in the work area, the class also in zdmLocaleID.
void InstApplyLocaleCountry(DriverContext* ctx);
// The country class of the user's locale alone: 1, 2 or 5, else 0.
std::int32_t InstGetLocaleCountryClass();
// Reads a key into `out` (260 units). 0 when an argument is missing; else 1 when a
// value was read.
int InstReadIniText(const WCHAR* iniPath, const WCHAR* section, const WCHAR* key, WCHAR* out);

// Job-control value kinds by mask bit: bit 0 kind 1, bits 1-7 kinds 2-8, bits 8-10
// kinds 256-258, bits 11-13 kinds 9-11.
inline constexpr std::uint32_t kJcBatchInstallMask = 0x389E;
// The item of a value kind, 0 for the driver identity kinds (no item).
std::uint16_t JcItemOfKind(std::uint32_t kind);
// For each masked kind, reads its item from printer data under its member key. 0.
int JcReadItemsFromPrinterData(DriverContext* ctx, std::uint32_t kindMask);
// The same the other way: each masked kind's item into printer data under its member key.
void JcWriteItemsToPrinterData(DriverContext* ctx, std::uint32_t kindMask);
// Empties the items of the masked job-value kinds in the context's record (without the
// job-control library): no such value leaves in a device mode handed out.
void JcClearItems(DriverContext* ctx, std::uint32_t kindMask);
