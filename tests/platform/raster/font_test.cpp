// Glyphs against FreeType itself: bitmaps at the same size, outlines in font units.
#include "raster/font.h"

#include <ft2build.h>
#include <gtest/gtest.h>
#include FT_FREETYPE_H

#include <cstring>

namespace zunt::raster {
namespace {

// A missing file is recorded here with EXPECT, because ASSERT cannot be used in a function that
// returns a value. Callers stop on the null pointer themselves.
std::unique_ptr<Font> OpenSans() {
  std::string path = SystemFontPath("DejaVuSans.ttf");
  EXPECT_FALSE(path.empty());
  return Font::Open(path);
}

TEST(RasterFont, GlyphBitmapsEqualADirectFreeTypeRendering) {
  auto font = OpenSans();
  ASSERT_TRUE(font);
  // The reference has its own library and face, so that its size and loaded glyph do not disturb
  // those of the font under test.
  FT_Library lib;
  ASSERT_EQ(FT_Init_FreeType(&lib), 0);
  FT_Face face;
  ASSERT_EQ(FT_New_Face(lib, SystemFontPath("DejaVuSans.ttf").c_str(), 0, &face), 0);
  for (int pixels : {9, 16, 33}) {
    ASSERT_TRUE(font->SetEmPixels(pixels));
    // A width of 0 means the same as the height. Both sides must be set to the new size in each
    // round.
    ASSERT_EQ(FT_Set_Pixel_Sizes(face, 0, pixels), 0);
    for (char32_t c : {U'A', U'g', U'W', U'.', U'é'}) {
      SCOPED_TRACE(testing::Message() << pixels << " px, U+" << std::hex << static_cast<uint32_t>(c));
      uint32_t glyph = font->GlyphIndex(c);
      // Index 0 is the font's missing glyph, which would compare equal without testing the
      // character.
      ASSERT_NE(glyph, 0u);
      GlyphBitmap g;
      ASSERT_TRUE(font->RenderGlyph(glyph, g));
      // The mono target selects hinting for 1-bit output, and embedded bitmaps are left out so
      // that the outline is rendered. Loading has to come before rendering, which fills the same
      // glyph slot.
      ASSERT_EQ(FT_Load_Glyph(face, glyph, FT_LOAD_TARGET_MONO | FT_LOAD_NO_BITMAP), 0);
      ASSERT_EQ(FT_Render_Glyph(face->glyph, FT_RENDER_MODE_MONO), 0);
      const FT_Bitmap& bm = face->glyph->bitmap;
      EXPECT_EQ(g.width, static_cast<int32_t>(bm.width));
      EXPECT_EQ(g.height, static_cast<int32_t>(bm.rows));
      EXPECT_EQ(g.left, face->glyph->bitmap_left);
      // FreeType measures the top upwards from the baseline, while GlyphBitmap has y running down,
      // hence the sign.
      EXPECT_EQ(g.top, -face->glyph->bitmap_top);
      // The advance is in 26.6 fixed point, 64 units to a pixel.
      EXPECT_EQ(g.advanceX, face->glyph->advance.x / 64.0);
      // GlyphBitmap rows are packed to whole bytes, 2 for a width of 9. FreeType's rows are
      // stepped by pitch, which may be larger.
      size_t rowBytes = (bm.width + 7) / 8;
      ASSERT_EQ(g.bits.size(), rowBytes * bm.rows);
      for (unsigned y = 0; y < bm.rows; ++y)
        for (unsigned x = 0; x < bm.width; ++x) {
          bool want = (bm.buffer[y * bm.pitch + x / 8] >> (7 - x % 8)) & 1;
          bool got = (g.bits[y * rowBytes + x / 8] >> (7 - x % 8)) & 1;
          ASSERT_EQ(got, want) << x << "," << y;
        }
    }
  }
  // The face belongs to the library, so it is released first.
  FT_Done_Face(face);
  FT_Done_FreeType(lib);
}

TEST(RasterFont, OutlineAtOnePixelPerUnitIsTheFontsOwnPoints) {
  auto font = OpenSans();
  ASSERT_TRUE(font);
  // With as many pixels to the em as the font has units, the scale is 1 and path coordinates equal
  // font units.
  ASSERT_TRUE(font->SetEmPixels(font->UnitsPerEm()));
  Path path;
  ASSERT_TRUE(font->GlyphOutline(font->GlyphIndex(U'I'), path));
  // 'I' is one rectangle: four corners from the baseline up (y down, so negative).
  FT_Face face = font->Face();
  // This load replaces the glyph in the font's own face, so it comes after the path has been
  // taken.
  ASSERT_EQ(FT_Load_Glyph(face, font->GlyphIndex(U'I'), FT_LOAD_NO_SCALE), 0);
  const FT_Outline& o = face->glyph->outline;
  ASSERT_EQ(o.n_contours, 1);
  ASSERT_FALSE(path.Empty());
  EXPECT_EQ(path.Elements().front().op, Path::Op::Move);
  EXPECT_EQ(path.Elements().back().op, Path::Op::Close);
  EXPECT_DOUBLE_EQ(path.Elements().front().x[0], o.points[0].x);
  EXPECT_DOUBLE_EQ(path.Elements().front().y[0], -o.points[0].y);
  double minY = 0;
  for (const auto& e : path.Elements())
    if (e.op == Path::Op::Line) minY = std::min(minY, e.y[0]);
  EXPECT_EQ(minY, -1493);  // the cap height of DejaVu Sans
}

TEST(RasterFont, RotationTurnsTheAdvance) {
  auto font = OpenSans();
  ASSERT_TRUE(font);
  double s = 20.0 / font->UnitsPerEm();
  // Notional x to device down, notional up to device right: a quarter turn clockwise.
  ASSERT_TRUE(font->SetTransform(0, s, s, 0));
  GlyphBitmap g;
  ASSERT_TRUE(font->RenderGlyph(font->GlyphIndex(U'H'), g));
  // The advance now lies along y; the small tolerance allows for rounding in the fixed-point
  // transform.
  EXPECT_NEAR(g.advanceX, 0, 0.05);
  EXPECT_GT(g.advanceY, 10);
  EXPECT_GT(g.width, g.height);  // the cap height now runs across
  // The determinant is 1 x 4 - 2 x 2 = 0. Such a matrix flattens glyphs to a line and is refused.
  EXPECT_FALSE(font->SetTransform(1, 2, 2, 4));
}

TEST(RasterFont, MissingOrForeignFilesDoNotOpen) {
  EXPECT_EQ(Font::Open("/nonexistent/font.ttf"), nullptr);
  EXPECT_EQ(Font::Open("/etc/hostname"), nullptr);
  EXPECT_TRUE(SystemFontPath("NoSuchFace.ttf").empty());
  EXPECT_TRUE(SystemFontPath("../dejavu/DejaVuSans.ttf").empty());
}

}  // namespace
}  // namespace zunt::raster
