// Installation steps the interface library's workers call and that are not built yet,
// under their final names. Each does the least its callers can live with and counts its
// calls (InstSeamCalls), so tests see that a worker asked; the installation issues
// replace them here.
#pragma once
#include "zunt/context/driver_context.h"

#include "spooler/winspool.h"

#include <cstdint>

// Whether the caller may go on with the user's settings: 1 until the migration exists.
int InstMigrateUserSettings(HANDLE hPrinter, std::uint32_t flags, const PRINTER_INFO_2W* info);
long InstMigrateUserSettingsCalls();
// InstMigrateUserSettings(printer, 1, none).
int InstCheckUserMigration(HANDLE hPrinter);

// The printer initialisation sequence: for now the driver's defaults (the description's
// option defaults through a fresh context) into `pdmOut` when given, and for call types
// 0, 1 and 5 the model's printer information copied into the settings INI, the help
// file's, printer's and driver's names, the section-2 items and the font tables saved as
// printer data, the model package's default presets and quality files installed into the
// data folder and, for a printer whose preset list was never written, registered; true,
// false when no context opens for a device mode out.
bool InstInitializePrinter(HANDLE hPrinter, DEVMODEW* pdmOut, std::int32_t callType);
// Succeed without work: the install stamp, the user's list files and settings upgrade.
bool InstStampInstallTime(HANDLE hPrinter, std::int32_t installType, std::int32_t selector);
bool InstCopyUserListFiles(HANDLE hPrinter);
bool InstUpgradeUserSettings(HANDLE hPrinter, std::int32_t mode);
// The batch settings file: none applied (0).
int InstReplayBatchInstZst(HANDLE hPrinter, const PRINTER_INFO_2W* info);
void InstHandlePrinterRename(DriverContext* ctx);
// The print server's stored device mode: none (false, server type 0).
bool SrvGetServerDevmode(DriverContext* ctx, DevmodeRecord* out, std::int32_t* serverType);
void SrvApplyServerUserLists(DriverContext* ctx);

// The calls each seam above had in this process, by its name.
long InstSeamCalls(const char* name);
// What InstMigrateUserSettings (1) and InstReplayBatchInstZst (0) answer until the real
// migration and batch replay are built; tests change them to reach their callers' other paths.
void InstSeamSetAnswers(int migrate, int replay);
