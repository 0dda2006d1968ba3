// Pixel access of the six formats.
#include "raster/surface.h"

#include "host/large_pages.h"

#include <algorithm>
#include <climits>

namespace zunt::raster {

// Disjoint or merely touching rectangles give the all-zero rectangle, so every empty result
// compares equal.
Rect Intersect(const Rect& a, const Rect& b) {
  Rect r{std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right), std::min(a.bottom, b.bottom)};
  if (r.Empty()) return {};
  return r;
}

// Rounds the row's bits up to whole 32-bit words: 5 pixels of 24 bits are 120 bits, hence 16
// bytes.
size_t StrideFor(Format f, int32_t width) {
  if (width <= 0) return 0;
  uint64_t bits = static_cast<uint64_t>(width) * BitsPerPixel(f);
  return static_cast<size_t>(((bits + 31) / 32) * 4);
}

// 32 bits is a separate case because shifting a 32-bit 1 by 32 is undefined.
uint32_t PixelMask(Format f) {
  int b = BitsPerPixel(f);
  return b == 32 ? 0xFFFFFFFFu : (1u << b) - 1;
}

namespace {

struct Channel {
  int shift = 0;
  int bits = 0;
};

// Splits a mask into position and length: 0x03E0 gives shift 5 and 5 bits. The zero test must come
// first, since the shifting loop would never end on a zero mask.
Channel ChannelOf(uint32_t mask) {
  Channel c;
  if (!mask) return c;
  while (!(mask & 1)) {
    mask >>= 1;
    ++c.shift;
  }
  while (mask & 1) {
    mask >>= 1;
    ++c.bits;
  }
  return c;
}

// The defaults apply only when all three masks are zero. Once one is set, the others are taken as
// they are, and a zero mask then makes its channel read as 0.
ColorMasks EffectiveMasks(const Surface& s) {
  if (s.masks.red | s.masks.green | s.masks.blue) return s.masks;
  if (s.format == Format::Bpp16) return {0x7C00, 0x03E0, 0x001F};
  return {0xFF0000, 0x00FF00, 0x0000FF};
}

uint8_t Expand(uint32_t v, Channel c) {
  if (!c.bits) return 0;
  v = (v >> c.shift) & ((1u << c.bits) - 1);
  if (c.bits >= 8) return static_cast<uint8_t>(v >> (c.bits - 8));
  // Replicate the high bits so that full scale maps to 255.
  uint32_t out = v << (8 - c.bits);
  out |= out >> c.bits;
  // Two and three bits need another copy to fill the byte: a 3-bit 7 becomes 224, then 252, and
  // only here 255.
  if (c.bits < 4) out |= out >> (2 * c.bits);
  return static_cast<uint8_t>(out);
}

// Keeps the high bits without rounding, so a channel of 2 to 8 bits that went through Expand comes
// back unchanged: 5-bit 16 expands to 132, and 132 >> 3 is 16.
uint32_t Compress(uint8_t v, Channel c) {
  if (!c.bits) return 0;
  uint32_t x = c.bits >= 8 ? static_cast<uint32_t>(v) << (c.bits - 8) : static_cast<uint32_t>(v) >> (8 - c.bits);
  return x << c.shift;
}

}  // namespace

// Coordinates are not checked; the caller keeps them inside the surface. Multi-byte values are put
// together byte by byte, lowest first, so neither alignment nor the host's byte order matters.
uint32_t ReadPixel(const Surface& s, int32_t x, int32_t y) {
  const uint8_t* row = s.Row(y);
  switch (s.format) {
    case Format::Bpp1:
      // Pixel 10 is bit 5 of byte 1, as the leftmost pixel sits in the top bit.
      return (row[x >> 3] >> (7 - (x & 7))) & 1;
    case Format::Bpp4:
      return (x & 1) ? (row[x >> 1] & 0x0F) : (row[x >> 1] >> 4);
    case Format::Bpp8:
      return row[x];
    case Format::Bpp16:
      return row[2 * x] | (row[2 * x + 1] << 8);
    case Format::Bpp24: {
      const uint8_t* p = row + 3 * static_cast<ptrdiff_t>(x);
      return p[0] | (p[1] << 8) | (static_cast<uint32_t>(p[2]) << 16);
    }
    case Format::Bpp32: {
      const uint8_t* p = row + 4 * static_cast<ptrdiff_t>(x);
      return p[0] | (p[1] << 8) | (static_cast<uint32_t>(p[2]) << 16) | (static_cast<uint32_t>(p[3]) << 24);
    }
  }
  return 0;
}

