// Device brushes: the 32 x 32 tile behind every pattern and hatch brush the printer
// receives (a one-bit tile with two colours, or a 24-bit colour tile).
#pragma once

#include "entry/pdev.h"

#include <array>
#include <cstdint>

inline constexpr int kBrushTileEdge = 32;
inline constexpr std::uint32_t kMonoTileBytes = kBrushTileEdge * kBrushTileEdge / 8;      // 128
inline constexpr std::uint32_t kColorTileBytes = kBrushTileEdge * kBrushTileEdge * 3;     // 3,072
inline constexpr std::uint32_t kColorTileRowBytes = kBrushTileEdge * 3;                   // 96

// The six standard hatches (HS_HORIZONTAL to HS_DIAGCROSS) as 8 x 8 one-bit patterns,
// one byte a row, most significant bit leftmost; 1 bits are the lines.
extern const std::array<std::array<std::uint8_t, 8>, 6> HatchPatterns;

// A pattern other than 8 x 8 resampled by the engine onto a square of 4, 8, 16 or 32
// pixels and laid across the 24-bit `tile`. FALSE for an 8 x 8 pattern (it is read as it
// is) or when the engine cannot make or fill the square.
BOOL BrsStretchToTile(Pdev* pdev, SURFOBJ* pattern, XLATEOBJ* xlate, std::uint8_t* tile);
// The colours of an 8 x 8 24-bit pattern when it has at most two: colours[0] is its first
// pixel, colours[1] the first that differs (0 when none does), each read as blue * 65536
// + green * 256 + red. FALSE for another size or format, or for a third colour.
BOOL BrsTwoColours(const SURFOBJ* pattern, ULONG colours[2]);
