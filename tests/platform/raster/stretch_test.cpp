// Scaling: nearest neighbour with mirroring, and the halftone dither onto 1 bit.
#include "raster/stretch.h"

#include <algorithm>
#include <gtest/gtest.h>

namespace zunt::raster {
namespace {

TEST(RasterStretch, NearestNeighbourDoublesAndMirrors) {
  Bitmap src(Format::Bpp8, 3, 2);
  // Each value names its own position, 12 being row 1, column 2, so a wrong pick shows where it
  // came from.
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < 3; ++x) WritePixel(src.View(), x, y, 10 * y + x);
  struct Case {
    bool mirrorX, mirrorY;
  };
  for (Case c : {Case{false, false}, Case{true, false}, Case{false, true}, Case{true, true}}) {
    Bitmap out = StretchToFormat(src.View(), {.sourceRect = {0, 0, 3, 2}, .width = 6, .height = 4, .mirrorX = c.mirrorX,
                                              .mirrorY = c.mirrorY},
                                 src.View());
    for (int y = 0; y < 4; ++y)
      for (int x = 0; x < 6; ++x) {
        // At twice the size, result columns 0 and 1 both take source column 0. Mirrored, they take
        // column 2, the last one.
        int sx = c.mirrorX ? 2 - x / 2 : x / 2, sy = c.mirrorY ? 1 - y / 2 : y / 2;
        EXPECT_EQ(ReadPixel(out.View(), x, y), static_cast<uint32_t>(10 * sy + sx)) << x << "," << y;
      }
  }
  // Shrinking takes the pixel under each result centre: 4 -> 2 picks 1 and 3.
  Bitmap row(Format::Bpp8, 4, 1);
  for (int x = 0; x < 4; ++x) WritePixel(row.View(), x, 0, x);
  // The centre of result pixel 0 is 0.5, which scales by 2 to 1.0 and so falls in source pixel 1.
  // Pixel 1 has its centre at 1.5 and lands on 3.
  Bitmap half = StretchToFormat(row.View(), {.sourceRect = {0, 0, 4, 1}, .width = 2, .height = 1}, row.View());
  EXPECT_EQ(ReadPixel(half.View(), 0, 0), 1u);
  EXPECT_EQ(ReadPixel(half.View(), 1, 0), 3u);
}

TEST(RasterStretch, ShrinkingCombinesTheDroppedPixels) {
  // One black pixel among white ones, halved: nearest neighbour may lose it, AND keeps
  // black (0), OR keeps white (1).
  const std::vector<Rgb> mono = {{0, 0, 0}, {255, 255, 255}};
  // The fill byte sets all pixels to white, after which only the first is cleared: 0, 1, 1, 1.
  Bitmap src(Format::Bpp1, 4, 1, mono, 0xFF);
  WritePixel(src.View(), 0, 0, 0);
  struct Case {
    StretchMode mode;
    uint32_t first, second;
  };
  // The first result pixel covers source pixels 0 and 1. Nearest neighbour takes pixel 1 and loses
  // the black; AND gives 0 & 1 = 0; OR gives 1. The second covers two white pixels and is 1 in
  // each mode.
  for (Case c : {Case{StretchMode::ColorOnColor, 1, 1}, Case{StretchMode::AndOnShrink, 0, 1},
                 Case{StretchMode::OrOnShrink, 1, 1}}) {
    Bitmap out = StretchToFormat(src.View(), {.sourceRect = {0, 0, 4, 1}, .width = 2, .height = 1, .mode = c.mode},
                                 src.View());
    EXPECT_EQ(ReadPixel(out.View(), 0, 0), c.first) << static_cast<int>(c.mode);
    EXPECT_EQ(ReadPixel(out.View(), 1, 0), c.second);
  }
  // Mirrored, the black pixel lands on the right.
  Bitmap mirrored = StretchToFormat(
      src.View(), {.sourceRect = {0, 0, 4, 1}, .width = 2, .height = 1, .mirrorX = true, .mode = StretchMode::AndOnShrink},
      src.View());
  // The combining has to follow the mirrored column order, or the black pixel would stay on the
  // left.
  EXPECT_EQ(ReadPixel(mirrored.View(), 1, 0), 0u);
  EXPECT_EQ(ReadPixel(mirrored.View(), 0, 0), 1u);
  // Growing combines nothing: every mode gives the nearest pixel.
  Bitmap grown = StretchToFormat(src.View(), {.sourceRect = {0, 0, 4, 1}, .width = 8, .height = 1,
                                              .mode = StretchMode::OrOnShrink}, src.View());
  // Result pixel 1 lies over source pixel 0. Had OR mixed in the white neighbour, this would be 1.
  EXPECT_EQ(ReadPixel(grown.View(), 1, 0), 0u);
}

TEST(RasterStretch, ColourOnColourTranslatesIntoTheTargetFormat) {
  Bitmap src(Format::Bpp24, 1, 1);
  WritePixel(src.View(), 0, 0, 0xFF0000);
  // The third argument supplies the format and the palette of the result. Red is entry 1 here, so
  // the 24-bit source colour must come out as index 1.
  Bitmap like(Format::Bpp4, 1, 1, {{0, 0, 0}, {255, 0, 0}});
  Bitmap out = StretchToFormat(src.View(), {.sourceRect = {0, 0, 1, 1}, .width = 2, .height = 2}, like.View());
  EXPECT_EQ(out.View().format, Format::Bpp4);
  EXPECT_EQ(ReadPixel(out.View(), 1, 1), 1u);
  // The result has the two entries of the given palette, not a full table of 16.
  EXPECT_EQ(out.View().palette.size(), 2u);
}

TEST(RasterStretch, DitherRanksArePermutations) {
  // Sorted ranks that equal 0 to n * n - 1 prove that each rank occurs exactly once. The grey
  // levels tested below rely on this: a missing or repeated rank would make some shares of white
  // unreachable.
  for (int n : {2, 4, 6, 8, 10, 12, 14, 16}) {
    auto ranks = DitherRanks(n);
    ASSERT_EQ(ranks.size(), static_cast<size_t>(n * n));
    std::vector<uint16_t> sorted = ranks;
    std::sort(sorted.begin(), sorted.end());
    for (size_t i = 0; i < sorted.size(); ++i) EXPECT_EQ(sorted[i], i) << n;
  }
  EXPECT_EQ(DitherRanks(2), (std::vector<uint16_t>{0, 2, 3, 1}));
}

TEST(RasterStretch, HalftoneGreyLevelsGiveTheirShareOfWhite) {
  const std::vector<Rgb> mono = {{0, 0, 0}, {255, 255, 255}};
  Bitmap like(Format::Bpp1, 1, 1, mono);
  // The result is exactly one dither cell in size, so the white pixels can be counted as a share
  // of the cell.
  for (int n : {8, 12}) {
    for (uint8_t level : {0, 64, 128, 192, 255}) {
      Bitmap src(Format::Bpp24, 1, 1);
      // The multiplication copies the level into all three channels: 64 becomes 0x404040.
      WritePixel(src.View(), 0, 0, level * 0x010101u);
      Bitmap out = StretchToFormat(src.View(),
                                   {.sourceRect = {0, 0, 1, 1}, .width = n, .height = n, .mode = StretchMode::Halftone,
                                    .ditherSize = n},
                                   like.View());
      int white = 0;
      for (int y = 0; y < n; ++y)
        for (int x = 0; x < n; ++x) white += ReadPixel(out.View(), x, y) == 1;
      double share = static_cast<double>(white) / (n * n);
      // The share may be off by one pixel of the cell. For n = 8 and level 128 the exact count
      // would be about 32.1 of 64, so 32 and 33 both pass. The tiny extra term absorbs
      // floating-point rounding.
      EXPECT_NEAR(share, level / 255.0, 1.0 / (n * n) + 1e-9) << n << " " << int{level};
    }
  }
}

TEST(RasterStretch, HalftoneCellsLineUpAcrossPieces) {
  const std::vector<Rgb> mono = {{0, 0, 0}, {255, 255, 255}};
  Bitmap like(Format::Bpp1, 1, 1, mono);
  Bitmap src(Format::Bpp24, 1, 1);
  WritePixel(src.View(), 0, 0, 0x808080);
  // Sixteen pixels hold two cells of 8 in each direction, so the comparison covers a repeated cell
  // and not just the first.
  Stretch whole{.sourceRect = {0, 0, 1, 1}, .width = 16, .height = 16, .mode = StretchMode::Halftone, .ditherSize = 8};
  Bitmap a = StretchToFormat(src.View(), whole, like.View());
  Stretch piece = whole;
  piece.width = 5;
  piece.height = 3;
  // The origin says where the piece lies in the whole picture. Its first pixel then uses cell
  // place (3, 5), from 11 % 8 and 13 % 8; starting at (0, 0) instead would leave a visible seam
  // between pieces. With 5 by 3 pixels the piece ends exactly at the edge of the whole.
  piece.ditherOrigin = {11, 13};
  Bitmap b = StretchToFormat(src.View(), piece, like.View());
  for (int y = 0; y < 3; ++y)
    for (int x = 0; x < 5; ++x) EXPECT_EQ(ReadPixel(b.View(), x, y), ReadPixel(a.View(), x + 11, y + 13));
}

}  // namespace
}  // namespace zunt::raster
