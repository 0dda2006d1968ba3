// The raster core's pixel buffers: rectangles, colours, the six pixel formats and their
// pixel access. Shared by the graphics engine and the window system's drawing; nothing
// here knows about either. Rows run top-down; a row is `stride` bytes apart from the next.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace zunt::raster {

// Right and bottom edges are exclusive.
struct Rect {
  int32_t left = 0, top = 0, right = 0, bottom = 0;
  bool Empty() const { return right <= left || bottom <= top; }
  int32_t Width() const { return right - left; }
  int32_t Height() const { return bottom - top; }
  bool operator==(const Rect&) const = default;
};
Rect Intersect(const Rect& a, const Rect& b);

struct Point {
  int32_t x = 0, y = 0;
  bool operator==(const Point&) const = default;
};

struct Rgb {
  uint8_t r = 0, g = 0, b = 0;
  bool operator==(const Rgb&) const = default;
};

// The value is the number of bits per pixel. 1- and 4-bit pixels are packed most
// significant bits first.
enum class Format : uint8_t { Bpp1 = 1, Bpp4 = 4, Bpp8 = 8, Bpp16 = 16, Bpp24 = 24, Bpp32 = 32 };
inline int BitsPerPixel(Format f) { return static_cast<int>(f); }
inline bool IsIndexed(Format f) { return BitsPerPixel(f) <= 8; }
// Rows padded to a multiple of four bytes, as device-independent bitmaps lay them out.
size_t StrideFor(Format f, int32_t width);

// Colour masks of the 16- and 32-bit formats; all zero means 5-5-5 (16) or 8-8-8 (32).
struct ColorMasks {
  uint32_t red = 0, green = 0, blue = 0;
};

// A view of pixels owned elsewhere. `palette` gives the colours of indexed formats.
struct Surface {
  Format format = Format::Bpp32;
  int32_t width = 0, height = 0;
  ptrdiff_t stride = 0;
  uint8_t* bits = nullptr;
  std::span<const Rgb> palette;
  ColorMasks masks;

  Rect Bounds() const { return {0, 0, width, height}; }
  uint8_t* Row(int32_t y) const { return bits + y * stride; }
};

// Raw pixel values: a palette index for indexed formats, the packed value otherwise
// (24 bits read as blue, green, red bytes into 0x00RRGGBB).
uint32_t ReadPixel(const Surface& s, int32_t x, int32_t y);
void WritePixel(const Surface& s, int32_t x, int32_t y, uint32_t value);
void ReadRow(const Surface& s, int32_t y, int32_t x, int32_t count, uint32_t* out);
void WriteRow(const Surface& s, int32_t y, int32_t x, int32_t count, const uint32_t* in);
// The mask of the bits a pixel value has in this format.
uint32_t PixelMask(Format f);

Rgb PixelToRgb(const Surface& s, uint32_t pixel);
// The nearest palette entry for indexed formats (the first of equals).
uint32_t RgbToPixel(const Surface& s, Rgb c);
uint32_t NearestIndex(std::span<const Rgb> palette, Rgb c);

// An owning buffer with its surface view.
// `bytes` made `size` bytes of `fill`. A buffer the size of a band or a page asks the
// system for large pages before its first write: each small page first touched costs a
// fault, which on some machines costs more than filling the page.
void AssignLarge(std::vector<uint8_t>& bytes, size_t size, uint8_t fill);

class Bitmap {
 public:
  Bitmap() = default;
  // Pixels start as `fill` bytes.
  Bitmap(Format f, int32_t width, int32_t height, std::vector<Rgb> palette = {}, uint8_t fill = 0);
  Bitmap(Bitmap&&) noexcept;
  Bitmap& operator=(Bitmap&&) noexcept;
  Bitmap(const Bitmap&) = delete;
  Bitmap& operator=(const Bitmap&) = delete;

  const Surface& View() const { return surface_; }
  void SetMasks(ColorMasks m) { surface_.masks = m; }
  bool Valid() const { return surface_.bits != nullptr; }

 private:
  void Rebind();
  std::vector<uint8_t> pixels_;
  std::vector<Rgb> palette_;
  Surface surface_;
};

}  // namespace zunt::raster
