// The engine's own drawing on its bitmaps: ROP4 with masks, brushes, clipping and
// translation through EngBitBlt, format conversion in EngCopyBits, EngEraseSurface.
#include "engine/engine.h"
#include "raster/surface.h"

#include <gtest/gtest.h>

namespace zunt::engine {
namespace {

// An engine bitmap owned by the test.
struct TestBitmap {
  HSURF handle;
  SURFOBJ* so;
  TestBitmap(LONG cx, LONG cy, ULONG format, FLONG fl = BMF_TOPDOWN) {
    handle = reinterpret_cast<HSURF>(EngCreateBitmap({cx, cy}, 0, format, fl, nullptr));
    so = EngLockSurface(handle);
  }
  ~TestBitmap() {
    EngUnlockSurface(so);
    EngDeleteSurface(handle);
  }
  ULONG Get(int x, int y) const { return raster::ReadPixel(PixelsOf(so), x, y); }
  void Set(int x, int y, ULONG v) const { raster::WritePixel(PixelsOf(so), x, y, v); }
};

ULONG Max(ULONG format) { return raster::PixelMask(FormatOf(format)); }

TEST(EngineBitBlt, Rop4WithMaskOnEachFormatTopDownAndBottomUp) {
  for (ULONG format : {BMF_1BPP, BMF_4BPP, BMF_8BPP, BMF_16BPP, BMF_24BPP, BMF_32BPP}) {
    for (FLONG fl : {FLONG{BMF_TOPDOWN}, FLONG{0}}) {
      SCOPED_TRACE(testing::Message() << "format " << format << " flags " << fl);
      TestBitmap dst(6, 4, format, fl), src(6, 4, format, fl), mask(6, 4, BMF_1BPP, fl);
      const ULONG a = Max(format), b = a / 3;
      for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 6; ++x) {
          dst.Set(x, y, b);
          src.Set(x, y, a);
          mask.Set(x, y, (x + y) & 1);
        }
      RECTL target{1, 1, 5, 3};
      POINTL origin{0, 0}, maskOrigin{0, 0};
      // Source where the mask is 1, inverted destination where it is 0.
      ASSERT_TRUE(EngBitBlt(dst.so, src.so, mask.so, nullptr, nullptr, &target, &origin, &maskOrigin, nullptr, nullptr,
                            0x55CC));
      for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 6; ++x) {
          ULONG want = b;
          if (x >= 1 && x < 5 && y >= 1 && y < 3) want = ((x - 1 + y - 1) & 1) ? a : (~b & a);
          ASSERT_EQ(dst.Get(x, y), want) << x << "," << y;
        }
    }
  }
}

TEST(EngineBitBlt, ComplexClipAndHatchBrush) {
  TestBitmap dst(16, 16, BMF_24BPP);
  const RECTL rects[] = {{0, 0, 8, 8}, {8, 8, 16, 16}};
  auto clip = Clip::Rectangles(rects);
  auto brush = Brush::Hatch(0, 0x0000FF, 0xFFFFFF);  // horizontal lines on row 3 of each cell
  RECTL all{0, 0, 16, 16};
  POINTL brushOrigin{0, 0};
  ASSERT_TRUE(EngBitBlt(dst.so, nullptr, nullptr, clip->Get(), nullptr, &all, nullptr, nullptr, brush->Get(),
                        &brushOrigin, 0xF0F0));
  EXPECT_EQ(dst.Get(2, 3), 0x0000FFu);
  EXPECT_EQ(dst.Get(2, 4), 0xFFFFFFu);
  EXPECT_EQ(dst.Get(12, 11), 0x0000FFu);
  EXPECT_EQ(dst.Get(12, 3), 0u);  // outside the clip
  EXPECT_EQ(dst.Get(3, 11), 0u);
  // The brush origin shifts the pattern.
  brushOrigin = {0, 1};
  ASSERT_TRUE(EngBitBlt(dst.so, nullptr, nullptr, nullptr, nullptr, &all, nullptr, nullptr, brush->Get(),
                        &brushOrigin, 0xF0F0));
  EXPECT_EQ(dst.Get(2, 4), 0x0000FFu);
}

