// The device query without any window (the bidirectional device-information query of
// the installation code): not built yet. Until it arrives a handler may stand in for it;
// without one no query can be made and the answer is a failure (0).
#pragma once
#include "zunt/context/driver_context.h"

#include <cstdint>

// Non-zero when the device information is current, 0 when the query failed.
std::int32_t BidiQueryDeviceSilent(DriverContext* ctx);

using BidiQueryHandler = std::int32_t (*)(DriverContext* ctx);
// Installs the stand-in query (null removes it); the previous one is returned.
BidiQueryHandler BidiSetQueryHandler(BidiQueryHandler handler);
