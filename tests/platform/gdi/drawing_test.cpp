// Drawing on memory DCs: fills, frames, lines, transfers with ROPs, text metrics and text;
// every object made is freed.
#include "memory_dc_fixture.h"

namespace zunt::test {
namespace {

using Drawing = MemoryDcTest;

TEST_F(Drawing, FillsFramesAndLinesLandOnTheirPixels) {
  HBRUSH red = CreateSolidBrush(RGB(255, 0, 0));
  // The right and bottom edges are exclusive: this fills columns and rows 2 to 5, so (5, 5) is red
  // and (6, 6) stays white.
  RECT r{2, 2, 6, 6};
  FillRect(dc_, &r, red);
  HANDLE pen = CreatePen(PS_SOLID, 1, RGB(0, 0, 255));
  HANDLE oldPen = SelectObject(dc_, pen);
  HANDLE oldBrush = SelectObject(dc_, GetStockObject(NULL_BRUSH));
  Rectangle(dc_, 10, 2, 20, 12);
  MoveToEx(dc_, 30, 5, nullptr);
  // LineTo stops before its end point: columns 30 to 39 turn blue and 40 does not.
  LineTo(dc_, 40, 5);
  struct Probe {
    int x, y;
    COLORREF color;
  };
  for (const Probe p : {Probe{2, 2, RGB(255, 0, 0)}, Probe{5, 5, RGB(255, 0, 0)}, Probe{6, 6, RGB(255, 255, 255)},
                        Probe{10, 2, RGB(0, 0, 255)}, Probe{19, 11, RGB(0, 0, 255)}, Probe{15, 7, RGB(255, 255, 255)},
                        Probe{30, 5, RGB(0, 0, 255)}, Probe{39, 5, RGB(0, 0, 255)}, Probe{40, 5, RGB(255, 255, 255)}}) {
    EXPECT_EQ(GetPixel(dc_, p.x, p.y), p.color) << p.x << "," << p.y;
  }
  EXPECT_EQ(GetPixel(dc_, 64, 0), CLR_INVALID);
  // The old objects go back first: a pen still selected into a DC can't be deleted, and TearDown
  // would count it as leaked.
  SelectObject(dc_, oldPen);
  SelectObject(dc_, oldBrush);
  DeleteObject(pen);
  DeleteObject(red);
  EXPECT_EQ(GetSysColor(COLOR_BTNFACE), RGB(240, 240, 240));
}

TEST_F(Drawing, TransfersApplyTheirRops) {
  HDC other = CreateCompatibleDC(screen_);
  HBITMAP source = CreateCompatibleBitmap(screen_, 8, 8);
  HANDLE oldSource = SelectObject(other, source);
  RECT all{0, 0, 8, 8};
  HBRUSH green = CreateSolidBrush(RGB(0, 200, 0));
  FillRect(other, &all, green);
  SetPixel(other, 1, 1, RGB(10, 20, 30));
  struct Case {
    DWORD rop;
    COLORREF at11;
  };
  // Over white, NOTSRCCOPY and SRCINVERT both give the complement, 255 - 10 = 245, 255 - 20 = 235
  // and 255 - 30 = 225, while SRCAND leaves the source as it is.
  for (const Case c : {Case{SRCCOPY, RGB(10, 20, 30)}, Case{NOTSRCCOPY, RGB(245, 235, 225)}, Case{SRCAND, RGB(10, 20, 30)},
                       Case{SRCINVERT, RGB(245, 235, 225)}}) {
    RECT white{0, 0, 64, 32};
    // SRCAND and SRCINVERT read the destination, so each round must start from white and not from
    // the last result.
    FillRect(dc_, &white, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
    ASSERT_TRUE(BitBlt(dc_, 20, 10, 8, 8, other, 0, 0, c.rop));
    EXPECT_EQ(GetPixel(dc_, 21, 11), c.at11) << std::hex << c.rop;
  }
  PatBlt(dc_, 0, 0, 2, 2, DSTINVERT);
  EXPECT_EQ(GetPixel(dc_, 0, 0), RGB(0, 0, 0));
  StretchBlt(dc_, 40, 0, 16, 16, other, 0, 0, 8, 8, SRCCOPY);
  EXPECT_EQ(GetPixel(dc_, 42, 2), RGB(10, 20, 30));  // source (1, 1) doubled
  // Source (2, 2) starts at 40 + 2 * 2 = 44, just past the doubled pixel.
  EXPECT_EQ(GetPixel(dc_, 44, 4), RGB(0, 200, 0));
  SelectObject(other, oldSource);
  DeleteObject(source);
  DeleteObject(green);
  DeleteDC(other);
}

TEST_F(Drawing, TextIsMeasuredAndDrawnInTheTextColour) {
  LOGFONTW lf{};
  // A negative height asks for the character height without internal leading, so the whole cell
  // may be somewhat taller than 11.
  lf.lfHeight = -11;
  const char16_t face[] = u"MS Shell Dlg";
  // std::end takes in the terminating zero, so the name ends properly.
  std::copy(std::begin(face), std::end(face), lf.lfFaceName);
  HFONT font = CreateFontIndirectW(&lf);
  HANDLE oldFont = SelectObject(dc_, font);
  TEXTMETRICW tm{};
  ASSERT_TRUE(GetTextMetricsW(dc_, &tm));
  EXPECT_EQ(tm.tmHeight, tm.tmAscent + tm.tmDescent);
  EXPECT_GE(tm.tmHeight, 11);
  EXPECT_LE(tm.tmHeight, 15);
  SIZE wide{}, narrow{};
  GetTextExtentPoint32W(dc_, u"WWW", 3, &wide);
  GetTextExtentPoint32W(dc_, u"iii", 3, &narrow);
  EXPECT_GT(wide.cx, narrow.cx);
  EXPECT_EQ(wide.cy, tm.tmHeight);
  SetTextColor(dc_, RGB(0, 0, 128));
  SetBkMode(dc_, TRANSPARENT);
  TextOutW(dc_, 2, 2, u"A4", 2);
  int inked = 0;
  for (int y = 2; y < 2 + tm.tmHeight; ++y)
    for (int x = 2; x < 2 + 20; ++x) inked += GetPixel(dc_, x, y) == RGB(0, 0, 128);
  EXPECT_GT(inked, 10);
  // DT_CALCRECT measures without drawing: the width of 40 is the wrapping limit, and bottom is
  // moved from 0 to the height of the text.
  RECT calc{0, 0, 40, 0};
  const int height = DrawTextW(dc_, u"Long edge binding", -1, &calc, DT_CALCRECT | DT_WORDBREAK);
  EXPECT_EQ(height, calc.bottom);
  EXPECT_GE(height, 2 * tm.tmHeight);  // wrapped at a blank
  SelectObject(dc_, oldFont);
  DeleteObject(font);
}

}  // namespace
}  // namespace zunt::test
