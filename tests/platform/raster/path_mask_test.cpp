// Path masks: fill rules, stroke widths, caps, joins and dashes.
#include "raster/path_mask.h"

#include <gtest/gtest.h>

namespace zunt::raster {
namespace {

// Counts set pixels in mask coordinates, with the right and bottom edges of r left out.
int Count(const Bitmap& b, Rect r) {
  int n = 0;
  for (int y = r.top; y < r.bottom; ++y)
    for (int x = r.left; x < r.right; ++x) n += ReadPixel(b.View(), x, y) != 0;
  return n;
}

// The corners are visited in one fixed order, so squares given with x0 < x1 and y0 < y1 all turn
// the same way and their windings add up.
void AddSquare(Path& p, double x0, double y0, double x1, double y1) {
  p.MoveTo(x0, y0);
  p.LineTo(x1, y0);
  p.LineTo(x1, y1);
  p.LineTo(x0, y1);
  p.Close();
}

TEST(RasterPathMask, WindingFillsTheOverlapAlternateLeavesIt) {
  Path p;  // two squares drawn the same way round, overlapping in [4,8) x [4,8)
  AddSquare(p, 0, 0, 8, 8);
  AddSquare(p, 4, 4, 12, 12);
  Bitmap winding = FillMask(p, FillRule::Winding, {0, 0, 12, 12});
  Bitmap alternate = FillMask(p, FillRule::Alternate, {0, 0, 12, 12});
  // The overlap has winding number 2: not zero, so Winding fills it, but even, so Alternate leaves
  // it open.
  EXPECT_EQ(Count(winding, {4, 4, 8, 8}), 16);
  EXPECT_EQ(Count(alternate, {4, 4, 8, 8}), 0);
  // The two areas count the overlap twice. Winding gives the union, 112 pixels; Alternate loses
  // both copies and gives 96.
  EXPECT_EQ(Count(winding, {0, 0, 12, 12}), 64 + 64 - 16);
  EXPECT_EQ(Count(alternate, {0, 0, 12, 12}), 64 + 64 - 32);
}

TEST(RasterPathMask, AreaOriginShiftsThePath) {
  Path p;
  AddSquare(p, 10, 20, 12, 23);
  // The area's corner (10, 20) becomes mask pixel (0, 0), where the 2 by 3 square then starts.
  Bitmap m = FillMask(p, FillRule::Winding, {10, 20, 14, 24});
  EXPECT_EQ(Count(m, {0, 0, 2, 3}), 6);
  EXPECT_EQ(Count(m, {0, 0, 4, 4}), 6);
  // An empty area and one 65536 pixels wide both give an invalid bitmap, which callers have to
  // test for.
  EXPECT_FALSE(FillMask(p, FillRule::Winding, {0, 0, 0, 5}).Valid());
  EXPECT_FALSE(FillMask(p, FillRule::Winding, {0, 0, 1 << 16, 2}).Valid());
}

TEST(RasterPathMask, CapsAndWidthsOfAHorizontalLine) {
  struct Case {
    LineCap cap;
    double width;
    int expected;  // pixels in the 40 x 20 area
  };
  // A square cap adds half the width at both ends, so 20 pixels become 24. Width 0 still draws a
  // line one pixel thick.
  for (Case c : {Case{LineCap::Butt, 4, 20 * 4}, Case{LineCap::Square, 4, 24 * 4}, Case{LineCap::Butt, 0, 20}}) {
    Path p;
    p.MoveTo(10, 10);
    p.LineTo(30, 10);
    Bitmap m = StrokeMask(p, {.width = c.width, .cap = c.cap}, {0, 0, 40, 20});
    EXPECT_EQ(Count(m, {0, 0, 40, 20}), c.expected) << static_cast<int>(c.cap) << " " << c.width;
  }
}

TEST(RasterPathMask, MiterJoinReachesTheCornerBevelCutsIt) {
  Path p;
  p.MoveTo(4, 20);
  p.LineTo(20, 20);
  p.LineTo(20, 36);
  Bitmap miter = StrokeMask(p, {.width = 6, .join = LineJoin::Miter, .cap = LineCap::Butt}, {0, 0, 40, 40});
  Bitmap bevel = StrokeMask(p, {.width = 6, .join = LineJoin::Bevel, .cap = LineCap::Butt}, {0, 0, 40, 40});
  // With half the width being 3, the outer corner of the miter is (23, 17), and this is the pixel
  // just inside it. The bevel runs from (20, 17) to (23, 20) and leaves it out.
  EXPECT_EQ(ReadPixel(miter.View(), 22, 17), 1u);
  EXPECT_EQ(ReadPixel(bevel.View(), 22, 17), 0u);
  // Below the limit's ratio the miter falls back to a bevel.
  Bitmap limited =
      StrokeMask(p, {.width = 6, .join = LineJoin::Miter, .cap = LineCap::Butt, .miterLimit = 1.0}, {0, 0, 40, 40});
  // A right angle has a miter ratio of about 1.41, more than the limit of 1.0.
  EXPECT_EQ(ReadPixel(limited.View(), 22, 17), 0u);
}

TEST(RasterPathMask, DashesLeaveGaps) {
  Path p;
  p.MoveTo(0, 5);
  p.LineTo(40, 5);
  Bitmap m = StrokeMask(p, {.width = 2, .cap = LineCap::Butt, .dashes = {6, 4}}, {0, 0, 40, 10});
  // Dash and gap repeat every 10 pixels, so 40 pixels hold 4 dashes, each 6 long and 2 thick.
  EXPECT_EQ(Count(m, {0, 0, 40, 10}), 4 * 6 * 2);
  // Column 7 is in the first gap, columns 6 to 9; column 11 is in the second dash.
  EXPECT_EQ(ReadPixel(m.View(), 7, 4), 0u);
  EXPECT_EQ(ReadPixel(m.View(), 11, 4), 1u);
}

TEST(RasterPathMask, StrokeAndFillCoversBoth) {
  Path p;
  AddSquare(p, 5, 5, 15, 15);
  Bitmap both = StrokeAndFillMask(p, FillRule::Winding, {.width = 2, .join = LineJoin::Miter}, {0, 0, 20, 20});
  // The stroke reaches 1 pixel outside the square, from 4 to 16. The miter joins keep the corners,
  // without which the count would fall short of 144.
  EXPECT_EQ(Count(both, {0, 0, 20, 20}), 12 * 12);
}

TEST(RasterPathMask, BezierStaysInsideItsHull) {
  Path p;
  p.MoveTo(0, 0);
  p.BezierTo(0, 16, 16, 16, 16, 0);
  p.Close();
  Bitmap m = FillMask(p, FillRule::Winding, {0, 0, 16, 16});
  // The exact area under the curve is 153.6, so the bound leaves room for how edge pixels are
  // decided.
  EXPECT_GT(Count(m, {0, 0, 16, 12}), 100);
  EXPECT_EQ(Count(m, {0, 13, 16, 16}), 0);  // the curve peaks at y = 12
}

}  // namespace
}  // namespace zunt::raster
