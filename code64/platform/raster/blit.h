// Bit-block transfer: destination, source, pattern and mask combined by a ROP4 inside a
// list of clip rectangles. Pixel values are combined in the destination's format: the
// source is translated first (by a table for indexed sources, by colour otherwise).
#pragma once

#include "raster/surface.h"

#include <cstdint>
#include <span>

namespace zunt::raster {

// A brush in destination pixels: one value, or a tile repeated from `origin` (a surface
// of the destination's format, such as ExpandPattern makes).
struct Pattern {
  uint32_t solid = 0;
  const Surface* tile = nullptr;
  Point origin;
};

struct Blit {
  Rect dest;
  const Surface* source = nullptr;
  Point sourceOrigin;                    // the source pixel at dest.left, dest.top
  std::span<const uint32_t> sourceTable;  // indexed source value -> destination pixel
  const Surface* mask = nullptr;         // 1 bpp
  Point maskOrigin;
  Pattern pattern;
  uint32_t rop4 = 0xCCCC;
};

// Draws inside each of `clip` (non-overlapping rectangles) intersected with the
// destination rectangle and the surface. Reads of source or mask outside their surface
// leave those pixels untouched. A source that is the destination itself is read before
// any pixel is written.
void BitBlt(const Surface& dst, const Blit& blit, std::span<const Rect> clip);
void BitBlt(const Surface& dst, const Blit& blit);

// Destination pixels of the source's values: a table for indexed sources, empty for the
// others (translated by colour).
std::vector<uint32_t> TranslationTable(const Surface& source, const Surface& dest);

// A tile in the destination's format from 1-bit rows (most significant bit first, `rowBytes`
// apart): 1 bits become `one`, 0 bits `zero`.
Bitmap ExpandPattern(const Surface& dest, const uint8_t* bits, int32_t width, int32_t height, size_t rowBytes,
                     uint32_t one, uint32_t zero);
// The 8x8 hatch patterns by their Windows numbers (horizontal 0 to diagonal cross 5); 1 bits
// are the lines. Null for another number.
const uint8_t* HatchBits(uint32_t style);

}  // namespace zunt::raster