// Bits of the value beyond the format's width are dropped. The 1- and 4-bit cases read the byte
// and write it back to keep its other pixels, so threads must not write pixels that share a byte
// at the same time.
void WritePixel(const Surface& s, int32_t x, int32_t y, uint32_t v) {
  uint8_t* row = s.Row(y);
  switch (s.format) {
    case Format::Bpp1: {
      uint8_t bit = static_cast<uint8_t>(0x80 >> (x & 7));
      row[x >> 3] = (v & 1) ? (row[x >> 3] | bit) : (row[x >> 3] & ~bit);
      return;
    }
    case Format::Bpp4: {
      uint8_t& b = row[x >> 1];
      b = (x & 1) ? ((b & 0xF0) | (v & 0x0F)) : ((b & 0x0F) | ((v & 0x0F) << 4));
      return;
    }
    case Format::Bpp8:
      row[x] = static_cast<uint8_t>(v);
      return;
    case Format::Bpp16:
      row[2 * x] = static_cast<uint8_t>(v);
      row[2 * x + 1] = static_cast<uint8_t>(v >> 8);
      return;
    case Format::Bpp24: {
      uint8_t* p = row + 3 * static_cast<ptrdiff_t>(x);
      p[0] = static_cast<uint8_t>(v);
      p[1] = static_cast<uint8_t>(v >> 8);
      p[2] = static_cast<uint8_t>(v >> 16);
      return;
    }
    case Format::Bpp32: {
      uint8_t* p = row + 4 * static_cast<ptrdiff_t>(x);
      p[0] = static_cast<uint8_t>(v);
      p[1] = static_cast<uint8_t>(v >> 8);
      p[2] = static_cast<uint8_t>(v >> 16);
      p[3] = static_cast<uint8_t>(v >> 24);
      return;
    }
  }
}

// The 32- and 8-bit formats walk the row with one pointer; the others go through ReadPixel for
// each pixel. `out` must have room for `count` values, and the span must lie within the row.
void ReadRow(const Surface& s, int32_t y, int32_t x, int32_t count, uint32_t* out) {
  if (s.format == Format::Bpp32) {
    const uint8_t* p = s.Row(y) + 4 * static_cast<ptrdiff_t>(x);
    for (int32_t i = 0; i < count; ++i, p += 4)
      out[i] = p[0] | (p[1] << 8) | (static_cast<uint32_t>(p[2]) << 16) | (static_cast<uint32_t>(p[3]) << 24);
    return;
  }
  if (s.format == Format::Bpp8) {
    const uint8_t* p = s.Row(y) + x;
    for (int32_t i = 0; i < count; ++i) out[i] = p[i];
    return;
  }
  for (int32_t i = 0; i < count; ++i) out[i] = ReadPixel(s, x + i, y);
}

void WriteRow(const Surface& s, int32_t y, int32_t x, int32_t count, const uint32_t* in) {
  if (s.format == Format::Bpp8) {
    uint8_t* p = s.Row(y) + x;
    for (int32_t i = 0; i < count; ++i) p[i] = static_cast<uint8_t>(in[i]);
    return;
  }
  for (int32_t i = 0; i < count; ++i) WritePixel(s, x + i, y, in[i]);
}

