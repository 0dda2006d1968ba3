/*
 * Writes a scaled integer as decimal text: the divisor selects a power of ten, whole part and
 * remainder are printed separately, and the point may become a comma.
 */
#include "language/number_text.h"

#include "items/units.h"
#include "language/resource_strings.h"

#include <cstdio>
#include <cstdlib>

int ResFixedPointDecimals(std::int32_t divisor) {
    int n = 0;
    // 1000 passes 100 and 10 to reach 1, giving 3; a divisor of 1 or less gives 0.
    while (divisor > 1) {
        divisor /= 10;
        ++n;
    }
    return n;
}

void ResFormatFixedPoint(WCHAR* buffer, std::int32_t divisor, std::int32_t value, DriverContext* ctx) {
    if (!buffer) return;
    static constexpr std::int64_t kScale[] = {1, 10, 100, 1000, 10000};
    const int n = ResFixedPointDecimals(divisor);
    // 64 bits, so the absolute value of the smallest int32 is a number too.
    const std::int64_t whole = value;
    const std::int64_t magnitude = whole < 0 ? -whole : whole;
    char text[32];
    if (n >= 1 && n <= 4) {
        // The remainder is zero-padded to n digits: 1205 with divisor 100 gives 12 and 05, so
        // "12.05".
        std::snprintf(text, sizeof text, "%s%lld.%0*lld", whole < 0 ? "-" : "",
                      static_cast<long long>(magnitude / kScale[n]), n, static_cast<long long>(magnitude % kScale[n]));
    } else {
        std::snprintf(text, sizeof text, "%lld", static_cast<long long>(whole));
    }
    std::size_t i = 0;
    for (; text[i] && i + 1 < kFixedPointChars; ++i) buffer[i] = static_cast<WCHAR>(text[i]);
    buffer[i] = 0;
    if (ctx && ItmUsesDecimalComma(ctx)) ResUseDecimalComma(buffer);
}
