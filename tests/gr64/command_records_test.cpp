// The record writers, read back through the decoder: exact bytes for the small records,
// images in pieces and as grey, and a page of every record kind against its reviewed
// dump (ZUNT_UPDATE_GOLDEN=1 rewrites it).
#include "render.h"  // the renderer of zunthost render
#include "stream_fixture.h"

#include "raster/surface.h"

#include <cstdlib>
#include <fstream>
#include <gtest/gtest.h>
#include <memory>
#include <sstream>
#include <vector>

namespace zunt::test {
namespace {

using Bytes = std::vector<std::uint8_t>;

// The one record `draw` writes, read back.
class RecordTest : public StreamTest {
 protected:
  // Reading records[0] is guarded because a failed EXPECT lets the function go on: with no record
  // the caller gets empty bytes and fails its own comparison. Tests that index or slice the result
  // must assert its size first.
  Bytes One(const std::function<void()>& draw) {
    std::vector<zuntdecode::Record> records = RecordsOf(draw);
    EXPECT_EQ(records.size(), 1u);
    return records.empty() ? Bytes{} : records[0].bytes;
  }
};

// The expected records are all multiples of four bytes long, with multi-byte fields low byte
// first: a pen width of -3 is stored as 0xFD, 0xFF. Raster operation 0xF0 must come out as 0xCC,
// while 0x66 passes through unchanged.
TEST_F(RecordTest, SmallStateRecordsCarryTheirFieldsAndZeroSpareBytes) {
  struct Case {
    const char* name;
    std::function<void(OutputStream*)> write;
    Bytes expected;
  } cases[] = {
      {"patcopy as srccopy", [](OutputStream* s) { CmdRop(s, 0xF0); }, {0x31, 0xCC, 0, 0}},
      {"other rop as given", [](OutputStream* s) { CmdRop(s, 0x66); }, {0x31, 0x66, 0, 0}},
      {"background mode", [](OutputStream* s) { CmdBkMode(s, 2); }, {0x32, 2, 0, 0}},
      {"pen width", [](OutputStream* s) { CmdPenWidth(s, -3, 0xF0F0F0F0, 4); }, {0x33, 4, 0xFD, 0xFF, 0xF0, 0xF0, 0xF0, 0xF0}},
      {"pen style offset", [](OutputStream* s) { CmdPenStyleOffset(s, 9); }, {0x34, 9, 0, 0}},
      {"pen cap", [](OutputStream* s) { CmdPenCap(s, 2); }, {0x35, 2, 0, 0}},
      {"pen join", [](OutputStream* s) { CmdPenJoin(s, 2, 10 << 8); }, {0x36, 2, 0, 0, 0x00, 0x0A, 0, 0}},
      {"clip reset", [](OutputStream* s) { CmdClipReset(s); }, {0x37, 0, 0, 0}},
      {"fill rectangle", [](OutputStream* s) { CmdRect(s, {1, 2, 3, 4}, {1, 2, 3, 4}, RECT_FILL); },
       {0x10, 0, 1, 0, 40, 0, 0, 0, 1, 0, 0, 0, 2, 0, 0, 0, 3, 0, 0, 0, 4, 0, 0, 0,
        1, 0, 0, 0, 2, 0, 0, 0, 3, 0, 0, 0, 4, 0, 0, 0}},
      {"clip rectangle", [](OutputStream* s) { CmdRect(s, {-1, 0, 5, 6}, {}, RECT_CLIP); },
       {0x10, 0, 5, 0, 24, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF, 0, 0, 0, 0, 5, 0, 0, 0, 6, 0, 0, 0}},
  };
  for (const Case& c : cases) {
    Fresh();
    // The stream is passed to the case here, after Fresh(), because the table is built before the
    // loop. A stream captured in the table would date from before the first Fresh().
    EXPECT_EQ(One([&] { c.write(stream()); }), c.expected) << c.name;
  }
}

// Byte 1 is the record length: four header bytes plus three per colour, rounded up to four. One
// colour gives 7, so 8; two give 10, so 12; three give 13, so 16. The fourth initializer of the
// state is written first, then the third, then the fifth, so in the first case 0xFFFFFF doesn't
// appear in the record.
TEST_F(RecordTest, ColourRecordsHoldOneToThreeColoursLowByteFirst) {
  struct Case {
    ColorState state;
    Bytes expected;
  } cases[] = {
      {{13, 1, 0xFFFFFF, 0x112233, 0, 0, 0, 0}, {0x30, 8, 0x01, 0, 0x33, 0x22, 0x11, 0}},
      {{13, 2, 0x445566, 0x112233, 0, 0, 2, 1},
       {0x30, 12, 0x01 | 0x08 | 0x40 | 0x80, 0, 0x33, 0x22, 0x11, 0x66, 0x55, 0x44, 0, 0}},
      {{13, 2, 0x445566, 0x112233, 0x778899, 1, 3, 0},
       {0x30, 16, 0x01 | 0x08 | 0x10, 0, 0x33, 0x22, 0x11, 0x66, 0x55, 0x44, 0x99, 0x88, 0x77, 0, 0, 0}},
  };
  for (const Case& c : cases) {
    Fresh();
    EXPECT_EQ(One([&] { CmdColor(stream(), c.state); }), c.expected);
  }
}

// A brush record with its tile behind it.
struct BrushWithTile {
  // CmdBrush is handed only the brush, yet its record must hold the tile's bytes, so the tile has
  // to follow directly. A byte array needs no alignment, so no padding comes between the two; a
  // member inserted here would shift the data.
  RealizedBrush brush{};
  // Sized for the largest case, 32 by 32 pixels at three bytes each: 3072 bytes.
  std::uint8_t tile[32 * 32 * 3] = {};
};

TEST_F(RecordTest, BrushRecordsBySizeAndDepth) {
  struct Case {
    std::uint16_t type, bits, size;
    std::uint32_t hostIcm;
    std::uint8_t flags, edge;
    // Tile bytes in the record, without the six header bytes. A 32 by 32 tile takes 32 * 32 / 8 =
    // 128 bytes at one bit per pixel.
    std::uint32_t length;  // ~0u: no record
  } cases[] = {
      {BRUSH_SOLID, 0, 0, 0, 0x00, 0, 0},
      {BRUSH_TWO_COLOR, 1, 32, 1, 0xC0, 32, 128},
      {BRUSH_COLOR_TILE, 24, 32, 0, 0x81, 32, 3072},
      {BRUSH_COLOR_TILE, 1, 32, 0, 0x80, 32, 128},
      {BRUSH_COLOR_TILE, 8, 32, 0, 0, 0, ~0u},
      {7, 1, 32, 0, 0, 0, ~0u},
  };
  for (const Case& c : cases) {
    Fresh();
    auto b = std::make_unique<BrushWithTile>();
    b->brush.type = c.type;
    b->brush.bitsPerPixel = c.bits;
    b->brush.size = c.size;
    b->brush.hostColorManagement = c.hostIcm;
    // Since 7 is odd, any 256 consecutive bytes all differ, so a tile copied from a slightly wrong
    // offset can't match.
    for (std::size_t i = 0; i < sizeof b->tile; ++i) b->tile[i] = static_cast<std::uint8_t>(i * 7 + 1);
    if (c.length == ~0u) {
      EXPECT_EQ(CmdBrush(stream(), b->brush), nullptr);
      // A refusal must come before anything is queued; a half-written record would corrupt what
      // follows it in the stream.
      EXPECT_EQ(stream()->pending, 0u);
    } else {
      Bytes r = One([&] { CmdBrush(stream(), b->brush); });
      // The header and tile are padded together to a multiple of four: 6 + 128 becomes 136, 6 +
      // 3072 becomes 3080, and the solid brush's bare header becomes 8. This is an ASSERT because
      // the slices below would run past a shorter record.
      ASSERT_EQ(r.size(), (6 + c.length + 3) & ~3u);
      EXPECT_EQ(Bytes(r.begin(), r.begin() + 6), (Bytes{0x40, c.flags, c.edge, 1, static_cast<std::uint8_t>(c.length),
                                                        static_cast<std::uint8_t>(c.length >> 8)}));
      EXPECT_EQ(Bytes(r.begin() + 6, r.begin() + 6 + c.length), Bytes(b->tile, b->tile + c.length));
    }
  }
  EXPECT_TRUE(CmdBrushOrigin(stream(), pdev->solidBrush));
}

// Both records store their full length, name included, at byte 14. The name starts at byte 24 in
// the plain record and at byte 32 in the cached one. The five letters of "Arial" are filled up
// with zeros to eight bytes, which gives 32 and 40.
TEST_F(RecordTest, FontRecordsCarryTheFaceNameInWholeUnits) {
  TextFontDescriptor font{};
  font.textMethod = 2;
  font.textKind = 2;
  font.charSet = 128;
  font.pitchAndFamily = 0x31;
  font.weight = 700;
  font.escapement = 90;
  font.cellWidth = 40;
  font.cellHeight = 50;
  font.defaultChar = 0x30FB;
  std::memcpy(font.faceName, "Arial", 6);
  Bytes plain = One([&] { CmdFont(stream(), font); });
  EXPECT_EQ(plain, (Bytes{0x50, 0, 128, 0x31, 0x08, 0, 0xBC, 0x02, 90, 0, 40, 0, 50, 0, 32, 0,
                          0, 0, 0, 0, 0, 0, 0xFB, 0x30, 'A', 'r', 'i', 'a', 'l', 0, 0, 0}));
  Fresh();
  font.textMethod = 4;
  font.vertical = 1;
  font.simulatedItalic = 1;
  Bytes cached = One([&] { CmdFontCached(stream(), font); });
  ASSERT_EQ(cached.size(), 40u);
  EXPECT_EQ(Bytes(cached.begin(), cached.begin() + 6), (Bytes{0x56, 128, 0x31, 0, 0x81, 0x22}));
  EXPECT_EQ(Bytes(cached.begin() + 14, cached.begin() + 16), (Bytes{40, 0}));
  EXPECT_EQ(Bytes(cached.begin() + 16, cached.begin() + 20), Bytes(4, 0));
  EXPECT_EQ(Bytes(cached.begin() + 24, cached.begin() + 32), Bytes(8, 0));
  // Building the string from a bare pointer reads up to the first zero, so this also relies on the
  // name being zero-terminated inside the record.
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(cached.data()) + 32), "Arial");
}

