// The job's settings completed between DrvEnablePDEV and the first page: the stored
// settings and the device-information cache read again, the application's DEVMODE
// merged, the collate request and the two temporary paper substitutions applied, the job
// values of the job-control library fetched; the job values that escapes set before
// DrvStartDoc survive all of it. And what a reset DC's new PDEV takes over of the old.
#pragma once

#include "windows.h"
#include "winspool.h"

#include <cstdint>

struct DriverContext;

// DrvStartDoc's step: the nine steps with the PDEV's DEVMODE copy (null: none) and the
// given merge flags. TRUE whatever the steps answer.
BOOL JobApplySettings(DriverContext* ctx, const DEVMODEW* devmode, std::uint32_t mergeFlags, HANDLE printer,
                      DWORD jobId);

// The collate request of `devmode` (the application's; null: the context's record) into
// the sort switch, the two paper substitutions item 348 asks for, feature-module event 37.
void JobApplyCollateAndFit(DriverContext* ctx, const DEVMODEW* devmode);

// The two temporary paper substitutions: output fit (bit 0x08 of item 348) and source fit
// (bit 0x20). Apply substitutes the fit paper (and scaling) while item 46 asks for the
// input paper or a fit of it (1024 to 1028) and records whether it is in force; Restore
// writes the replaced values back while it is.
void FitOutputApply(DriverContext* ctx);
void FitSourceApply(DriverContext* ctx);
void FitOutputRestore(DriverContext* ctx);
void FitSourceRestore(DriverContext* ctx);
std::uint32_t FitOutputInForce(DriverContext* ctx);
std::uint32_t FitSourceInForce(DriverContext* ctx);
void FitOutputSetInForce(DriverContext* ctx, std::uint32_t value);
void FitSourceSetInForce(DriverContext* ctx, std::uint32_t value);

// The job values of the old context written into the new one (a reset DC in raster mode).
void JobValuesCopy(DriverContext* to, DriverContext* from);
