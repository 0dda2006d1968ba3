// Printer initialisation: one printer's stored state brought in line with the installed
// driver package (data folders, install options, the model's defaults, the batch install,
// the preset and quality lists, the job-control identity, the model registry, fonts,
// device-information flags, lock data, the print-server pull), by call type; and the
// re-seeding of a printer whose name changed since it was installed.
#pragma once
#include "zunt/context/driver_context.h"

#include "spooler/winspool.h"

#include <cstdint>

// Call types of InstInitializePrinter.
inline constexpr std::int32_t kInitDriverDefault = 0;  // the conversion's driver default
inline constexpr std::int32_t kInitPrinter = 1;        // the spooler's initialise event, an older major version
inline constexpr std::int32_t kInitConnection = 2;     // a connection added
inline constexpr std::int32_t kInitPendingBatch = 5;   // a conversion while batch keys are pending
inline constexpr std::int32_t kInitUserUpgrade = 6;    // a user's settings brought up to date
inline constexpr std::int32_t kInitUserConnection = 7; // a connection met first by a user's process

// 1, or 0 when the printer's context cannot be opened (nothing is then written). For
// types 0 and 5, `pdmOut` (when given) receives the initialised device mode
// (DmGetDevmodeSize bytes).
int InstInitializePrinter(HANDLE hPrinter, DEVMODEW* pdmOut, std::int32_t callType);
// 1 when the printer's name differed from the one it stored and its state was re-seeded
// under the new name; 0 for a connection, a client-side printer or an unchanged name.
int InstHandlePrinterRename(DriverContext* ctx);
