/*
 * Reduces the job settings step to a device-mode merge and leaves the paper substitutions without
 * effect.
 */
#include "job/job_seams.h"

#include "devmode/devmode_merge.h"

BOOL JobApplySettings(DriverContext* ctx, const DEVMODEW* devmode, std::uint32_t mergeFlags, HANDLE, DWORD) {
  DmMergeDevmode(ctx, devmode, mergeFlags);
  return TRUE;
}

void FitOutputApply(DriverContext*) {}
void FitSourceApply(DriverContext*) {}
void FitOutputRestore(DriverContext*) {}
void FitSourceRestore(DriverContext*) {}
// Reads 0 even after FitOutputSetInForce, which drops its value, so callers find no substitution
// to undo.
std::uint32_t FitOutputInForce(DriverContext*) { return 0; }
std::uint32_t FitSourceInForce(DriverContext*) { return 0; }
void FitOutputSetInForce(DriverContext*, std::uint32_t) {}
void FitSourceSetInForce(DriverContext*, std::uint32_t) {}
