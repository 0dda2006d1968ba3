// Fixed-point numbers as text, with the display language's decimal separator.
#pragma once
#include "zunt/context/driver_context.h"

#include <cstdint>

// Room a fixed-point text needs: sign, ten digits, point, terminator and spare.
inline constexpr std::size_t kFixedPointChars = 16;

// `value` / `divisor` written with as many decimals as the divisor has powers of ten
// (1 to 4; any other count writes the plain integer), into `buffer` of at least
// kFixedPointChars characters; then, when the context's display language writes a
// decimal comma, the point becomes a comma. A negative value keeps its sign in front
// of its absolute quotient and remainder (-5 / 10 is "-0.5").
void ResFormatFixedPoint(WCHAR* buffer, std::int32_t divisor, std::int32_t value, DriverContext* ctx);
// The number of decimals of a divisor: how often it divides by 10 while above 1.
int ResFixedPointDecimals(std::int32_t divisor);