TEST(EngineBitBlt, TranslatesTheSource) {
  TestBitmap mono(4, 1, BMF_1BPP), rgb(4, 1, BMF_24BPP), hi(4, 1, BMF_16BPP);
  mono.Set(1, 0, 1);
  const ULONG colors[] = {0x0000FF, 0x00FF00};
  auto table = Xlate::Table(colors);
  RECTL r{0, 0, 4, 1};
  POINTL o{0, 0};
  ASSERT_TRUE(EngCopyBits(rgb.so, mono.so, nullptr, table->Get(), &r, &o));
  EXPECT_EQ(rgb.Get(0, 0), 0x0000FFu);
  EXPECT_EQ(rgb.Get(1, 0), 0x00FF00u);
  // Direct to direct through two palettes: BGR into 5-6-5.
  auto between = Xlate::Between({PAL_BGR}, {PAL_BITFIELDS, {}, 0xF800, 0x07E0, 0x001F});
  ASSERT_TRUE(EngCopyBits(hi.so, rgb.so, nullptr, between->Get(), &r, &o));
  EXPECT_EQ(hi.Get(0, 0), 0x001Fu);
  EXPECT_EQ(hi.Get(1, 0), 0x07E0u);
  // Colour pages into one bit through a two-entry palette.
  TestBitmap page(2, 1, BMF_24BPP), band(2, 1, BMF_1BPP);
  page.Set(0, 0, 0xF0F0F0);
  page.Set(1, 0, 0x202020);
  auto toMono = Xlate::Between({PAL_BGR}, {PAL_INDEXED, {0x000000, 0xFFFFFF}});
  RECTL two{0, 0, 2, 1};
  ASSERT_TRUE(EngCopyBits(band.so, page.so, nullptr, toMono->Get(), &two, &o));
  EXPECT_EQ(band.Get(0, 0), 1u);
  EXPECT_EQ(band.Get(1, 0), 0u);
}

TEST(EngineBitBlt, EraseAndRefusals) {
  TestBitmap dst(4, 4, BMF_8BPP);
  RECTL r{3, 3, 1, 1};  // a reversed rectangle is ordered first
  ASSERT_TRUE(EngEraseSurface(dst.so, &r, 0x42));
  EXPECT_EQ(dst.Get(1, 1), 0x42u);
  EXPECT_EQ(dst.Get(2, 2), 0x42u);
  EXPECT_EQ(dst.Get(3, 3), 0u);
  EXPECT_FALSE(EngEraseSurface(nullptr, &r, 0));
  // A source ROP without a source, a mask ROP without a mask, a pattern ROP without a brush.
  RECTL all{0, 0, 4, 4};
  EXPECT_FALSE(EngBitBlt(dst.so, nullptr, nullptr, nullptr, nullptr, &all, nullptr, nullptr, nullptr, nullptr, 0xCCCC));
  EXPECT_FALSE(EngBitBlt(dst.so, nullptr, nullptr, nullptr, nullptr, &all, nullptr, nullptr, nullptr, nullptr, 0xAA55));
  EXPECT_FALSE(EngBitBlt(dst.so, nullptr, nullptr, nullptr, nullptr, &all, nullptr, nullptr, nullptr, nullptr, 0xF0F0));
  // A device surface has no bits for the engine to draw on.
  HSURF device = EngCreateDeviceSurface(nullptr, {4, 4}, BMF_8BPP);
  SURFOBJ* so = EngLockSurface(device);
  EXPECT_FALSE(EngEraseSurface(so, &all, 0));
  EngUnlockSurface(so);
  EngDeleteSurface(device);
}

}  // namespace
}  // namespace zunt::engine