Rgb PixelToRgb(const Surface& s, uint32_t pixel) {
  if (IsIndexed(s.format)) {
    // Masking first drops stray high bits. An index past the end of a short palette then falls
    // through to the grey level: in 4 bits, 5 gives 85.
    pixel &= PixelMask(s.format);
    if (pixel < s.palette.size()) return s.palette[pixel];
    // Without a palette an index reads as a grey level over the format's range.
    uint8_t grey = static_cast<uint8_t>(pixel * 255 / PixelMask(s.format));
    return {grey, grey, grey};
  }
  ColorMasks m = EffectiveMasks(s);
  return {Expand(pixel, ChannelOf(m.red)), Expand(pixel, ChannelOf(m.green)), Expand(pixel, ChannelOf(m.blue))};
}

// An empty palette yields 0, the same as a match on the first entry, so RgbToPixel tests for that
// case beforehand.
uint32_t NearestIndex(std::span<const Rgb> palette, Rgb c) {
  uint32_t best = 0;
  int64_t bestDistance = INT64_MAX;
  for (size_t i = 0; i < palette.size(); ++i) {
    int64_t dr = int64_t{palette[i].r} - c.r, dg = int64_t{palette[i].g} - c.g, db = int64_t{palette[i].b} - c.b;
    int64_t d = dr * dr + dg * dg + db * db;
    if (d < bestDistance) {
      bestDistance = d;
      best = static_cast<uint32_t>(i);
      // Nothing can beat a distance of zero.
      if (!d) break;
    }
  }
  return best;
}

uint32_t RgbToPixel(const Surface& s, Rgb c) {
  if (IsIndexed(s.format)) {
    if (!s.palette.empty()) return NearestIndex(s.palette, c);
    uint32_t grey = (c.r * 30u + c.g * 59u + c.b * 11u) / 100u;
    // Adding 127 rounds to the nearest step: in 1 bit, grey 127 gives 0 and 128 gives 1; in 4
    // bits, 85 gives back index 5.
    return (grey * PixelMask(s.format) + 127) / 255;
  }
  ColorMasks m = EffectiveMasks(s);
  return Compress(c.r, ChannelOf(m.red)) | Compress(c.g, ChannelOf(m.green)) | Compress(c.b, ChannelOf(m.blue));
}

void AssignLarge(std::vector<uint8_t>& bytes, size_t size, uint8_t fill) {
  // Clearing first spares the reserve from copying old bytes. The reserve fixes the address
  // without touching the new memory, and the assign, which makes the first write, then fits
  // without reallocating.
  bytes.clear();
  bytes.reserve(size);
  win::AdviseLargePages(bytes.data(), size);
  bytes.assign(size, fill);
}

Bitmap::Bitmap(Format f, int32_t width, int32_t height, std::vector<Rgb> palette, uint8_t fill)
    : palette_(std::move(palette)) {
  // Leaves `bits` null, which is how Valid reports an unusable size.
  if (width <= 0 || height <= 0) return;
  size_t stride = StrideFor(f, width);
  AssignLarge(pixels_, stride * static_cast<size_t>(height), fill);
  surface_.format = f;
  surface_.width = width;
  surface_.height = height;
  surface_.stride = static_cast<ptrdiff_t>(stride);
  Rebind();
}

Bitmap::Bitmap(Bitmap&& o) noexcept
    : pixels_(std::move(o.pixels_)), palette_(std::move(o.palette_)), surface_(o.surface_) {
  // The view was copied, so the source's must be reset; otherwise it would still point at pixels
  // it no longer owns and report itself valid.
  o.surface_ = {};
  Rebind();
}

Bitmap& Bitmap::operator=(Bitmap&& o) noexcept {
  // Without this test a self-move would wipe the object's own view.
  if (this != &o) {
    pixels_ = std::move(o.pixels_);
    palette_ = std::move(o.palette_);
    surface_ = o.surface_;
    o.surface_ = {};
    Rebind();
  }
  return *this;
}

// Points the view at the vectors this object owns now. It has to run whenever they are replaced;
// format, size, stride and masks stay as they are.
void Bitmap::Rebind() {
  surface_.bits = pixels_.empty() ? nullptr : pixels_.data();
  surface_.palette = palette_;
}

}  // namespace zunt::raster
