// Fonts and strings handed to hooks, and the engine's text drawing.
#include "engine/engine.h"
#include "raster/font.h"
#include "raster/surface.h"

#include <cstring>
#include <gtest/gtest.h>

namespace zunt::engine {
namespace {

// Checks fonts and strings as a driver sees them through FONTOBJ and STROBJ, then the pixels
// EngTextOut makes of them. Glyph bitmaps are compared byte for byte with the raster core's
// rendering of the same font file at the same size, and outlines are held against those bitmaps. A
// Text takes its glyphs and advances from a Font and either exposes the positions as an array or
// hands them out in batches; both ways must agree. The drawing test counts pixel values, because
// each brush and the untouched bitmap have different ones.
TEST(EngineFont, GlyphBitsEqualTheRasterCoresGlyphsAndOutlinesFollow) {
  auto font = Font::Open("DejaVuSans.ttf", 33);
  ASSERT_TRUE(font);
  auto direct = raster::Font::Open(raster::SystemFontPath("DejaVuSans.ttf"));
  ASSERT_TRUE(direct && direct->SetEmPixels(33));
  for (char32_t c : {U'A', U'g', U'%'}) {
    HGLYPH hg = font->GlyphOf(c);
    ASSERT_NE(hg, 0u);
    GLYPHDATA* gd = nullptr;
    ASSERT_EQ(FONTOBJ_cGetGlyphs(font->Get(), FO_GLYPHBITS, 1, &hg, reinterpret_cast<PVOID*>(&gd)), 1u);
    raster::GlyphBitmap want;
    ASSERT_TRUE(direct->RenderGlyph(hg, want));
    const GLYPHBITS* gb = gd->gdf.pgb;
    EXPECT_EQ(gb->ptlOrigin.x, want.left);
    EXPECT_EQ(gb->ptlOrigin.y, want.top);
    EXPECT_EQ(gb->sizlBitmap.cx, want.width);
    EXPECT_EQ(gb->sizlBitmap.cy, want.height);
    EXPECT_EQ(std::memcmp(gb->aj, want.bits.data(), want.bits.size()), 0);
    EXPECT_EQ(gd->fxD, static_cast<FIX>(want.advanceX * 16));
    EXPECT_EQ(gd->hg, hg);

    ASSERT_EQ(FONTOBJ_cGetGlyphs(font->Get(), FO_PATHOBJ, 1, &hg, reinterpret_cast<PVOID*>(&gd)), 1u);
    RECTFX box;
    PATHOBJ_vGetBounds(gd->gdf.ppo, &box);
    // The outline, in FIX from the origin with y down, lies around the bitmap's ink.
    EXPECT_NEAR(box.yTop / 16.0, want.top, 2.0);
    EXPECT_NEAR(box.xLeft / 16.0, want.left, 2.0);
    EXPECT_GT(gd->gdf.ppo->cCurves, 2u);
  }
  HGLYPH none = 0;
  PVOID out = nullptr;
  EXPECT_EQ(FONTOBJ_cGetGlyphs(font->Get(), FO_HGLYPHS, 1, &none, &out), 0u);
  EXPECT_EQ(Font::Open("NoSuch.ttf", 10), nullptr);
}

TEST(EngineFont, TransformAndMetricsWithOverrides) {
  Font::Overrides ov;
  ov.family = u"Vornel Sans";
  ov.fsType = 2;
  ov.charset = SHIFTJIS_CHARSET;
  auto font = Font::Open("DejaVuSansMono.ttf", 50, ov);
  ASSERT_TRUE(font);
  XFORML m;
  // The transform only scales: it takes font units to pixels, so at 50 pixels per em with 2048
  // units per em both factors are about 0.0244.
  EXPECT_EQ(XFORMOBJ_iGetXform(FONTOBJ_pxoGetXform(font->Get()), &m), static_cast<ULONG>(GX_SCALE));
  EXPECT_FLOAT_EQ(m.eM11, 50.0f / 2048);
  EXPECT_FLOAT_EQ(m.eM22, 50.0f / 2048);
  IFIMETRICS* ifi = FONTOBJ_pifi(font->Get());
  ASSERT_NE(ifi, nullptr);
  // The names are stored as byte offsets from the start of IFIMETRICS, so the pointer has to
  // become a BYTE pointer before the offset is added. The string is read up to its terminator.
  auto name = [&](PTRDIFF at) { return std::u16string(reinterpret_cast<const WCHAR*>(reinterpret_cast<BYTE*>(ifi) + at)); };
  EXPECT_EQ(name(ifi->dpwszFamilyName), u"Vornel Sans");
  // The style name has no override, so it still comes from the font file.
  EXPECT_EQ(name(ifi->dpwszStyleName), u"Book");
  EXPECT_EQ(ifi->fsType, 2);
  EXPECT_EQ(ifi->jWinCharSet, SHIFTJIS_CHARSET);
  EXPECT_EQ(ifi->fwdUnitsPerEm, 2048);
  EXPECT_TRUE(ifi->flInfo & FM_INFO_CONSTANT_WIDTH);
  EXPECT_GT(ifi->fwdWinAscender, 0);
  // The size may exceed the structure, since the names that the offsets point to lie outside its
  // fixed fields.
  EXPECT_GE(ifi->cjThis, sizeof(IFIMETRICS));
  // Without overrides the font's own names and embedding bits.
  auto plain = Font::Open("DejaVuSans.ttf", 50);
  IFIMETRICS* own = FONTOBJ_pifi(plain->Get());
  EXPECT_EQ(std::u16string(reinterpret_cast<const WCHAR*>(reinterpret_cast<BYTE*>(own) + own->dpwszFamilyName)),
            u"DejaVu Sans");
  EXPECT_EQ(own->jWinCharSet, ANSI_CHARSET);
  EXPECT_FALSE(own->flInfo & FM_INFO_CONSTANT_WIDTH);
  // Each opened font has its own iUniq, so data a driver caches under it cannot be mixed up
  // between fonts.
  EXPECT_NE(plain->Get()->iUniq, font->Get()->iUniq);
}

TEST(EngineText, PositionsGivenOrEnumeratedInBatches) {
  auto font = Font::Open("DejaVuSans.ttf", 20);
  // With positions given, pgp is filled in and the first glyph sits at the origin's x, 10.
  auto given = Text::Create(*font, u"Hello", {10, 30}, true);
  EXPECT_EQ(given->Get()->cGlyphs, 5u);
  ASSERT_NE(given->Get()->pgp, nullptr);
  EXPECT_EQ(given->Get()->pgp[0].ptl.x, 10);
  EXPECT_GT(given->Get()->pgp[4].ptl.x, given->Get()->pgp[3].ptl.x);
  EXPECT_EQ(given->Get()->pwszOrg[1], u'e');

  // A null pgp tells the driver to enumerate; the last argument limits each batch to two glyphs.
  auto enumerated = Text::Create(*font, u"Hello", {10, 30}, false, 2);
  EXPECT_EQ(enumerated->Get()->pgp, nullptr);
  EXPECT_TRUE(enumerated->Get()->flAccel & SO_FLAG_DEFAULT_PLACEMENT);
  // Enumeration has to be started from the first glyph before any batch is fetched.
  STROBJ_vEnumStart(enumerated->Get());
  std::vector<ULONG> batches;
  std::vector<LONG> xs;
  BOOL more;
  // The call that returns FALSE still delivers glyphs, so the batch is taken in before the result
  // is tested. For five glyphs the batches are 2, 2 and 1; a loop that tested first would lose the
  // last one.
  do {
    ULONG c = 0;
    GLYPHPOS* pos = nullptr;
    more = STROBJ_bEnum(enumerated->Get(), &c, &pos);
    batches.push_back(c);
    for (ULONG i = 0; i < c; ++i) xs.push_back(pos[i].ptl.x);
  } while (more);
  EXPECT_EQ(batches, (std::vector<ULONG>{2, 2, 1}));
  for (size_t i = 0; i < xs.size(); ++i) EXPECT_EQ(xs[i], given->Get()->pgp[i].ptl.x);
}

TEST(EngineText, TextOutDrawsGlyphsOpaqueAndExtraRectangles) {
  HSURF h = reinterpret_cast<HSURF>(EngCreateBitmap({120, 40}, 0, BMF_8BPP, BMF_TOPDOWN, nullptr));
  SURFOBJ* so = EngLockSurface(h);
  auto font = Font::Open("DejaVuSans.ttf", 24);
  // The origin lies on the baseline, so the letters stand above row 30 and clear of the extra
  // rectangle below.
  auto text = Text::Create(*font, u"Il", {5, 30}, true);
  // 7 and 3 differ from the 0 of a new bitmap, so text, background and untouched pixels can be
  // told apart.
  auto fore = Brush::Solid(7), back = Brush::Solid(3);
  RECTL opaque{0, 0, 60, 36};
  // The list has no count; the empty rectangle ends it. The first one covers rows 32 and 33, 35
  // pixels each.
  RECTL extra[] = {{5, 32, 40, 34}, {0, 0, 0, 0}};
  ASSERT_TRUE(EngTextOut(so, text->Get(), font->Get(), nullptr, extra, &opaque, fore->Get(), back->Get(), nullptr,
                         R2_COPYPEN));
  // This is a view of the locked surface's memory, so all reading has to happen before the unlock.
  raster::Surface s = PixelsOf(so);
  int glyph = 0, background = 0;
  for (int y = 0; y < 36; ++y)
    for (int x = 0; x < 60; ++x) {
      ULONG v = raster::ReadPixel(s, x, y);
      glyph += v == 7;
      background += v == 3;
    }
  // The extra rectangle accounts for 70 pixels, so more than 30 must come from the letters.
  EXPECT_GT(glyph, 100);  // two tall strokes and the underline
  // The opaque rectangle has 60 * 36 = 2160 pixels, most of which must remain background.
  EXPECT_GT(background, 1500);
  EXPECT_EQ(raster::ReadPixel(s, 20, 33), 7u);  // the extra rectangle
  EXPECT_EQ(raster::ReadPixel(s, 100, 10), 0u);  // outside the opaque rectangle
  EXPECT_EQ(raster::ReadPixel(s, 5, 10), 3u);    // left of the I's stroke
  EngUnlockSurface(so);
  EngDeleteSurface(h);
}

}  // namespace
}  // namespace zunt::engine
