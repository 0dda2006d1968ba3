// The objects handed to hooks: clip enumeration, colour translation, brush realisation.
#include "engine/engine.h"

#include <gtest/gtest.h>

namespace zunt::engine {
namespace {

// The tests build clips, transforms, colour translations and brushes through the engine's wrapper
// classes, then pass the raw object from Get() to the same callbacks a driver would use. Clip
// enumeration keeps its position in the clip object, so each pass begins with CLIPOBJ_cEnumStart.
// Brush realisation runs the other way: the brush's target surface leads to its device, whose
// function table leads back to RealizeBrush here, and the result stays with the brush. A brush
// therefore needs SetTarget before BRUSHOBJ_pvGetRbrush.
bool operator==(const RECTL& a, const RECTL& b) {
  return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

// Collects the whole enumeration in order, and in batches the number of calls it took. The buffer
// must have room for at least one rectangle: with less, CLIPOBJ_bEnum reports more to come but
// delivers none, and the loop would not end.
std::vector<RECTL> EnumerateAll(CLIPOBJ* co, ULONG direction, ULONG perBatch, int* batches) {
  std::vector<RECTL> out;
  CLIPOBJ_cEnumStart(co, TRUE, CT_RECTANGLES, direction, 0);
  // A count followed by the rectangles, with room for exactly perBatch of them: 4 + 2 * 16 = 36
  // bytes for two.
  std::vector<BYTE> buffer(sizeof(ULONG) + perBatch * sizeof(RECTL));
  BOOL more;
  *batches = 0;
  do {
    // FALSE means that nothing follows this batch, not that it is empty, so its rectangles are
    // copied before the loop tests the result.
    more = CLIPOBJ_bEnum(co, static_cast<ULONG>(buffer.size()), reinterpret_cast<ULONG*>(buffer.data()));
    ULONG c = reinterpret_cast<ENUMRECTS*>(buffer.data())->c;
    EXPECT_LE(c, perBatch);
    const RECTL* r = reinterpret_cast<const RECTL*>(buffer.data() + sizeof(ULONG));
    out.insert(out.end(), r, r + c);
    ++*batches;
  } while (more);
  return out;
}

TEST(EngineClip, ComplexityAndBounds) {
  auto trivial = Clip::Trivial({0, 0, 100, 50});
  EXPECT_EQ(trivial->Get()->iDComplexity, DC_TRIVIAL);
  const RECTL one[] = {{5, 6, 7, 8}};
  auto rect = Clip::Rectangles(one);
  EXPECT_EQ(rect->Get()->iDComplexity, DC_RECT);
  EXPECT_EQ(rect->Get()->iFComplexity, FC_RECT);
  const RECTL many[] = {{0, 0, 10, 10}, {20, 0, 30, 5}, {0, 20, 5, 40}, {3, 3, 3, 9}};  // the last is empty
  auto complex = Clip::Rectangles(many);
  EXPECT_EQ(complex->Get()->iDComplexity, DC_COMPLEX);
  EXPECT_EQ(complex->Get()->iFComplexity, FC_RECT4);
  // The right edge 30 comes from the second rectangle and the bottom 40 from the third. The
  // zero-width one is dropped, which leaves three in Rects().
  EXPECT_TRUE(complex->Get()->rclBounds == (RECTL{0, 0, 30, 40}));
  EXPECT_EQ(complex->Rects().size(), 3u);
  EXPECT_NE(complex->Get()->iUniq, rect->Get()->iUniq);
  complex->Get()->iUniq = 0;  // a driver treats 0 as "do not cache"
  EXPECT_EQ(complex->Get()->iUniq, 0u);
}

TEST(EngineClip, EnumeratesInEachDirectionInBatches) {
  // Three bands from top to bottom: two rectangles at y 0, two at y 10, one at y 20. They are
  // given out of left-to-right order, so that CD_ANY, which keeps the given order, differs from
  // CD_RIGHTDOWN.
  const RECTL rects[] = {{10, 0, 20, 5}, {0, 0, 5, 5}, {0, 10, 5, 15}, {30, 10, 40, 15}, {0, 20, 9, 25}};
  auto clip = Clip::Rectangles(rects);
  struct Case {
    ULONG direction;
    std::vector<LONG> lefts;  // the order by left edges
  };
  // The vertical direction orders the bands and the horizontal one the rectangles within a band:
  // CD_LEFTDOWN gives 10, 0, then 30, 0, then 0.
  for (const Case& c : {Case{CD_RIGHTDOWN, {0, 10, 0, 30, 0}}, Case{CD_LEFTDOWN, {10, 0, 30, 0, 0}},
                        Case{CD_RIGHTUP, {0, 0, 30, 0, 10}}, Case{CD_LEFTUP, {0, 30, 0, 10, 0}},
                        Case{CD_ANY, {10, 0, 0, 30, 0}}}) {
    for (ULONG perBatch : {1u, 2u, 8u}) {
      int batches = 0;
      auto got = EnumerateAll(clip->Get(), c.direction, perBatch, &batches);
      ASSERT_EQ(got.size(), 5u);
      std::vector<LONG> lefts;
      for (const RECTL& r : got) lefts.push_back(r.left);
      EXPECT_EQ(lefts, c.lefts) << c.direction << " " << perBatch;
      // Five divided by the batch size, rounded up: 5, 3 and 1 calls for sizes 1, 2 and 8.
      EXPECT_EQ(batches, static_cast<int>((5 + perBatch - 1) / perBatch));
    }
  }
  // The last argument limits the count: five rectangles exceed a limit of 4, which answers all
  // ones, while a limit of 5 gives the true count.
  EXPECT_EQ(CLIPOBJ_cEnumStart(clip->Get(), TRUE, CT_RECTANGLES, CD_ANY, 4), 0xFFFFFFFFu);
  EXPECT_EQ(CLIPOBJ_cEnumStart(clip->Get(), TRUE, CT_RECTANGLES, CD_ANY, 5), 5u);
  // A one-rectangle clip enumerates its bounds; a buffer without room for one gives none.
  const RECTL one[] = {{1, 2, 3, 4}};
  auto rect = Clip::Rectangles(one);
  int batches = 0;
  auto got = EnumerateAll(rect->Get(), CD_ANY, 1, &batches);
  ASSERT_EQ(got.size(), 1u);
  EXPECT_TRUE(got[0] == one[0]);
  // Eight bytes hold the count and only a quarter of a RECTL. The 99 shows that the count is
  // really overwritten with 0.
  ULONG small[2] = {99, 0};
  CLIPOBJ_cEnumStart(rect->Get(), TRUE, CT_RECTANGLES, CD_ANY, 0);
  EXPECT_TRUE(CLIPOBJ_bEnum(rect->Get(), sizeof(small), small));
  EXPECT_EQ(small[0], 0u);
}

// A stroke's world-to-device transform answers by its matrix.
TEST(EngineXform, KindsOfTransform) {
  struct Case {
    XFORML m;
    ULONG kind;
  };
  // The matrix is given as eM11, eM12, eM21, eM22, eDx, eDy, so the last case is a quarter turn,
  // which neither a scale nor an offset can express.
  for (const Case& c : {Case{{1, 0, 0, 1, 0, 0}, GX_IDENTITY}, Case{{1, 0, 0, 1, 5, 0}, GX_OFFSET},
                        Case{{2, 0, 0, 0.5f, 0, 0}, GX_SCALE}, Case{{0, 1, -1, 0, 0, 0}, GX_GENERAL}}) {
    auto xform = Xform::Create(c.m);
    XFORML out{};
    EXPECT_EQ(XFORMOBJ_iGetXform(xform->Get(), &out), c.kind);
    EXPECT_EQ(out.eM11, c.m.eM11);
    EXPECT_EQ(out.eM21, c.m.eM21);
    EXPECT_EQ(out.eDx, c.m.eDx);
  }
  EXPECT_EQ(XFORMOBJ_iGetXform(nullptr, nullptr), static_cast<ULONG>(DDI_ERROR_XFORM));
}

TEST(EngineXlate, TranslatesBetweenPaletteKinds) {
  PaletteInfo mono{PAL_INDEXED, {0x000000, 0xFFFFFF}};
  PaletteInfo four{PAL_INDEXED, {0x000000, 0x0000FF, 0x00FF00, 0xFF0000}};  // black, red, green, blue (RGB order)
  PaletteInfo bgr{PAL_BGR};
  PaletteInfo rgb{PAL_RGB};
  PaletteInfo hi{PAL_BITFIELDS, {}, 0xF800, 0x07E0, 0x001F};
  struct Case {
    const PaletteInfo* from;
    const PaletteInfo* to;
    ULONG in, out;
  };
  // Palette entries hold red in the low byte, while a PAL_BGR pixel holds it in the high byte:
  // entry 1 of four, 0x0000FF, becomes 0xFF0000 in bgr but stays 0x0000FF in rgb. Towards an
  // indexed palette the nearest entry wins, so 0x303030 becomes black and 0xC0C0C0 white.
  for (const Case& c : {Case{&four, &bgr, 1, 0xFF0000}, Case{&four, &rgb, 1, 0x0000FF}, Case{&bgr, &four, 0x00FF00, 2},
                        Case{&bgr, &mono, 0x303030, 0}, Case{&bgr, &mono, 0xC0C0C0, 1}, Case{&hi, &bgr, 0xF800, 0xFF0000},
                        Case{&bgr, &hi, 0x0000FF, 0x001F}, Case{&bgr, &bgr, 0x123456, 0x123456}}) {
    auto x = Xlate::Between(*c.from, *c.to);
    EXPECT_EQ(XLATEOBJ_iXlate(x->Get(), c.in), c.out) << std::hex << c.in;
  }
  auto table = Xlate::Between(four, bgr);
  EXPECT_EQ(table->Get()->flXlate & XO_TABLE, static_cast<FLONG>(XO_TABLE));
  EXPECT_EQ(table->Get()->cEntries, 4u);
  EXPECT_EQ(table->Get()->pulXlate[3], 0x0000FFu);
  EXPECT_EQ(XLATEOBJ_iXlate(table->Get(), 200), 0u);  // past the table
  ULONG entries[4] = {};
  // Without a buffer the call answers the number of entries; with one it copies as many as asked
  // for, in the palette's own byte order and not translated.
  EXPECT_EQ(XLATEOBJ_cGetPalette(table->Get(), XO_SRCPALETTE, 0, nullptr), 4u);
  EXPECT_EQ(XLATEOBJ_cGetPalette(table->Get(), XO_SRCPALETTE, 2, entries), 2u);
  EXPECT_EQ(entries[1], 0x0000FFu);
  EXPECT_NE(Xlate::Between(bgr, mono)->Get()->flXlate & XO_TO_MONO, 0u);
  EXPECT_EQ(Xlate::Between(bgr, bgr)->Get()->flXlate, static_cast<FLONG>(XO_TRIVIAL));
  // Without a translation object a colour passes unchanged.
  EXPECT_EQ(XLATEOBJ_iXlate(nullptr, 77), 77u);
}

TEST(EngineXlate, GreyPalettesGiveTheIdentityTable) {
  PaletteInfo grey{PAL_INDEXED};
  // Each grey occurs once (entry 0x80 is 0x808080), so the closest match for an index is that
  // index itself.
  for (ULONG i = 0; i < 256; ++i) grey.colors.push_back(i * 0x010101);
  auto x = Xlate::Between(grey, grey);
  ASSERT_EQ(x->Get()->cEntries, 256u);
  for (ULONG i = 0; i < 256; ++i) ASSERT_EQ(x->Get()->pulXlate[i], i);
}

// A driver that realises brushes by copying the pattern's first row and the colours.
struct Realised {
  ULONG hatch;
  BYTE firstRow;
  // What the pattern's pixel values 0 and 1 become on the target; for a hatch these are its
  // background and its line colour.
  ULONG zero, one;
  LONG cx;
};
// A global, because the driver callback has no context argument; the test resets it before
// counting.
int g_realizeCalls = 0;
BOOL WINAPI RealizeBrush(BRUSHOBJ* bo, SURFOBJ*, SURFOBJ* pattern, SURFOBJ*, XLATEOBJ* xlo, ULONG hatch) {
  ++g_realizeCalls;
  // The memory belongs to the brush object, and its address is what BRUSHOBJ_pvGetRbrush later
  // returns, so nothing here frees it.
  auto* r = static_cast<Realised*>(BRUSHOBJ_pvAllocRbrush(bo, sizeof(Realised)));
  if (!r) return FALSE;
  r->hatch = hatch;
  r->firstRow = *static_cast<BYTE*>(pattern->pvScan0);
  r->zero = XLATEOBJ_iXlate(xlo, 0);
  r->one = XLATEOBJ_iXlate(xlo, 1);
  r->cx = pattern->sizlBitmap.cx;
  return TRUE;
}

TEST(EngineBrush, RealisedOnceThroughTheDriverAndTemporariesReleased) {
  // The table stores functions without their signatures; the index tells the engine how to call
  // each one.
  DRVFN hooks[] = {{INDEX_DrvRealizeBrush, reinterpret_cast<PFN>(reinterpret_cast<void*>(&RealizeBrush))}};
  HDEV hdev = CreateDevice({0x30101, 1, hooks});
  HSURF device = EngCreateDeviceSurface(nullptr, {100, 100}, BMF_24BPP);
  ASSERT_TRUE(EngAssociateSurface(device, hdev, HOOK_BITBLT));
  SURFOBJ* target = EngLockSurface(device);
  // Counted after the device surface exists, so that a later difference can only come from brush
  // realisation.
  size_t live = LiveSurfaceCount();

  auto solid = Brush::Solid(0x112233);
  EXPECT_EQ(solid->Get()->iSolidColor, 0x112233u);
  solid->SetTarget(target);
  // A solid brush has nothing to realise: its colour is already in iSolidColor.
  EXPECT_EQ(BRUSHOBJ_pvGetRbrush(solid->Get()), nullptr);

  g_realizeCalls = 0;
  auto hatch = Brush::Hatch(4, 0x0000FF, 0xFFFFFF);
  // All ones marks a brush that is not solid, which sends a driver to the realised brush instead.
  EXPECT_EQ(hatch->Get()->iSolidColor, 0xFFFFFFFFu);
  hatch->SetTarget(target);
  StartRecording();
  auto* r = static_cast<Realised*>(BRUSHOBJ_pvGetRbrush(hatch->Get()));
  ASSERT_NE(r, nullptr);
  // The second request returns the stored realisation, so the driver is called once for both.
  EXPECT_EQ(BRUSHOBJ_pvGetRbrush(hatch->Get()), r);
  auto calls = TakeRecording();
  EXPECT_EQ(g_realizeCalls, 1);
  EXPECT_EQ(r->hatch, 4u);
  // 0x08 is 00001000 in binary: with the leftmost pixel in the high bit, column 4 of the eight is
  // set.
  EXPECT_EQ(r->firstRow, 0x08);  // the cross's vertical line
  EXPECT_EQ(r->zero, 0xFFFFFFu);
  EXPECT_EQ(r->one, 0x0000FFu);
  EXPECT_EQ(r->cx, 8);
  EXPECT_NE(std::find(calls.begin(), calls.end(), "DrvRealizeBrush"), calls.end());
  EXPECT_EQ(LiveSurfaceCount(), live);  // the hatch's pattern surface is gone again
  // Hatch indices end below HS_DDI_MAX; that value itself yields no brush.
  EXPECT_EQ(Brush::Hatch(HS_DDI_MAX, 0, 0), nullptr);

  // A pattern brush hands the driver the pattern itself.
  HSURF patternHandle = reinterpret_cast<HSURF>(EngCreateBitmap({8, 8}, 0, BMF_24BPP, BMF_TOPDOWN, nullptr));
  SURFOBJ* pattern = EngLockSurface(patternHandle);
  // Marks the first byte, so that firstRow proves the driver saw this very pattern.
  static_cast<BYTE*>(pattern->pvScan0)[0] = 0x5A;
  auto patterned = Brush::Pattern(pattern);
  patterned->SetTarget(target);
  // The driver reads the pattern's bits during this call, so the pattern is unlocked and deleted
  // only afterwards.
  r = static_cast<Realised*>(BRUSHOBJ_pvGetRbrush(patterned->Get()));
  ASSERT_NE(r, nullptr);
  // HS_DDI_MAX in place of a hatch index tells the driver that the brush is a pattern.
  EXPECT_EQ(r->hatch, static_cast<ULONG>(HS_DDI_MAX));
  EXPECT_EQ(r->firstRow, 0x5A);
  EngUnlockSurface(pattern);
  EngDeleteSurface(patternHandle);

  // Without a DrvRealizeBrush nothing is realised.
  HDEV bare = CreateDevice({0x30101, 0, nullptr});
  HSURF other = EngCreateDeviceSurface(nullptr, {10, 10}, BMF_24BPP);
  EngAssociateSurface(other, bare, 0);
  auto unrealised = Brush::Hatch(0, 0, 0);
  SURFOBJ* otherSo = EngLockSurface(other);
  unrealised->SetTarget(otherSo);
  EXPECT_EQ(BRUSHOBJ_pvGetRbrush(unrealised->Get()), nullptr);
  EngUnlockSurface(otherSo);
  EngDeleteSurface(other);
  DeleteDevice(bare);

  // Teardown runs in reverse: the surface is unlocked, then deleted, and the device it is
  // associated with goes last.
  EngUnlockSurface(target);
  EngDeleteSurface(device);
  DeleteDevice(hdev);
}

}  // namespace
}  // namespace zunt::engine
