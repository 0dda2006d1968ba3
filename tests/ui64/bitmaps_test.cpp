// Bitmaps of the language libraries by range, the transparent draw, and bitmap files.
#include "display_canvas.h"
#include "items/item_access.h"
#include "items/item_ids.h"
#include "resources/bitmap_files.h"
#include "resources/bitmaps.h"
#include "resources/color_adjust.h"
#include "resources/dib_checks.h"
#include "resources/transparent_bitmap.h"
#include "ui_fixture.h"

#include "base/machine.h"
#include "gdi/wingdi.h"

#include <cstring>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace zunt::test {
namespace {

using BitmapsTest = UiTest;

// Tests fill their canvas with this colour first, so a pixel that still reads as green was not
// painted.
constexpr COLORREF kGreen = RGB(0, 200, 0);

// GDI is asked for the finished bitmap's dimensions, so a loader's reported size can be compared
// with what it really built.
SIZE SizeOf(HBITMAP bitmap) {
  BITMAP info{};
  GetObjectW(bitmap, sizeof info, &info);
  return {info.bmWidth, info.bmHeight};
}

// The ids sit on the edges of the ranges: 6000 has no library while 6001 has one, and 6228 and
// 6229 are neighbours in different libraries.
TEST_F(BitmapsTest, EachIdComesFromTheLibraryOfItsRange) {
  struct Case {
    std::uint32_t id;
    HMODULE DriverContext::*library;  // null: no library
  };
  const Case cases[] = {
      {6229, &DriverContext::neutralResourceLibrary},
      {6228, &DriverContext::resourceLibrary},
      {6001, &DriverContext::resourceLibrary},
      {6232, &DriverContext::neutralResourceLibrary},
      {10001, nullptr},
      {6000, nullptr},
  };
  // An id outside the ranges must fail at both levels, with no module and no bitmap. A loaded
  // bitmap belongs to the caller, hence the delete on each pass.
  for (const Case& c : cases) {
    HMODULE module = ResBitmapModule(ctx(), c.id);
    HBITMAP bitmap = ResLoadBitmap(ctx(), c.id);
    if (c.library) {
      EXPECT_EQ(module, ctx()->*c.library) << c.id;
      EXPECT_NE(bitmap, nullptr) << c.id;
    } else {
      EXPECT_EQ(module, nullptr) << c.id;
      EXPECT_EQ(bitmap, nullptr) << c.id;
    }
    if (bitmap) DeleteObject(bitmap);
  }
  // 8213-10000 is the neutral library's, which has no picture there.
  EXPECT_EQ(ResBitmapModule(ctx(), 9000), ctx()->neutralResourceLibrary);
  EXPECT_EQ(ResLoadBitmap(ctx(), 9000), nullptr);
  HBITMAP named = ResLoadNamedBitmap(ctx(), u"WaterMarkPage");
  EXPECT_NE(named, nullptr);
  DeleteObject(named);
  std::size_t size = 0;
  // The packed resource is only read here and not freed. The layout is filled in by the check, so
  // that check is an ASSERT: the compression below means nothing if it fails. RLE4 matters because
  // the transparent draw has a case of its own for this picture.
  const void* packed = ResLoadBitmapResource(ctx(), 6230, &size);
  ResDibLayout layout;
  ASSERT_TRUE(ResCheckPackedDib(packed, size, layout));
  EXPECT_EQ(layout.header.biCompression, static_cast<DWORD>(BI_RLE4));
}

// A 64 x 80 green canvas compatible with the display.
struct Canvas : DisplayCanvas {
  Canvas() : DisplayCanvas(64, 80, kGreen) {}
};

// Each case reads two pixels after one draw: one that must still be green and one that must carry
// the picture. Together they rule out both a draw that did nothing and one that painted its
// background.
TEST_F(BitmapsTest, KeyPixelsShowTheDestination) {
  struct Case {
    std::uint32_t id;
    POINT key;        // a pixel of the key colour (or the 4-bit picture's background)
    POINT picture;    // a pixel of the picture itself
    COLORREF colour;  // its colour
  };
  const Case cases[] = {
      {6228, {2, 2}, {20, 30}, RGB(255, 255, 255)},  // 8 bits: the page on the key colour
      {6228, {45, 62}, {8, 10}, RGB(0, 0, 0)},       // its border
      {6229, {0, 31}, {10, 7}, RGB(255, 255, 255)},  // 4 bits: keyed by the bottom-left pixel
      {6230, {1, 1}, {18, 10}, RGB(96, 96, 96)},     // RLE4: the bottom-left pixel read back
      {6231, {2, 2}, {18, 8}, RGB(0, 0, 0)},         // 1 bit: the sheet's outline
  };
  for (const Case& c : cases) {
    // A fresh canvas for each case keeps pixels of the previous picture from satisfying this one's
    // checks.
    Canvas canvas;
    ResDrawTransparentBitmap(ctx(), canvas.dc, RECT{0, 0, 64, 80}, 0, 0, c.id, 1);
    EXPECT_EQ(canvas.At(c.key.x, c.key.y), kGreen) << c.id;
    EXPECT_EQ(canvas.At(c.picture.x, c.picture.y), c.colour) << c.id;
  }
}

TEST_F(BitmapsTest, DeepBitmapsLandOpaqueAndFlagZeroDrawsNothing) {
  {
    // The rectangle is 64 x 80 but the picture ends at (31, 23), so green at (40, 40) shows that
    // it was neither stretched nor tiled over the rectangle.
    Canvas canvas;
    ResDrawTransparentBitmap(ctx(), canvas.dc, RECT{0, 0, 64, 80}, 0, 0, 6233, 1);
    EXPECT_EQ(canvas.At(0, 0), RGB(0, 0, 255));      // the sample's top-left
    EXPECT_EQ(canvas.At(31, 23), RGB(248, 230, 7));  // its bottom-right
    EXPECT_EQ(canvas.At(40, 40), kGreen);            // the area is the picture's size
  }
  {
    // Three calls that must paint nothing share one canvas: flag 0, an id without a library, and a
    // null DC. The pixel checked, (20, 30), is white when 6228 is really drawn, so a stray draw
    // would show.
    Canvas canvas;
    ResDrawTransparentBitmap(ctx(), canvas.dc, RECT{0, 0, 64, 80}, 0, 0, 6228, 0);
    ResDrawTransparentBitmap(ctx(), canvas.dc, RECT{0, 0, 64, 80}, 0, 0, 10001, 1);
    ResDrawTransparentBitmap(ctx(), nullptr, RECT{0, 0, 64, 80}, 0, 0, 6228, 1);
    EXPECT_EQ(canvas.At(20, 30), kGreen);
  }
}

// On a palette display the colour-adjusted draw puts the adjusted colours into the preview
// palette and realises it: the display can then show each of them, and the palette made
// for the draw is gone afterwards.
TEST_F(BitmapsTest, TheAdjustedColoursAreRealisedOnAPaletteDisplay) {
  ASSERT_TRUE(ZuntMachineSetSetting("display_colors", "256"));
  HDC display = CreateDCW(u"DISPLAY", nullptr, nullptr, nullptr);
  ASSERT_NE(GetDeviceCaps(display, RASTERCAPS) & RC_PALETTE, 0);
  ASSERT_EQ(ResPaletteEntry(nullptr, 0, 0), 1u);
  // The adjustment has to be set before the expected colours are computed below, because both they
  // and the draw depend on it.
  ctx()->work->preview.adjust[0] = 30;  // brighter
  ctx()->work->preview.adjust[3] = 20;  // and redder
  std::size_t size = 0;
  const auto* packed = static_cast<const BYTE*>(ResLoadBitmapResource(ctx(), 6228, &size));
  ResDibLayout dib;
  ASSERT_TRUE(ResCheckPackedDib(packed, size, dib));
  ASSERT_EQ(dib.header.biBitCount, 8);
  // In a packed DIB the colour table follows the header directly, and the 8-bit check above
  // ensures there is one. RGBQUAD stores blue first, so the entries are rebuilt with RGB() before
  // use.
  const auto* table = reinterpret_cast<const RGBQUAD*>(packed + sizeof(BITMAPINFOHEADER));
  const bool grey = ItmGetValue(ctx(), ITM_zdmMachineTypeColor) == 0;
  std::vector<COLORREF> adjusted;
  for (std::uint32_t i = 0; i < dib.colors; ++i)
    adjusted.push_back(ResAdjustColor(ctx(), RGB(table[i].rgbRed, table[i].rgbGreen, table[i].rgbBlue), grey));
  // Counts the adjusted colours the display can show exactly: GetNearestColor returns its argument
  // unchanged only for those. Repeated colours count each time, so a full match equals the size of
  // the list.
  const auto shown = [&] {
    int n = 0;
    for (COLORREF c : adjusted) n += GetNearestColor(display, c) == c;
    return n;
  };
  // If the display already held every colour, the same count after the draw would prove nothing.
  ASSERT_LT(shown(), static_cast<int>(adjusted.size()));  // the static colours alone do not hold them

  // The count is taken before the canvas exists and again after its block has ended, so a palette
  // left behind by the draw would make the two differ.
  const UINT objects = ZuntGdiObjectCount(0);
  {
    Canvas canvas;
    ResDrawTransparentBitmap(ctx(), canvas.dc, RECT{0, 0, 64, 80}, 0, 0, 6228, kResDrawAdjustColors);
    EXPECT_EQ(canvas.At(2, 2), kGreen);  // still keyed
  }
  EXPECT_EQ(shown(), static_cast<int>(adjusted.size()));
  EXPECT_EQ(ZuntGdiObjectCount(0), objects);
  DeleteDC(display);
}

TEST_F(BitmapsTest, IconsComeFromThePrimaryLibrary) {
  // Looks for any pixel that is no longer green in the 32 x 32 corner where the icon goes, without
  // depending on the icon's design.
  const auto changed = [](const Canvas& canvas) {
    for (int y = 0; y < 32; ++y)
      for (int x = 0; x < 32; ++x)
        if (canvas.At(x, y) != kGreen) return true;
    return false;
  };
  {
    Canvas canvas;
    ResDrawIcon(ctx(), canvas.dc, 0, 0, 7900);
    EXPECT_TRUE(changed(canvas));
  }
  {
    Canvas canvas;
    ResDrawIcon(ctx(), canvas.dc, 0, 0, 7901);  // no such icon
    ResDrawIcon(ctx(), nullptr, 0, 0, 7900);
    ResDrawIconInWindow(ctx(), nullptr, 7900);
    // This comes last on purpose: the calls above test a missing icon and null targets while the
    // library is still loaded. Icon 7900, which was drawn above, must now leave the canvas alone.
    SetLanguage(6);  // no library
    ResDrawIcon(ctx(), canvas.dc, 0, 0, 7900);
    EXPECT_FALSE(changed(canvas));
  }
}

// A BMP file: file header, info header, colour table, pixels.
std::string BmpFile(std::int32_t width, std::int32_t height, std::uint16_t bits, std::uint32_t compression,
                    std::uint32_t colorsUsed, std::size_t colorEntries, std::size_t pixelBytes) {
  // The declared colour count, the table entries written and the pixel bytes are separate
  // arguments, so a case can make the header disagree with the data.
  BITMAPINFOHEADER h{};
  h.biSize = 40;
  h.biWidth = width;
  h.biHeight = height;
  h.biPlanes = 1;
  h.biBitCount = bits;
  h.biCompression = compression;
  h.biClrUsed = colorsUsed;
  BITMAPFILEHEADER f{};
  f.bfType = 0x4D42;
  // The pixels start after both headers and the table: with three entries, 14 + 40 + 12 = 66.
  f.bfOffBits = static_cast<DWORD>(14 + 40 + colorEntries * 4);
  std::string out(14 + 40, '\0');
  std::memcpy(out.data(), &f, 14);
  std::memcpy(out.data() + 14, &h, 40);
  // The explicit length keeps the fourth, zero byte of each entry; without it the string would end
  // after three.
  for (std::size_t i = 0; i < colorEntries; ++i) out += std::string("\x10\x20\x30\x00", 4);
  out += std::string(pixelBytes, '\x01');
  return out;
}

TEST_F(BitmapsTest, BitmapFilesAreCheckedBeforeTheyAreRead) {
  const std::u16string path = u"C:\\Users\\Public\\logo.bmp";
  struct Case {
    const char* what;
    std::string bytes;
    bool loads;
  };
  std::string os2 = BmpFile(4, 4, 24, 0, 0, 0, 64);
  // Byte 14 is the low byte of biSize, just after the file header, so 40 becomes 12 and the rest
  // stays as it was.
  os2[14] = 12;  // a 12-byte core header
  // Rows are padded to four bytes: 5 pixels of 24 bits take 15 bytes, stored as 16, so three rows
  // need 48 and the cut file has 47. A colour count of 0 means the full table, 256 entries at 8
  // bits, of which the short file holds 100.
  const Case cases[] = {
      {"24 bits, no colour table", BmpFile(5, 3, 24, BI_RGB, 0, 0, 16 * 3), true},
      {"8 bits, a short colour table", BmpFile(4, 2, 8, BI_RGB, 3, 3, 8), true},
      {"4 bits, top-down", BmpFile(3, -2, 4, BI_RGB, 0, 16, 8), true},
      {"1 bit", BmpFile(9, 1, 1, BI_RGB, 0, 2, 4), true},
      {"core header", os2, false},
      {"3 bits", BmpFile(4, 4, 3, BI_RGB, 0, 8, 64), false},
      {"compressed", BmpFile(4, 4, 8, BI_RLE8, 0, 256, 64), false},
      {"width 0", BmpFile(0, 4, 24, BI_RGB, 0, 0, 64), false},
      {"negative width", BmpFile(-4, 4, 24, BI_RGB, 0, 0, 64), false},
      {"height 0", BmpFile(4, 0, 24, BI_RGB, 0, 0, 64), false},
      {"too many colours", BmpFile(4, 4, 4, BI_RGB, 17, 17, 64), false},
      {"pixels cut short", BmpFile(5, 3, 24, BI_RGB, 0, 0, 16 * 3 - 1), false},
      {"colour table cut short", BmpFile(4, 2, 8, BI_RGB, 0, 100, 0), false},
      {"too large", BmpFile(32767, 32767, 1, BI_RGB, 0, 2, 16), false},
      {"only a file header", std::string("BM\0\0\0\0\0\0\0\0\0\0\0\0", 14), false},
  };
  for (const Case& c : cases) {
    ASSERT_TRUE(WriteMachineFile(path, c.bytes));
    std::int32_t width = -1, height = -1;
    HBITMAP bitmap = ResLoadBitmapFile(path.c_str(), &width, &height);
    EXPECT_EQ(bitmap != nullptr, c.loads) << c.what;
    // The same bytes go through the in-memory loader, which must agree with the file loader and
    // accept null for both sizes.
    HBITMAP fromBytes = ResLoadBitmapBytes(c.bytes.data(), c.bytes.size(), nullptr, nullptr);
    EXPECT_EQ(fromBytes != nullptr, c.loads) << c.what;
    if (bitmap) {
      BITMAPINFOHEADER h;
      // Copied out because the header lies at offset 14 of a byte string, which need not be
      // aligned for the structure.
      std::memcpy(&h, c.bytes.data() + 14, sizeof h);
      EXPECT_EQ(width, h.biWidth) << c.what;
      EXPECT_EQ(height, h.biHeight) << c.what;  // negative for a top-down file
      // Only the width is compared with GDI's, since the header's height may be negative.
      EXPECT_EQ(SizeOf(bitmap).cx, h.biWidth) << c.what;
      DeleteObject(bitmap);
    }
    if (fromBytes) DeleteObject(fromBytes);
  }
  // Starting from 7 shows that a failed load writes zeros instead of leaving the caller's values.
  std::int32_t width = 7, height = 7;
  EXPECT_EQ(ResLoadBitmapFile(u"C:\\Users\\Public\\missing.bmp", &width, &height), nullptr);
  EXPECT_EQ(width, 0);
  EXPECT_EQ(height, 0);
}

TEST_F(BitmapsTest, APackageBitmapFileReadsWhole) {
  const std::string bytes = ReadTestFile(PackageDir() + "/pictures/colour_sample.bmp");
  ASSERT_FALSE(bytes.empty());
  const std::u16string path = u"C:\\Users\\Public\\sample.bmp";
  ASSERT_TRUE(WriteMachineFile(path, bytes));
  std::int32_t width = 0, height = 0;
  HBITMAP bitmap = ResLoadBitmapFile(path.c_str(), &width, &height);
  ASSERT_NE(bitmap, nullptr);
  EXPECT_EQ(width, 32);
  EXPECT_EQ(height, 24);
  HDC display = CreateDCW(u"DISPLAY", nullptr, nullptr, nullptr);
  // A bitmap's pixels are read through a DC it is selected into, so a memory DC is made to match
  // the display.
  HDC dc = CreateCompatibleDC(display);
  HANDLE old = SelectObject(dc, bitmap);
  EXPECT_EQ(GetPixel(dc, 0, 0), RGB(0, 0, 255));
  EXPECT_EQ(GetPixel(dc, 31, 23), RGB(248, 230, 7));
  // GDI does not delete a bitmap that is still selected, so the old one goes back before the
  // clean-up.
  SelectObject(dc, old);
  DeleteDC(dc);
  DeleteDC(display);
  DeleteObject(bitmap);
}

}  // namespace
}  // namespace zunt::test
