// Two pictures compared pixel by pixel, each pixel against the 3 x 3 block of the other
// around it, so that edges a pixel apart do not count.
#include "render.h"

#include <algorithm>
#include <cstdlib>

namespace zuntrender {
namespace {

namespace raster = zunt::raster;

// Pixel (x, y) of a 24-bit surface, white outside it.
struct Reader {
  const raster::Surface& s;
  raster::Rgb At(std::int32_t x, std::int32_t y) const {
    if (x < 0 || y < 0 || x >= s.width || y >= s.height) return {255, 255, 255};
    const std::uint8_t* p = s.Row(y) + 3 * x;
    return {p[2], p[1], p[0]};
  }
};

bool Near(raster::Rgb a, raster::Rgb b, int tolerance) {
  return std::abs(a.r - b.r) <= tolerance && std::abs(a.g - b.g) <= tolerance && std::abs(a.b - b.b) <= tolerance;
}

bool Matched(const Reader& mine, const Reader& other, std::int32_t x, std::int32_t y, int tolerance) {
  const raster::Rgb c = mine.At(x, y);
  for (std::int32_t dy = -1; dy <= 1; ++dy)
    for (std::int32_t dx = -1; dx <= 1; ++dx)
      if (Near(c, other.At(x + dx, y + dy), tolerance)) return true;
  return false;
}

}  // namespace

Comparison Compare(const raster::Surface& a, const raster::Surface& b, int tolerance) {
  Comparison out;
  if (a.format != raster::Format::Bpp24 || b.format != raster::Format::Bpp24) return out;
  const std::int32_t width = std::max(a.width, b.width), height = std::max(a.height, b.height);
  out.pixels = static_cast<std::uint64_t>(width) * static_cast<std::uint64_t>(std::max(height, 0));
  out.difference = raster::Bitmap(raster::Format::Bpp24, width, height, {}, 0xFF);
  if (!out.difference.Valid()) return out;
  const Reader ra{a}, rb{b};
  const raster::Surface& d = out.difference.View();
  for (std::int32_t y = 0; y < height; ++y) {
    std::uint8_t* row = d.Row(y);
    for (std::int32_t x = 0; x < width; ++x) {
      // Pixels alike at the same place match both ways; only the others look around.
      const bool differs = !Near(ra.At(x, y), rb.At(x, y), tolerance) &&
                           (!Matched(ra, rb, x, y, tolerance) || !Matched(rb, ra, x, y, tolerance));
      std::uint8_t* p = row + 3 * x;
      if (differs) {
        ++out.differing;
        p[0] = 0, p[1] = 0, p[2] = 230;
      } else {
        const raster::Rgb c = ra.At(x, y);
        const auto grey = static_cast<std::uint8_t>(192 + (c.r * 30 + c.g * 59 + c.b * 11) / 100 / 4);
        p[0] = p[1] = p[2] = grey;
      }
    }
  }
  return out;
}

}  // namespace zuntrender
