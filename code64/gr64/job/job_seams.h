// Calls of the document hooks into the per-job settings, which are not built yet, under
// their final names; each does the least its caller can live with.
#pragma once

#include <cstdint>

#include "windows.h"
#include "winspool.h"

struct DriverContext;

// The job's settings applied to the context at the start of a document. For now it only
// merges the PDEV's device-mode copy (with the given merge flags). TRUE.
BOOL JobApplySettings(DriverContext* ctx, const DEVMODEW* devmode, std::uint32_t mergeFlags, HANDLE printer,
                      DWORD jobId);

// The two temporary paper substitutions (output fit, source fit), undone around the
// settings block. Nothing applies them yet, so neither is ever in force.
void FitOutputApply(DriverContext* ctx);
void FitSourceApply(DriverContext* ctx);
void FitOutputRestore(DriverContext* ctx);
void FitSourceRestore(DriverContext* ctx);
std::uint32_t FitOutputInForce(DriverContext* ctx);
std::uint32_t FitSourceInForce(DriverContext* ctx);
void FitOutputSetInForce(DriverContext* ctx, std::uint32_t value);
void FitSourceSetInForce(DriverContext* ctx, std::uint32_t value);
