// ROP4 transfers over small bitmaps of each format, against a bit-by-bit truth-table
// reference; clipping, tiles, translation and overlapping copies.
#include "raster/blit.h"
#include "raster/rop.h"

#include <gtest/gtest.h>

namespace zunt::raster {
namespace {

// Works out a raster operation one bit position at a time. The pattern bit weighs 4, the source
// bit 2 and the destination bit 1, and the sum picks a bit of rop. With rop 0xCC, p = 0, s = 1 and
// d = 0 the index is 2, and bit 2 of 0xCC is 1, so the source bit comes through.
uint32_t ReferenceRop3(uint8_t rop, uint32_t p, uint32_t s, uint32_t d, int bits) {
  uint32_t out = 0;
  // Only the low bits of the result are filled, so the value compares directly with a pixel read
  // from a narrow format.
  for (int k = 0; k < bits; ++k) {
    int index = (((p >> k) & 1) << 2) | (((s >> k) & 1) << 1) | ((d >> k) & 1);
    out |= ((rop >> index) & 1u) << k;
  }
  return out;
}

// Deterministic but irregular contents.
void Scribble(const Surface& s, uint32_t seed) {
  for (int y = 0; y < s.height; ++y)
    for (int x = 0; x < s.width; ++x) {
      // Unsigned arithmetic wraps, which keeps the sequence defined. The low bits of such a
      // generator repeat after few steps, so the pixel is taken from bit 7 upwards. The seed is
      // passed by value: two surfaces of one format and size scribbled with one seed get equal
      // contents.
      seed = seed * 1103515245u + 12345u;
      WritePixel(s, x, y, (seed >> 7) & PixelMask(s.format));
    }
}

TEST(RasterRop, AllRop3ValuesMatchTheTruthTable) {
  // In the low byte, bit k of the three operands spells k itself: at k = 6 p is 1, s is 1 and d is
  // 0, which gives index 6. Result bit k is therefore bit k of the operation.
  const uint32_t p = 0xF0F0F0F0, s = 0xCCCCCCCC, d = 0xAAAAAAAA;
  for (int rop = 0; rop < 256; ++rop) {
    EXPECT_EQ(ApplyRop3(static_cast<uint8_t>(rop), p, s, d), ReferenceRop3(static_cast<uint8_t>(rop), p, s, d, 32))
        << rop;
    // The truth table over these three is the byte itself.
    EXPECT_EQ(ApplyRop3(static_cast<uint8_t>(rop), p, s, d) & 0xFF, static_cast<uint32_t>(rop));
  }
  // 0xCC copies the source and 0xF0 the pattern. 0x5A combines pattern with destination and 0x66
  // source with destination, so each query is tested on an operation that needs the operand or on
  // one that ignores it.
  EXPECT_TRUE(Rop3UsesSource(0xCC));
  EXPECT_FALSE(Rop3UsesSource(0xF0));
  EXPECT_TRUE(Rop3UsesPattern(0x5A));
  EXPECT_FALSE(Rop3UsesPattern(0x66));
  EXPECT_FALSE(Rop3UsesDestination(0xCC));
}

TEST(RasterBlit, Rop4WithMaskOverEveryFormat) {
  const Format formats[] = {Format::Bpp1, Format::Bpp4, Format::Bpp8, Format::Bpp16, Format::Bpp24, Format::Bpp32};
  // The low byte applies where the mask is 1, the high byte where it is 0. 0xCCAA keeps the
  // destination under set mask bits and copies the source elsewhere; 0xCCCC gives the same result
  // for either mask value.
  const uint32_t rops[] = {0xCCAA, 0xAACC, 0x5AB8, 0xE266, 0x00FF, 0xCCCC, 0x1D93};
  for (Format f : formats) {
    for (uint32_t rop4 : rops) {
      SCOPED_TRACE(testing::Message() << "bpp " << BitsPerPixel(f) << " rop4 " << std::hex << rop4);
      // A width of 13 ends the packed formats inside a byte, and a 3 by 2 tile does not line up
      // with bytes either. The mask is larger than the destination so that its origin can be
      // offset without running off its edge.
      Bitmap dst(f, 13, 7), src(f, 13, 7), tile(f, 3, 2), mask(Format::Bpp1, 20, 9);
      Scribble(dst.View(), 1);
      Scribble(src.View(), 2);
      Scribble(tile.View(), 3);
      Scribble(mask.View(), 4);
      Bitmap before(f, 13, 7);
      // The snapshot has to be taken before the transfer under test, since the expected value
      // depends on the old destination pixel.
      BitBlt(before.View(), Blit{.dest = before.View().Bounds(), .source = &dst.View()});

      Blit b;
      // Right and bottom are exclusive, so 10 by 5 pixels are drawn. From origin (1, 2) they reach
      // source column 10 and row 6, the last row there is.
      b.dest = {2, 1, 12, 6};
      b.source = &src.View();
      b.sourceOrigin = {1, 2};
      b.mask = &mask.View();
      b.maskOrigin = {5, 3};
      b.pattern.tile = &tile.View();
      b.pattern.origin = {1, 1};
      b.rop4 = rop4;
      BitBlt(dst.View(), b);

      // The whole bitmap is compared, not just the rectangle, so a stray write into neighbouring
      // bits of a shared byte is found.
      for (int y = 0; y < 7; ++y)
        for (int x = 0; x < 13; ++x) {
          uint32_t d = ReadPixel(before.View(), x, y);
          uint32_t expected = d;
          if (x >= 2 && x < 12 && y >= 1 && y < 6) {
            uint32_t s = ReadPixel(src.View(), x - 2 + 1, y - 1 + 2);
            uint32_t m = ReadPixel(mask.View(), x - 2 + 5, y - 1 + 3);
            // The tile is anchored at its origin in destination coordinates, not at the corner of
            // the rectangle: pixel (2, 1) takes tile column 1, row 0. Adding the size before the
            // second remainder keeps the index from going negative.
            uint32_t p = ReadPixel(tile.View(), ((x - 1) % 3 + 3) % 3, ((y - 1) % 2 + 2) % 2);
            uint8_t rop = m ? Rop4Foreground(rop4) : Rop4Background(rop4);
            expected = ReferenceRop3(rop, p, s, d, BitsPerPixel(f));
          }
          ASSERT_EQ(ReadPixel(dst.View(), x, y), expected) << x << "," << y;
        }
    }
  }
}

TEST(RasterBlit, DrawsOnlyInsideTheClipRectangles) {
  Bitmap dst(Format::Bpp8, 10, 10);
  // The second rectangle reaches past both the drawn area and the bitmap, so it has to be cut to
  // columns 5 to 8.
  const Rect clip[] = {{0, 0, 3, 3}, {5, 5, 20, 7}};
  Blit b;
  b.dest = {1, 1, 9, 9};
  b.pattern.solid = 7;
  // Both halves are the pattern copy, so neither a source nor a mask is needed.
  b.rop4 = 0xF0F0;
  BitBlt(dst.View(), b, clip);
  int painted = 0;
  for (int y = 0; y < 10; ++y)
    for (int x = 0; x < 10; ++x) {
      bool inside = (x >= 1 && x < 3 && y >= 1 && y < 3) || (x >= 5 && x < 9 && y >= 5 && y < 7);
      EXPECT_EQ(ReadPixel(dst.View(), x, y), inside ? 7u : 0u) << x << "," << y;
      painted += inside;
    }
  // The clipped areas are 2 x 2 and 4 x 2 pixels, 12 together. This guards the expectation itself
  // against being empty.
  EXPECT_EQ(painted, 12);
  // An empty clip list draws nothing.
  BitBlt(dst.View(), Blit{.dest = {0, 0, 10, 10}, .pattern = {.solid = 9}, .rop4 = 0xF0F0}, std::span<const Rect>());
  EXPECT_EQ(ReadPixel(dst.View(), 0, 9), 0u);
}

TEST(RasterBlit, SourceTranslatesByPaletteTableOrColour) {
  Bitmap mono(Format::Bpp1, 4, 1, {{0, 0, 0}, {255, 255, 255}});
  WritePixel(mono.View(), 1, 0, 1);
  Bitmap rgb(Format::Bpp24, 4, 1);
  BitBlt(rgb.View(), Blit{.dest = {0, 0, 4, 1}, .source = &mono.View()});
  EXPECT_EQ(ReadPixel(rgb.View(), 0, 0), 0x000000u);
  EXPECT_EQ(ReadPixel(rgb.View(), 1, 0), 0xFFFFFFu);

  // A caller's table wins over the palette.
  const uint32_t table[] = {0x0000FF, 0x00FF00};
  BitBlt(rgb.View(), Blit{.dest = {0, 0, 4, 1}, .source = &mono.View(), .sourceTable = table});
  EXPECT_EQ(ReadPixel(rgb.View(), 0, 0), 0x0000FFu);
  EXPECT_EQ(ReadPixel(rgb.View(), 1, 0), 0x00FF00u);

  // 24 bits into 5-6-5 by colour, and into a 4-bit palette by the nearest entry.
  Bitmap hi(Format::Bpp16, 4, 1);
  // The masks must be set before the transfer. In 5-5-5 full green would be 0x03E0 instead of
  // 0x07E0.
  hi.SetMasks({0xF800, 0x07E0, 0x001F});
  BitBlt(hi.View(), Blit{.dest = {0, 0, 4, 1}, .source = &rgb.View()});
  EXPECT_EQ(ReadPixel(hi.View(), 1, 0), 0x07E0u);
  Bitmap four(Format::Bpp4, 4, 1, {{0, 0, 0}, {0, 0, 255}, {0, 255, 0}});
  BitBlt(four.View(), Blit{.dest = {0, 0, 4, 1}, .source = &rgb.View()});
  EXPECT_EQ(ReadPixel(four.View(), 0, 0), 1u);
  EXPECT_EQ(ReadPixel(four.View(), 1, 0), 2u);
}

TEST(RasterBlit, OverlappingCopyReadsTheOriginalPixels) {
  // The shifts need different walking orders. Moving right by one while walking left to right
  // would overwrite pixel 2 before it is read as the source of pixel 3.
  for (Point shift : {Point{1, 0}, Point{-1, 0}, Point{0, 1}, Point{1, -1}}) {
    Bitmap b(Format::Bpp4, 6, 5), original(Format::Bpp4, 6, 5);
    Scribble(b.View(), 9);
    Scribble(original.View(), 9);
    // The moved 4 by 3 block stays inside the 6 by 5 bitmap for each shift, so no clipping hides a
    // wrong order.
    BitBlt(b.View(), Blit{.dest = {1 + shift.x, 1 + shift.y, 5 + shift.x, 4 + shift.y}, .source = &b.View(),
                          .sourceOrigin = {1, 1}});
    for (int y = 1; y < 4; ++y)
      for (int x = 1; x < 5; ++x)
        EXPECT_EQ(ReadPixel(b.View(), x + shift.x, y + shift.y), ReadPixel(original.View(), x, y));
  }
}

TEST(RasterBlit, SourceAndMaskOutsideTheirSurfacesLeaveTheDestination) {
  Bitmap dst(Format::Bpp8, 8, 2), src(Format::Bpp8, 3, 2, {}, 5), mask(Format::Bpp1, 2, 2, {}, 0xFF);
  BitBlt(dst.View(), Blit{.dest = {0, 0, 8, 2}, .source = &src.View()});
  EXPECT_EQ(ReadPixel(dst.View(), 2, 0), 5u);
  EXPECT_EQ(ReadPixel(dst.View(), 3, 0), 0u);
  Bitmap dst2(Format::Bpp8, 8, 2, {}, 3);
  // The background half 0x00 would write 0. Column 2 keeping its 3 shows that a pixel beyond the
  // mask is skipped, not treated as a clear mask bit.
  BitBlt(dst2.View(), Blit{.dest = {0, 0, 8, 2}, .mask = &mask.View(), .pattern = {.solid = 1}, .rop4 = 0x00F0});
  EXPECT_EQ(ReadPixel(dst2.View(), 1, 1), 1u);
  EXPECT_EQ(ReadPixel(dst2.View(), 2, 1), 3u);
}

TEST(RasterBlit, HatchTilesInTheDestinationsColours) {
  Bitmap dst(Format::Bpp24, 16, 8);
  Bitmap tile = ExpandPattern(dst.View(), HatchBits(1), 8, 8, 1, 0xFF0000, 0xFFFFFF);
  BitBlt(dst.View(), Blit{.dest = dst.View().Bounds(), .pattern = {.tile = &tile.View()}, .rop4 = 0xF0F0});
  // The 8-pixel tile repeats across 16 columns, so row 3 is red at x = 4 and x = 12.
  for (int x = 0; x < 16; ++x) EXPECT_EQ(ReadPixel(dst.View(), x, 3), (x % 8 == 4) ? 0xFF0000u : 0xFFFFFFu) << x;
  EXPECT_EQ(HatchBits(6), nullptr);
}

}  // namespace
}  // namespace zunt::raster