// The source image of a test: rows of `stride` bytes, row r filled from r.
Bytes SourceRows(std::uint32_t stride, std::uint32_t rows) {
  // Row r starts at r * 31 and counts up by one per byte, modulo 256, so rows swapped or shifted
  // by one show up in a comparison.
  Bytes pixels(static_cast<std::size_t>(stride) * rows);
  for (std::size_t i = 0; i < pixels.size(); ++i) pixels[i] = static_cast<std::uint8_t>(i / stride * 31 + i % stride);
  return pixels;
}

// The rows start at 62 because the two palette entries of three bytes follow a 56-byte header. A
// row of 100 one-bit pixels needs 13 bytes, padded to 16, so ten rows end at 222 and two zero
// bytes bring the record to 224.
TEST_F(RecordTest, OneBitImageWithPaletteStartsItsRowsAt62) {
  const std::uint8_t palette[6] = {0, 0, 0, 0xFF, 0xFF, 0xFF};
  const std::uint32_t stride = 16, rows = 10;
  const Bytes source = SourceRows(stride, rows);
  Bytes reversed;
  // The decrement sits in the condition so the body sees 9 down to 0; with an unsigned counter, a
  // test for r >= 0 would never end.
  for (std::uint32_t r = rows; r-- > 0;)
    reversed.insert(reversed.end(), source.begin() + r * stride, source.begin() + (r + 1) * stride);
  // Top-down and bottom-up sources, in pieces and (print method 5) whole, give one record.
  for (std::uint32_t method : {0u, 5u})
    for (bool bottomUp : {false, true}) {
      Fresh();
      pdev->printMethod = method;
      // For a bottom-up source the pointer goes to the picture's top row, which is last in memory
      // (here at offset 144), and the rows are read backwards from there.
      const std::uint8_t* first = bottomUp ? reversed.data() + (rows - 1) * stride : source.data();
      Bytes r = One([&] { CmdImage(stream(), 5, 6, 100, 10, 0, 0, 100, rows, 0, first, palette, bottomUp); });
      ASSERT_EQ(r.size(), 224u) << method << bottomUp;
      EXPECT_EQ(r[2], 0x00);
      EXPECT_EQ(Bytes(r.begin() + 56, r.begin() + 62), Bytes(palette, palette + 6));
      EXPECT_EQ(Bytes(r.begin() + 62, r.begin() + 222), source);
      EXPECT_EQ(r[222], 0);
      EXPECT_EQ(r[223], 0);
    }
}

