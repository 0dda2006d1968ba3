// The configuration pulls from a print server that printer initialisation may run.
// The outside-service code that performs them is not written yet: until it arrives each
// pulls nothing and answers 0 (same names, same contracts, when it replaces these).
#pragma once
#include "zunt/context/driver_context.h"

#include <cstdint>

std::int32_t SrvPullConfigurationOnce(DriverContext* ctx);
std::int32_t SrvPullWithUserLists(DriverContext* ctx);
// The pull's state for the printer: 0 not a terminal server or the pull not enabled, 1
// connected, 2 not connected. No pull is built yet: 0.
std::int32_t SrvGetPullState(DriverContext* ctx);
