// On a terminal server each user has a settings INI of their own next to the machine's:
// the install stamps in both decide whether a user's settings are current, and a user's
// first use copies or corrects their lists and initialises the printer for them.
#pragma once
#include "zunt/context/driver_context.h"

#include "spooler/winspool.h"

#include <cstdint>

// Which settings INI an install stamp goes to.
inline constexpr std::int32_t kStampUser = 1;          // the per-user settings INI
inline constexpr std::int32_t kStampMachine = 0;       // the machine settings INI
inline constexpr std::int32_t kStampMachineFirst = 2;  // the machine's, with "DrvFirstInstTime"

// "DrvInstTime" (local time, 14 digits), for selector 2 "DrvFirstInstTime", "DrvInstType"
// and "DrvInstVersion" into the printer's section of the chosen settings INI, under the
// settings mutex; only on a terminal server (elsewhere it answers 1 and writes nothing).
// 0 when the path cannot be built.
int InstStampInstallTime(HANDLE hPrinter, std::int32_t installType, std::int32_t selector);

// Whether the caller may go on with the user's settings (1) or must refuse the user's
// request (0, the user's data could not be prepared). Flag bit 0 first makes sure a
// connection was initialised once on this client. Without `info` the printer's level 2 is
// read here.
int InstMigrateUserSettings(HANDLE hPrinter, std::uint32_t flags, const PRINTER_INFO_2W* info);
// InstMigrateUserSettings(printer, 1, none).
int InstCheckUserMigration(HANDLE hPrinter);
// The user's migration state (0 current, 1 copy and initialise, 2 upgrade by version,
// 3 initialise again, 5 the machine was never stamped): 1, or 0 when a settings INI path
// cannot be built (state 0).
int InstGetUserMigrationState(HANDLE hPrinter, const PRINTER_INFO_2W* info, std::uint16_t* state);
// The machine's listed preset and quality files copied into the user's data folder. 1, or
// 0 when a path cannot be built.
int InstCopyUserListFiles(HANDLE hPrinter);
// The user's settings brought up to date: states 1, 3, 4 initialise the printer for the
// user, state 2 compares the settings versions of the two settings INIs. 1, or 0.
int InstUpgradeUserSettings(HANDLE hPrinter, std::int32_t state);
// The machine's batch package, when one was applied, replayed into the user's settings
// and lists. 0 done (or nothing to replay); 1 when a settings INI path is missing.
int InstReplayBatchInstZst(HANDLE hPrinter, const PRINTER_INFO_2W* info);

// Tests reach the refusing paths of the callers with these answers (-1: none forced).
void InstForceMigrationAnswers(int migrate, int replay);
