// Computed conditions that item access asks: the value-map translation of the punch and
// staple types follows the sheet's effective orientation. Declared here, below the
// judges that answer them (judges/judge_evaluate.cpp), so the item layer needs none of
// the layers above it.
#pragma once
#include "zunt/context/driver_context.h"

#include <cstdint>

// 1 when the printed sheet lies landscape: the 2-up layouts and the booklets turn the
// page, so there a portrait orientation makes a landscape sheet.
std::int32_t JudgeIsEffectiveLandscape(DriverContext* ctx);
