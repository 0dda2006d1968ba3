// CreateDIBitmap and SetDIBitsToDevice: device-independent pixels into a device bitmap or
// onto a DC. The header, colour table and pixels are checked as every outside DIB is
// (gdi/dib.h); the pixel count is the header's own (biSizeImage or rows x stride).
#include "base/errors.h"
#include "gdi/dib.h"
#include "gdi/gdi_objects.h"
#include "gdi/painter.h"
#include "raster/blit.h"

#include <algorithm>
#include <cstring>

namespace zunt::win::gdi {
namespace {

// The sizes a header names: its header and colour table, and its pixels.
bool DibSizes(const BITMAPINFO* info, size_t& infoSize, size_t& bitsSize) {
  if (!info) return false;
  BITMAPINFOHEADER h;
  std::memcpy(&h, info, sizeof h);
  if (h.biSize < sizeof(BITMAPINFOHEADER) || h.biSize > 4096 || h.biWidth <= 0 || h.biHeight == 0 ||
      h.biHeight == INT32_MIN)
    return false;
  size_t colors = h.biBitCount <= 8 ? (h.biClrUsed ? h.biClrUsed : size_t{1} << h.biBitCount) : 0;
  if (colors > 256) return false;
  infoSize = h.biSize + colors * 4 + (h.biCompression == BI_BITFIELDS && h.biSize == sizeof(BITMAPINFOHEADER) ? 12 : 0);
  const uint64_t rows = static_cast<uint64_t>(h.biHeight < 0 ? -static_cast<int64_t>(h.biHeight) : h.biHeight);
  const uint64_t stride = (static_cast<uint64_t>(h.biWidth) * h.biBitCount + 31) / 32 * 4;
  const uint64_t plain = stride * rows;
  const bool compressed = h.biCompression == BI_RLE4 || h.biCompression == BI_RLE8;
  if (compressed && h.biSizeImage == 0) return false;
  const uint64_t size = compressed ? h.biSizeImage : plain;
  if (size > (uint64_t{1} << 31)) return false;
  bitsSize = static_cast<size_t>(size);
  return true;
}

bool ParseCall(const void* bits, const BITMAPINFO* info, UINT usage, DibView& dib) {
  size_t infoSize = 0, bitsSize = 0;
  if (!bits || usage != DIB_RGB_COLORS || !DibSizes(info, infoSize, bitsSize)) return false;
  return ParseDib(reinterpret_cast<const BYTE*>(info), infoSize, static_cast<const BYTE*>(bits), bitsSize, dib);
}

}  // namespace
}  // namespace zunt::win::gdi

using namespace zunt::win;
using namespace zunt::win::gdi;

HBITMAP WINAPI CreateDIBitmap(HDC dc, const BITMAPINFOHEADER* header, DWORD init, const void* bits,
                              const BITMAPINFO* info, UINT usage) {
  if (!dc || !header || !FindDc(dc)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  const LONG width = header->biWidth;
  const LONG height = header->biHeight < 0 ? -header->biHeight : header->biHeight;
  if (width <= 0 || height <= 0 || width > kMaxDibSide || height > kMaxDibSide) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  // A device bitmap compatible with the display: 32 bits.
  raster::Bitmap pixels(raster::Format::Bpp32, width, height);
  if (!pixels.Valid()) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
  if (init & CBM_INIT) {
    DibView dib;
    if (!ParseCall(bits, info, usage, dib)) {
      SetLastError(ERROR_INVALID_PARAMETER);
      return nullptr;
    }
    const raster::Bitmap decoded = DecodeDib(dib);
    if (!decoded.Valid()) {
      SetLastError(ERROR_INVALID_PARAMETER);
      return nullptr;
    }
    const std::vector<uint32_t> table = raster::TranslationTable(decoded.View(), pixels.View());
    raster::Blit blit;
    blit.dest = pixels.View().Bounds();
    blit.source = &decoded.View();
    blit.sourceTable = table;
    raster::BitBlt(pixels.View(), blit);
  }
  return AddBitmap(std::move(pixels), false);
}

int WINAPI SetDIBitsToDevice(HDC dc, int x, int y, DWORD width, DWORD height, int sx, int sy, UINT startScan,
                             UINT lines, const void* bits, const BITMAPINFO* info, UINT usage) {
  Painter p(dc);
  if (!p.dc || !p.surface) return 0;
  DibView dib;
  if (!ParseCall(bits, info, usage, dib)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  // ZUNT-DEPARTURE: the bits always hold the whole DIB; a band (startScan and lines other
  // than 0 and the full height) only limits the rows drawn.
  const LONG rows = dib.height;
  const LONG bandFirst = static_cast<LONG>(std::min<UINT>(startScan, static_cast<UINT>(rows)));
  const LONG bandLast = static_cast<LONG>(std::min<uint64_t>(uint64_t{startScan} + lines, static_cast<uint64_t>(rows)));
  if (bandLast <= bandFirst || width == 0 || height == 0) return 0;
  const raster::Bitmap decoded = DecodeDib(dib);
  if (!decoded.Valid()) return 0;
  // (sx, sy) is the DIB's lower-left based origin for a bottom-up DIB, its top-left for a
  // top-down one; the decoded rows run top-down.
  const LONG w = static_cast<LONG>(std::min<DWORD>(width, static_cast<DWORD>(kMaxDibSide)));
  const LONG h = static_cast<LONG>(std::min<DWORD>(height, static_cast<DWORD>(kMaxDibSide)));
  const LONG top = dib.topDown ? sy : rows - (sy + h);
  // The band's rows in decoded (top-down) coordinates.
  const LONG bandTop = dib.topDown ? bandFirst : rows - bandLast;
  const LONG bandBottom = dib.topDown ? bandLast : rows - bandFirst;
  const std::vector<uint32_t> table = raster::TranslationTable(decoded.View(), *p.surface);
  const RECT r = p.ToDevice({x, y, x + w, y + h});
  // Only the rows of the band reach the device.
  p.Restrict({p.clip.left, r.top + (bandTop - top), p.clip.right, r.top + (bandBottom - top)});
  if (!p.Ok()) return static_cast<int>(bandLast - bandFirst);
  raster::Blit blit;
  blit.dest = {r.left, r.top, r.right, r.bottom};
  blit.source = &decoded.View();
  blit.sourceOrigin = {sx, top};
  blit.sourceTable = table;
  raster::BitBlt(*p.surface, blit, p.ClipRects());
  return static_cast<int>(bandLast - bandFirst);
}
