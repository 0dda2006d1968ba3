// Device-independent bitmaps: header checks, colour tables, RLE4 and RLE8 decoding.
#include "gdi/dib.h"

#include <algorithm>
#include <cstring>

namespace zunt::win::gdi {
namespace {

// Copies the value out because headers and masks may lie at unaligned addresses. The caller must
// have checked that enough bytes are there.
template <typename T>
T Read(const BYTE* p) {
  T value;
  std::memcpy(&value, p, sizeof value);
  return value;
}

// Unlisted counts fall to 32 bits, so ParseDib checks the count before it gets here.
raster::Format FormatOf(WORD bitCount) {
  switch (bitCount) {
    case 1: return raster::Format::Bpp1;
    case 4: return raster::Format::Bpp4;
    case 8: return raster::Format::Bpp8;
    case 16: return raster::Format::Bpp16;
    case 24: return raster::Format::Bpp24;
    default: return raster::Format::Bpp32;
  }
}

// Decodes pairs of bytes until an end mark, the end of the data or the top row. Truncated data is
// no error: what was decoded so far stays.
void DecodeRle(const DibView& dib, const raster::Surface& s) {
  const bool four = dib.compression == BI_RLE4;
  const BYTE* p = dib.bits;
  const BYTE* end = dib.bits + dib.bitsSize;
  LONG x = 0, y = 0;  // y counts rows from the bottom
  auto put = [&](uint32_t value) {
    // Pixels outside the bitmap are dropped but x still advances; a run that is too long is cut at
    // the edge and does not wrap to the next row.
    if (x >= 0 && x < dib.width && y >= 0 && y < dib.height) raster::WritePixel(s, x, dib.height - 1 - y, value);
    ++x;
  };
  while (end - p >= 2) {
    const BYTE count = p[0], value = p[1];
    p += 2;
    if (count > 0) {
      // In RLE4 the two halves of the byte alternate, high half first: count 5 with value 0x12
      // gives 1, 2, 1, 2, 1.
      for (int i = 0; i < count; ++i) put(four ? ((i & 1) ? value & 0x0F : value >> 4) : value);
      continue;
    }
    if (value == 0) {  // end of line
      x = 0;
      ++y;
    } else if (value == 1) {  // end of bitmap
      return;
    } else if (value == 2) {  // delta
      if (end - p < 2) return;
      x += p[0];
      y += p[1];
      p += 2;
    } else {  // absolute run, padded to a 16-bit boundary
      // Five RLE4 pixels take 3 bytes and are padded to 4.
      const size_t bytes = four ? (value + 1u) / 2u : value;
      const size_t padded = (bytes + 1u) & ~size_t{1};
      if (static_cast<size_t>(end - p) < bytes) return;
      for (int i = 0; i < value; ++i) put(four ? ((i & 1) ? p[i / 2] & 0x0F : p[i / 2] >> 4) : p[i]);
      // The last run may lack its padding byte, so the step is limited to what is left and p never
      // passes the end.
      p += std::min(padded, static_cast<size_t>(end - p));
    }
    if (y >= dib.height) return;
  }
}

}  // namespace

// Checks the header, colour table and pixel size against the two buffers before filling in the
// view. The view points into the caller's bits, which must outlive it. After a false return it may
// be partly filled and must not be used.
bool ParseDib(const BYTE* info, size_t infoSize, const BYTE* bits, size_t bitsSize, DibView& out) {
  out = DibView{};
  if (!info || infoSize < sizeof(BITMAPINFOHEADER)) return false;
  const auto header = Read<BITMAPINFOHEADER>(info);
  if (header.biSize < sizeof(BITMAPINFOHEADER) || header.biSize > infoSize) return false;
  if (header.biPlanes != 1 || header.biWidth <= 0 || header.biHeight == 0) return false;
  // This value has no positive counterpart, so negating it below would overflow.
  if (header.biHeight == INT32_MIN) return false;
  const LONG height = header.biHeight < 0 ? -header.biHeight : header.biHeight;
  if (header.biWidth > kMaxDibSide || height > kMaxDibSide ||
      static_cast<size_t>(header.biWidth) * static_cast<size_t>(height) > kMaxDibPixels)
    return false;
  const WORD bpp = header.biBitCount;
  if (bpp != 1 && bpp != 4 && bpp != 8 && bpp != 16 && bpp != 24 && bpp != 32) return false;
  switch (header.biCompression) {
    case BI_RGB: break;
    // Compressed bitmaps are accepted bottom-up only, as DecodeRle counts its rows from the
    // bottom.
    case BI_RLE4: if (bpp != 4 || header.biHeight < 0) return false; break;
    case BI_RLE8: if (bpp != 8 || header.biHeight < 0) return false; break;
    case BI_BITFIELDS: if (bpp != 16 && bpp != 32) return false; break;
    default: return false;
  }
  size_t offset = header.biSize;
  if (header.biCompression == BI_BITFIELDS) {
    // The masks follow a plain header, or sit inside a longer one at the same place.
    if (header.biSize == sizeof(BITMAPINFOHEADER)) {
      if (infoSize - offset < 12) return false;
      offset += 12;
    } else if (header.biSize < sizeof(BITMAPINFOHEADER) + 12) {
      return false;
    }
    out.masks = {Read<DWORD>(info + 40), Read<DWORD>(info + 44), Read<DWORD>(info + 48)};
    if (!out.masks.red || !out.masks.green || !out.masks.blue) return false;
  }
  const size_t maxColors = bpp <= 8 ? size_t{1} << bpp : 0;
  // A count of 0 means the full table for up to 8 bits and no table above that. Deeper bitmaps may
  // still carry one, which is skipped but not kept.
  size_t colors = header.biClrUsed ? header.biClrUsed : maxColors;
  if (bpp <= 8 && colors > maxColors) return false;
  if (colors > 256) return false;
  if ((infoSize - offset) / 4 < colors) return false;
  if (bpp <= 8) {
    out.palette.reserve(maxColors);
    for (size_t i = 0; i < colors; ++i) {
      // Table entries are stored blue, green, red, unused.
      const BYTE* q = info + offset + i * 4;
      out.palette.push_back({q[2], q[1], q[0]});
    }
    out.palette.resize(maxColors);  // entries past clrUsed are black
  }
  offset += colors * 4;
  const size_t stride = raster::StrideFor(FormatOf(bpp), header.biWidth);
  size_t needed = stride * static_cast<size_t>(height);
  if (header.biCompression == BI_RLE4 || header.biCompression == BI_RLE8) {
    // Compressed length can't be worked out from the dimensions, so the header's size is used, or
    // all the bytes given when it is 0.
    needed = header.biSizeImage ? header.biSizeImage : bitsSize;
    if (needed == 0) return false;
  }
  if (!bits || bitsSize < needed) return false;
  out.width = header.biWidth;
  out.height = height;
  out.topDown = header.biHeight < 0;
  out.bitCount = bpp;
  out.compression = header.biCompression;
  out.bits = bits;
  out.bitsSize = needed;
  return true;
}

// Works out where the table ends and splits the block there for ParseDib, which does the full
// checks. An 8-bit bitmap with a 40-byte header and no colour count has its pixels at 40 + 256 * 4
// = 1064.
bool ParsePackedDib(const BYTE* data, size_t size, DibView& out) {
  if (!data || size < sizeof(BITMAPINFOHEADER)) return false;
  // The pixels start after the header and its colour table: parse the header alone first.
  DibView probe;
  const auto header = Read<BITMAPINFOHEADER>(data);
  if (header.biSize < sizeof(BITMAPINFOHEADER) || header.biSize > size) return false;
  size_t tableEnd = header.biSize;
  if (header.biCompression == BI_BITFIELDS && header.biSize == sizeof(BITMAPINFOHEADER)) tableEnd += 12;
  const size_t colors = header.biClrUsed ? header.biClrUsed
                                         : (header.biBitCount <= 8 ? size_t{1} << (header.biBitCount & 15) : 0);
  if (colors > 256) return false;
  tableEnd += colors * 4;
  if (tableEnd > size) return false;
  return ParseDib(data, tableEnd, data + tableEnd, size - tableEnd, out);
}

bool ParseBmpFile(const BYTE* data, size_t size, DibView& out) {
  if (!data || size < sizeof(BITMAPFILEHEADER) + sizeof(BITMAPINFOHEADER)) return false;
  const auto file = Read<BITMAPFILEHEADER>(data);
  if (file.bfType != 0x4D42) return false;  // "BM"
  // An offset that falls inside the headers or past the end is ignored, and the pixel position is
  // worked out from the header instead.
  if (file.bfOffBits < sizeof(BITMAPFILEHEADER) + sizeof(BITMAPINFOHEADER) || file.bfOffBits > size) {
    return ParsePackedDib(data + sizeof(BITMAPFILEHEADER), size - sizeof(BITMAPFILEHEADER), out);
  }
  return ParseDib(data + sizeof(BITMAPFILEHEADER), file.bfOffBits - sizeof(BITMAPFILEHEADER), data + file.bfOffBits,
                  size - file.bfOffBits, out);
}

// Expects a view that ParseDib accepted, as the row copies rely on its size check. The result may
// be an invalid bitmap, so callers must test Valid().
raster::Bitmap DecodeDib(const DibView& dib) {
  const raster::Format format = FormatOf(dib.bitCount);
  raster::Bitmap bitmap(format, dib.width, dib.height, dib.palette);
  if (!bitmap.Valid()) return bitmap;
  if (dib.bitCount == 16 || dib.bitCount == 32) bitmap.SetMasks(dib.masks);
  const raster::Surface& s = bitmap.View();
  if (dib.compression == BI_RLE4 || dib.compression == BI_RLE8) {
    DecodeRle(dib, s);
    return bitmap;
  }
  const size_t stride = raster::StrideFor(format, dib.width);
  const size_t rowBytes = std::min<size_t>(stride, static_cast<size_t>(s.stride));
  for (LONG row = 0; row < dib.height; ++row) {
    // The surface's row 0 is the top one: in a bottom-up bitmap of 3 rows it comes from source row
    // 2.
    const LONG source = dib.topDown ? row : dib.height - 1 - row;
    std::memcpy(s.Row(row), dib.bits + static_cast<size_t>(source) * stride, rowBytes);
  }
  return bitmap;
}

}  // namespace zunt::win::gdi