TEST_F(RecordTest, TwentyFourBitImagesStayColourOrBecomeGreyByTheJob) {
  // Blue, green, red pixels: red, green, blue, white, black.
  const std::uint8_t row[16] = {0, 0, 255, 0, 255, 0, 255, 0, 0, 255, 255, 255, 0, 0, 0, 0};
  // An image turns grey when either the machine or the job isn't colour, unless
  // IMAGE_FROM_BLT_SOURCE is set. Grey rows are padded too: five pixels take eight bytes. With the
  // usual weights, green comes to 149.7 and is expected as 149, so a change in rounding breaks
  // these cases.
  struct Case {
    std::uint32_t machineColor, color, flags;
    std::uint8_t byte2;
    Bytes rows;
  } cases[] = {
      {1, 2, 4, 0x24, Bytes(row, row + 16)},
      {0, 2, 4, 0x32, {76, 149, 29, 255, 0, 0, 0, 0}},
      {1, 1, 4, 0x32, {76, 149, 29, 255, 0, 0, 0, 0}},
      {0, 1, 4 | IMAGE_FROM_BLT_SOURCE, 0xA4, Bytes(row, row + 16)},  // only a plain 24-bit image turns grey
  };
  for (const Case& c : cases) {
    Fresh();
    pdev->machineColor = c.machineColor;
    pdev->color = c.color;
    pdev->rasterMode = 1;
    Bytes r = One([&] { CmdImage(stream(), 0, 0, 5, 1, 0, 0, 5, 1, c.flags, row, nullptr, FALSE); });
    ASSERT_EQ(r.size(), 56 + c.rows.size());
    EXPECT_EQ(r[2], c.byte2);
    EXPECT_EQ(r[3], 0x04);  // raster mode
    EXPECT_EQ(Bytes(r.begin() + 56, r.end()), c.rows);
  }
}

