// The integer and fixed-point arithmetic of the text path: a float-times-integer product,
// an integer hypotenuse, the angle of a vector in whole degrees and the sine and cosine of
// whole degrees scaled by 16384, all from committed tables, so that every machine sends
// the same sizes and angles.
#pragma once

#include <array>
#include <cstdint>

extern const std::array<std::int16_t, 450> AtanTable;  // tan(t / 10°) × 32767
extern const std::array<std::int32_t, 91> SinTable;    // sin(n°) × 16384

// The single-precision product x × n, truncated toward zero.
std::int32_t FxFloatTimesInt(float x, std::int32_t n);
// The hypotenuse rounded up: |a| or |b| when the other is 0.
std::int32_t FxIntHypot(std::int32_t a, std::int32_t b);
// The angle of (x, y) in whole degrees, −180 … 180; x and y are their low 16 bits.
std::int32_t FxAngleOf(std::int32_t x, std::int32_t y);
// The largest t in [low, high) with AtanTable[t] < v (0 when none), called with (0, 450).
std::int16_t FxAtanSearch(std::int16_t low, std::int16_t high, std::int16_t v);
// sin and cos of n ≥ 0 whole degrees, scaled by 16384.
std::int32_t FxSinDeg(std::int32_t n);
std::int32_t FxCosDeg(std::int32_t n);
