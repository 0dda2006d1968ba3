// Installation steps the interface library's workers call and that are not built yet,
// under their final names. Each does the least its callers can live with and counts its
// calls, so tests see that a worker asked; the installation issue replaces them here.
#pragma once
#include <cstdint>

#include "spooler/winspool.h"

// Whether the caller may go on with the user's settings: 1 until the migration exists.
int InstMigrateUserSettings(HANDLE hPrinter, std::uint32_t flags, const PRINTER_INFO_2W* info);
long InstMigrateUserSettingsCalls();
