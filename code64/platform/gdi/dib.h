// Internal: device-independent bitmaps from outside (bitmap resources, BMP files, the
// callers of CreateDIBitmap): every size and offset they name is checked against the bytes
// at hand before a pixel is read.
#pragma once

#include "gdi/wingdi.h"
#include "raster/surface.h"

#include <cstddef>
#include <vector>

namespace zunt::win::gdi {
namespace raster = zunt::raster;

struct DibView {
  LONG width = 0;
  LONG height = 0;   // always positive; topDown says the row order
  bool topDown = false;
  WORD bitCount = 0;
  DWORD compression = BI_RGB;
  std::vector<raster::Rgb> palette;
  raster::ColorMasks masks;
  const BYTE* bits = nullptr;
  size_t bitsSize = 0;
};

// The largest DIB taken, in pixels each way and in all.
inline constexpr LONG kMaxDibSide = 32767;
inline constexpr size_t kMaxDibPixels = size_t{64} << 20;

// A header with its colour table (`infoSize` bytes at `info`) and its pixels apart.
bool ParseDib(const BYTE* info, size_t infoSize, const BYTE* bits, size_t bitsSize, DibView& out);
// A packed DIB: header, colour table and pixels in one block, as RT_BITMAP holds it.
bool ParsePackedDib(const BYTE* data, size_t size, DibView& out);
// A BMP file: the file header, then a packed DIB (at bfOffBits for the pixels).
bool ParseBmpFile(const BYTE* data, size_t size, DibView& out);

// The pixels in the DIB's own format (RLE decoded to 4 or 8 bits), rows top-down. Runs of
// a compressed DIB that leave the picture are cut; pixels it skips stay index 0.
raster::Bitmap DecodeDib(const DibView& dib);

}  // namespace zunt::win::gdi
