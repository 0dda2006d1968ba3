// The ROP4 transfer, row by row over unpacked pixel values.
#include "raster/blit.h"

#include "raster/rop.h"

#include <algorithm>
#include <vector>

namespace zunt::raster {

namespace {

// 8x8 hatches: 1 bits are the hatch lines.
constexpr uint8_t kHatches[6][8] = {
    {0x00, 0x00, 0x00, 0xFF, 0x00, 0x00, 0x00, 0x00},  // horizontal
    {0x08, 0x08, 0x08, 0x08, 0x08, 0x08, 0x08, 0x08},  // vertical
    {0x80, 0x40, 0x20, 0x10, 0x08, 0x04, 0x02, 0x01},  // forward diagonal (\)
    {0x01, 0x02, 0x04, 0x08, 0x10, 0x20, 0x40, 0x80},  // backward diagonal (/)
    {0x08, 0x08, 0x08, 0xFF, 0x08, 0x08, 0x08, 0x08},  // cross
    {0x81, 0x42, 0x24, 0x18, 0x18, 0x24, 0x42, 0x81},  // diagonal cross
};

// Remainder that stays in 0 to m - 1 for negative a, where % alone would go below zero: -3 with m
// = 8 gives -3, then 5. This lets a tile repeat to the left of and above its origin. m must be
// positive.
int32_t FloorMod(int64_t a, int32_t m) {
  int64_t r = a % m;
  return static_cast<int32_t>(r < 0 ? r + m : r);
}

// Transfers one rectangle that already lies inside the destination surface. The source comes as
// its own arguments rather than from b, because BitBlt may replace it with a copy.
void ClipBlit(const Surface& dst, const Blit& b, Rect area, const Surface* src, Point srcOrigin) {
  // Raster operations work on whole 32-bit values; the mask cuts off the bits a pixel of this
  // format does not have.
  const uint32_t pmask = PixelMask(dst.format);
  const uint8_t fg = Rop4Foreground(b.rop4), bg = Rop4Background(b.rop4);
  const bool useMask = b.mask && Rop4UsesMask(b.rop4);
  // The source is read when an operation in use depends on it, so a fill is not narrowed to the
  // source's bounds.
  const bool needSource = src && (Rop3UsesSource(fg) || (useMask && Rop3UsesSource(bg)));
  const bool needPattern = Rop3UsesPattern(fg) || (useMask && Rop3UsesPattern(bg));

  // Narrow the area to where the source and mask have pixels.
  if (needSource) {
    // The area mapped into source coordinates, clipped there and mapped back. With dest.left 10,
    // source x 0, a width of 20 and a source 8 wide, 0 to 20 becomes 0 to 8 and the area 10 to 18.
    Rect s{area.left + srcOrigin.x - b.dest.left, area.top + srcOrigin.y - b.dest.top, 0, 0};
    s.right = s.left + area.Width();
    s.bottom = s.top + area.Height();
    Rect in = Intersect(s, src->Bounds());
    area = Intersect(area, {in.left - s.left + area.left, in.top - s.top + area.top, in.right - s.left + area.left,
                            in.bottom - s.top + area.top});
    if (area.Empty()) return;
  }
  if (useMask) {
    // Starts from the area the source has already narrowed, so what remains has pixels in both.
    Rect m{area.left + b.maskOrigin.x - b.dest.left, area.top + b.maskOrigin.y - b.dest.top, 0, 0};
    m.right = m.left + area.Width();
    m.bottom = m.top + area.Height();
    Rect in = Intersect(m, b.mask->Bounds());
    area = Intersect(area, {in.left - m.left + area.left, in.top - m.top + area.top, in.right - m.left + area.left,
                            in.bottom - m.top + area.top});
    if (area.Empty()) return;
  }

  const int32_t n = area.Width();
  std::vector<uint32_t> d(n), s(needSource ? n : 0), p(needPattern ? n : 0), m(useMask ? n : 0);
  // Source values become destination values: by the caller's table, by the source
  // palette's colours, unchanged between equal formats, or by colour.
  std::vector<uint32_t> ownTable;
  // Views either the caller's table or ownTable, which is declared outside the branch so that it
  // lives as long as the row loop.
  std::span<const uint32_t> table = b.sourceTable;
  bool byColor = false;
  if (needSource && table.empty()) {
    bool sameFormat = src->format == dst.format && src->masks.red == dst.masks.red &&
                      src->masks.green == dst.masks.green && src->masks.blue == dst.masks.blue;
    if (IsIndexed(src->format)) {
      bool samePalette = sameFormat && std::equal(src->palette.begin(), src->palette.end(), dst.palette.begin(),
                                                  dst.palette.end());
      if (!samePalette) {
        ownTable = TranslationTable(*src, dst);
        table = ownTable;
      }
    } else {
      byColor = !sameFormat;
    }
  }
  for (int32_t y = area.top; y < area.bottom; ++y) {
    // The old pixels are needed because the operation may combine with them.
    ReadRow(dst, y, area.left, n, d.data());
    if (needSource) {
      int32_t sy = y - b.dest.top + srcOrigin.y;
      ReadRow(*src, sy, area.left - b.dest.left + srcOrigin.x, n, s.data());
      if (!table.empty()) {
        // A value past the end of the table becomes pixel 0 instead of reading outside it.
        for (auto& v : s) v = v < table.size() ? table[v] : 0;
      } else if (byColor) {
        for (auto& v : s) v = RgbToPixel(dst, PixelToRgb(*src, v));
      }
    }
    if (needPattern) {
      if (b.pattern.tile && b.pattern.tile->width > 0 && b.pattern.tile->height > 0) {
        const Surface& t = *b.pattern.tile;
        int32_t ty = FloorMod(int64_t{y} - b.pattern.origin.y, t.height);
        for (int32_t i = 0; i < n; ++i) p[i] = ReadPixel(t, FloorMod(int64_t{area.left} + i - b.pattern.origin.x, t.width), ty);
      } else {
        std::fill(p.begin(), p.end(), b.pattern.solid);
      }
    }
    if (useMask) ReadRow(*b.mask, y - b.dest.top + b.maskOrigin.y, area.left - b.dest.left + b.maskOrigin.x, n, m.data());
    for (int32_t i = 0; i < n; ++i) {
      // Chosen per pixel: a set mask bit takes the foreground operation, a clear one the
      // background operation. Without a mask the foreground applies throughout.
      uint8_t rop = (!useMask || m[i]) ? fg : bg;
      d[i] = ApplyRop3(rop, needPattern ? p[i] : 0, needSource ? s[i] : 0, d[i]) & pmask;
    }
    WriteRow(dst, y, area.left, n, d.data());
  }
}

}  // namespace

void BitBlt(const Surface& dst, const Blit& b, std::span<const Rect> clip) {
  Rect target = Intersect(b.dest, dst.Bounds());
  if (target.Empty() || !dst.bits) return;
  const Surface* src = b.source;
  Point srcOrigin = b.sourceOrigin;
  // A source overlapping the destination is copied first, so no row reads pixels
  // this transfer has already written.
  Bitmap copy;
  Surface copyView;
  if (src && src->bits == dst.bits) {
    copy = Bitmap(src->format, b.dest.Width(), b.dest.Height());
    copyView = copy.View();
    // The copy keeps the source's palette and colour masks, so translating from it gives the same
    // destination pixels as translating from the source.
    copyView.palette = src->palette;
    copyView.masks = src->masks;
    Blit c;
    c.dest = copyView.Bounds();
    c.source = src;
    c.sourceOrigin = srcOrigin;
    c.sourceTable = {};
    // Plain source copy in both halves, with no pattern or mask; the caller's own operation runs
    // afterwards from the copy.
    c.rop4 = 0xCCCC;
    // Same format: the values copy unchanged.
    ClipBlit(copyView, c, c.dest, src, srcOrigin);
    src = &copyView;
    // The copy's first pixel corresponds to dest.left, dest.top, whatever the origin was in the
    // source.
    srcOrigin = {0, 0};
  }
  for (const Rect& r : clip) {
    Rect area = Intersect(target, r);
    if (!area.Empty()) ClipBlit(dst, b, area, src, srcOrigin);
  }
}

void BitBlt(const Surface& dst, const Blit& b) {
  Rect all = dst.Bounds();
  BitBlt(dst, b, std::span<const Rect>(&all, 1));
}

std::vector<uint32_t> TranslationTable(const Surface& source, const Surface& dest) {
  std::vector<uint32_t> table;
  if (!IsIndexed(source.format)) return table;
  // One entry for each value a pixel can hold: 16 at 4 bits per pixel, 256 at 8.
  table.resize(size_t{1} << BitsPerPixel(source.format));
  for (uint32_t i = 0; i < table.size(); ++i) table[i] = RgbToPixel(dest, PixelToRgb(source, i));
  return table;
}

Bitmap ExpandPattern(const Surface& dest, const uint8_t* bits, int32_t width, int32_t height, size_t rowBytes,
                     uint32_t one, uint32_t zero) {
  Bitmap tile(dest.format, width, height, std::vector<Rgb>(dest.palette.begin(), dest.palette.end()));
  tile.SetMasks(dest.masks);
  // Bits are taken from the high end of each byte: x = 10 reads byte 1 of the row, shifted right
  // by 7 - 2 = 5.
  for (int32_t y = 0; y < height; ++y)
    for (int32_t x = 0; x < width; ++x)
      WritePixel(tile.View(), x, y, ((bits[y * rowBytes + (x >> 3)] >> (7 - (x & 7))) & 1) ? one : zero);
  return tile;
}

// Gives eight bytes, one per row from the top, in static storage that the caller must not free.
const uint8_t* HatchBits(uint32_t style) { return style < 6 ? kHatches[style] : nullptr; }

}  // namespace zunt::raster
