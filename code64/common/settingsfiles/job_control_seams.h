// The job-control client's calls that the settings files make and that are not built yet.
// The issues that build them replace these here (same names and contracts).
#pragma once
#include "zunt/context/driver_context.h"

#include <cstdint>

// The job-control handle of the context: no job-control client yet, so no handle opens
// and the reads and writes move nothing.
void JcOpen(DriverContext* ctx);
void JcReadValues(DriverContext* ctx, std::uint32_t kindMask);
void JcWriteValues(DriverContext* ctx, std::uint32_t kindMask);
void JcClose(DriverContext* ctx);
// Deletes one stored value of the open handle: 0 (no handle).
int JcDeleteValue(DriverContext* ctx, std::uint32_t kind);
// Without a handle: the provider user-code flags cleared and the logged user code taken
// into zdmUserCode; then the identity values written (nothing moves yet).
void JcResyncIdentity(DriverContext* ctx);
