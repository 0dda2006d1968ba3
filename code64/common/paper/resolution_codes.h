// Resolution-table lookups by x resolution, in table order.
#pragma once
#include <cstdint>

// The code of the first row whose x resolution is `x`; 0 for x 0 or none.
std::uint16_t ItmFindResolutionCodeByX(std::uint16_t x);
// The code of the first row after the row of `code` whose x resolution is `x`; 0 for
// x 0, a code without a row, or none.
std::uint16_t ItmNextResolutionCodeByX(std::uint16_t x, std::uint16_t code);
