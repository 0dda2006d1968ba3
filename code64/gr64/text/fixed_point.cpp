#include "text/fixed_point.h"

#include <cmath>
#include <cstdlib>
#include <utility>


std::int32_t FxFloatTimesInt(float x, std::int32_t n) {
  const float product = x * static_cast<float>(n);
  // Out of range (or not a number) would be undefined as a conversion: hold at the ends.
  if (!(product > -2147483648.0f)) return product < 0 ? INT32_MIN : 0;
  if (product >= 2147483648.0f) return INT32_MAX;
  return static_cast<std::int32_t>(product);
}

std::int32_t FxIntHypot(std::int32_t a, std::int32_t b) {
  const std::int64_t x = std::llabs(a), y = std::llabs(b);
  if (x == 0) return static_cast<std::int32_t>(std::min<std::int64_t>(y, INT32_MAX));
  if (y == 0) return static_cast<std::int32_t>(std::min<std::int64_t>(x, INT32_MAX));
  const std::uint64_t sum = static_cast<std::uint64_t>(x * x) + static_cast<std::uint64_t>(y * y);
  auto r = static_cast<std::uint64_t>(std::sqrt(static_cast<long double>(sum)));
  while (r * r > sum) --r;  // the square root of a double can land one off
  while (r * r < sum) ++r;
  return static_cast<std::int32_t>(std::min<std::uint64_t>(r, INT32_MAX));
}

std::int16_t FxAtanSearch(std::int16_t low, std::int16_t high, std::int16_t v) {
  while (std::abs(low - high) >= 2) {
    const auto q3 = static_cast<std::int16_t>((low + 3 * high) >> 2);
    const auto mid = static_cast<std::int16_t>((low + high) >> 1);
    const auto q1 = static_cast<std::int16_t>((3 * low + high) >> 2);
    if (v > AtanTable[q3]) low = q3;
    else if (v > AtanTable[mid]) low = mid, high = q3;
    else if (v > AtanTable[q1]) low = q1, high = mid;
    else high = q1;
  }
  return low;
}

std::int32_t FxAngleOf(std::int32_t xIn, std::int32_t yIn) {
  std::int32_t x = static_cast<std::int16_t>(xIn & 0xFFFF);
  std::int32_t y = static_cast<std::int16_t>(yIn & 0xFFFF);
  if (y == 0) return x < 0 ? 180 : 0;
  if (x == 0) return y < 0 ? -90 : 90;
  std::int32_t base = 0;
  const std::int32_t x0 = x, y0 = y;
  if (y0 > 0 && x0 < 0) base = 90, x = y0, y = -x0;
  else if (y0 < 0 && x0 > 0) base = -90, x = -y0, y = x0;
  else if (y0 < 0 && x0 < 0) base = -180, x = -x0, y = -y0;
  if (x == y) return base + 45;
  // −32,768 turned over is 32,768: scaled by at least 1 it stays as it is.
  const std::int32_t m = std::max(1, std::min(32767 / x, 32767 / y));
  x *= m;
  y *= m;
  const bool swapped = y > x;
  if (swapped) std::swap(x, y);
  // y × 32767 / x rounded to nearest, as MulDiv gives it for positive values.
  const auto v = static_cast<std::int16_t>((static_cast<std::int64_t>(y) * 32767 + x / 2) / x);
  std::int32_t t = FxAtanSearch(0, 450, v);
  if (swapped) t = 900 - t;
  return base + (t + 5) / 10;
}

namespace {

std::int32_t SinOfQuarters(std::int32_t quarters, std::int32_t rest) {
  const std::int32_t index = (quarters & 1) ? 90 - rest : rest;
  return (quarters & 2) ? -SinTable[index] : SinTable[index];
}

}  // namespace

// A negative angle (no caller passes one) is taken as its turn within 0 … 359 rather
// than read outside the table.
std::int32_t FxSinDeg(std::int32_t n) {
  if (n < 0) n = n % 360 + 360;
  return SinOfQuarters(n / 90, n % 90);
}
std::int32_t FxCosDeg(std::int32_t n) {
  if (n < 0) n = n % 360 + 360;
  return SinOfQuarters(n / 90 + 1, n % 90);
}
