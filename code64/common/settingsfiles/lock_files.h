// The stored files a settings lock reaches: the listed preset and quality files (each
// file's own value kept under its lock key, the member key followed by "Lock", while the
// lock forces the member key), the locked copies of the stamps, and the lock keys taken
// out of an exported package. The interface library's lock module and the table of the
// libraries without pages (events 59 and 60) share them.
#pragma once
#include "zunt/context/driver_context.h"

#include <cstdint>

// Event 59: each lock group of the presets into every listed preset file.
void UcfForcePresetLocks(DriverContext* ctx);
// Event 60: the resolution lock into every listed quality file. False when the pass of
// zdmDstResolutionBoth met a file without its key (the separate passes then ran).
bool UcfForceQualityLocks(DriverContext* ctx);
// Events 61 and 62: a locked copy of every stamp stored / removed.
void UcfStoreLockedStamps(DriverContext* ctx);
void UcfRemoveLockedStamps(DriverContext* ctx);
// Notify 318-322: stamp n back from its locked copy.
void UcfRestoreLockedStamp(DriverContext* ctx, std::int32_t n);
// Events 63 and 64: the lock keys taken out of the files of a package about to be written.
void UcfStripExportedLocks(DriverContext* ctx, const WCHAR* packageFile, bool qualities);