// A piece is as many whole rows as fit in 1,048,576 bytes. At 12,000 bytes a row that is 87, so
// 200 rows split into 87, 87 and 26; at 4,000 it is 262, so 600 rows split into 262, 262 and 76.
TEST_F(RecordTest, LargeImagesGoInPiecesOfWholeRowsUpTo1MiB) {
  struct Case {
    std::uint32_t machineColor, rows;
    // The image header travels in the first block, apart from its rows. The other 16 bytes there
    // and the 4 in the last block belong to the records before and after the image.
    std::vector<std::uint32_t> blocks;  // the page's 0xF5 blocks
  } cases[] = {
      // 12,000-byte rows: 87 a piece; the third piece finds more than 1 MiB pending.
      {1, 200, {16 + 56, 87 * 12000, 87 * 12000, 0, 26 * 12000 + 4}},
      // As grey, 4,000-byte rows: 262 a piece.
      {0, 600, {16 + 56, 262 * 4000, 262 * 4000, 0, 76 * 4000 + 4}},
  };
  for (const Case& c : cases) {
    Fresh();
    pdev->machineColor = c.machineColor;
    const Bytes source = SourceRows(12000, c.rows);
    JobHeader();
    // An ASSERT inside the lambda leaves only the lambda, so after a failure the page is still
    // finished and decoded.
    Page([&] { ASSERT_NE(CmdImage(stream(), 0, 0, 4000, c.rows, 0, 0, 4000, c.rows, 4, source.data(), nullptr, FALSE), nullptr); });
    zuntdecode::Decoded d = Decode();
    for (const std::string& e : d.errors) ADD_FAILURE() << e;
    ASSERT_EQ(d.pages.size(), 1u);
    EXPECT_EQ(d.pages[0].recordBlockLengths, c.blocks);
    ASSERT_EQ(d.pages[0].records.size(), 3u);
    const Bytes& image = d.pages[0].records[1].bytes;
    // Grey rows no longer match the source, so for that case only the block lengths are checked.
    if (c.machineColor) {
      EXPECT_EQ(Bytes(image.begin() + 56, image.end()), source);
    }
  }
}

