// Steps of context creation, release and item access that call parts of the driver
// not written yet. Each answers as the context must behave until its part arrives,
// which replaces the function here with the real one (same name, same contract).
#pragma once
#include "zunt/context/driver_context.h"

#include <cstdint>

