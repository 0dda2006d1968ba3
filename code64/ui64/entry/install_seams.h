// Installation steps the interface library's workers call and that are not built yet,
// under their final names. Each does the least its callers can live with and counts its
// calls (InstSeamCalls), so tests see that a worker asked; the installation issues
// replace them here.
#pragma once
#include "zunt/context/driver_context.h"

#include "spooler/winspool.h"

#include <cstdint>

// The calls each seam above had in this process, by its name.
long InstSeamCalls(const char* name);