TEST_F(RecordTest, TextAndGlyphRecordsRefuseCountsTheirFieldsCannotHold) {
  const RECTL box{0, 0, 10, 10};
  const std::uint16_t codes[2] = {'A', 'B'};
  const std::int16_t advances[2] = {10, 10};
  const std::uint8_t data[8] = {1, 2, 3, 4, 5, 6, 7, 8};
  EXPECT_EQ(CmdCharString(stream(), box, 0, 0, codes, advances, 2, 3), nullptr);
  EXPECT_EQ(CmdGlyph(stream(), TRUE, box, 0, 'A', 0, 0, 0, 0, 8, 8, data, 4, 8, 0), nullptr);  // exact > padded
  EXPECT_EQ(CmdGlyphDownload(stream(), 0, 'A', 8, 8, data, 0, 0, 0), nullptr);
  EXPECT_EQ(CmdGlyphDownload(stream(), 0, 'A', 8, 8, nullptr, 8, 8, 0), nullptr);
  EXPECT_EQ(CmdImage(stream(), 0, 0, 0, 0, 0, 0, 0, 5, 4, data, nullptr, FALSE), nullptr);  // no row bytes
  EXPECT_EQ(CmdRect(stream(), box, box, 3), nullptr);
  // No Fresh() comes between the calls above, so this one check covers them all.
  EXPECT_EQ(stream()->pending, 0u);
}

std::string GoldenPath(const std::string& name) { return std::string(ZUNT_GR64_TEST_DATA) + "/" + name; }

TEST_F(RecordTest, APageOfEveryRecordKindDecodesToItsReviewedDump) {
  const RECTL box{10, 20, 110, 70};
  const std::uint16_t codes[3] = {'Z', 'U', 'N'};
  const std::int16_t advances[3] = {30, 31, 0};
  const std::uint8_t glyph[12] = {0xF0, 0x0F, 0xAA, 0x55, 1, 2, 3, 4, 5, 6, 7, 0};
  // The first nine of those bytes as one literal packet (header, length extension); the
  // printer fills the rest with zeros.
  const std::uint8_t packed[12] = {0x07, 0x01, 0xF0, 0x0F, 0xAA, 0x55, 1, 2, 3, 4, 5, 0};
  const std::uint8_t outline[20] = {4, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 16, 0, 0, 0};
  const GlyphStringItem items[3] = {{0, 0, 0x41}, {24, 0, 0x42}, {24, -1, 0x43}};
  const std::uint8_t palette4[48] = {0, 0, 0, 255, 255, 255};
  // Three rows of 24 pixels at four bits, 12 bytes each; the call below stretches them to a height
  // of six.
  const Bytes pixels = SourceRows(12, 3);
  TextFontDescriptor font{};
  font.textMethod = 2;
  font.textKind = 2;
  font.weight = 400;
  font.cellHeight = 100;
  font.cellWidth = 50;
  std::memcpy(font.faceName, "Courier New", 12);
  ColorState colors{13, 2, 0xFFFFFF, 0x0000FF, 0, 0, 2, 0};
  RealizedBrush solid{};
  JobHeader();
  // The order and arguments of these calls are part of the golden dump, so any change here means
  // rewriting and reviewing it again.
  Page([&] {
    CmdRop(stream(), 0xF0);
    CmdBkMode(stream(), 1);
    CmdColor(stream(), colors);
    CmdBrush(stream(), solid);
    CmdPenWidth(stream(), 3, 0xFFFFFFFF, 1);
    CmdPenStyleOffset(stream(), 0);
    CmdPenCap(stream(), 1);
    CmdPenJoin(stream(), 2, 10 << 8);
    CmdClipReset(stream());
    CmdRect(stream(), box, box, RECT_CLIP);
    CmdRect(stream(), box, box, RECT_FILL);
    CmdImage(stream(), 10, 20, 24, 6, 0, 0, 24, 3, 1, pixels.data(), palette4, FALSE);
    CmdFont(stream(), font);
    CmdChar(stream(), box, 10, 60, 'Z');
    CmdCharOutline(stream(), box, 10, 60, 'U', outline, sizeof outline);
    CmdCharString(stream(), box, 10, 60, codes, advances, 3, 3);
    CmdCharString(stream(), box, 10, 60, codes, advances, 3, 1);
    CmdFontCached(stream(), font);
    // 12 is the padded length and 11 the exact one: two packet header bytes and nine literals.
    // Unpacked, the 16 by 6 glyph takes 12 bytes, the last three of them filled with zeros.
    CmdGlyph(stream(), TRUE, box, 1, 'A', 10, 60, 0, -20, 16, 6, packed, 12, 11, 2);
    CmdGlyph(stream(), FALSE, box, 0, 'B', 10, 60, 0, 0, 0, 0, nullptr, 0, 0, 0);
    CmdGlyphDownload(stream(), 1, 'C', 16, 6, glyph, 12, 12, 0);
    CmdGlyphString(stream(), box, 1, 10, 60, items, 3);
  });
  KeepSample("every_record.zunt");
  zuntdecode::Decoded d = Decode();
  for (const std::string& e : d.errors) ADD_FAILURE() << e;
  const std::string golden = GoldenPath("every_record.dump");
  // Any value of the variable triggers the rewrite, even an empty one. The run then skips the
  // comparison, but decoding errors reported above still fail it.
  if (std::getenv("ZUNT_UPDATE_GOLDEN")) {
    std::ofstream(golden, std::ios::binary) << d.dump;
    GTEST_SKIP() << "rewrote " << golden;
  }
  std::ifstream in(golden, std::ios::binary);
  std::stringstream expected;
  expected << in.rdbuf();
  // A golden file that can't be opened reads as empty, so this stops with its path instead of a
  // diff against nothing.
  ASSERT_FALSE(expected.str().empty()) << golden;
  EXPECT_EQ(d.dump, expected.str());
}


