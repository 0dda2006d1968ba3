// Nearest-neighbour scaling and the ordered dither.
#include "raster/stretch.h"

#include "raster/blit.h"

#include <algorithm>
#include <numeric>

namespace zunt::raster {

// Sorts the cell numbers by their Bayer value, then inverts that order: the cell at sorted
// position i gets rank i. No two cells below 16 x 16 share a value, so the sort has no ties. For n
// = 2 the result, row by row, is 0, 2, 3, 1.
std::vector<uint16_t> DitherRanks(int n) {
  n = std::clamp(n, 2, 16);
  // The 16x16 Bayer matrix, cut to n x n and ranked: sizes that are not powers of two
  // keep the dispersed order.
  auto bayer = [](int x, int y) {
    // The lowest coordinate bits land in the highest bits of the value, which puts neighbouring
    // cells far apart: (0,0) is 0, (1,0) is 128, (0,1) is 192 and (1,1) is 64.
    int v = 0;
    for (int bit = 3; bit >= 0; --bit) {
      int xb = (x >> (3 - bit)) & 1, yb = (y >> (3 - bit)) & 1;
      v |= ((xb ^ yb) << (2 * bit + 1)) | (yb << (2 * bit));
    }
    return v;
  };
  std::vector<int> order(static_cast<size_t>(n * n));
  std::iota(order.begin(), order.end(), 0);
  std::sort(order.begin(), order.end(), [&](int a, int b) { return bayer(a % n, a / n) < bayer(b % n, b / n); });
  std::vector<uint16_t> ranks(order.size());
  for (size_t i = 0; i < order.size(); ++i) ranks[static_cast<size_t>(order[i])] = static_cast<uint16_t>(i);
  return ranks;
}

namespace {

// Samples at the centre of the result pixel, (2d + 1) / 2 of its width: shrinking 4 to 2 picks
// source columns 1 and 3. The products are 64-bit because a doubled coordinate times a size can
// exceed 32 bits.
int32_t SourceCoordinate(int32_t d, int32_t dstSize, int32_t start, int32_t srcSize, bool mirror) {
  if (mirror) d = dstSize - 1 - d;
  return start + static_cast<int32_t>((int64_t{d} * 2 + 1) * srcSize / (int64_t{dstSize} * 2));
}

}  // namespace

Bitmap StretchToFormat(const Surface& source, const Stretch& st, const Surface& like) {
  Bitmap out(like.format, st.width, st.height, std::vector<Rgb>(like.palette.begin(), like.palette.end()));
  // A zero or negative size ends here, ahead of the divisions by the result's size.
  if (!out.Valid()) return out;
  out.SetMasks(like.masks);
  const Surface& o = out.View();
  const Rect& sr = st.sourceRect;
  std::vector<uint32_t> ownTable;
  std::span<const uint32_t> table = st.sourceTable;
  // `table` is only a view, so `ownTable` has to live as long as the loops below.
  if (table.empty() && IsIndexed(source.format)) {
    ownTable = TranslationTable(source, o);
    table = ownTable;
  }
  const bool halftone = st.mode == StretchMode::Halftone && o.format == Format::Bpp1;
  std::vector<uint16_t> ranks;
  // The same clamp as in DitherRanks; the index dy * n + dx fits the ranks only while both agree.
  int n = std::clamp(st.ditherSize, 2, 16);
  uint32_t black = 0, white = 1;
  if (halftone) {
    ranks = DitherRanks(n);
    black = RgbToPixel(o, {0, 0, 0});
    white = RgbToPixel(o, {255, 255, 255});
  }
  auto convert = [&](uint32_t v) -> uint32_t {
    if (!table.empty()) return v < table.size() ? table[v] : 0;
    // Equal layouts copy the raw value, which keeps bits that a trip through 8-bit colour would
    // lose.
    if (source.format == o.format && source.masks.red == o.masks.red && source.masks.green == o.masks.green &&
        source.masks.blue == o.masks.blue)
      return v;
    return RgbToPixel(o, PixelToRgb(source, v));
  };
  for (int32_t y = 0; y < st.height; ++y) {
    int32_t sy = SourceCoordinate(y, st.height, sr.top, sr.Height(), st.mirrorY);
    for (int32_t x = 0; x < st.width; ++x) {
      int32_t sx = SourceCoordinate(x, st.width, sr.left, sr.Width(), st.mirrorX);
      bool inside = sx >= 0 && sy >= 0 && sx < source.width && sy < source.height;
      uint32_t v = inside ? ReadPixel(source, sx, sy) : 0;
      uint32_t pixel;
      if (halftone) {
        Rgb c = PixelToRgb(source, v);
        uint32_t level = (c.r * 30u + c.g * 59u + c.b * 11u) / 100u;  // 0..255
        // The remainder of a negative number is negative, so n is added and reduced again: -3 with
        // n = 8 gives 5.
        int dx = (((x + st.ditherOrigin.x) % n) + n) % n, dy = (((y + st.ditherOrigin.y) % n) + n) % n;
        // White where the level passes the cell's threshold: n*n levels between 0 and 255.
        uint32_t threshold = (2u * ranks[static_cast<size_t>(dy * n + dx)] + 1) * 255u / (2u * n * n);
        // With n = 2 the thresholds are 31, 95, 159 and 223, so level 128 turns two cells of four
        // white.
        pixel = level > threshold ? white : black;
      } else {
        pixel = convert(v);
        if (st.mode == StretchMode::AndOnShrink || st.mode == StretchMode::OrOnShrink) {
          // Every source pixel this one stands for, when the source is larger.
          const int32_t mx = st.mirrorX ? st.width - 1 - x : x, my = st.mirrorY ? st.height - 1 - y : y;
          // The box is half open and starts where its neighbour ends: at 10 to 4, result column 1
          // covers source columns 2 to 4. The max keeps at least one pixel when enlarging.
          int32_t x0 = sr.left + static_cast<int32_t>(int64_t{mx} * sr.Width() / st.width);
          int32_t x1 = std::max(x0 + 1, sr.left + static_cast<int32_t>(int64_t{mx + 1} * sr.Width() / st.width));
          int32_t y0 = sr.top + static_cast<int32_t>(int64_t{my} * sr.Height() / st.height);
          int32_t y1 = std::max(y0 + 1, sr.top + static_cast<int32_t>(int64_t{my + 1} * sr.Height() / st.height));
          for (int32_t yy = y0; yy < y1; ++yy)
            for (int32_t xx = x0; xx < x1; ++xx) {
              if (xx < 0 || yy < 0 || xx >= source.width || yy >= source.height) continue;
              uint32_t w = convert(ReadPixel(source, xx, yy));
              pixel = st.mode == StretchMode::AndOnShrink ? (pixel & w) : (pixel | w);
            }
        }
      }
      WritePixel(o, x, y, pixel);
    }
  }
  return out;
}

}  // namespace zunt::raster
