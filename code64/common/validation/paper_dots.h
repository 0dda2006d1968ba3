// Arithmetic of the paper items in dots.
#pragma once
#include <cstdint>

// a·r/b as r·(a div b) + r·(a mod b) div b, unsigned and truncated; 0 when r or b is 0.
inline std::uint32_t ItmScaleDots(std::uint32_t a, std::uint32_t r, std::uint32_t b) {
    if (r == 0 || b == 0) return 0;
    return r * (a / b) + static_cast<std::uint32_t>(static_cast<std::uint64_t>(r) * (a % b) / b);
}

// The printable extent of a paper whose margins are `margin` on both sides; 0 when the
// margins take the whole paper (it never wraps round).
inline std::uint32_t ItmPrintableDots(std::uint32_t extent, std::int32_t margin) {
    const std::int64_t printable = static_cast<std::int64_t>(extent) - 2 * static_cast<std::int64_t>(margin);
    return printable > 0 ? static_cast<std::uint32_t>(printable) : 0;
}