// A one-bit halftone drawn back at a lower resolution keeps its grey: each pixel of the
// picture is the mean of the dots it covers (sampling one dot of a fine checkerboard gave
// solid black or white).
TEST_F(RecordTest, ARenderAtALowerResolutionAveragesTheDotsItShrinks) {
  namespace raster = zunt::raster;
  // 600 dots take 75 bytes and the extra one makes 76, already a multiple of four, so the rounding
  // below leaves it unchanged.
  constexpr std::uint32_t kSide = 600, kStride = kSide / 8 + 1;  // rows padded to 4 bytes
  std::vector<std::uint8_t> checkerboard(std::size_t{(kStride + 3) / 4 * 4} * kSide);
  const std::size_t stride = (kStride + 3) / 4 * 4;
  // Even and odd rows are each other's complement, which makes the checkerboard; the padding byte
  // of each row stays zero.
  for (std::uint32_t y = 0; y < kSide; ++y)
    for (std::uint32_t x = 0; x < kSide / 8; ++x) checkerboard[y * stride + x] = y % 2 ? 0x55 : 0xAA;
  const std::uint8_t blackWhite[6] = {0, 0, 0, 0xFF, 0xFF, 0xFF};
  JobHeader();
  Page([&] { ASSERT_NE(CmdImage(stream(), 0, 0, kSide, kSide, 0, 0, kSide, kSide, 0, checkerboard.data(), blackWhite, FALSE), nullptr); });
  // 100 and 50 dpi shrink 6 by 6 and 12 by 12 dots to a pixel, while 7 dpi gives about 85.7 dots a
  // side, so pixel edges fall between dots.
  for (const int dpi : {100, 50, 7}) {
    SCOPED_TRACE(dpi);
    zuntrender::Options options;
    options.dpi = dpi;
    int pages = 0;
    const std::vector<std::string> errors =
        zuntrender::Render(channel.bytes.data(), channel.bytes.size(), options, [&](int, zuntrender::RenderedPage& page) {
          ++pages;
          ASSERT_TRUE(page.picture.Valid());
          const raster::Surface& s = page.picture.View();
          const std::int32_t side = static_cast<std::int32_t>(kSide) * dpi / 600;
          for (std::int32_t y = 0; y + 1 < side; ++y)  // the last row and column may be cut
            for (std::int32_t x = 0; x + 1 < side; ++x) {
              const raster::Rgb c = raster::PixelToRgb(s, raster::ReadPixel(s, x, y));
              // Half black and half white averages 127.5; the margin of 8 allows for uneven cover
              // at the edges but rejects a sampled 0 or 255.
              ASSERT_NEAR(c.g, 128, 8) << x << "," << y;
            }
        });
    // The message is evaluated only when the check fails, so front() is not called on an empty
    // list.
    EXPECT_TRUE(errors.empty()) << errors.front();
    // Without this count, a render that never calls back would pass with no pixel checked.
    EXPECT_EQ(pages, 1);
  }
}

}  // namespace
}  // namespace zunt::test
