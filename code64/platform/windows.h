// Umbrella header of the Windows stand-in: the areas the driver calls.
#pragma once
#include "base/wintypes.h"
#include "base/errors.h"
#include "base/memory.h"
#include "base/handles.h"
