// Device bitmaps made from bits, inverted rectangles, the pen mix, text alignment and the
// stack of saved DC states: what owner-drawn controls and the picture code lean on.
#include "memory_dc_fixture.h"

#include "base/errors.h"

#include <tuple>

namespace zunt::test {
namespace {

using DcModes = MemoryDcTest;

constexpr COLORREF kBlack = RGB(0, 0, 0), kWhite = RGB(255, 255, 255);

TEST_F(DcModes, CreateBitmapTakesRowsPaddedTo16Bits) {
  // 10 x 2 monochrome: two bytes a row; row 0 = 1100000011, row 1 = 0000000001.
  const BYTE mono[] = {0xC0, 0xC0, 0x00, 0x40};
  HBITMAP bitmap = CreateBitmap(10, 2, 1, 1, mono);
  ASSERT_NE(bitmap, nullptr);
  BITMAP info{};
  ASSERT_EQ(GetObjectW(bitmap, sizeof info, &info), static_cast<int>(sizeof info));
  EXPECT_EQ(info.bmWidth, 10);
  EXPECT_EQ(info.bmBitsPixel, 1);
  HDC memory = CreateCompatibleDC(screen_);
  HANDLE old = SelectObject(memory, bitmap);
  for (const auto& [x, y, color] : {std::tuple{0, 0, kWhite}, {1, 0, kWhite}, {2, 0, kBlack}, {8, 0, kWhite},
                                   {9, 0, kWhite}, {8, 1, kBlack}, {9, 1, kWhite}})
    EXPECT_EQ(GetPixel(memory, x, y), color) << x << "," << y;
  SelectObject(memory, old);
  DeleteObject(bitmap);

  // 3 x 1 at 32 bits: blue, green, red, unused.
  const BYTE deep[] = {0x30, 0x20, 0x10, 0, 0xFF, 0, 0, 0, 0, 0, 0xFF, 0};
  bitmap = CreateBitmap(3, 1, 1, 32, deep);
  old = SelectObject(memory, bitmap);
  EXPECT_EQ(GetPixel(memory, 0, 0), RGB(0x10, 0x20, 0x30));
  EXPECT_EQ(GetPixel(memory, 1, 0), RGB(0, 0, 255));
  EXPECT_EQ(GetPixel(memory, 2, 0), RGB(255, 0, 0));
  SelectObject(memory, old);
  DeleteObject(bitmap);

  // Without bits the pixels are 0; an empty size gives the stock 1 x 1 monochrome bitmap.
  bitmap = CreateBitmap(4, 4, 1, 1, nullptr);
  old = SelectObject(memory, bitmap);
  EXPECT_EQ(GetPixel(memory, 3, 3), kBlack);
  SelectObject(memory, old);
  DeleteObject(bitmap);
  DeleteDC(memory);
  HBITMAP empty = CreateBitmap(0, 5, 1, 1, nullptr);
  ASSERT_NE(empty, nullptr);
  ASSERT_EQ(GetObjectW(empty, sizeof info, &info), static_cast<int>(sizeof info));
  EXPECT_EQ(info.bmWidth, 1);
  EXPECT_EQ(info.bmHeight, 1);
  EXPECT_EQ(ZuntGdiObjectCount(OBJ_BITMAP), 1u) << "only the fixture's own bitmap";
  EXPECT_TRUE(DeleteObject(empty));

  for (const auto& [w, h, planes, bpp] : {std::tuple{-1, 4, 1u, 1u}, {4, 4, 1u, 7u}, {4, 4, 1u, 8u}, {4, 4, 2u, 16u}, {40000, 1, 1u, 1u}}) {
    SetLastError(0);
    EXPECT_EQ(CreateBitmap(w, h, planes, bpp, nullptr), nullptr) << w << " " << bpp;
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
  }
}

TEST_F(DcModes, MonochromeBitmapsConvertByTheDcColours) {
  // A colour picture with a magenta key: the mask made from it is white at the key.
  RECT all{0, 0, 64, 32};
  HBRUSH magenta = CreateSolidBrush(RGB(255, 0, 255));
  FillRect(dc_, &all, magenta);
  SetPixel(dc_, 5, 5, RGB(0, 0, 255));
  SetPixel(dc_, 6, 5, RGB(254, 0, 255));  // near the key is not the key
  HDC mask = CreateCompatibleDC(screen_);
  HBITMAP maskBitmap = CreateBitmap(16, 16, 1, 1, nullptr);
  HANDLE oldMask = SelectObject(mask, maskBitmap);
  SetBkColor(dc_, RGB(255, 0, 255));
  ASSERT_TRUE(BitBlt(mask, 0, 0, 16, 16, dc_, 0, 0, SRCCOPY));
  EXPECT_EQ(GetPixel(mask, 0, 0), kWhite);
  EXPECT_EQ(GetPixel(mask, 5, 5), kBlack);
  EXPECT_EQ(GetPixel(mask, 6, 5), kBlack);

  // Out of the mask: 0 bits take the destination's text colour, 1 bits its background.
  Clear();
  SetTextColor(dc_, RGB(10, 20, 30));
  SetBkColor(dc_, RGB(200, 210, 220));
  ASSERT_TRUE(BitBlt(dc_, 20, 0, 16, 16, mask, 0, 0, SRCCOPY));
  EXPECT_EQ(GetPixel(dc_, 20, 0), RGB(200, 210, 220));
  EXPECT_EQ(GetPixel(dc_, 25, 5), RGB(10, 20, 30));
  // The classic transparent draw: AND the mask, then OR the picture with black at the key.
  SetTextColor(dc_, kBlack);
  SetBkColor(dc_, kWhite);
  Clear();
  ASSERT_TRUE(BitBlt(dc_, 40, 0, 16, 16, mask, 0, 0, SRCAND));
  EXPECT_EQ(GetPixel(dc_, 40, 0), kWhite);
  EXPECT_EQ(GetPixel(dc_, 45, 5), kBlack);
  SelectObject(mask, oldMask);
  DeleteObject(maskBitmap);
  DeleteDC(mask);
  DeleteObject(magenta);
}

TEST_F(DcModes, InvertRectInvertsInsideTheClipAndTwiceLeavesNoTrace) {
  RECT r{4, 4, 12, 10};
  ASSERT_TRUE(InvertRect(dc_, &r));
  EXPECT_EQ(Count(kBlack), 8 * 6);
  EXPECT_EQ(GetPixel(dc_, 4, 4), kBlack);
  EXPECT_EQ(GetPixel(dc_, 12, 4), kWhite);
  ASSERT_TRUE(InvertRect(dc_, &r));
  EXPECT_EQ(Count(kBlack), 0);
  // Only what the clip lets through changes; a colour inverts to its complement.
  SetPixel(dc_, 20, 20, RGB(10, 200, 30));
  IntersectClipRect(dc_, 0, 0, 20, 32);
  RECT wide{16, 20, 24, 21};
  InvertRect(dc_, &wide);
  SelectClipRgn(dc_, nullptr);
  EXPECT_EQ(GetPixel(dc_, 19, 20), kBlack);
  EXPECT_EQ(GetPixel(dc_, 20, 20), RGB(10, 200, 30));
  SetViewportOrgEx(dc_, 30, 0, nullptr);
  RECT moved{0, 0, 1, 1};
  InvertRect(dc_, &moved);
  SetViewportOrgEx(dc_, 0, 0, nullptr);
  EXPECT_EQ(GetPixel(dc_, 30, 0), kBlack);
  EXPECT_FALSE(InvertRect(dc_, nullptr));
  EXPECT_FALSE(InvertRect(nullptr, &r));
}

TEST_F(DcModes, ThePenMixAppliesToLinesAndFiguresOnly) {
  EXPECT_EQ(GetROP2(dc_), R2_COPYPEN);
  EXPECT_EQ(SetROP2(dc_, R2_XORPEN), R2_COPYPEN);
  HANDLE pen = CreatePen(PS_SOLID, 1, RGB(255, 255, 255));
  HANDLE oldPen = SelectObject(dc_, pen);
  // White XOR white is black; a second pass takes the line away (a rubber band).
  MoveToEx(dc_, 2, 2, nullptr);
  LineTo(dc_, 12, 2);
  EXPECT_EQ(Count(kBlack), 10);
  MoveToEx(dc_, 2, 2, nullptr);
  LineTo(dc_, 12, 2);
  EXPECT_EQ(Count(kBlack), 0);

  // R2_NOT inverts under a figure's frame and inside it (the brush mixes too).
  SetROP2(dc_, R2_NOT);
  Rectangle(dc_, 20, 4, 26, 10);
  EXPECT_EQ(Count(kBlack, {20, 4, 26, 10}), 36);
  // R2_NOP draws nothing; R2_BLACK paints black whatever the pen.
  SetROP2(dc_, R2_NOP);
  Rectangle(dc_, 30, 4, 36, 10);
  EXPECT_EQ(Count(kBlack, {30, 4, 36, 10}), 0);
  SetROP2(dc_, R2_BLACK);
  Ellipse(dc_, 30, 12, 40, 22);
  EXPECT_GT(Count(kBlack, {30, 12, 40, 22}), 50);

  // FillRect, SetPixel and text ignore the mix.
  SetROP2(dc_, R2_NOT);
  RECT fill{50, 0, 54, 4};
  HBRUSH red = CreateSolidBrush(RGB(255, 0, 0));
  FillRect(dc_, &fill, red);
  EXPECT_EQ(GetPixel(dc_, 51, 1), RGB(255, 0, 0));
  SetPixel(dc_, 60, 30, RGB(0, 255, 0));
  EXPECT_EQ(GetPixel(dc_, 60, 30), RGB(0, 255, 0));

  EXPECT_EQ(SetROP2(dc_, 0), 0);
  EXPECT_EQ(SetROP2(dc_, 17), 0);
  EXPECT_EQ(GetROP2(dc_), R2_NOT);
  SetROP2(dc_, R2_COPYPEN);
  SelectObject(dc_, oldPen);
  DeleteObject(pen);
  DeleteObject(red);
}

TEST_F(DcModes, TextAlignmentPlacesTheReferencePoint) {
  SetBkMode(dc_, TRANSPARENT);
  LOGFONTW lf{};
  lf.lfHeight = -12;
  HFONT font = CreateFontIndirectW(&lf);
  HANDLE oldFont = SelectObject(dc_, font);
  TEXTMETRICW tm{};
  GetTextMetricsW(dc_, &tm);
  SIZE extent{};
  GetTextExtentPoint32W(dc_, u"HH", 2, &extent);
  EXPECT_EQ(GetTextAlign(dc_), static_cast<UINT>(TA_LEFT | TA_TOP));

  // "H" has ink from near its cell's left to near its right and from cap height to the
  // baseline: compare each alignment with the top-left one shifted by what it names.
  Clear();
  TextOutW(dc_, 10, 2, u"HH", 2);
  const RECT base = InkOf(dc_, kBlack);
  ASSERT_LT(base.left, base.right);
  struct Case {
    UINT align;
    int dx, dy;
  };
  for (const Case c : {Case{TA_RIGHT | TA_TOP, -extent.cx, 0}, Case{TA_CENTER | TA_TOP, -extent.cx / 2, 0},
                       Case{TA_LEFT | TA_BASELINE, 0, -tm.tmAscent}, Case{TA_LEFT | TA_BOTTOM, 0, -tm.tmHeight}}) {
    Clear();
    EXPECT_NE(SetTextAlign(dc_, c.align), GDI_ERROR);
    TextOutW(dc_, 10 - c.dx, 2 - c.dy, u"HH", 2);
    const RECT ink = InkOf(dc_, kBlack);
    EXPECT_NEAR(ink.left, base.left, 1) << c.align;
    EXPECT_EQ(ink.top, base.top) << c.align;
    EXPECT_EQ(ink.bottom, base.bottom) << c.align;
  }

  // With TA_UPDATECP the current position is the reference and moves past the text.
  SetTextAlign(dc_, TA_UPDATECP);
  MoveToEx(dc_, 3, 4, nullptr);
  Clear();
  TextOutW(dc_, 40, 20, u"HH", 2);  // the coordinates are ignored
  EXPECT_NEAR(InkOf(dc_, kBlack).left, base.left - 7, 1);
  POINT cp{};
  MoveToEx(dc_, 0, 0, &cp);
  EXPECT_EQ(cp.x, 3 + extent.cx);
  EXPECT_EQ(cp.y, 4);
  SetTextAlign(dc_, TA_UPDATECP | TA_RIGHT);
  MoveToEx(dc_, 50, 4, nullptr);
  TextOutW(dc_, 0, 0, u"HH", 2);
  MoveToEx(dc_, 0, 0, &cp);
  EXPECT_EQ(cp.x, 50 - extent.cx);

  EXPECT_EQ(SetTextAlign(nullptr, TA_LEFT), GDI_ERROR);
  SetTextAlign(dc_, TA_LEFT | TA_TOP);
  SelectObject(dc_, oldFont);
  DeleteObject(font);
}

TEST_F(DcModes, SaveAndRestoreBringBackTheWholeState) {
  HBRUSH red = CreateSolidBrush(RGB(255, 0, 0));
  HANDLE pen = CreatePen(PS_SOLID, 1, RGB(0, 0, 255));
  const HANDLE firstBrush = SelectObject(dc_, red);
  SelectObject(dc_, red);  // current: red
  EXPECT_EQ(SaveDC(dc_), 1);

  // Change everything that is saved, then save again.
  SelectObject(dc_, pen);
  SetTextColor(dc_, RGB(1, 2, 3));
  SetBkColor(dc_, RGB(4, 5, 6));
  SetBkMode(dc_, TRANSPARENT);
  SetROP2(dc_, R2_XORPEN);
  SetTextAlign(dc_, TA_RIGHT);
  SetViewportOrgEx(dc_, 5, 6, nullptr);
  MoveToEx(dc_, 7, 8, nullptr);
  IntersectClipRect(dc_, 0, 0, 10, 10);
  EXPECT_EQ(SaveDC(dc_), 2);
  SelectObject(dc_, GetStockObject(BLACK_BRUSH));
  SetTextColor(dc_, RGB(9, 9, 9));
  SelectClipRgn(dc_, nullptr);
  EXPECT_EQ(SaveDC(dc_), 3);

  // -1 is the newest; restoring level 2 drops 2 and 3.
  EXPECT_TRUE(RestoreDC(dc_, -1));
  EXPECT_TRUE(RestoreDC(dc_, 2));
  EXPECT_EQ(SetTextColor(dc_, 0), RGB(1, 2, 3));
  EXPECT_EQ(GetROP2(dc_), R2_XORPEN);
  EXPECT_EQ(GetTextAlign(dc_), static_cast<UINT>(TA_RIGHT));
  RECT box{};
  GetClipBox(dc_, &box);
  EXPECT_EQ(box.right, 10) << "the clip, in logical units of the restored origin";
  POINT cp{};
  MoveToEx(dc_, 0, 0, &cp);
  EXPECT_EQ(cp.x, 7);
  EXPECT_EQ(SelectObject(dc_, GetStockObject(BLACK_BRUSH)), red) << "what was selected after level 2 is gone";
  EXPECT_FALSE(RestoreDC(dc_, 2)) << "level 2 is gone";

  EXPECT_TRUE(RestoreDC(dc_, 1));
  EXPECT_EQ(SelectObject(dc_, firstBrush), red);
  EXPECT_EQ(SelectObject(dc_, GetStockObject(BLACK_PEN)), GetStockObject(BLACK_PEN));
  EXPECT_EQ(GetROP2(dc_), R2_COPYPEN);
  EXPECT_EQ(SetBkMode(dc_, OPAQUE), OPAQUE);
  GetClipBox(dc_, &box);
  EXPECT_EQ(box.right, 64);
  POINT origin{};
  SetViewportOrgEx(dc_, 0, 0, &origin);
  EXPECT_EQ(origin.x, 0);
  for (int bad : {0, 1, -1, 5}) EXPECT_FALSE(RestoreDC(dc_, bad)) << bad;
  EXPECT_EQ(SaveDC(nullptr), 0);

  // A memory DC's bitmap comes back with its size.
  HDC memory = CreateCompatibleDC(screen_);
  HBITMAP small = CreateCompatibleBitmap(screen_, 4, 4);
  ASSERT_EQ(SaveDC(memory), 1);
  SelectObject(memory, small);
  EXPECT_TRUE(RestoreDC(memory, 1));
  GetClipBox(memory, &box);
  EXPECT_EQ(box.right, 1);
  DeleteDC(memory);
  DeleteObject(small);
  DeleteObject(pen);
  DeleteObject(red);
}

}  // namespace
}  // namespace zunt::test
