// Scaling a source rectangle to another size: nearest neighbour (colour on colour), the
// pixel values a shrink drops combined by AND (black on white) or OR (white on black), or
// an ordered dither onto a 1-bit destination (halftone).
#pragma once

#include "raster/surface.h"

#include <cstdint>
#include <span>
#include <vector>

namespace zunt::raster {

enum class StretchMode { ColorOnColor, AndOnShrink, OrOnShrink, Halftone };

struct Stretch {
  Rect sourceRect;               // inside the source
  int32_t width = 0, height = 0;  // of the result
  bool mirrorX = false, mirrorY = false;
  std::span<const uint32_t> sourceTable;  // indexed source value -> result pixel
  StretchMode mode = StretchMode::ColorOnColor;
  int ditherSize = 8;  // halftone cell, 2 to 16
  Point ditherOrigin;  // the result's position on the page, so that adjacent pieces line up
};

// A bitmap of `like`'s format, palette and masks holding the scaled source. Halftone
// applies to 1-bit results; other formats take the nearest neighbour. Source pixels
// outside the source surface read as 0.
Bitmap StretchToFormat(const Surface& source, const Stretch& stretch, const Surface& like);

// The n x n ordered-dither ranks (0 to n*n-1, each once), dispersed as a Bayer matrix.
std::vector<uint16_t> DitherRanks(int n);

}  // namespace zunt::raster
