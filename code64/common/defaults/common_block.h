// The common finishing block of the private part: a model-independent request that
// another program writes into a device mode (duplex, sorting, punching, stapling, output
// tray, resolution, print area, scaling, N-up, output paper size, reset, device query)
// and the capability record that tells it what this printer offers. The request and the
// capabilities use small codes of their own; this unit translates them to the items.
#pragma once
#include <cstddef>
#include <cstdint>

#include "zunt/context/driver_context.h"

// Applies the request of `record` (a stored-section buffer: only its first 1236 bytes
// are read and written, the merge's working copy). The context's own record is the
// workspace. Returns 1, or 0 when the device query fails or memory runs out. Only the
// interface library applies requests; the other builds return 1 untouched.
int DmApplyCommonBlock(DriverContext* ctx, DevmodeRecord* record);
