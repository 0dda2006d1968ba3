#include "job/job_seams.h"

#include "output/output_seams.h"

BOOL JobApplySettings(DriverContext* ctx, const DEVMODEW* devmode, std::uint32_t mergeFlags, HANDLE, DWORD) {
  GrMergeDevmode(ctx, devmode, mergeFlags);
  return TRUE;
}

void FitOutputApply(DriverContext*) {}
void FitSourceApply(DriverContext*) {}
void FitOutputRestore(DriverContext*) {}
void FitSourceRestore(DriverContext*) {}
std::uint32_t FitOutputInForce(DriverContext*) { return 0; }
std::uint32_t FitSourceInForce(DriverContext*) { return 0; }
void FitOutputSetInForce(DriverContext*, std::uint32_t) {}
void FitSourceSetInForce(DriverContext*, std::uint32_t) {}
