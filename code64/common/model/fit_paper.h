// The fit paper and the output paper of the current settings.
#pragma once
#include "items/model_predicates.h"
#include "zunt/context/driver_context.h"

#include <cstdint>

// Letter or Tabloid in the inch region, A4 or A3 elsewhere; the small one when a
// feature module answers event 54 with 1.
std::int32_t ItmGetFitPaperSize(DriverContext* ctx);
std::uint16_t ItmGetOutputPaperSize(DriverContext* ctx);
bool ItmNeedsFitToOutput(DriverContext* ctx);
