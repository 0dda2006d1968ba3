// The range a numeric control of the sheets takes, in display units.
#pragma once
#include "zunt/context/driver_context.h"

#include <cstdint>

// The range of a numeric control in display units: the custom-size module's range when
// it answers for the control, else the option's numeric range held within it. Nothing
// is written when neither exists.
void ItmGetControlRange(DriverContext* ctx, const ControlRecord* control, std::int32_t* minimum, std::int32_t* maximum);
