// Stretching in each mode, onto bitmaps and device surfaces; the engine's services.
#include "support/machine_fixture.h"

#include "base/machine.h"
#include "engine/engine.h"
#include "raster/surface.h"

#include <gtest/gtest.h>

namespace zunt::engine {
namespace {

// Stretches bitmaps of a few pixels in each mode, so that most expected values can be worked out
// by hand, and then queries the clock and code page services. Bits holds one engine bitmap,
// created and locked on construction and unlocked before it is deleted; Get and Set reach its
// pixels through the locked SURFOBJ. The device test replaces the destination bitmap with a device
// surface and catches the result in KeepCopyBits, which leaves it in globals for the test to
// compare. The service tests run on the machine fixture, because they change settings before they
// query the engine.
struct Bits {
  HSURF handle;
  SURFOBJ* so;
  Bits(LONG cx, LONG cy, ULONG format) {
    handle = reinterpret_cast<HSURF>(EngCreateBitmap({cx, cy}, 0, format, BMF_TOPDOWN, nullptr));
    so = EngLockSurface(handle);
  }
  ~Bits() {
    EngUnlockSurface(so);
    EngDeleteSurface(handle);
  }
  ULONG Get(int x, int y) const { return raster::ReadPixel(PixelsOf(so), x, y); }
  void Set(int x, int y, ULONG v) const { raster::WritePixel(PixelsOf(so), x, y, v); }
};

TEST(EngineStretch, ColourOnColourScalesAndMirrors) {
  Bits src(2, 2, BMF_8BPP);
  src.Set(0, 0, 1);
  src.Set(1, 0, 2);
  src.Set(0, 1, 3);
  src.Set(1, 1, 4);
  struct Case {
    RECTL dest;
    ULONG topLeft, topRight;
  };
  // Swapped edges in the destination ask for a mirror. With left 4 and right 0 the right source
  // column lands on the left, so the top row starts with 2 and ends with 1; with top 4 and bottom
  // 0 the lower source row, 3 and 4, comes out on top.
  for (Case c : {Case{{0, 0, 4, 4}, 1, 2}, Case{{4, 0, 0, 4}, 2, 1}, Case{{0, 4, 4, 0}, 3, 4}}) {
    Bits dst(4, 4, BMF_8BPP);
    RECTL sr{0, 0, 2, 2};
    ASSERT_TRUE(EngStretchBlt(dst.so, src.so, nullptr, nullptr, nullptr, nullptr, nullptr, &c.dest, &sr, nullptr,
                              COLORONCOLOR));
    EXPECT_EQ(dst.Get(0, 0), c.topLeft);
    // Doubling turns each source pixel into a 2 by 2 block, so (1, 1) still belongs to the block
    // of (0, 0).
    EXPECT_EQ(dst.Get(1, 1), c.topLeft);
    EXPECT_EQ(dst.Get(3, 0), c.topRight);
  }
  // A reversed source mirrors as well; both reversed cancel out.
  Bits dst(4, 4, BMF_8BPP);
  RECTL sr{2, 0, 0, 2}, dr{4, 0, 0, 4};
  ASSERT_TRUE(EngStretchBlt(dst.so, src.so, nullptr, nullptr, nullptr, nullptr, nullptr, &dr, &sr, nullptr,
                            COLORONCOLOR));
  EXPECT_EQ(dst.Get(0, 0), 1u);
  // The rectangles are the ones that just worked, so only the mode value 9 can be the cause of the
  // refusal.
  EXPECT_FALSE(EngStretchBlt(dst.so, src.so, nullptr, nullptr, nullptr, nullptr, nullptr, &dr, &sr, nullptr, 9));
}

TEST(EngineStretch, BlackOnWhiteAndWhiteOnBlackKeepThinLines) {
  // Shrinking four pixels to two makes each destination pixel stand for a pair of source pixels.
  // The first pair is 0x0F and 0xF0, the second is 0xF0 twice.
  Bits src(4, 1, BMF_8BPP), dst(2, 1, BMF_8BPP);
  for (int x = 0; x < 4; ++x) src.Set(x, 0, 0xF0);
  src.Set(0, 0, 0x0F);
  RECTL sr{0, 0, 4, 1}, dr{0, 0, 2, 1};
  struct Case {
    ULONG mode;
    ULONG first;
  };
  // The modes differ in how they merge the first pair: COLORONCOLOR keeps one pixel, here the
  // second, BLACKONWHITE ANDs them (0x0F & 0xF0 = 0x00) and WHITEONBLACK ORs them (0x0F | 0xF0 =
  // 0xFF). Equal pixels come out as 0xF0 in every mode, which is why the second result never
  // changes.
  for (Case c : {Case{COLORONCOLOR, 0xF0}, Case{BLACKONWHITE, 0x00}, Case{WHITEONBLACK, 0xFF}}) {
    ASSERT_TRUE(EngStretchBlt(dst.so, src.so, nullptr, nullptr, nullptr, nullptr, nullptr, &dr, &sr, nullptr, c.mode));
    EXPECT_EQ(dst.Get(0, 0), c.first) << c.mode;
    EXPECT_EQ(dst.Get(1, 0), 0xF0u);
  }
}

TEST(EngineStretch, HalftoneDithersWithTheDevicesCell) {
  Bits grey(1, 1, BMF_24BPP);
  grey.Set(0, 0, 0x808080);
  // An empty hook table: the device is there only to carry the halftone setting.
  DRVENABLEDATA none{0x30101, 0, nullptr};
  for (auto [ht, cell] : {std::pair{HT_PATSIZE_8x8_M, 8}, std::pair{HT_PATSIZE_12x12_M, 12}}) {
    HDEV hdev = CreateDevice(none);
    SetDeviceHalftone(hdev, ht);
    EXPECT_EQ(DeviceHalftoneCell(hdev), cell);
    // 48 is a multiple of both 8 and 12, so the band holds whole cells only (36 or 16 of them) and
    // the share of white is not skewed by a cut cell.
    Bits band(48, 48, BMF_1BPP);
    // The association ties the band to the device whose cell size the dither must follow.
    ASSERT_TRUE(EngAssociateSurface(band.handle, hdev, 0));
    RECTL dr{0, 0, 48, 48}, sr{0, 0, 1, 1};
    ASSERT_TRUE(EngStretchBlt(band.so, grey.so, nullptr, nullptr, nullptr, nullptr, nullptr, &dr, &sr, nullptr,
                              HALFTONE));
    int white = 0;
    for (int y = 0; y < 48; ++y)
      for (int x = 0; x < 48; ++x) {
        white += band.Get(x, y) == 1;
        // The pattern must repeat after one cell width; the last cell has no right neighbour to
        // compare with.
        if (x + cell < 48) {
          ASSERT_EQ(band.Get(x, y), band.Get(x + cell, y));
        }
      }
    // The grey level 128 of 255 should turn about 50.2% of the pixels white. The tolerance is one
    // pixel per cell, 1/64 or 1/144, since a cell can only show whole pixels.
    EXPECT_NEAR(white / (48.0 * 48.0), 128 / 255.0, 1.0 / (cell * cell));
    DeleteDevice(hdev);
  }
}

TEST(EngineStretch, HalftoneFindsWhiteInTheDestinationPalette) {
  // An indexed source through a table translation: white source pixels come out as the
  // band palette's white entry, whichever it is.
  Bits src(1, 1, BMF_8BPP);
  src.Set(0, 0, 255);
  PaletteInfo grey;
  grey.mode = PAL_INDEXED;
  // Multiplying by 0x010101 repeats the index in all three colour bytes, so entry 255 is 0xFFFFFF,
  // the white that the source pixel refers to.
  for (ULONG i = 0; i < 256; ++i) grey.colors.push_back(i * 0x010101);
  // The same two colours in both orders: code that took index 1 for white would pass the first
  // round and fail the second.
  for (auto [colors, white] : {std::pair{std::vector<ULONG>{0x000000, 0xFFFFFF}, 1u},
                               std::pair{std::vector<ULONG>{0xFFFFFF, 0x000000}, 0u}}) {
    PaletteInfo mono;
    mono.mode = PAL_INDEXED;
    mono.colors = colors;
    auto xlate = Xlate::Between(grey, mono);
    Bits band(8, 8, BMF_1BPP);
    RECTL dr{0, 0, 8, 8}, sr{0, 0, 1, 1};
    ASSERT_TRUE(EngStretchBlt(band.so, src.so, nullptr, nullptr, xlate->Get(), nullptr, nullptr, &dr, &sr, nullptr,
                              HALFTONE));
    for (int y = 0; y < 8; ++y)
      for (int x = 0; x < 8; ++x) ASSERT_EQ(band.Get(x, y), white) << x << "," << y;
  }
}

TEST(EngineStretch, RopAndMaskScaleTogether) {
  Bits src(2, 1, BMF_8BPP), mask(2, 1, BMF_1BPP), dst(4, 1, BMF_8BPP);
  // Both source pixels are equal, so any difference in the result must come from the mask.
  src.Set(0, 0, 7);
  src.Set(1, 0, 7);
  // Mask pixel 0 stays 0 from the bitmap's creation. Stretched to four pixels, the mask reads 0,
  // 0, 1, 1.
  mask.Set(1, 0, 1);
  for (int x = 0; x < 4; ++x) dst.Set(x, 0, 1);
  RECTL dr{0, 0, 4, 1}, sr{0, 0, 2, 1};
  POINTL mo{0, 0};
  // The low byte of the rop, 0xCC, copies the source where the mask is 1; the high byte, 0xAA,
  // keeps the destination where it is 0. So pixels 0 and 1 stay 1, and 2 and 3 become 7.
  ASSERT_TRUE(EngStretchBltROP(dst.so, src.so, mask.so, nullptr, nullptr, nullptr, nullptr, &dr, &sr, &mo, COLORONCOLOR,
                               nullptr, 0xAACC));
  EXPECT_EQ(dst.Get(1, 0), 1u);
  EXPECT_EQ(dst.Get(2, 0), 7u);
  EXPECT_EQ(dst.Get(3, 0), 7u);
}

// A driver's DrvCopyBits that keeps what it was handed.
std::vector<ULONG> g_copied;
ULONG g_copiedFormat = 0;
// Takes one row of the source, starting at origin and as wide as rect. The pixels are copied out
// during the call, because the bitmap handed in may be a temporary one that is gone once the
// stretch returns. Clearing first means that only the last call's row is kept.
BOOL WINAPI KeepCopyBits(SURFOBJ* dst, SURFOBJ* src, CLIPOBJ*, XLATEOBJ*, RECTL* rect, POINTL* origin) {
  EXPECT_EQ(dst->iType, STYPE_DEVICE);
  EXPECT_EQ(src->iType, STYPE_BITMAP);
  g_copiedFormat = src->iBitmapFormat;
  g_copied.clear();
  for (LONG x = 0; x < rect->right - rect->left; ++x)
    g_copied.push_back(raster::ReadPixel(PixelsOf(src), origin->x + x, origin->y));
  return TRUE;
}

TEST(EngineStretch, OntoADeviceSurfaceThroughDrvCopyBitsAndNothingLeft) {
  DRVFN hooks[] = {{INDEX_DrvCopyBits, reinterpret_cast<PFN>(reinterpret_cast<void*>(&KeepCopyBits))}};
  HDEV hdev = CreateDevice({0x30101, 1, hooks});
  HSURF device = EngCreateDeviceSurface(nullptr, {100, 100}, BMF_24BPP);
  // The flags claim both hooks, but the driver's table supplies DrvCopyBits alone, so that is the
  // function through which the stretched pixels must arrive.
  ASSERT_TRUE(EngAssociateSurface(device, hdev, HOOK_STRETCHBLT | HOOK_COPYBITS));
  SURFOBJ* so = EngLockSurface(device);
  Bits src(2, 1, BMF_8BPP);
  src.Set(1, 0, 1);
  const ULONG colors[] = {0x0000FF, 0xFF0000};
  auto xlate = Xlate::Table(colors);
  // Counted once the device surface and the source exist, so any later difference is a surface the
  // stretch itself left behind.
  size_t live = LiveSurfaceCount();
  StartRecording();
  // Two pixels become four: indices 0 and 1 are each doubled, and the driver sees 0x0000FF twice,
  // then 0xFF0000 twice.
  RECTL dr{10, 10, 14, 11}, sr{0, 0, 2, 1};
  ASSERT_TRUE(EngStretchBlt(so, src.so, nullptr, nullptr, xlate->Get(), nullptr, nullptr, &dr, &sr, nullptr,
                            COLORONCOLOR));
  auto calls = TakeRecording();
  // The source was 8 bits per pixel; the driver gets the surface's own format, with the indices
  // already translated to colours.
  EXPECT_EQ(g_copiedFormat, static_cast<ULONG>(BMF_24BPP));
  EXPECT_EQ(g_copied, (std::vector<ULONG>{0x0000FF, 0x0000FF, 0xFF0000, 0xFF0000}));
  EXPECT_NE(std::find(calls.begin(), calls.end(), "DrvCopyBits"), calls.end());
  EXPECT_EQ(LiveSurfaceCount(), live);
  EngUnlockSurface(so);
  EngDeleteSurface(device);
  DeleteDevice(hdev);
}

class EngineServices : public zunt::test::MachineTest {};

TEST_F(EngineServices, LocalTimeFromTheMachinesClock) {
  ASSERT_TRUE(ZuntMachineSetSetting("local_time", "2024-02-29 13:45:07.250"));
  ENG_TIME_FIELDS t{};
  EngQueryLocalTime(&t);
  EXPECT_EQ(t.usYear, 2024);
  EXPECT_EQ(t.usMonth, 2);
  EXPECT_EQ(t.usDay, 29);
  EXPECT_EQ(t.usHour, 13);
  EXPECT_EQ(t.usMinute, 45);
  EXPECT_EQ(t.usSecond, 7);
  EXPECT_EQ(t.usMilliseconds, 250);
  // Weekdays count from Sunday as 0.
  EXPECT_EQ(t.usWeekday, 4);  // a Thursday
}

TEST_F(EngineServices, CodePagesAndConversion) {
  USHORT oem = 0, ansi = 0;
  EngGetCurrentCodePage(&oem, &ansi);
  EXPECT_EQ(ansi, 1252);
  EXPECT_EQ(oem, 437);
  char16_t text[] = u"D\u00e9j\u00e0";
  char out[8];
  // A value no conversion here can return, so a call that left n unwritten would show.
  ULONG n = 99;
  // The last argument counts bytes, not characters: four UTF-16 units are 8 bytes, and the
  // terminator is left out.
  EngUnicodeToMultiByteN(out, sizeof(out), &n, reinterpret_cast<PWSTR>(text), 8);
  EXPECT_EQ(std::string(out, n), "D\xe9j\xe0");
  // With room for two bytes the output is cut there, and n reports what was written rather than
  // what was needed.
  EngUnicodeToMultiByteN(out, 2, &n, reinterpret_cast<PWSTR>(text), 8);
  EXPECT_EQ(n, 2u);

  ASSERT_TRUE(ZuntMachineSetSetting("acp", "932"));
  EngGetCurrentCodePage(&oem, &ansi);
  EXPECT_EQ(ansi, 932);
  char16_t kana[] = u"A\u3042";  // one byte, then two
  EngUnicodeToMultiByteN(out, 2, &n, reinterpret_cast<PWSTR>(kana), 4);
  EXPECT_EQ(n, 1u);  // the double-byte character is not cut in half
  // Three bytes are just enough for the one-byte letter and the two-byte kana.
  EngUnicodeToMultiByteN(out, 3, &n, reinterpret_cast<PWSTR>(kana), 4);
  EXPECT_EQ(n, 3u);
}

}  // namespace
}  // namespace zunt::engine
