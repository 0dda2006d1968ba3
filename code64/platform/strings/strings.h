// Placeholder; the area fills it.
#pragma once
#include "base/wintypes.h"
