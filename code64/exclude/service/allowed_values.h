// The PJL words that the current settings of a context permit for an item, for the
// settings API's status items (the service record's punch names).
#pragma once
#include "zunt/context/driver_context.h"

#include <cstdint>

// The words of the item's command row (a command or a printer option whose row
// condition holds) whose value rows the rules permit, output-only rows included, as a
// NUL-separated list with a final NUL. 0 done (no row, or none permitted: length 0),
// 1 the buffer is null or smaller than the list (length = the size needed), -1 no
// context or no memory.
std::int32_t ExcListAllowedValues(DriverContext* ctx, std::uint16_t item, std::int32_t size, char* buffer,
                                  std::int32_t* length);
