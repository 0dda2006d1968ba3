// Glyph bitmap compression, read back by the decoder's decompressor, and the fixed-point
// helpers of the text metrics.
#include "text/fixed_point.h"
#include "text/glyph_compress.h"
#include "zunt_decode.h"

#include "engine/engine.h"

#include <cmath>
#include <cstdint>
#include <gtest/gtest.h>
#include <vector>

namespace {

using Bytes = std::vector<std::uint8_t>;

// Packs bitmaps with GlyphCompress and GlyphCompressBitmap, unpacks them with the decoder and
// expects the same bytes back; hand-written packets pin the format and the refusals. Compress runs
// the packer in a buffer with guard bytes behind the capacity and returns just the packed part,
// empty when the result is 0 or negative. Decompress reports a refusal as a test failure, so tests
// that expect one call the decoder directly. The last test is independent of these and pins the
// integer angle, length and sine helpers and their tables.
Bytes Compress(const Bytes& in, std::uint32_t capacity, std::int32_t* result) {
  Bytes out(capacity + 8, 0xEE);
  *result = GlyphCompress(in.data(), static_cast<std::uint32_t>(in.size()), out.data(), capacity);
  // Nothing is written past the capacity.
  for (std::size_t i = capacity; i < out.size(); ++i) EXPECT_EQ(out[i], 0xEE) << i;
  out.resize(*result > 0 ? static_cast<std::size_t>(*result) : 0);
  return out;
}

// The packets do not carry bitmapBytes: zeros at the end of a bitmap are left out when packing and
// come back by filling up to this size.
Bytes Decompress(const Bytes& packed, std::size_t bitmapBytes) {
  Bytes out;
  std::string fault;
  EXPECT_TRUE(zuntdecode::DecompressGlyph(packed.data(), packed.size(), bitmapBytes, out, &fault)) << fault;
  return out;
}

Bytes Cat(std::initializer_list<Bytes> parts) {
  Bytes all;
  for (const Bytes& p : parts) all.insert(all.end(), p.begin(), p.end());
  return all;
}

TEST(GlyphCompressTest, PacketsOfTheExamplesAndTheExtensions) {
  struct Case {
    const char* name;
    Bytes in, out;
  };
  // A packet's first byte holds a run flag in bit 7, the count of zeros before it in bits 3 to 6
  // and a length in bits 0 to 2, counted from 1 for a literal and from 2 for a run. So 0x9A is
  // three zeros, then a run of 4. A field at its maximum, 15 or 7, goes on in extension bytes,
  // zeros first, and an extension of 0xFF takes another byte: a run of 264 is 2 + 7 + 255 + 0,
  // hence 0x87, 0xFF, 0x00.
  const Case cases[] = {
      {"zeros, run, literal, zeros", {0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF, 0x12, 0x34, 0, 0, 0x56},
       {0x9A, 0xFF, 0x01, 0x12, 0x34, 0x10, 0x56}},
      {"three before a zero", {0xAA, 0xBB, 0xBB, 0xBB, 0, 0xCC}, {0x00, 0xAA, 0x81, 0xBB, 0x08, 0xCC}},
      {"three inside a literal", {0xAA, 0xBB, 0xBB, 0xBB, 0xCC}, {0x04, 0xAA, 0xBB, 0xBB, 0xBB, 0xCC}},
      {"twenty zeros, ten 07", Cat({Bytes(20, 0), Bytes(10, 7)}), {0xFF, 0x05, 0x01, 0x07}},
      {"one byte", {0xFF}, {0x00, 0xFF}},
      {"zeros only", Bytes(5, 0), {}},
      {"a run of 264", Bytes(264, 9), {0x87, 0xFF, 0x00, 0x09}},
      {"270 zeros before a packet", Cat({Bytes(270, 0), {0x42}}), {0x78, 0xFF, 0x00, 0x42}},
      {"a literal of eight", {1, 2, 3, 4, 5, 6, 7, 8}, {0x07, 0x00, 1, 2, 3, 4, 5, 6, 7, 8}},
      {"a literal before a run of four", {1, 2, 2, 2, 2}, {0x00, 0x01, 0x82, 0x02}},
      {"three at the end", {1, 3, 3, 3}, {0x03, 1, 3, 3, 3}},
      {"trailing zeros", {5, 5, 5, 0, 0, 0}, {0x81, 0x05}},
  };
  for (const Case& c : cases) {
    std::int32_t result = 0;
    const Bytes out = Compress(c.in, 1024, &result);
    EXPECT_EQ(out, c.out) << c.name;
    EXPECT_EQ(result, static_cast<std::int32_t>(c.out.size())) << c.name;
    EXPECT_EQ(Decompress(out, c.in.size()), c.in) << c.name;
  }
}

TEST(GlyphCompressTest, OutputBeyondTheCapacityIsRefused) {
  // Incompressible: a literal of 16 needs 18 bytes, more than the raw size rounded to 4.
  Bytes in;
  for (int i = 1; i <= 16; ++i) in.push_back(static_cast<std::uint8_t>(i));
  std::int32_t result = 0;
  Compress(in, 16, &result);
  EXPECT_EQ(result, -1);
  Compress(in, 18, &result);
  EXPECT_EQ(result, 18);
  // Every byte is checked: a header that fits, its extension that does not.
  Compress(Bytes(264, 9), 2, &result);
  EXPECT_EQ(result, -1);
  Bytes out(16);
  // Where GlyphCompress answers -1 for lack of room, the bitmap call answers 0; a bitmap without
  // rows gives 0 as well.
  EXPECT_EQ(GlyphCompressBitmap(nullptr, in.data(), out.data(), 16, 4, 4), 0);  // sent raw
  EXPECT_EQ(GlyphCompressBitmap(nullptr, in.data(), out.data(), 16, 0, 4), 0);
  const Bytes run(16, 3);
  // The run spans both rows: 16 bytes are 2 + 7 + 7, so the extension is 7.
  EXPECT_EQ(GlyphCompressBitmap(nullptr, run.data(), out.data(), 16, 2, 8), 3);  // 87 0x07 03
}

TEST(GlyphCompressTest, DecompressionRefusesPacketsBeyondTheBitmapOrCutOff) {
  Bytes out;
  EXPECT_FALSE(zuntdecode::DecompressGlyph(Bytes{0x81, 0x05}.data(), 2, 2, out, nullptr));  // 3 bytes into 2
  // From here on the bitmap has room for 100 bytes, so the refusal can only come from the input
  // ending early.
  EXPECT_FALSE(zuntdecode::DecompressGlyph(Bytes{0x07, 0xFF}.data(), 2, 100, out, nullptr));  // extension cut
  EXPECT_FALSE(zuntdecode::DecompressGlyph(Bytes{0x02, 0x01}.data(), 2, 100, out, nullptr));  // literal cut
  EXPECT_FALSE(zuntdecode::DecompressGlyph(Bytes{0x80}.data(), 1, 100, out, nullptr));        // no payload
}

// Every glyph of DejaVu Sans at three sizes, as the engine's FreeType delivers it: what
// the printer rebuilds is that bitmap.
TEST(GlyphCompressTest, EveryGlyphOfAFaceComesBackAsFreeTypeDrewIt) {
  std::size_t compressed = 0, raw = 0, total = 0;
  for (double em : {13.0, 42.0, 167.0}) {
    auto font = zunt::engine::Font::Open("DejaVuSans.ttf", em);
    ASSERT_NE(font, nullptr);
    // The loop has no bound of its own; it ends at the first glyph index the engine does not
    // deliver.
    for (HGLYPH g = 0;; ++g) {
      GLYPHDATA* gd = nullptr;
      if (FONTOBJ_cGetGlyphs(font->Get(), FO_GLYPHBITS, 1, &g, reinterpret_cast<PVOID*>(&gd)) != 1) break;
      const GLYPHBITS* gb = gd->gdf.pgb;
      // Rows are padded to whole bytes at one bit per pixel: 13 pixels take 2 bytes.
      const auto rowBytes = static_cast<std::uint32_t>((gb->sizlBitmap.cx + 7) / 8);
      const auto rows = static_cast<std::uint32_t>(gb->sizlBitmap.cy);
      // The capacity is the raw size rounded up to 4, so 13 bytes allow 16.
      const std::uint32_t n = rowBytes * rows, capacity = (n + 3) & ~3u;
      const Bytes bits(gb->aj, gb->aj + n);
      // The extra byte keeps the buffer from being empty when n is 0.
      Bytes out(capacity + 1);
      const std::int32_t m = GlyphCompressBitmap(nullptr, bits.data(), out.data(), capacity, rows, rowBytes);
      ++total;
      // 0 means the glyph goes out raw, so there are no packets to read back.
      if (m == 0) {
        ++raw;
        continue;
      }
      ++compressed;
      out.resize(static_cast<std::size_t>(m));
      ASSERT_EQ(Decompress(out, n), bits) << "glyph " << g << " at " << em;
    }
  }
  // Guards against the open loop ending early, which would let the test pass on a few glyphs.
  EXPECT_GT(total, 15000u);  // DejaVu Sans has some 6,000 glyphs
  EXPECT_GT(compressed, raw);
}

TEST(FixedPointTest, AnglesHypotenusesSinesAndProducts) {
  struct Angle {
    int x, y, degrees;
  };
  for (const Angle& a : {Angle{100, 0, 0}, {0, 100, 90}, {-100, 0, 180}, {0, -100, -90}, {100, 100, 45},
                         {100, 57, 30}, {-100, -100, -135}, {57, 100, 60}, {-100, 57, 150}, {100, -57, -30},
                         {0x10064, 0, 0} /* the low 16 bits: 100 */})
    EXPECT_EQ(FxAngleOf(a.x, a.y), a.degrees) << a.x << "," << a.y;
  // Every whole degree of a vector of length 30,000 comes back.
  for (int d = -179; d <= 180; ++d) {
    const double r = d * 3.14159265358979323846 / 180;
    // The length of 30,000 keeps both coordinates within a signed 16-bit value, as just the low 16
    // bits count. The loop starts at -179 because the direction of -180 is reported as 180.
    EXPECT_EQ(FxAngleOf(static_cast<int>(std::lround(30000 * std::cos(r))), static_cast<int>(std::lround(30000 * std::sin(r)))), d);
  }
  EXPECT_EQ(FxIntHypot(3, 4), 5);
  // The root is about 1.41, yet 2 is expected: neither truncation nor rounding to nearest would
  // do.
  EXPECT_EQ(FxIntHypot(1, 1), 2);
  EXPECT_EQ(FxIntHypot(0, -7), 7);
  EXPECT_EQ(FxIntHypot(-9, 0), 9);
  // The squares, 9e10 and 16e10, do not fit in 32 bits.
  EXPECT_EQ(FxIntHypot(300000, 400000), 500000);
  EXPECT_EQ(FxSinDeg(30), 8192);
  // Sines are scaled by 16,384. This one is about 5,871.5005, so recomputing it with rounding to
  // nearest would give 5,872 and change the result.
  EXPECT_EQ(FxSinDeg(21), 5871);
  EXPECT_EQ(FxSinDeg(270), -16384);
  EXPECT_EQ(FxSinDeg(180), 0);
  EXPECT_EQ(FxCosDeg(0), 16384);
  EXPECT_EQ(FxCosDeg(90), 0);
  EXPECT_EQ(FxCosDeg(180), -16384);
  EXPECT_EQ(FxCosDeg(330), 14189);
  // The product -2.5 becomes -2, not -3.
  EXPECT_EQ(FxFloatTimesInt(-0.25f, 10), -2);
  EXPECT_EQ(FxFloatTimesInt(0.5f, 5000), 2500);
  // A product too large for 32 bits stops at the maximum instead of wrapping.
  EXPECT_EQ(FxFloatTimesInt(1e30f, 5000), INT32_MAX);
  // The index counts tenths of a degree and the entry is close to the tangent times 32,768: for
  // 0.1 degrees about 57.2, stored as 57.
  EXPECT_EQ(AtanTable[1], 57);
  EXPECT_EQ(AtanTable[2], 114);
  EXPECT_EQ(AtanTable[3], 172);
  EXPECT_EQ(AtanTable[448], 32539);
  EXPECT_EQ(AtanTable[449], 32653);
  EXPECT_EQ(SinTable[90], 16384);
  EXPECT_EQ(FxAtanSearch(0, 450, 0), 0);
  // The upper bound, 450, is not itself an answer: even 32,767 gives 449. Below, 173 gives 3,
  // whose entry is 172.
  EXPECT_EQ(FxAtanSearch(0, 450, 32767), 449);
  EXPECT_EQ(FxAtanSearch(0, 450, 173), 3);
}

}  // namespace
