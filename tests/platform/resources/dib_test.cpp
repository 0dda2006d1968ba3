// The reader of outside pictures and scripts: damaged headers, colour tables and archives
// are refused; compressed runs that leave the picture are cut.
#include "gdi/dib.h"
#include "resources/resource_script.h"

#include <cstring>
#include <functional>
#include <gtest/gtest.h>
#include <vector>

namespace {

using zunt::win::gdi::DibView;
namespace raster = zunt::raster;

// A packed DIB: header, `colors` table entries, then `pixels`.
std::vector<BYTE> PackedDib(LONG width, LONG height, WORD bits, DWORD compression, DWORD colors,
                            std::vector<BYTE> pixels) {
  BITMAPINFOHEADER h{};
  h.biSize = sizeof h;
  h.biWidth = width;
  h.biHeight = height;
  h.biPlanes = 1;
  h.biBitCount = bits;
  h.biCompression = compression;
  // A run-length stream's length cannot be worked out from width and height, so the header carries
  // the byte count of whatever pixels were passed in.
  h.biSizeImage = static_cast<DWORD>(pixels.size());
  h.biClrUsed = colors;
  std::vector<BYTE> out(sizeof h);
  std::memcpy(out.data(), &h, sizeof h);
  // Entries are in blue, green, red, reserved order. The casts wrap past entry 6: 7 * 40 = 280 is
  // stored as 24.
  for (DWORD i = 0; i < colors; ++i) out.insert(out.end(), {BYTE(i * 40), BYTE(i * 20), BYTE(i * 10), 0});
  out.insert(out.end(), pixels.begin(), pixels.end());
  return out;
}

// Needs at least 40 bytes in `dib`, and the reference dies once the vector reallocates.
BITMAPINFOHEADER& Header(std::vector<BYTE>& dib) { return *reinterpret_cast<BITMAPINFOHEADER*>(dib.data()); }

TEST(Dib, DamagedHeadersAreRefused) {
  // Three 8-bit pixels pad to a 4-byte row, so two rows take 8 bytes; with the 40-byte header and
  // four 4-byte colours the block is 64 bytes.
  const std::vector<BYTE> good = PackedDib(3, 2, 8, BI_RGB, 4, std::vector<BYTE>(8, 1));
  DibView view;
  // The undamaged block has to pass first, or the refusals below would prove nothing.
  ASSERT_TRUE(zunt::win::gdi::ParsePackedDib(good.data(), good.size(), view));
  // The palette is filled out to the full 8-bit range although the table holds four entries.
  EXPECT_EQ(view.palette.size(), 256u);

  // Each change spoils one thing in the 64-byte block. A table of 200 colours, for one, is allowed
  // at 8 bits but needs 800 bytes; the lowest height has no positive counterpart in 32 bits.
  const std::pair<const char*, std::function<void(std::vector<BYTE>&)>> damage[] = {
      {"pixels cut short", [](auto& d) { d.resize(d.size() - 1); }},
      {"header larger than the block", [](auto& d) { Header(d).biSize = 4000; }},
      {"header too small", [](auto& d) { Header(d).biSize = 12; }},
      {"two planes", [](auto& d) { Header(d).biPlanes = 2; }},
      {"zero width", [](auto& d) { Header(d).biWidth = 0; }},
      {"negative width", [](auto& d) { Header(d).biWidth = -3; }},
      {"huge picture", [](auto& d) { Header(d).biWidth = 30000, Header(d).biHeight = 30000; }},
      {"lowest height", [](auto& d) { Header(d).biHeight = INT32_MIN; }},
      {"bit count 7", [](auto& d) { Header(d).biBitCount = 7; }},
      {"more colours than the depth", [](auto& d) { Header(d).biClrUsed = 257; }},
      {"colour table past the end", [](auto& d) { Header(d).biClrUsed = 200; }},
      {"RLE4 on 8 bits", [](auto& d) { Header(d).biCompression = BI_RLE4; }},
      {"bit fields on 8 bits", [](auto& d) { Header(d).biCompression = BI_BITFIELDS; }},
      {"unknown compression", [](auto& d) { Header(d).biCompression = 9; }},
  };
  for (const auto& [what, change] : damage) {
    // A fresh copy each time keeps one damage from hiding the next.
    std::vector<BYTE> bad = good;
    change(bad);
    EXPECT_FALSE(zunt::win::gdi::ParsePackedDib(bad.data(), bad.size(), view)) << what;
  }
  // Ten bytes end inside the header, so the size must be checked before the later fields are read.
  EXPECT_FALSE(zunt::win::gdi::ParsePackedDib(good.data(), 10, view));
  EXPECT_FALSE(zunt::win::gdi::ParseBmpFile(good.data(), good.size(), view));  // no "BM"
}

TEST(Dib, CompressedRunsLeavingThePictureAreCut) {
  // 4x2 at 8 bits: a run of 200 pixels, a delta far out, an absolute run, an end of line
  // beyond the last row and no end-of-bitmap mark.
  const std::vector<BYTE> rle = {200, 5, 0, 2, 250, 250, 0, 0, 0, 3, 7, 8, 9, 0, 0, 0, 0, 0, 4, 6};
  std::vector<BYTE> dib = PackedDib(4, 2, 8, BI_RLE8, 16, rle);
  DibView view;
  // Parsing accepts the stream; the cutting is left to DecodeDib.
  ASSERT_TRUE(zunt::win::gdi::ParsePackedDib(dib.data(), dib.size(), view));
  raster::Bitmap pixels = zunt::win::gdi::DecodeDib(view);
  ASSERT_TRUE(pixels.Valid());
  const raster::Surface& s = pixels.View();
  // The bottom row (row 1 top-down) is the first run's; the delta leaves the picture.
  for (int x = 0; x < 4; ++x) EXPECT_EQ(raster::ReadPixel(s, x, 1), 5u);
  // The delta moves 250 rows up, so the later runs fall above the picture and the top row keeps
  // its zero fill.
  EXPECT_EQ(raster::ReadPixel(s, 0, 0), 0u);

  // RLE4: nibbles alternate within a run; an absolute run pads to a word.
  const std::vector<BYTE> rle4 = {3, 0x12, 0, 0, 0, 3, 0x45, 0x60, 0, 1};
  // The run 3, 0x12 gives 1, 2, 1. After the end of line, the absolute run takes 4, 5, 6 from 0x45
  // 0x60 and leaves the last nibble unused.
  dib = PackedDib(3, 2, 4, BI_RLE4, 16, rle4);
  ASSERT_TRUE(zunt::win::gdi::ParsePackedDib(dib.data(), dib.size(), view));
  raster::Bitmap four = zunt::win::gdi::DecodeDib(view);
  const raster::Surface& f = four.View();
  const uint32_t bottom[] = {1, 2, 1}, top[] = {4, 5, 6};
  for (int x = 0; x < 3; ++x) {
    EXPECT_EQ(raster::ReadPixel(f, x, 1), bottom[x]);
    EXPECT_EQ(raster::ReadPixel(f, x, 0), top[x]);
  }
}

TEST(ResourceScript, ArchivesAreBoundsChecked) {
  // Little-endian layout: mark, total length 29, one file, name length 5, the name, data length 4,
  // the data.
  std::vector<BYTE> archive = {'Z', 'R', 'F', '1', 29, 0, 0, 0, 1, 0, 0, 0, 5, 0, 0, 0, 'a', '.', 'b', 'm', 'p',
                               4, 0, 0, 0, 1, 2, 3, 4};
  // Spans own no bytes, so the archive must outlive the map's use.
  std::map<std::string, std::span<const BYTE>> files;
  ASSERT_TRUE(zunt::win::res::ParseFileArchive(archive, files));
  ASSERT_EQ(files.count("a.bmp"), 1u);
  EXPECT_EQ(files["a.bmp"].size(), 4u);
  // Tries each shorter prefix, from empty to 28 bytes, while the stored total, where present,
  // still says 29.
  for (size_t cut = 0; cut < archive.size(); ++cut)
    EXPECT_FALSE(zunt::win::res::ParseFileArchive(std::span<const BYTE>(archive.data(), cut), files)) << cut;
  // Offset 21 is the low byte of the data length: 255 is claimed where 4 bytes remain. The total
  // still matches, so the entry's own length has to be checked.
  archive[21] = 0xFF;  // a data length past the total
  EXPECT_FALSE(zunt::win::res::ParseFileArchive(archive, files));
}

TEST(ResourceScript, DamagedPartsAreRefusedAndTheRestKept) {
  const char* script =
      "[Dialog 5]\nStyle=WS_POPUP\nRect=0,0,10,10\nControl=\"a\",1,BUTTON,0,0,0,5,5\n"
      "[Dialog 6]\nStyle=WS_POPUP\nRect=0,0,-1,10\n"
      "[Dialog 7]\nStyle=WS_POPUP\nRect=0,0,10,10\nControl=\"unterminated,1,BUTTON,0,0,0,5,5\n"
      "[Dialog 8]\nStyle=WS_POPUP|0x1g\nRect=0,0,10,10\n"
      "[Dialog 9]\nStyle=WS_POPUP\nRect=0,0,10,10\nControl=\"a\",70000,BUTTON,0,0,0,5,5,WS_EX_BOGUS\n"
      "[Dialog 10]\nStyle=WS_POPUP\nRect=0,0,10,10\nFont=8\n"
      "[Bitmaps]\n3=missing.bmp\n4=a.bmp\n"
      "[Icons]\n5=a.bmp\n";
  // The name is found but the content is no bitmap, so bitmap 4 and icon 5 fail on their bytes,
  // whereas bitmap 3 fails on the lookup.
  const BYTE notABitmap[] = {1, 2, 3, 4};
  std::map<std::string, std::span<const BYTE>> files{{"a.bmp", notABitmap}};
  const zunt::win::res::ResourceSet set = zunt::win::res::CompileResourceScript(script, files);
  using zunt::win::res::ResourceId;
  // Type 5 is a dialog, 2 a bitmap and 14 an icon group. Dialog 5 survives although its neighbours
  // are refused.
  EXPECT_NE(set.Find(ResourceId{5, {}}, ResourceId{5, {}}), nullptr);
  for (WORD refused : {6, 7, 8, 9, 10}) EXPECT_EQ(set.Find(ResourceId{5, {}}, ResourceId{refused, {}}), nullptr) << refused;
  EXPECT_EQ(set.Find(ResourceId{2, {}}, ResourceId{3, {}}), nullptr);
  EXPECT_EQ(set.Find(ResourceId{2, {}}, ResourceId{4, {}}), nullptr);
  EXPECT_EQ(set.Find(ResourceId{14, {}}, ResourceId{5, {}}), nullptr);
  // Five dialogs, two bitmaps and one icon. Dialog 9 has both an id above 16 bits and an unknown
  // style, yet counts once.
  EXPECT_EQ(set.refused.size(), 8u);
}

TEST(ResourceScript, StylesAreNamesAndNumbersJoinedByBars) {
  struct Case {
    const char* text;
    bool ok;
    DWORD style;
  };
  // Names match in either case: 0x10 with BS_AUTOCHECKBOX (3) gives 0x13. Blanks around a bar are
  // allowed, and NOT clears a bit set earlier. The last number is 2^32, one more than a DWORD
  // holds.
  for (const Case c : {Case{"WS_CHILD|WS_VISIBLE", true, 0x50000000}, Case{"0x10|bs_autocheckbox", true, 0x13},
                       Case{"WS_BORDER | WS_TABSTOP", true, 0x00810000}, Case{"WS_GROUP|NOT WS_GROUP", true, 0},
                       Case{"", false, 0}, Case{"WS_CHILD|", false, 0}, Case{"WS_NOSUCH", false, 0},
                       Case{"0x100000000", false, 0}}) {
    DWORD style = 0;
    EXPECT_EQ(zunt::win::res::ParseStyle(c.text, style), c.ok) << c.text;
    // After a refusal the style is not compared, so callers can't count on its value.
    if (c.ok) {
      EXPECT_EQ(style, c.style) << c.text;
    }
  }
}

}  // namespace
