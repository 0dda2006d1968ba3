// Services that the settings files call and that are not built yet: the device-mode merge
// and the job-control handle.
// The issues that build them replace these here (same names and contracts).
#pragma once
#include <cstdint>

#include "zunt/context/driver_context.h"

// The merge of the context's record into itself with the given merge flags, which ends a
// plain load: the device-mode merge is not built yet, so nothing is merged (1).
int SfileMergeOwnRecord(DriverContext* ctx, std::uint32_t mergeFlags);

// The job-control handle of the context: no job-control client yet, so no handle opens
// and the reads and writes move nothing.
void JcOpen(DriverContext* ctx);
void JcReadValues(DriverContext* ctx, std::uint32_t kindMask);
void JcWriteValues(DriverContext* ctx, std::uint32_t kindMask);
void JcClose(DriverContext* ctx);
