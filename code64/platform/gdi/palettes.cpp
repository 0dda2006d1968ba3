// Logical palettes. The display shows every colour (32 bits, no RC_PALETTE), so realising
// a palette maps no entries; a DC keeps the palette selected into it so a caller gets it
// back, and GetNearestColor answers what the DC's target can really show.
#include "base/errors.h"
#include "gdi/gdi_objects.h"

#include <algorithm>
#include <cstring>

namespace zunt::win::gdi {
namespace {

std::shared_ptr<PaletteObject> FindPalette(HANDLE handle) {
  return std::static_pointer_cast<PaletteObject>(FindObject(handle, OBJ_PAL));
}

}  // namespace
}  // namespace zunt::win::gdi

using namespace zunt::win;
using namespace zunt::win::gdi;

HPALETTE WINAPI CreatePalette(const LOGPALETTE* palette) {
  if (!palette || palette->palVersion != 0x300 || palette->palNumEntries == 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  auto object = std::make_shared<PaletteObject>();
  object->kind = OBJ_PAL;
  object->entries.resize(palette->palNumEntries);
  // The entries run on past the one the record declares.
  std::memcpy(object->entries.data(), reinterpret_cast<const BYTE*>(palette) + offsetof(LOGPALETTE, palPalEntry),
              object->entries.size() * sizeof(PALETTEENTRY));
  return static_cast<HPALETTE>(AddObject(std::move(object)));
}

HPALETTE WINAPI SelectPalette(HDC dc, HPALETTE palette, BOOL) {
  auto d = FindDc(dc);
  if (!d || !FindPalette(palette)) {
    SetLastError(ERROR_INVALID_HANDLE);
    return nullptr;
  }
  HANDLE old = d->palette;
  d->palette = palette;
  return static_cast<HPALETTE>(old);
}

UINT WINAPI RealizePalette(HDC dc) {
  if (!FindDc(dc)) {
    SetLastError(ERROR_INVALID_HANDLE);
    return GDI_ERROR;
  }
  return 0;  // no system palette to map entries into
}

UINT WINAPI GetPaletteEntries(HPALETTE palette, UINT start, UINT count, LPPALETTEENTRY entries) {
  auto p = FindPalette(palette);
  if (!p) {
    SetLastError(ERROR_INVALID_HANDLE);
    return 0;
  }
  const UINT size = static_cast<UINT>(p->entries.size());
  if (!entries) return size;
  if (start >= size) return 0;
  const UINT n = std::min(count, size - start);
  std::copy_n(p->entries.begin() + start, n, entries);
  return n;
}

COLORREF WINAPI GetNearestColor(HDC dc, COLORREF color) {
  auto d = FindDc(dc);
  raster::Surface* s = d ? TargetOf(*d) : nullptr;
  if (!s) {
    SetLastError(ERROR_INVALID_HANDLE);
    return CLR_INVALID;
  }
  COLORREF rgb = color & 0xFFFFFF;
  if ((color >> 24) == 1) {  // PALETTEINDEX: an entry of the selected palette
    auto p = FindPalette(d->palette);
    const size_t index = color & 0xFFFF;
    if (!p || index >= p->entries.size()) return CLR_INVALID;
    rgb = RGB(p->entries[index].peRed, p->entries[index].peGreen, p->entries[index].peBlue);
  }
  // What the target's format holds of it: the colour itself on 24 and 32 bits.
  const raster::Rgb c = raster::PixelToRgb(*s, PixelOf(*s, rgb));
  return RGB(c.r, c.g, c.b);
}
