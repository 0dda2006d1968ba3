// The drawing state a vector page sends, the pen from line attributes, span lists and
// path records, on a PDEV built by hand whose stream is read back by the decoder.
#include "drawing/clip.h"
#include "drawing/draw_state.h"
#include "drawing/path_records.h"
#include "drawing/pen.h"
#include "stream_fixture.h"

#include "engine/engine.h"

#include <cstring>
#include <gtest/gtest.h>
#include <vector>

namespace zunt::test {
namespace {

// Runs the drawing-state, pen, clip-span and path encoders on a PDEV and checks the records that
// come out of its stream. RecordsOf takes a callback and returns the decoded records, which the
// tests compare by opcode, text, size or raw bytes. The PDEV remembers what was last sent, so
// within a test the order of the calls decides which records appear. Table tests that need no
// stream stand beside those that do.
std::vector<std::uint8_t> OpcodesOf(const std::vector<zuntdecode::Record>& records) {
  std::vector<std::uint8_t> out;
  for (const auto& r : records) out.push_back(r.opcode);
  return out;
}

class DrawingStateTest : public StreamTest {
 protected:
  void SetUp() override {
    // The base set-up has to come first, since the lines below write through pdev.
    StreamTest::SetUp();
    pdev->resolution = 600;
    pdev->magic = pdev->magicEnd = kPdevMagic;
    pdev->clipCache = ClipCacheCreate(pdev);
  }
};

TEST(RopTablesTest, MixesAndRasterOperations) {
  // The low byte is the foreground and the high byte the background. 0xCC depends on the source
  // and maps to 0, while 0xAA leaves the destination alone and maps to R2_NOP, 0x0B.
  EXPECT_EQ(DrawMixFromRop4(0xAACC), 0x0B00u);  // only the second byte is pattern-only
  EXPECT_EQ(DrawMixFromRop4(0xCCCC), 0u);
  EXPECT_EQ(DrawMixFromRop4(0xF0F0), 0x0D0Du);
  EXPECT_EQ(DrawRop3FromRop2(R2_BLACK), 0xFF);
  EXPECT_EQ(DrawRop3FromRop2(R2_WHITE), 0x00);
  EXPECT_EQ(DrawRop3FromRop2(R2_COPYPEN), 0xCC);
  // Binary raster operations run from 1 to 16, so 0 and 17 lie just outside and fall back to a
  // plain copy.
  EXPECT_EQ(DrawRop3FromRop2(0), 0xCC);
  EXPECT_EQ(DrawRop3FromRop2(17), 0xCC);
  EXPECT_EQ(DrawRop3Byte(0x00CC0020), 0xCC);
  int patternOnly = 0;
  // A pattern bit and a destination bit have four combinations, which allows 2^4 = 16 operations
  // without a source. Every other entry of the table holds 0.
  for (std::uint8_t code : Rop3ToRop2) patternOnly += code != 0;
  EXPECT_EQ(patternOnly, 16);
  struct Case {
    MIX mix;
    BOOL withPen;
    std::uint16_t foreground, background, pen;
  };
  // The low byte of a mix is the foreground operation and the next byte the background one. A
  // background of R2_NOP gives mode 1, and the other two cases give mode 2.
  for (const Case& c : {Case{R2_COPYPEN | R2_NOP << 8, FALSE, R2_COPYPEN, 1, 0},
                        Case{R2_COPYPEN | R2_COPYPEN << 8, TRUE, R2_COPYPEN, 2, 1},
                        Case{R2_BLACK | R2_WHITE << 8, FALSE, R2_BLACK, 2, 0}}) {
    ColorState state{};
    EXPECT_TRUE(DrawSetMix(nullptr, c.mix, &state, c.withPen));
    EXPECT_EQ(state.foregroundMix, c.foreground);
    EXPECT_EQ(state.backgroundMode, c.background);
    EXPECT_EQ(state.penColorPresent, c.pen);
  }
  std::uint32_t color = 0xFF112233;
  DrawSwapRedBlue(&color);
  // Bytes 0 and 2 change places and the top byte is cleared.
  EXPECT_EQ(color, 0x00332211u);
}

TEST_F(DrawingStateTest, TheRopCacheHoldsTheCodeAsRequested) {
  auto records = RecordsOf([&] {
    // This goes out as 0xCC, but the cache keeps the 0xF0 that was asked for. The next request for
    // 0xCC therefore differs from the cache and is sent, while the third one matches it.
    EXPECT_TRUE(DrawSetRop(pdev, 0xF0));
    EXPECT_TRUE(DrawSetRop(pdev, 0xCC));  // sent again, though the printer holds 0xCC
    EXPECT_TRUE(DrawSetRop(pdev, 0xCC));
    EXPECT_TRUE(DrawSetBkMode(pdev, 2));
    EXPECT_TRUE(DrawSetBkMode(pdev, 2));
  });
  ASSERT_EQ(records.size(), 3u);
  EXPECT_EQ(records[0].text, "rop 0xCC");
  EXPECT_EQ(records[1].text, "rop 0xCC");
  EXPECT_EQ(records[2].text, "background-mode 2");
}

// Solid, pattern, the same pattern, solid: a pattern brush goes with every use; a solid
// brush after a solid one sends nothing, its colour travels in the colour record.
TEST_F(DrawingStateTest, BrushesAndColoursAreSentWhenTheyChange) {
  auto red = engine::Brush::Solid(0xFF0000);  // red in byte 2: the device palette is blue, green, red
  // The tile follows the header in one block: 32 rows of 32 one-bit pixels are 32 * 4 = 128 bytes.
  // Adding 7 before the division rounds up to whole 64-bit words, which also give the block its
  // alignment.
  std::vector<std::uint64_t> patternRecord((sizeof(RealizedBrush) + 128 + 7) / 8);
  auto* pattern = reinterpret_cast<RealizedBrush*>(patternRecord.data());
  pattern->type = BRUSH_TWO_COLOR;
  pattern->bitsPerPixel = 1;
  pattern->size = 32;
  pattern->foregroundColor = 0x000000;
  pattern->backgroundColor = 0xFFFFFF;
  std::memset(BrushTile(*pattern), 0x55, 128);
  // One drawing call's worth of state. The colours must be swapped before they are sent, because
  // the brush holds blue first and the stream carries red first.
  auto draw = [&](const RealizedBrush* brush) {
    ASSERT_TRUE(DrawSetBrush(pdev, brush));
    ColorState state{};
    DrawSetMix(pdev, R2_COPYPEN | R2_COPYPEN << 8, &state, FALSE);
    state.foregroundColor = brush->foregroundColor;
    state.backgroundColor = brush->backgroundColor;
    DrawSwapStateColors(&state);
    ASSERT_TRUE(DrawSetColors(pdev, &state));
  };
  auto records = RecordsOf([&] {
    draw(DrawGetBrush(pdev, nullptr, red->Get(), nullptr));
    draw(DrawGetBrush(pdev, nullptr, red->Get(), nullptr));  // nothing
    draw(pattern);
    draw(pattern);  // the brush again, the colours held
    draw(DrawGetBrush(pdev, nullptr, red->Get(), nullptr));
  });
  // By call: brush and colours, nothing, brush and colours, brush alone, brush and colours. The
  // last solid brush is sent again because a pattern came between.
  EXPECT_EQ(OpcodesOf(records), (std::vector<std::uint8_t>{0x40, 0x30, 0x40, 0x30, 0x40, 0x40, 0x30}));
  ASSERT_EQ(records.size(), 7u);
  EXPECT_EQ(records[0].text, "brush solid data 0");
  EXPECT_EQ(records[1].text, "color fg #FF0000 bg #FFFFFF");  // red first on the wire
  EXPECT_EQ(records[2].text.rfind("brush pattern 1-bit edge 32 data 128", 0), 0u) << records[2].text;
  EXPECT_EQ(DrawSetBrush(pdev, nullptr), FALSE);
}

TEST_F(DrawingStateTest, ColoursAreSentRedGreenBlue) {
  auto records = RecordsOf([&] {
    ColorState state{};
    state.backgroundMode = 1;
    state.foregroundColor = 0x112233;  // bytes 0x33, 0x22, 0x11: blue, green, red
    // 0x112233 becomes 0x332211, whose lowest byte is the red 0x11. That is why red is the first
    // colour byte, at offset 4 of the record.
    DrawSwapStateColors(&state);
    ASSERT_TRUE(DrawSetColors(pdev, &state));
  });
  ASSERT_EQ(records.size(), 1u);
  ASSERT_GE(records[0].bytes.size(), 7u);
  EXPECT_EQ(records[0].bytes[4], 0x11);
  EXPECT_EQ(records[0].bytes[5], 0x22);
  EXPECT_EQ(records[0].bytes[6], 0x33);
  EXPECT_EQ(DrawSetColors(pdev, nullptr), FALSE);
}

TEST_F(DrawingStateTest, PenPartsAreSentWhenTheyChange) {
  PenAttributes pen{};
  pen.width = 1;
  pen.dashPattern = 0xFFFFFFFF;
  pen.miterLimit = 2560;
  auto records = RecordsOf([&] {
    ASSERT_TRUE(DrawSetPen(pdev, pen));  // all four
    ASSERT_TRUE(DrawSetPen(pdev, pen));  // none
    pen.width = 10;
    ASSERT_TRUE(DrawSetPen(pdev, pen));
    pen.endCap = 1;
    ASSERT_TRUE(DrawSetPen(pdev, pen));
    pen.miterLimit = 256;
    ASSERT_TRUE(DrawSetPen(pdev, pen));
    pen.styleOffset = 8;
    ASSERT_TRUE(DrawSetPen(pdev, pen));
  });
  // After the first four records each change sends one: 0x33 for the width, 0x35 for the end cap,
  // 0x36 for the miter limit and 0x34 for the style offset.
  EXPECT_EQ(OpcodesOf(records), (std::vector<std::uint8_t>{0x33, 0x34, 0x35, 0x36, 0x33, 0x35, 0x36, 0x34}));
}

// Fills the integer member of the union, which cosmetic lines use for width and style; the float
// helper below serves geometric lines.
FLOAT_LONG L(LONG v) {
  FLOAT_LONG f;
  f.l = v;
  return f;
}
FLOAT_LONG E(FLOATL v) {
  FLOAT_LONG f;
  f.e = v;
  return f;
}

TEST_F(DrawingStateTest, PensFromLineAttributes) {
  struct Case {
    const char* what;
    FLONG fl;
    FLOAT_LONG width;
    FLOATL miter;
    std::vector<FLOAT_LONG> style;
    BOOL result;
    std::uint16_t penWidth, unit, offset;
    std::uint32_t dash, miterLimit;
  };
  // Miter limits are in 1/256 units: 10 becomes 2560, and 0.5 is raised to 1, or 256. A width of
  // 0.5 is likewise raised to 1. The style {4, 4} is refused at width 10, whereas styled lines of
  // width 1 can succeed. With a start gap, {2, 6, 2} gives 0xFC repeated, six bits on and two off.
  const Case cases[] = {
      {"cosmetic solid", 0, L(0), 0, {}, TRUE, 1, 0, 0, 0xFFFFFFFF, 2560},
      {"cosmetic {6, 2}", LA_STYLED, L(0), 0, {L(6), L(2)}, TRUE, 1, 3, 0, 0xFFFFFF00, 256},
      {"cosmetic {1, 1}", LA_STYLED, L(0), 0, {L(1), L(1)}, TRUE, 1, 1, 0, 0xFFF80000, 256},
      {"geometric width 10", LA_GEOMETRIC, E(10), 10, {}, TRUE, 10, 0, 0, 0xFFFFFFFF, 2560},
      {"miter limit 0.5", LA_GEOMETRIC, E(10), 0.5f, {}, TRUE, 10, 0, 0, 0xFFFFFFFF, 256},
      {"styled width 10", LA_GEOMETRIC, E(10), 10, {E(4), E(4)}, FALSE, 10, 0, 0, 0xFFFFFFFF, 2560},
      {"unit 312", LA_GEOMETRIC, E(1), 10, {E(5000), E(5000)}, FALSE, 1, 0, 0, 0xFFFFFFFF, 2560},
      {"{0, 4, 0, 4}", LA_GEOMETRIC, E(1), 10, {E(0), E(4), E(0), E(4)}, TRUE, 1, 1, 0, 0xF0F0F0F0, 2560},
      {"start gap 2", LA_GEOMETRIC | LA_STARTGAP, E(1), 10, {E(2), E(6), E(2)}, TRUE, 1, 1, 8, 0xFCFCFCFC, 2560},
      {"width 0.5", LA_GEOMETRIC, E(0.5f), 10, {}, TRUE, 1, 0, 0, 0xFFFFFFFF, 2560},
  };
  auto identity = engine::Xform::Create({1, 0, 0, 1, 0, 0});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // LINEATTRS takes a pointer to non-const style entries, and the case is const, so a copy is
    // needed.
    std::vector<FLOAT_LONG> style = c.style;
    LINEATTRS la{};
    la.fl = c.fl;
    la.elWidth = c.width;
    la.eMiterLimit = c.miter;
    la.cstyle = static_cast<ULONG>(style.size());
    la.pstyle = style.empty() ? nullptr : style.data();
    la.iJoin = JOIN_MITER;
    la.iEndCap = ENDCAP_BUTT;
    PenAttributes pen{};
    // Starting at -1 tells a written 0 for a cosmetic line from a value that was never set.
    std::int16_t geometric = -1;
    EXPECT_EQ(PenFromLineAttrs(pdev, &la, 0x123456, identity->Get(), &pen, &geometric), c.result);
    EXPECT_EQ(geometric, (c.fl & LA_GEOMETRIC) ? 1 : 0);
    EXPECT_EQ(pen.width, c.penWidth);
    EXPECT_EQ(pen.miterLimit, c.miterLimit);
    // A refused pen still has its width, miter limit and geometric flag filled in; the remaining
    // fields are not compared.
    if (!c.result) continue;
    EXPECT_EQ(pen.dashPattern, c.dash);
    EXPECT_EQ(pen.styleUnit, c.unit);
    EXPECT_EQ(pen.styleOffset, c.offset);
    EXPECT_EQ(pen.color, 0x123456u);
    // Every case asks for a miter join and a butt cap, but a cosmetic pen keeps 0 for both.
    EXPECT_EQ(pen.lineJoin, (c.fl & LA_GEOMETRIC) ? 2 : 0);
    EXPECT_EQ(pen.endCap, (c.fl & LA_GEOMETRIC) ? 1 : 0);
  }
}

TEST_F(DrawingStateTest, GeometricWidthsFollowTheTransform) {
  struct Case {
    XFORML m;
    FLOATL width;
    BOOL result;
    std::int32_t scale;
    std::uint16_t penWidth;
  };
  // The scale counts 256 as 1, so a factor of 2 gives 512 and width 10 becomes 20. The sign of a
  // mirrored axis is ignored, and half a pixel is raised to 1. Exchanged axes give scale 0 and are
  // refused. Huge values stop at the largest scale and at width 0xFFFF instead of wrapping.
  for (const Case& c : {Case{{2, 0, 0, 2, 0, 0}, 10, TRUE, 512, 20}, Case{{0.5f, 0, 0, -0.5f, 0, 0}, 1, TRUE, 128, 1},
                        Case{{0, 1, 1, 0, 0, 0}, 10, FALSE, 0, 0}, Case{{1e9f, 0, 0, 1e9f, 0, 0}, 1e9f, TRUE, 0x7FFFFFFF, 0xFFFF}}) {
    auto xform = engine::Xform::Create(c.m);
    EXPECT_EQ(PenXformScale(xform->Get()), c.scale);
    LINEATTRS la{};
    la.fl = LA_GEOMETRIC;
    la.elWidth.e = c.width;
    PenAttributes pen{};
    std::int16_t geometric = 0;
    EXPECT_EQ(PenFromLineAttrs(pdev, &la, 0, xform->Get(), &pen, &geometric), c.result);
    EXPECT_EQ(geometric, 1);
    if (c.result) {
      EXPECT_EQ(pen.width, c.penWidth);
    }
  }
}

// A region of one-pixel-high rectangles in span lists of 2,000 rows.
TEST_F(DrawingStateTest, SpanListsOfALargeRegion) {
  std::vector<RECTL> rows;
  // The right edge changes from each row to the next, so neighbouring rows cannot be joined into
  // one taller rectangle and 2,500 spans remain.
  for (LONG y = 0; y < 2500; ++y) rows.push_back({10, y, 20 + y % 7, y + 1});
  auto region = engine::Clip::Rectangles(rows);
  auto records = RecordsOf([&] { ASSERT_NE(ClipRegionSpans(stream(), region->Get(), {0, 0, 4800, 7000}), nullptr); });
  ASSERT_EQ(records.size(), 2u);
  EXPECT_EQ(records[0].bytes[2], 0x02);
  // A 24-byte header and 6 bytes for each narrow item: 12,024 bytes here and 3,024 for the
  // remaining 500 rows.
  EXPECT_EQ(records[0].size, 24u + 2000 * 6);
  EXPECT_EQ(records[1].bytes[2], 0x0C);
  EXPECT_EQ(records[1].size, 24u + 500 * 6);
  // Spans are printed with an inclusive right edge, so a rectangle ending at 20 reads 10-19.
  EXPECT_EQ(records[0].text.substr(0, 62), "spans flags 0x02 box (0,0)-(4800,7000) 2000 narrow (0:10-19) (");
  KeepSample("spans.zunt");
}

TEST_F(DrawingStateTest, SpanItemsGoWideOutsideSixteenBits) {
  struct Case {
    const char* what;
    RECTL target;
    std::vector<RECTL> region;
    bool wide;
    std::uint32_t items;
  };
  // Items count rows, not rectangles: the first region has 2 + 1 = 3. In the last, rows 90 to 119
  // are cut to 90 to 99, which leaves 10, and the rectangle starting at x 200 falls outside the
  // target and adds none.
  const Case cases[] = {
      {"right 40,000", {0, 0, 40000, 100}, {{39990, 5, 40000, 7}, {0, 50, 10, 51}}, true, 3},
      {"top -40,000", {0, -40000, 100, 100}, {{0, -39999, 10, -39998}, {0, 60, 10, 61}}, true, 2},
      {"cut to the target", {0, 0, 100, 100}, {{-50, 90, 150, 120}, {200, 0, 300, 10}}, false, 10},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Fresh();
    auto region = engine::Clip::Rectangles(c.region);
    auto records = RecordsOf([&] { ASSERT_NE(ClipRegionSpans(stream(), region->Get(), c.target), nullptr); });
    ASSERT_EQ(records.size(), 1u);
    // A lone record carries both the 0x02 seen on the first record of a split list and the 0x08
    // seen on its last one. Wide items add 0x10.
    EXPECT_EQ(records[0].bytes[2], c.wide ? 0x1A : 0x0A);
    // One coordinate beyond sixteen bits makes every item of the record 12 bytes instead of 6. The
    // size is rounded up to a multiple of 4, which matters for an odd number of narrow items.
    EXPECT_EQ(records[0].size, (24 + c.items * (c.wide ? 12 : 6) + 3) & ~3u);
    if (!c.wide) {
      EXPECT_NE(records[0].text.find("(90:0-99)"), std::string::npos) << records[0].text;
    }
  }
  KeepSample("wide_spans.zunt");
}

// Ten figures of a start point alone in a path that counts no curves: the record would
// run past its reservation, so none is written and nothing is left in the stream.
TEST_F(DrawingStateTest, APathLargerThanItsReservationLeavesNothing) {
  auto path = engine::Path::Create();
  for (LONG i = 0; i < 10; ++i) {
    path->MoveTo({LTOFX(i), LTOFX(i)});
    path->CloseFigure();
  }
  // The premise of the test: the reservation is sized from this count, which ignores the ten start
  // points.
  ASSERT_EQ(path->Get()->cCurves, 0u);
  auto records = RecordsOf([&] {
    // Both values are taken before the call because they end differently: the position returns to
    // where it was, while pending is 40 higher.
    const std::uint32_t pending = stream()->pending;
    const std::uint8_t* position = stream()->last->position;
    EXPECT_EQ(PathRecEncode(pdev, path->Get(), PATH_MODE_FILL_ALTERNATE), nullptr);
    EXPECT_EQ(stream()->last->position, position);
    EXPECT_EQ(stream()->pending - pending, 0u + 40u);  // reserved and given back
  });
  EXPECT_TRUE(records.empty());
}

TEST_F(DrawingStateTest, PathBodiesIntoABuffer) {
  auto square = engine::Path::Create();
  square->MoveTo({0, 0});
  square->LineTo({LTOFX(10), 0});
  square->LineTo({LTOFX(10), LTOFX(10)});
  square->BezierTo({0, LTOFX(10)}, {0, LTOFX(5)}, {0, 0});
  square->CloseFigure();
  std::uint32_t size = 0;
  std::uint8_t* buffer = PathRecBufferAlloc(pdev, square->Get()->cCurves, &size);
  ASSERT_NE(buffer, nullptr);
  EXPECT_EQ(size, 40 * square->Get()->cCurves + 16);
  BOOL closed = FALSE;
  // The last two arguments are added to every point. Path coordinates have 16 steps to a pixel, so
  // this moves the square one pixel right and one pixel up.
  const std::uint32_t used = PathRecEncodeToBuffer(pdev, square->Get(), &closed, buffer, size, 16, -16);
  // A 4-byte count, 12 bytes for the start point, 12 for each of the two lines and 28 for the
  // curve make 68.
  EXPECT_EQ(used, 4u + 12 + 2 * 12 + 28);
  EXPECT_TRUE(closed);
  std::uint32_t words = 0, startX = 0, startY = 0;
  std::memcpy(&words, buffer, 4);
  std::memcpy(&startX, buffer + 8, 4);
  std::memcpy(&startY, buffer + 12, 4);
  // The count is in 32-bit words and leaves itself out: 16 words are 64 of the 68 bytes.
  EXPECT_EQ(words, 3u * 2 + 7 + 3);
  EXPECT_EQ(static_cast<std::int32_t>(startX), 16);
  EXPECT_EQ(static_cast<std::int32_t>(startY), -16);
  // The body needs 68 bytes, so a limit of 40 is answered with 0 rather than a cut-off path.
  EXPECT_EQ(PathRecEncodeToBuffer(pdev, square->Get(), &closed, buffer, 40, 0, 0), 0u);  // does not fit
  // The buffer comes from the PDEV's pool and belongs to the caller, who must return it there.
  PoolFree(pdev->pool, buffer);
}

}  // namespace
}  // namespace zunt::test
