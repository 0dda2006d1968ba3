// Pattern and hatch brushes of the sample printer through the harness, read back: the
// 32 x 32 tiles the printer receives, their colours, and GDI's dithering question.
#include "items/item_ids.h"
#include "job_fixture.h"
#include "output/record_sources.h"

#include "engine/engine.h"

#include <algorithm>
#include <array>
#include <gtest/gtest.h>
#include <set>
#include <string>
#include <vector>

namespace zunt::test {
namespace {

using harness::Figure;
using harness::Operation;
using harness::Picture;
using harness::Rgb;

Figure Square(LONG x, LONG y, LONG edge) {
  Figure f;
  f.start = {LTOFX(x), LTOFX(y)};
  for (auto [px, py] : {std::pair{x + edge, y}, {x + edge, y + edge}, {x, y + edge}})
    f.segments.push_back({false, {}, {}, {LTOFX(px), LTOFX(py)}});
  f.closed = true;
  return f;
}

Operation FillWith(std::optional<Picture> pattern, int hatch = -1) {
  Operation op;
  op.kind = Operation::Kind::FillPath;
  op.figures = {Square(10, 10, 100)};
  op.color = {0, 0, 200};
  op.pattern = std::move(pattern);
  op.hatch = hatch;
  return op;
}

// A pattern whose rows are given top-down, unpadded; indexed ones with their palette.
Picture Pattern(ULONG format, int32_t width, int32_t height, std::vector<uint8_t> rows,
                std::vector<Rgb> palette = {}) {
  Picture p{width, height, std::move(rows), format, {}, false};
  for (const Rgb& c : palette) p.palette.push_back(c.r | c.g << 8 | static_cast<ULONG>(c.b) << 16);
  return p;
}
Picture BottomUp(Picture p) {
  p.bottomUp = true;
  return p;
}

// An 8-bit pattern whose pixel (x, y) is palette entry x; the palette a ramp of reds.
Picture Columns(int32_t edge) {
  const size_t stride = static_cast<size_t>(edge);
  std::vector<uint8_t> rows(stride * edge);
  std::vector<Rgb> palette;
  for (int32_t x = 0; x < edge; ++x) palette.push_back({static_cast<uint8_t>(10 * (x + 1)), 0, 0});
  for (int32_t y = 0; y < edge; ++y)
    for (int32_t x = 0; x < edge; ++x) rows[y * stride + x] = static_cast<uint8_t>(x);
  return Pattern(BMF_8BPP, edge, edge, rows, palette);
}

// The pattern brush record of a page and the colour record of its fill.
struct Sent {
  uint8_t flags = 0, edge = 0;
  std::vector<uint8_t> tile;
  std::string color;
  bool ok = false;
};

class BrushTest : public JobTest {
 protected:
  std::vector<std::vector<zuntdecode::Record>> Print(const std::vector<Operation>& ops, DEVMODEW* devmode = nullptr) {
    if (!StartJob(u"Brushes", devmode)) return {};
    EXPECT_TRUE(Play(harness::Page{ops}));
    zuntdecode::Options keep;
    keep.keepRecordBytes = true;
    const auto decoded = EndJob(keep);
    EXPECT_TRUE(decoded.ok()) << decoded.dump;
    std::vector<std::vector<zuntdecode::Record>> out;
    for (const auto& page : decoded.pages) out.emplace_back(page.records.begin() + 1, page.records.end() - 1);
    return out;
  }
  Sent Fill(const Operation& op, DEVMODEW* devmode = nullptr) {
    Sent s;
    const auto pages = Print({op}, devmode);
    if (pages.size() != 1) return s;
    for (const auto& r : pages[0]) {
      if (r.opcode == 0x40 && (r.bytes[1] & 0x80) && s.tile.empty()) {
        s.flags = r.bytes[1];
        s.edge = r.bytes[2];
        const size_t length = r.bytes[4] | r.bytes[5] << 8;
        s.tile.assign(r.bytes.begin() + 6, r.bytes.begin() + 6 + length);
      }
      if (r.opcode == 0x30 && s.color.empty()) s.color = r.text;
    }
    s.ok = !s.tile.empty();
    return s;
  }
};

std::vector<uint8_t> MonoRow(const Sent& s, int y) {
  return {s.tile.begin() + 4 * y, s.tile.begin() + 4 * y + 4};
}
// Blue, green, red of a colour tile's pixel.
std::array<uint8_t, 3> Pixel(const Sent& s, int x, int y) {
  const size_t at = static_cast<size_t>(y) * 96 + 3 * x;
  return {s.tile[at], s.tile[at + 1], s.tile[at + 2]};
}

const std::vector<uint8_t> kChecker{0xAA, 0x55, 0xAA, 0x55, 0xAA, 0x55, 0xAA, 0x55};
const std::vector<Rgb> kBlackWhite{{0, 0, 0}, {255, 255, 255}};

// One-bit patterns and hatches become two-colour tiles: the source bits inverted and
// doubled, a hatch enlarged four times with its lines in the brush's colour.
TEST_F(BrushTest, TwoColourTiles) {
  const Sent checker = Fill(FillWith(Pattern(BMF_1BPP, 8, 8, kChecker, kBlackWhite)));
  ASSERT_TRUE(checker.ok);
  EXPECT_EQ(checker.flags, 0x80);
  EXPECT_EQ(checker.edge, 32);
  ASSERT_EQ(checker.tile.size(), 128u);
  for (int y = 0; y < 32; ++y)
    EXPECT_EQ(MonoRow(checker, y), std::vector<uint8_t>(4, y % 4 < 2 ? 0x33 : 0xCC)) << "row " << y;
  // Tile bits of 1 are the source's 0 bits: entry 0 of the pattern's colours.
  EXPECT_EQ(checker.color, "color fg #000000 bg #FFFFFF");

  const Sent bottomUp = Fill(FillWith(BottomUp(Pattern(BMF_1BPP, 8, 8, kChecker, kBlackWhite))));
  EXPECT_EQ(bottomUp.tile, checker.tile);

  const Sent cross = Fill(FillWith(std::nullopt, HS_CROSS));
  ASSERT_TRUE(cross.ok);
  const std::vector<uint8_t> line(4, 0xFF), gap{0x00, 0x00, 0xF0, 0x00};
  for (int y = 0; y < 32; ++y) EXPECT_EQ(MonoRow(cross, y), y >= 16 && y < 20 ? line : gap) << "row " << y;
  EXPECT_EQ(cross.color, "color fg #0000C8 bg #FFFFFF");

  // A one-bit pattern of another size is laid as it is, inverted: 3 x 3 with its top-left
  // pixel set.
  const Sent odd = Fill(FillWith(Pattern(BMF_1BPP, 3, 3, {0x80, 0, 0}, kBlackWhite)));
  ASSERT_TRUE(odd.ok);
  for (int y = 0; y < 32; ++y)
    for (int x = 0; x < 32; ++x) {
      const bool set = (odd.tile[4 * y + x / 8] >> (7 - x % 8)) & 1;
      ASSERT_EQ(set, !(x % 3 == 0 && y % 3 == 0)) << x << "," << y;
    }
}

// A 24-bit 8 x 8 pattern of at most two colours is a two-colour tile; a third colour
// makes it a 24-bit tile.
TEST_F(BrushTest, TwentyFourBitPatternsOfTwoColoursOrMore) {
  std::vector<uint8_t> rows(24 * 8);
  for (size_t i = 0; i < rows.size(); i += 3) rows[i] = 0x40, rows[i + 1] = 0x80, rows[i + 2] = 0xC0;  // B G R
  const Sent one = Fill(FillWith(Pattern(BMF_24BPP, 8, 8, rows)));
  ASSERT_TRUE(one.ok);
  EXPECT_EQ(one.flags, 0x80);
  EXPECT_EQ(one.tile, std::vector<uint8_t>(128, 0xFF));
  EXPECT_EQ(one.color, "color fg #C08040 bg #000000");

  rows[3 * 9] = 0xFF;  // a second colour at (1, 1)
  const Sent two = Fill(FillWith(Pattern(BMF_24BPP, 8, 8, rows)));
  ASSERT_TRUE(two.ok);
  EXPECT_EQ(two.flags, 0x80);
  EXPECT_EQ(MonoRow(two, 2), (std::vector<uint8_t>{0xCF, 0xFF, 0xCF, 0xFF}));

  rows[3 * 20 + 1] = 0x00;  // a third
  const Sent three = Fill(FillWith(Pattern(BMF_24BPP, 8, 8, rows)));
  ASSERT_TRUE(three.ok);
  EXPECT_EQ(three.flags, 0x81);
  ASSERT_EQ(three.tile.size(), 3072u);
  EXPECT_EQ(Pixel(three, 0, 0), (std::array<uint8_t, 3>{0x40, 0x80, 0xC0}));
  EXPECT_EQ(Pixel(three, 9, 9), (std::array<uint8_t, 3>{0xFF, 0x80, 0xC0}));
  EXPECT_EQ(three.color, "color fg #000000 bg #FFFFFF");
}

// Under the user's colour balance a 24-bit tile's pixels are sent as the balance makes
// them, as a two-colour tile's colours are: a brighter page brightens its patterns.
TEST_F(BrushTest, TheColourBalanceReachesThePatterns) {
  std::vector<uint8_t> rows(24 * 8);
  for (size_t i = 0; i < rows.size(); i += 3) rows[i] = 0x40, rows[i + 1] = 0x80, rows[i + 2] = 0xC0;
  rows[3 * 9] = 0xFF;
  std::vector<BYTE> brighter = DefaultRecordWith({{ITM_zdmBrightness, 20}});
  auto* balanced = reinterpret_cast<DEVMODEW*>(brighter.data());

  const Sent two = Fill(FillWith(Pattern(BMF_24BPP, 8, 8, rows)));
  const Sent twoBright = Fill(FillWith(Pattern(BMF_24BPP, 8, 8, rows)), balanced);
  ASSERT_TRUE(two.ok && twoBright.ok);
  EXPECT_EQ(twoBright.tile, two.tile);
  EXPECT_NE(twoBright.color, two.color);

  rows[3 * 20 + 1] = 0x00;
  const Sent three = Fill(FillWith(Pattern(BMF_24BPP, 8, 8, rows)));
  const Sent threeBright = Fill(FillWith(Pattern(BMF_24BPP, 8, 8, rows)), balanced);
  ASSERT_TRUE(three.ok && threeBright.ok);
  ASSERT_EQ(threeBright.tile.size(), three.tile.size());
  for (auto [x, y] : {std::pair{0, 0}, {9, 9}, {20, 2}}) {
    const auto plain = Pixel(three, x, y), bright = Pixel(threeBright, x, y);
    for (int c = 0; c < 3; ++c) EXPECT_GE(bright[c], plain[c]) << x << "," << y;
    EXPECT_NE(bright, plain) << x << "," << y;
  }
  // The brush as drawn is untouched: the next page without the balance sends it as before.
  EXPECT_EQ(Fill(FillWith(Pattern(BMF_24BPP, 8, 8, rows))).tile, three.tile);
}

// Colour tiles of each format: pixels as blue, green, red, an 8 x 8 pattern laid four
// times each way, 8- and 24-bit patterns of other sizes resampled by the engine, the
// others laid as they are, bottom-up rows read in picture order.
TEST_F(BrushTest, ColourTilesOfEachFormat) {
  // 16 bits, each 5-bit channel times 255/32: 0x7FFF gives F7 F7 F7, 0x001F a blue of F7,
  // 0x4210 (16 in each channel) 7F 7F 7F, 0x0000 black.
  std::vector<uint8_t> rows16(16 * 8, 0);
  rows16[0] = 0xFF, rows16[1] = 0x7F;
  rows16[2] = 0x1F;
  rows16[6] = 0x10, rows16[7] = 0x42;
  const Sent sixteen = Fill(FillWith(Pattern(BMF_16BPP, 8, 8, rows16)));
  ASSERT_TRUE(sixteen.ok);
  EXPECT_EQ(Pixel(sixteen, 0, 0), (std::array<uint8_t, 3>{0xF7, 0xF7, 0xF7}));
  EXPECT_EQ(Pixel(sixteen, 8, 24), (std::array<uint8_t, 3>{0xF7, 0xF7, 0xF7}));
  EXPECT_EQ(Pixel(sixteen, 1, 0), (std::array<uint8_t, 3>{0xF7, 0x00, 0x00}));
  EXPECT_EQ(Pixel(sixteen, 2, 0), (std::array<uint8_t, 3>{0, 0, 0}));
  EXPECT_EQ(Pixel(sixteen, 3, 0), (std::array<uint8_t, 3>{0x7F, 0x7F, 0x7F}));

  // 4 bits: palette lookups, high nibble first.
  std::vector<uint8_t> rows4(4 * 8, 0x00);
  rows4[0] = 0x12;
  const std::vector<Rgb> four{{0, 0, 0}, {255, 0, 0}, {0, 0, 255}};
  const Sent nibbles = Fill(FillWith(Pattern(BMF_4BPP, 8, 8, rows4, four)));
  ASSERT_TRUE(nibbles.ok);
  EXPECT_EQ(nibbles.flags, 0x81);
  EXPECT_EQ(Pixel(nibbles, 0, 0), (std::array<uint8_t, 3>{0, 0, 255}));
  EXPECT_EQ(Pixel(nibbles, 1, 0), (std::array<uint8_t, 3>{255, 0, 0}));
  EXPECT_EQ(Pixel(nibbles, 17, 8), (std::array<uint8_t, 3>{255, 0, 0}));

  // 8 bits, 3 x 3 and 12 x 12: stretched to 8 x 8 and 32 x 32; each tile row runs through
  // the columns in order and shows every one of them.
  for (const int32_t edge : {3, 12}) {
    SCOPED_TRACE(edge);
    const Sent s = Fill(FillWith(Columns(edge)));
    ASSERT_TRUE(s.ok);
    const int side = edge == 3 ? 8 : 32;
    std::set<int> seen;
    for (int y = 0; y < 32; ++y)
      for (int x = 0; x < 32; ++x) {
        ASSERT_EQ(Pixel(s, x, y), Pixel(s, x % side, 0)) << x << "," << y;
        const int column = Pixel(s, x, y)[2] / 10 - 1;
        if (x % side) {
          ASSERT_GE(column, Pixel(s, x % side - 1, 0)[2] / 10 - 1);
        }
        seen.insert(column);
      }
    EXPECT_EQ(static_cast<int>(seen.size()), edge);
    EXPECT_EQ(Fill(FillWith(BottomUp(Columns(edge)))).tile, s.tile);
  }

  // 32 bits, 2 x 2: laid as it is, read within its rows; bottom-up the same.
  const std::vector<uint8_t> rows32{1, 2, 3, 0, 4, 5, 6, 0, 7, 8, 9, 0, 10, 11, 12, 0};
  const Sent small = Fill(FillWith(Pattern(BMF_32BPP, 2, 2, rows32)));
  ASSERT_TRUE(small.ok);
  EXPECT_EQ(Pixel(small, 0, 0), (std::array<uint8_t, 3>{1, 2, 3}));
  EXPECT_EQ(Pixel(small, 3, 0), (std::array<uint8_t, 3>{4, 5, 6}));
  EXPECT_EQ(Pixel(small, 30, 31), (std::array<uint8_t, 3>{7, 8, 9}));
  EXPECT_EQ(Fill(FillWith(BottomUp(Pattern(BMF_32BPP, 2, 2, rows32)))).tile, small.tile);
}

// A stroke and fill whose fill brush is a pattern goes as the fill, then the stroke: two
// path records, both under the fill's mix.
TEST_F(BrushTest, StrokeAndFillWithAPatternFillIsTwoRecords) {
  Operation op = FillWith(Pattern(BMF_1BPP, 8, 8, kChecker, kBlackWhite));
  op.kind = Operation::Kind::StrokeAndFillPath;
  op.mix = R2_XORPEN | (R2_COPYPEN << 8);
  const auto pages = Print({op});
  ASSERT_EQ(pages.size(), 1u);
  std::vector<std::string> paths, rops, brushes;
  for (const auto& r : pages[0]) {
    if (r.opcode == 0x11 || r.opcode == 0x12) paths.push_back(r.text);
    if (r.opcode == 0x31) rops.push_back(r.text);
    if (r.opcode == 0x40) brushes.push_back(r.text.substr(0, 19));
  }
  ASSERT_EQ(paths.size(), 2u);
  EXPECT_NE(paths[0].find("mode 1"), std::string::npos) << paths[0];
  EXPECT_NE(paths[1].find("mode 0"), std::string::npos) << paths[1];
  EXPECT_EQ(rops, std::vector<std::string>{"rop 0x66"});
  EXPECT_EQ(brushes, (std::vector<std::string>{"brush pattern 1-bit", "brush solid data 0"}));
}

// DrvRealizeBrush and DrvDitherColor as GDI calls them through the driver's hook table.
TEST_F(BrushTest, RealizeWithoutTranslationAndDitherColor) {
  using RealizeHook = BOOL(WINAPI*)(BRUSHOBJ*, SURFOBJ*, SURFOBJ*, SURFOBJ*, XLATEOBJ*, ULONG);
  using DitherHook = ULONG(WINAPI*)(DHPDEV, ULONG, ULONG, ULONG*);
  ASSERT_TRUE(StartJob(u"Brushes"));
  auto realize = reinterpret_cast<RealizeHook>(reinterpret_cast<void*>(driver_->Hook(INDEX_DrvRealizeBrush)));
  auto dither = reinterpret_cast<DitherHook>(reinterpret_cast<void*>(driver_->Hook(INDEX_DrvDitherColor)));
  ASSERT_TRUE(realize && dither);
  SURFOBJ* target = EngLockSurface(dc_->Surface());
  ASSERT_TRUE(target);

  // Without a translation a hatch is black on white.
  auto hatch = engine::Brush::Hatch(HS_VERTICAL, 0x0000FF, 0x00FF00);
  ASSERT_TRUE(realize(hatch->Get(), target, nullptr, nullptr, nullptr, HS_VERTICAL));
  const auto* brush = static_cast<const RealizedBrush*>(engine::AllocatedRbrush(hatch->Get()));
  ASSERT_TRUE(brush);
  EXPECT_EQ(brush->type, BRUSH_TWO_COLOR);
  EXPECT_EQ(brush->foregroundColor, 0x000000u);
  EXPECT_EQ(brush->backgroundColor, 0xFFFFFFu);
  EXPECT_EQ((std::vector<uint8_t>(BrushTile(*brush), BrushTile(*brush) + 4)), (std::vector<uint8_t>{0, 0, 0xF0, 0}));

  // An 8-bit lookup past the translation's entries is black.
  std::vector<uint8_t> rows(64, 0);
  rows[0] = 1;
  HSURF bitmap = reinterpret_cast<HSURF>(EngCreateBitmap({8, 8}, 8, BMF_8BPP, BMF_TOPDOWN, nullptr));
  SURFOBJ* pattern = EngLockSurface(bitmap);
  std::copy(rows.begin(), rows.end(), static_cast<uint8_t*>(pattern->pvScan0));
  const ULONG entries[1] = {0x00FF00};
  auto table = engine::Xlate::Table(entries);
  auto patterned = engine::Brush::Pattern(pattern);
  ASSERT_TRUE(realize(patterned->Get(), target, pattern, nullptr, table->Get(), HS_DDI_MAX));
  const auto* tile = static_cast<const RealizedBrush*>(engine::AllocatedRbrush(patterned->Get()));
  ASSERT_TRUE(tile);
  EXPECT_EQ(tile->type, BRUSH_COLOR_TILE);
  const uint8_t* px = BrushTile(*tile);
  EXPECT_EQ((std::vector<uint8_t>(px, px + 6)), (std::vector<uint8_t>{0, 0, 0, 0, 0xFF, 0}));

  // Not a hatch and no pattern; a hatch past the six: nothing.
  EXPECT_FALSE(realize(patterned->Get(), target, nullptr, nullptr, nullptr, HS_DDI_MAX));
  EXPECT_FALSE(realize(patterned->Get(), target, nullptr, nullptr, nullptr, 7));
  EngUnlockSurface(pattern);
  EngDeleteSurface(bitmap);
  EngUnlockSurface(target);

  for (const ULONG rgb : {0x000000u, 0xFFFFFFu, 0x123456u, 0xFF0000u}) {
    ULONG out = 0;
    EXPECT_EQ(dither(dc_->Pdev(), DM_DEFAULT, rgb, &out), static_cast<ULONG>(DCR_HALFTONE)) << rgb;
  }
  EndJob();
}

}  // namespace
}  // namespace zunt::test
