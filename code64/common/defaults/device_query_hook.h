// The silent device query (no window) that the device-mode core runs when it applies an
// incoming common finishing block. The query itself lies in a later layer, which the core
// installs when it starts (CoreInstallLayerHooks); a test may stand another in.
#pragma once
#include "zunt/context/driver_context.h"

#include <cstdint>

// Non-zero when the device information is current, 0 when the query failed (also when no
// query is installed).
std::int32_t BidiQueryDeviceSilent(DriverContext* ctx);

using BidiQueryHandler = std::int32_t (*)(DriverContext* ctx);
// Installs the query (null removes it); the previous one is returned.
BidiQueryHandler BidiSetQueryHandler(BidiQueryHandler handler);
