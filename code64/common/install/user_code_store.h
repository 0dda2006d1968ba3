// The printer's log code in the device mode: whether a user code is used
// (zdmLogCodeUse), the code (zdmLogCode, at most 8 characters) and its copy
// (zdmDllLogCode), loaded from printer data or from the install-options INI
// zuntopt.ini. The job-control client falls back on it when its library cannot be
// reached.
#pragma once
#include "zunt/context/driver_context.h"

#include <cstddef>
#include <cstdint>

// Printer data "ServerUse" (1 byte) not 0: "UserCodeUse" (1 byte) and "UserCode" (9
// bytes, ANSI) into the items, 1. Else the install-options INI (its answer). A printer
// that is a connection: 0, nothing changed.
int UcodeLoadForPrinter(DriverContext* ctx);
// zuntopt.ini in the machine data folder, section = printer name: "UserCode" (0/1) and
// "UserCodeString", or the most recently used code of [TAVIK UserCode] "MRUUserCode"
// (written back as the printer's code, not in use); "UserCodeFIX" the user-code-fixed
// flag. A missing file is created with empty keys. 1, or 0 when the file's path cannot be
// built (nothing changed).
int UcodeLoadFromOptionsIni(DriverContext* ctx);

// The log code as stored for the printer, read without writing anything: printer data
// "UserCode" while "ServerUse" is set, else [printer] "UserCodeString" of zuntopt.ini when
// [printer] "UserCode" is 1. Empty when none is in use. 1 when a source was read, 0 for a
// connection or a path that cannot be built (`code` then empty).
int UcodeReadStoredCode(DriverContext* ctx, WCHAR* code, std::size_t chars);
// The log code in use stands for the job's user code (zdmUserCode) where the job-control
// library cannot be reached: 1 when a code was taken.
int UcodeTakeAsUserCode(DriverContext* ctx);

// The user-code provider library is switched off in this build: these keep the
// callers' contract and touch nothing.
int UcodeSyncIniIfEnabled(DriverContext* ctx);        // 1
int UcodeLoadIfEnabled(DriverContext* ctx);           // 1
void UcodeQueryProviderIfEnabled(DriverContext* ctx);
void UcodeSaveIfEnabled(DriverContext* ctx);

// The text into a narrow text item, cut to the item less one byte (whole characters), so
// the member always ends in a zero. False when the item has no member.
bool ItmSetTerminatedString(DriverContext* ctx, std::uint16_t id, const WCHAR* text);
