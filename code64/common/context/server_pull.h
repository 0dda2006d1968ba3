// The configuration pulls from a print server that printer initialisation may run.
// The outside-service code that performs them is not written yet: until it arrives each
// pulls nothing and answers 0 (same names, same contracts, when it replaces these).
#pragma once
#include "zunt/context/driver_context.h"

#include <cstdint>

std::int32_t SrvPullConfigurationOnce(DriverContext* ctx);
std::int32_t SrvPullWithUserLists(DriverContext* ctx);
