// Pixel access and colour conversion of the six formats.
#include "raster/surface.h"

#include <gtest/gtest.h>

namespace zunt::raster {
namespace {

// The value must fit the format's bits, since it is compared unchanged after being read back.
struct FormatCase {
  Format format;
  uint32_t value;
};

TEST(RasterSurface, EachFormatWritesOnlyItsPixel) {
  for (FormatCase c : {FormatCase{Format::Bpp1, 1}, {Format::Bpp4, 0xA}, {Format::Bpp8, 0xC3}, {Format::Bpp16, 0xBEEF},
                       {Format::Bpp24, 0x123456}, {Format::Bpp32, 0x89ABCDEF}}) {
    SCOPED_TRACE(BitsPerPixel(c.format));
    // Nine pixels need a second byte at 1 bit and end in half a byte at 4 bits.
    Bitmap b(c.format, 9, 3, {}, 0);
    const Surface& s = b.View();
    EXPECT_EQ(s.stride % 4, 0);
    WritePixel(s, 4, 1, c.value);
    for (int y = 0; y < 3; ++y)
      for (int x = 0; x < 9; ++x) EXPECT_EQ(ReadPixel(s, x, y), (x == 4 && y == 1) ? c.value : 0u) << x << "," << y;
    // Odd and even positions of packed formats, and the row readers agree with single reads.
    WritePixel(s, 5, 1, c.value);
    uint32_t row[9];
    // The row reader gets row 1 from column 0 for 9 pixels. Columns 4 and 5 share no byte at 4
    // bits, but they do at 1 bit, so both kinds of neighbour are covered.
    ReadRow(s, 1, 0, 9, row);
    EXPECT_EQ(row[4], c.value);
    EXPECT_EQ(row[5], c.value);
    EXPECT_EQ(row[6], 0u);
  }
}

TEST(RasterSurface, PackedFormatsPutTheFirstPixelInTheHighBits) {
  Bitmap mono(Format::Bpp1, 8, 1);
  WritePixel(mono.View(), 0, 0, 1);
  // Pixel 0 is the top bit of the byte, so setting it alone gives 0x80.
  EXPECT_EQ(mono.View().bits[0], 0x80);
  Bitmap four(Format::Bpp4, 2, 1);
  WritePixel(four.View(), 0, 0, 0x3);
  WritePixel(four.View(), 1, 0, 0xC);
  // The even pixel 3 takes the high half and the odd pixel 0xC the low half.
  EXPECT_EQ(four.View().bits[0], 0x3C);
}

TEST(RasterSurface, StrideIsPaddedToFourBytes) {
  // Bits are rounded up to bytes, then to a multiple of 4. Nine 4-bit pixels are 36 bits, 5 bytes,
  // and so 8; five 24-bit pixels are 15 bytes and become 16.
  EXPECT_EQ(StrideFor(Format::Bpp1, 1), 4u);
  EXPECT_EQ(StrideFor(Format::Bpp1, 33), 8u);
  EXPECT_EQ(StrideFor(Format::Bpp4, 9), 8u);
  EXPECT_EQ(StrideFor(Format::Bpp24, 5), 16u);
  EXPECT_EQ(StrideFor(Format::Bpp16, 3), 8u);
  EXPECT_EQ(StrideFor(Format::Bpp32, 0), 0u);
}

TEST(RasterSurface, ColoursRoundTripThroughEachDirectFormat) {
  struct Case {
    Format format;
    ColorMasks masks;
    Rgb in, out;
    uint32_t pixel;
  };
  // Empty masks mean the format's default layout. The channels 0x84, 0x42 and 0x21 are picked to
  // survive 5 bits: they shrink to 16, 8 and 4, packed as 0x4104, and repeating their top bits
  // below gives the same values back.
  for (const Case& c : {
           Case{Format::Bpp16, {}, {255, 0, 255}, {255, 0, 255}, 0x7C1F},  // 5-5-5
           Case{Format::Bpp16, {0xF800, 0x07E0, 0x001F}, {0, 255, 0}, {0, 255, 0}, 0x07E0},
           Case{Format::Bpp16, {}, {0x84, 0x42, 0x21}, {0x84, 0x42, 0x21}, 0x4104},
           Case{Format::Bpp24, {}, {1, 2, 3}, {1, 2, 3}, 0x010203},
           Case{Format::Bpp32, {}, {0xFE, 0x80, 0x01}, {0xFE, 0x80, 0x01}, 0xFE8001},
       }) {
    Bitmap b(c.format, 1, 1);
    b.SetMasks(c.masks);
    EXPECT_EQ(RgbToPixel(b.View(), c.in), c.pixel);
    EXPECT_EQ(PixelToRgb(b.View(), c.pixel), c.out);
  }
}

TEST(RasterSurface, IndexedFormatsTakeTheNearestPaletteEntry) {
  Bitmap b(Format::Bpp4, 1, 1, {{0, 0, 0}, {255, 255, 255}, {255, 0, 0}, {255, 0, 0}});
  EXPECT_EQ(RgbToPixel(b.View(), {200, 20, 20}), 2u);  // the first of two equal entries
  EXPECT_EQ(RgbToPixel(b.View(), {200, 200, 190}), 1u);
  EXPECT_EQ(PixelToRgb(b.View(), 2), (Rgb{255, 0, 0}));
  // An index past the palette reads as a grey level rather than past the table.
  EXPECT_EQ(PixelToRgb(b.View(), 15), (Rgb{255, 255, 255}));
}

TEST(RasterSurface, IntersectionOfDisjointRectanglesIsEmpty) {
  // Right edges are exclusive, so rectangles that merely touch at x = 4 share no pixel.
  EXPECT_TRUE(Intersect({0, 0, 4, 4}, {4, 0, 8, 4}).Empty());
  // The larger left and top and the smaller right and bottom win, which gives 2, 0, 4, 3.
  EXPECT_EQ(Intersect({0, 0, 4, 4}, {2, -1, 8, 3}), (Rect{2, 0, 4, 3}));
  // A bitmap without width is not valid, even though it has a height.
  EXPECT_FALSE(Bitmap(Format::Bpp8, 0, 5).Valid());
}

}  // namespace
}  // namespace zunt::raster
