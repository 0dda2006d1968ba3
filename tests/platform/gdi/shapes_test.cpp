// Pens, figures and paths read back pixel by pixel: wide pens drawn at their width, the
// dash patterns of styled pens (gaps in the background colour when it is opaque), arcs,
// pies, chords and rounded rectangles, path brackets that draw only when used, and the
// focus rectangle that a second call takes away.
#include "memory_dc_fixture.h"

namespace zunt::test {
namespace {

constexpr COLORREF kWhite = RGB(255, 255, 255), kBlue = RGB(0, 0, 255), kRed = RGB(255, 0, 0),
                   kGreen = RGB(0, 255, 0);

class Shapes : public MemoryDcTest {
 protected:
  // Selects a pen and a brush for one figure and frees them after.
  template <typename Draw>
  void WithPen(int style, int width, COLORREF brush, Draw draw) {
    HANDLE pen = CreatePen(style, width, kBlue);
    HBRUSH fill = brush == CLR_INVALID ? static_cast<HBRUSH>(GetStockObject(NULL_BRUSH)) : CreateSolidBrush(brush);
    HANDLE oldPen = SelectObject(dc_, pen), oldBrush = SelectObject(dc_, fill);
    draw();
    SelectObject(dc_, oldPen);
    SelectObject(dc_, oldBrush);
    DeleteObject(pen);
    DeleteObject(fill);
  }
};

TEST_F(Shapes, WidePensDrawAtTheirWidth) {
  WithPen(PS_SOLID, 5, CLR_INVALID, [&] {
    MoveToEx(dc_, 10, 10, nullptr);
    LineTo(dc_, 40, 10);
  });
  for (int y : {8, 10, 12}) EXPECT_EQ(GetPixel(dc_, 25, y), kBlue) << y;
  for (int y : {6, 14}) EXPECT_EQ(GetPixel(dc_, 25, y), kWhite) << y;
  // An inside-frame pen keeps the whole frame in the box; its inner edge is 3 pixels deep.
  Clear();
  WithPen(PS_INSIDEFRAME, 3, kRed, [&] { Rectangle(dc_, 20, 4, 44, 28); });
  EXPECT_EQ(GetPixel(dc_, 19, 16), kWhite);
  EXPECT_EQ(GetPixel(dc_, 20, 16), kBlue);
  EXPECT_EQ(GetPixel(dc_, 22, 16), kBlue);
  EXPECT_EQ(GetPixel(dc_, 24, 16), kRed);
}

TEST_F(Shapes, StyledPensFollowTheirDashPatterns) {
  struct Case {
    int style;
    int firstGap, nextDash;  // where the first gap and the second dash start
  };
  for (const Case c : {Case{PS_DASH, 18, 24}, Case{PS_DOT, 3, 6}, Case{PS_DASHDOT, 9, 15}, Case{PS_DASHDOTDOT, 9, 12}}) {
    Clear();
    SetBkMode(dc_, TRANSPARENT);
    WithPen(c.style, 1, CLR_INVALID, [&] {
      MoveToEx(dc_, 0, 5, nullptr);
      LineTo(dc_, 60, 5);
    });
    EXPECT_EQ(GetPixel(dc_, 0, 5), kBlue) << c.style;
    EXPECT_EQ(GetPixel(dc_, c.firstGap - 1, 5), kBlue) << c.style;
    EXPECT_EQ(GetPixel(dc_, c.firstGap, 5), kWhite) << c.style;
    EXPECT_EQ(GetPixel(dc_, c.nextDash, 5), kBlue) << c.style;
  }
  // Opaque: the gaps take the background colour. A wider styled pen draws solid.
  Clear();
  SetBkMode(dc_, OPAQUE);
  SetBkColor(dc_, kGreen);
  WithPen(PS_DASH, 1, CLR_INVALID, [&] {
    MoveToEx(dc_, 0, 5, nullptr);
    LineTo(dc_, 60, 5);
    MoveToEx(dc_, 0, 20, nullptr);
    WithPen(PS_DASH, 3, CLR_INVALID, [&] { LineTo(dc_, 60, 20); });
  });
  EXPECT_EQ(GetPixel(dc_, 20, 5), kGreen);
  EXPECT_EQ(GetPixel(dc_, 20, 20), kBlue);
}

TEST_F(Shapes, ArcsPiesAndChordsDrawTheirPartOfTheEllipse) {
  // The circle in (10, 0)-(42, 32), centre (26, 16).
  WithPen(PS_SOLID, 1, CLR_INVALID, [&] { Arc(dc_, 10, 0, 42, 32, 42, 16, 42, 16); });  // whole
  EXPECT_EQ(Count(kBlue, {10, 15, 12, 18}), 3);  // the leftmost column
  EXPECT_GT(Count(kBlue, {40, 15, 42, 18}), 0);
  EXPECT_EQ(GetPixel(dc_, 26, 16), kWhite);
  Clear();
  // The upper half: counter-clockwise from the right to the left radial.
  WithPen(PS_SOLID, 1, kRed, [&] { Chord(dc_, 10, 0, 42, 32, 42, 16, 10, 16); });
  EXPECT_EQ(GetPixel(dc_, 26, 6), kRed);
  EXPECT_EQ(GetPixel(dc_, 26, 26), kWhite);
  EXPECT_EQ(Count(kBlue, {25, 0, 28, 2}) > 0, true);  // the top of the arc
  Clear();
  // A quarter pie: up from the right radial to the top one.
  WithPen(PS_SOLID, 1, kRed, [&] { Pie(dc_, 10, 0, 42, 32, 42, 16, 26, 0); });
  EXPECT_EQ(GetPixel(dc_, 32, 10), kRed);
  EXPECT_EQ(GetPixel(dc_, 20, 10), kWhite);
  EXPECT_EQ(GetPixel(dc_, 32, 22), kWhite);
  Clear();
  WithPen(PS_SOLID, 1, kRed, [&] { RoundRect(dc_, 10, 4, 50, 28, 16, 16); });
  EXPECT_EQ(GetPixel(dc_, 10, 4), kWhite);  // the corner is cut
  EXPECT_EQ(GetPixel(dc_, 30, 4), kBlue);
  EXPECT_EQ(GetPixel(dc_, 10, 16), kBlue);
  EXPECT_EQ(GetPixel(dc_, 30, 16), kRed);
}

TEST_F(Shapes, PathsDrawOnlyWhenStrokedOrFilled) {
  WithPen(PS_SOLID, 1, kRed, [&] {
    EXPECT_FALSE(StrokePath(dc_));  // no path yet
    ASSERT_TRUE(BeginPath(dc_));
    MoveToEx(dc_, 4, 4, nullptr);
    LineTo(dc_, 30, 4);
    LineTo(dc_, 30, 28);
    CloseFigure(dc_);
    Ellipse(dc_, 40, 4, 60, 24);
    EXPECT_FALSE(FillPath(dc_));  // the bracket is still open
    ASSERT_TRUE(EndPath(dc_));
    EXPECT_EQ(Count(kBlue) + Count(kRed), 0) << "a path bracket drew";
    ASSERT_TRUE(StrokeAndFillPath(dc_));
    EXPECT_EQ(GetPixel(dc_, 25, 10), kRed);  // inside the triangle
    EXPECT_EQ(GetPixel(dc_, 8, 20), kWhite);
    EXPECT_EQ(GetPixel(dc_, 50, 14), kRed);  // inside the ellipse
    EXPECT_GT(Count(kBlue), 60);
    EXPECT_FALSE(StrokePath(dc_));  // used up
    // Aborted brackets leave nothing to draw.
    BeginPath(dc_);
    Rectangle(dc_, 0, 0, 10, 10);
    EXPECT_TRUE(AbortPath(dc_));
    EXPECT_FALSE(FillPath(dc_));
  });
}

TEST_F(Shapes, TextOutlinesGoIntoAPath) {
  LOGFONTW lf{};
  lf.lfHeight = -24;
  HFONT font = CreateFontIndirectW(&lf);
  HANDLE oldFont = SelectObject(dc_, font);
  WithPen(PS_SOLID, 1, CLR_INVALID, [&] {
    BeginPath(dc_);
    TextOutW(dc_, 4, 2, u"HH", 2);
    EndPath(dc_);
    EXPECT_EQ(Count(kBlue), 0);
    StrokePath(dc_);
  });
  EXPECT_GT(Count(kBlue, {4, 2, 40, 30}), 40);
  SelectObject(dc_, oldFont);
  DeleteObject(font);
}

TEST_F(Shapes, AFocusRectangleIsTakenAwayByASecondOne) {
  HBRUSH red = CreateSolidBrush(kRed);
  RECT area{4, 4, 30, 20};
  FillRect(dc_, &area, red);
  RECT focus{8, 8, 20, 16};
  ASSERT_TRUE(DrawFocusRect(dc_, &focus));
  const int changed = 64 * 32 - Count(kWhite) - Count(kRed);
  EXPECT_GE(changed, 16);  // every other pixel of a 12 x 8 frame
  EXPECT_LE(changed, 20);
  EXPECT_EQ(GetPixel(dc_, 12, 12), kRed);  // inside untouched
  DrawFocusRect(dc_, &focus);
  EXPECT_EQ(Count(kRed), 26 * 16);
  DeleteObject(red);
}

}  // namespace
}  // namespace zunt::test
