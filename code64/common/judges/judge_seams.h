// Calls of the computed conditions into parts of the driver not written yet. Each
// answers as the conditions must behave until its part arrives, which replaces the
// function here with the real one (same name, same contract).
#pragma once
#include "zunt/context/driver_context.h"

#include <cstdint>

// The resolution limit of the output resolution, check variant: 0 when the resolution
// may stay, else the resolution to use. Defined with the resolution limit, which needs
// the paper items of a later layer.
std::uint16_t JudgeGetResolutionLimitForCheck(DriverContext* ctx, std::int32_t viaResolutionItem);
