// Calls of the device-mode merge into parts of the driver not written yet. Each answers
// as the merge must behave until its part arrives, which replaces the function here with
// the real one (same name, same contract).
#pragma once
#include "zunt/context/driver_context.h"

#include <cstdint>

// Job-control client: opens the job-control library and a handle for the printer, reads
// the values of the masked kinds into their items and closes the handle again. No client
// yet, so no value is read and the items keep what they hold.
void JcFetchValues(DriverContext* ctx, std::uint32_t kindMask);
