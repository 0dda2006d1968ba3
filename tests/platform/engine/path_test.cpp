// Path objects in batches, the clip as a path, and the engine's path drawing on bitmaps
// and (through DrvBitBlt) on device surfaces.
#include "base/errors.h"
#include "engine/engine.h"
#include "raster/surface.h"

#include <gtest/gtest.h>
#include <memory>
#include <set>

namespace zunt::engine {
namespace {

POINTFIX Fx(LONG x, LONG y) { return {LTOFX(x), LTOFX(y)}; }

std::vector<PATHDATA> Batches(PATHOBJ* po, std::vector<std::vector<POINTFIX>>& points) {
  std::vector<PATHDATA> out;
  PATHOBJ_vEnumStart(po);
  BOOL more;
  do {
    PATHDATA pd;
    more = PATHOBJ_bEnum(po, &pd);
    out.push_back(pd);
    points.emplace_back(pd.pptfx, pd.pptfx + pd.count);
  } while (more);
  return out;
}

TEST(EnginePath, BatchesKeepStartEndAndBezierTriples) {
  auto path = Path::Create();
  path->MoveTo(Fx(0, 0));
  path->LineTo(Fx(10, 0));
  path->LineTo(Fx(10, 10));
  path->LineTo(Fx(5, 12));
  path->BezierTo(Fx(4, 12), Fx(3, 11), Fx(2, 10));
  path->BezierTo(Fx(1, 9), Fx(0, 8), Fx(0, 7));
  path->CloseFigure();
  path->MoveTo(Fx(20, 20));
  path->LineTo(Fx(30, 20));
  EXPECT_EQ(path->Get()->cCurves, 3u + 2u + 1u + 1u);  // lines, Béziers, the closing line, the second figure
  EXPECT_EQ(path->Get()->fl & PO_BEZIERS, static_cast<FLONG>(PO_BEZIERS));

  for (ULONG batch : {0u, 2u, 4u}) {
    SCOPED_TRACE(batch);
    path->SetBatchPoints(batch);
    std::vector<std::vector<POINTFIX>> points;
    auto batches = Batches(path->Get(), points);
    std::vector<POINTFIX> all;
    int figures = 0;
    for (size_t i = 0; i < batches.size(); ++i) {
      const PATHDATA& pd = batches[i];
      if (batch) {
        EXPECT_LE(pd.count, std::max<ULONG>(batch, 4)) << i;
      }
      if (pd.flags & PD_BEZIERS) {
        EXPECT_EQ((pd.count - ((pd.flags & PD_BEGINSUBPATH) ? 1 : 0)) % 3, 0u) << i;
      }
      if (pd.flags & PD_BEGINSUBPATH) ++figures;
      all.insert(all.end(), points[i].begin(), points[i].end());
    }
    EXPECT_EQ(figures, 2);
    EXPECT_EQ(batches.front().flags & PD_BEGINSUBPATH, static_cast<FLONG>(PD_BEGINSUBPATH));
    EXPECT_EQ(points.front().front().x, 0);
    // The first figure's last batch carries the end and close flags; the second ends open.
    size_t firstEnd = 0;
    while (!(batches[firstEnd].flags & PD_ENDSUBPATH)) ++firstEnd;
    EXPECT_TRUE(batches[firstEnd].flags & PD_CLOSEFIGURE);
    EXPECT_EQ(points[firstEnd].back().y, LTOFX(7));
    EXPECT_EQ(batches.back().flags & (PD_ENDSUBPATH | PD_CLOSEFIGURE), static_cast<FLONG>(PD_ENDSUBPATH));
    EXPECT_EQ(all.size(), 1u + 3u + 6u + 2u);
    if (batch == 2) {
      EXPECT_GT(batches.size(), 4u);
    }
  }
  RECTFX bounds;
  PATHOBJ_vGetBounds(path->Get(), &bounds);
  EXPECT_EQ(bounds.xRight, LTOFX(30));
  EXPECT_EQ(bounds.yBottom, LTOFX(20));
}

TEST(EnginePath, ClipRegionAsAPath) {
  const RECTL rects[] = {{0, 0, 4, 2}, {6, 0, 8, 2}};
  auto clip = Clip::Rectangles(rects);
  size_t live = LivePathCount();
  PATHOBJ* po = CLIPOBJ_ppoGetPath(clip->Get());
  ASSERT_NE(po, nullptr);
  EXPECT_EQ(LivePathCount(), live + 1);
  EXPECT_EQ(po->cCurves, 8u);  // three lines and a closing line each
  std::vector<std::vector<POINTFIX>> points;
  auto batches = Batches(po, points);
  ASSERT_EQ(batches.size(), 2u);
  EXPECT_EQ(points[1][0].x, LTOFX(6));
  EXPECT_TRUE(batches[1].flags & PD_CLOSEFIGURE);
  EngDeletePath(po);
  EXPECT_EQ(LivePathCount(), live);
}

// A region of many rectangles, as a clip of text lines is at 600 dpi: its path holds every
// rectangle, and is made in time proportional to them (before, each point recounted every
// figure made so far, minutes for this region under the sanitizers).
TEST(EnginePath, ClipRegionOfManyRectanglesAsAPath) {
  std::vector<RECTL> rects;
  for (LONG y = 0; y < 200; ++y)
    for (LONG x = 0; x < 200; ++x) rects.push_back({3 * x, 2 * y, 3 * x + 2, 2 * y + 1});
  auto clip = Clip::Rectangles(rects);
  PATHOBJ* po = CLIPOBJ_ppoGetPath(clip->Get());
  ASSERT_NE(po, nullptr);
  EXPECT_EQ(po->cCurves, 4u * rects.size());
  EXPECT_EQ(po->fl & PO_BEZIERS, 0u);
  std::vector<std::vector<POINTFIX>> points;
  auto batches = Batches(po, points);
  ASSERT_EQ(batches.size(), rects.size());
  EXPECT_EQ(points.back()[0].x, LTOFX(3 * 199));
  EXPECT_EQ(points.back()[2].y, LTOFX(2 * 199 + 1));
  EngDeletePath(po);
}

// Closing a closed figure again adds no closing line; a figure that ends where it started
// has none.
TEST(EnginePath, ClosingLinesAreCountedOnce) {
  auto path = Path::Create();
  path->MoveTo(Fx(0, 0));
  path->LineTo(Fx(4, 0));
  path->LineTo(Fx(0, 0));
  path->CloseFigure();
  EXPECT_EQ(path->Get()->cCurves, 2u);
  path->MoveTo(Fx(10, 10));
  path->LineTo(Fx(14, 10));
  path->CloseFigure();
  path->CloseFigure();
  EXPECT_EQ(path->Get()->cCurves, 4u);
}

struct Canvas {
  HSURF handle;
  SURFOBJ* so;
  Canvas(LONG cx, LONG cy) {
    handle = reinterpret_cast<HSURF>(EngCreateBitmap({cx, cy}, 0, BMF_8BPP, BMF_TOPDOWN, nullptr));
    so = EngLockSurface(handle);
  }
  ~Canvas() {
    EngUnlockSurface(so);
    EngDeleteSurface(handle);
  }
  int Count(ULONG v) const {
    int n = 0;
    for (int y = 0; y < so->sizlBitmap.cy; ++y)
      for (int x = 0; x < so->sizlBitmap.cx; ++x) n += raster::ReadPixel(PixelsOf(so), x, y) == v;
    return n;
  }
  ULONG At(int x, int y) const { return raster::ReadPixel(PixelsOf(so), x, y); }
};

std::unique_ptr<Path> OverlappingSquares() {
  auto p = Path::Create();
  for (LONG o : {0, 4}) {
    p->MoveTo(Fx(o, o));
    p->LineTo(Fx(o + 8, o));
    p->LineTo(Fx(o + 8, o + 8));
    p->LineTo(Fx(o, o + 8));
    p->CloseFigure();
  }
  return p;
}

TEST(EnginePathDraw, WindingAgainstAlternateFill) {
  auto path = OverlappingSquares();
  auto brush = Brush::Solid(9);
  struct Case {
    FLONG mode;
    int painted;
    ULONG overlap;
  };
  for (Case c : {Case{FP_WINDINGMODE, 112, 9}, Case{FP_ALTERNATEMODE, 96, 0}}) {
    Canvas canvas(16, 16);
    ASSERT_TRUE(EngFillPath(canvas.so, path->Get(), nullptr, brush->Get(), nullptr, R2_COPYPEN, c.mode));
    EXPECT_EQ(canvas.Count(9), c.painted);
    EXPECT_EQ(canvas.At(5, 5), c.overlap);
  }
  // The mix applies: R2_NOT inverts what the path covers and nothing else.
  Canvas canvas(16, 16);
  ASSERT_TRUE(EngFillPath(canvas.so, path->Get(), nullptr, brush->Get(), nullptr, R2_NOT, FP_WINDINGMODE));
  EXPECT_EQ(canvas.Count(0xFF), 112);
}

// A pattern brush whose untranslated bitmap has another depth than the target: direct
// colours convert colour by colour (a 32-bit pattern on a 24-bit page); palette indices
// cannot, and the fill fails as a bad parameter.
TEST(EnginePathDraw, UntranslatedPatternOfAnotherDepth) {
  auto path = OverlappingSquares();
  struct Case {
    ULONG patternFormat;
    bool drawn;
  };
  for (Case c : {Case{BMF_32BPP, true}, Case{BMF_8BPP, false}}) {
    SCOPED_TRACE(c.patternFormat);
    HSURF patternHandle = reinterpret_cast<HSURF>(EngCreateBitmap({2, 1}, 0, c.patternFormat, BMF_TOPDOWN, nullptr));
    SURFOBJ* pattern = EngLockSurface(patternHandle);
    raster::WritePixel(PixelsOf(pattern), 0, 0, 0x123456);
    raster::WritePixel(PixelsOf(pattern), 1, 0, 0xABCDEF);
    auto brush = Brush::Pattern(pattern);
    HSURF pageHandle = reinterpret_cast<HSURF>(EngCreateBitmap({16, 16}, 0, BMF_24BPP, BMF_TOPDOWN, nullptr));
    SURFOBJ* page = EngLockSurface(pageHandle);
    brush->SetTarget(page);
    POINTL origin{0, 0};
    SetLastError(ERROR_SUCCESS);
    EXPECT_EQ(EngFillPath(page, path->Get(), nullptr, brush->Get(), &origin, R2_COPYPEN, FP_WINDINGMODE), c.drawn);
    if (c.drawn) {
      EXPECT_EQ(raster::ReadPixel(PixelsOf(page), 2, 2), 0x123456u);
      EXPECT_EQ(raster::ReadPixel(PixelsOf(page), 3, 2), 0xABCDEFu);
    } else {
      EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
    }
    EngUnlockSurface(page);
    EngDeleteSurface(pageHandle);
    EngUnlockSurface(pattern);
    EngDeleteSurface(patternHandle);
  }
}

TEST(EnginePathDraw, CosmeticLineOnItsRowGeometricWithCaps) {
  auto path = Path::Create();
  path->MoveTo(Fx(2, 5));
  path->LineTo(Fx(12, 5));
  auto brush = Brush::Solid(1);
  LINEATTRS cosmetic{};
  Canvas a(16, 10);
  ASSERT_TRUE(EngStrokePath(a.so, path->Get(), nullptr, nullptr, brush->Get(), nullptr, &cosmetic, R2_COPYPEN));
  EXPECT_EQ(a.Count(1), 10);
  EXPECT_EQ(a.At(2, 5), 1u);
  EXPECT_EQ(a.At(11, 5), 1u);

  LINEATTRS wide{};
  wide.fl = LA_GEOMETRIC;
  wide.elWidth.e = 3;
  wide.iEndCap = ENDCAP_SQUARE;
  wide.iJoin = JOIN_MITER;
  wide.eMiterLimit = 10;
  Canvas b(16, 10);
  ASSERT_TRUE(EngStrokePath(b.so, path->Get(), nullptr, nullptr, brush->Get(), nullptr, &wide, R2_COPYPEN));
  EXPECT_EQ(b.Count(1), 13 * 3);  // 10 long plus 1.5 at each end, 3 rows

  // Styled cosmetic line: dashes of 2 on, 2 off.
  FLOAT_LONG style[2];
  style[0].l = 2;
  style[1].l = 2;
  LINEATTRS dashed{};
  dashed.fl = LA_STYLED;
  dashed.cstyle = 2;
  dashed.pstyle = style;
  Canvas c(16, 10);
  ASSERT_TRUE(EngStrokePath(c.so, path->Get(), nullptr, nullptr, brush->Get(), nullptr, &dashed, R2_COPYPEN));
  EXPECT_EQ(c.Count(1), 6);
}

// A mitered stroke whose miter limit is far beyond the page (a document may say 10^6, or
// 10^9 so that width times limit passes 2^31) draws as one whose limit is the page's
// diagonal: its joins are mitered where the miter fits on the page, beveled beyond.
TEST(EnginePathDraw, HugeMiterLimitsDrawLikeThePagesOwn) {
  auto path = Path::Create();
  path->MoveTo(Fx(20, 150));
  path->LineTo(Fx(100, 30));
  path->LineTo(Fx(180, 150));
  auto brush = Brush::Solid(1);
  auto stroke = [&](FLOATL limit) {
    LINEATTRS la{};
    la.fl = LA_GEOMETRIC;
    la.elWidth.e = 12;
    la.iEndCap = ENDCAP_BUTT;
    la.iJoin = JOIN_MITER;
    la.eMiterLimit = limit;
    auto canvas = std::make_unique<Canvas>(200, 200);
    EXPECT_TRUE(EngStrokePath(canvas->so, path->Get(), nullptr, nullptr, brush->Get(), nullptr, &la, R2_COPYPEN));
    return canvas;
  };
  const auto reference = stroke(10);
  ASSERT_GT(reference->Count(1), 0);
  for (FLOATL limit : {1e6f, 1e9f, 3e38f}) {
    SCOPED_TRACE(limit);
    const auto huge = stroke(limit);
    EXPECT_EQ(huge->Count(1), reference->Count(1));
    EXPECT_EQ(huge->At(100, 25), 1u);  // the miter's tip above the join
  }
}

// A driver whose DrvBitBlt records what the engine hands it.
std::vector<RECTL> g_spans;
ROP4 g_rop = 0;
BOOL WINAPI RecordingBitBlt(SURFOBJ*, SURFOBJ* src, SURFOBJ*, CLIPOBJ* clip, XLATEOBJ*, RECTL*, POINTL*, POINTL*,
                            BRUSHOBJ* brush, POINTL*, ROP4 rop4) {
  EXPECT_EQ(src, nullptr);
  EXPECT_NE(brush, nullptr);
  EXPECT_EQ(clip->iDComplexity, DC_COMPLEX);
  g_rop = rop4;
  CLIPOBJ_cEnumStart(clip, TRUE, CT_RECTANGLES, CD_ANY, 0);
  struct {
    ULONG c;
    RECTL r[8];
  } batch;
  BOOL more;
  do {
    more = CLIPOBJ_bEnum(clip, sizeof(batch), reinterpret_cast<ULONG*>(&batch));
    g_spans.insert(g_spans.end(), batch.r, batch.r + batch.c);
  } while (more);
  return TRUE;
}

TEST(EnginePathDraw, DeviceSurfaceGetsTheSpansThroughDrvBitBlt) {
  DRVFN hooks[] = {{INDEX_DrvBitBlt, reinterpret_cast<PFN>(reinterpret_cast<void*>(&RecordingBitBlt))}};
  HDEV hdev = CreateDevice({0x30101, 1, hooks});
  HSURF device = EngCreateDeviceSurface(nullptr, {16, 16}, BMF_24BPP);
  ASSERT_TRUE(EngAssociateSurface(device, hdev, HOOK_BITBLT));
  SURFOBJ* so = EngLockSurface(device);
  auto path = OverlappingSquares();
  auto brush = Brush::Solid(0xFF0000);
  const RECTL clipRects[] = {{0, 0, 16, 6}};
  auto clip = Clip::Rectangles(clipRects);
  g_spans.clear();
  ASSERT_TRUE(EngFillPath(so, path->Get(), clip->Get(), brush->Get(), nullptr, R2_COPYPEN, FP_ALTERNATEMODE));
  EXPECT_EQ(g_rop, 0xF0F0u);
  std::set<std::pair<int, int>> pixels;
  for (const RECTL& r : g_spans) {
    EXPECT_EQ(r.bottom - r.top, 1);
    for (int x = r.left; x < r.right; ++x) EXPECT_TRUE(pixels.insert({x, r.top}).second) << "twice: " << x;
  }
  // Rows 0-5 of the two squares, without their overlap (alternate), inside the clip.
  std::set<std::pair<int, int>> want;
  for (int y = 0; y < 6; ++y)
    for (int x = 0; x < 12; ++x) {
      bool a = x < 8 && y < 8, b = x >= 4 && y >= 4;
      if (a != b) want.insert({x, y});
    }
  EXPECT_EQ(pixels, want);
  EngUnlockSurface(so);
  EngDeleteSurface(device);
  DeleteDevice(hdev);
}

}  // namespace
}  // namespace zunt::engine
