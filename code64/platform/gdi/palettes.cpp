// Logical palettes. The display normally shows every colour (32 bits, no RC_PALETTE), so
// realising a palette maps no entries; a DC keeps the palette selected into it so a caller
// gets it back, and GetNearestColor answers what the DC's target can really show.
//
// A machine whose setting "display_colors" is 256 has a palette display: its DCs report 8
// bits with RC_PALETTE, the system palette starts with the twenty static colours, a
// realised logical palette puts its colours into the free entries, and the display's
// nearest colour is the nearest system-palette entry.
#include "base/errors.h"
#include "base/machine.h"
#include "gdi/gdi_objects.h"

#include <algorithm>
#include <cstring>
#include <mutex>

namespace zunt::win::gdi {
namespace {

std::shared_ptr<PaletteObject> FindPalette(HANDLE handle) {
  return std::static_pointer_cast<PaletteObject>(FindObject(handle, OBJ_PAL));
}

constexpr std::size_t kSystemPaletteSize = 256;

struct SystemPalette {
  std::mutex lock;
  std::vector<PALETTEENTRY> entries;  // the static colours first, then the realised ones
};

SystemPalette& System() {
  static SystemPalette palette;
  return palette;
}

// Under the lock: the static colours are taken from the default palette at first use.
std::vector<PALETTEENTRY>& SystemEntries(SystemPalette& palette) {
  if (palette.entries.empty())
    if (auto stock = FindPalette(GetStockObject(DEFAULT_PALETTE))) palette.entries = stock->entries;
  return palette.entries;
}

bool SameColour(const PALETTEENTRY& a, const PALETTEENTRY& b) {
  return a.peRed == b.peRed && a.peGreen == b.peGreen && a.peBlue == b.peBlue;
}

// The display or a window: what shows on screen, not a memory bitmap or a printer.
bool IsScreenDc(const DcObject& d) { return !d.memory && !d.escape; }

}  // namespace

bool IsPaletteDisplay() { return MachineSettingInt("display_colors", 0) == static_cast<long>(kSystemPaletteSize); }

bool IsPaletteScreenDc(const DcObject& d) { return IsScreenDc(d) && IsPaletteDisplay(); }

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
  auto d = FindDc(dc);
  if (!d) {
    SetLastError(ERROR_INVALID_HANDLE);
    return GDI_ERROR;
  }
  // Without a palette display there is no system palette to map entries into.
  if (d->escape || !IsPaletteDisplay()) return 0;
  auto logical = FindPalette(d->palette);
  if (!logical || logical->stock) return 0;
  SystemPalette& system = System();
  std::lock_guard<std::mutex> hold(system.lock);
  std::vector<PALETTEENTRY>& entries = SystemEntries(system);
  UINT mapped = 0;
  for (const PALETTEENTRY& wanted : logical->entries) {
    const bool held = std::any_of(entries.begin(), entries.end(), [&](const PALETTEENTRY& e) { return SameColour(e, wanted); });
    if (held) {
      ++mapped;
    } else if (entries.size() < kSystemPaletteSize) {
      entries.push_back({wanted.peRed, wanted.peGreen, wanted.peBlue, 0});
      ++mapped;
    }  // a full system palette shows the colour as its nearest entry
  }
  return mapped;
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
  if (IsPaletteScreenDc(*d)) {
    // The nearest entry of the system palette, by the sum of squared channel distances.
    SystemPalette& system = System();
    std::lock_guard<std::mutex> hold(system.lock);
    const PALETTEENTRY* best = nullptr;
    long bestDistance = 0;
    for (const PALETTEENTRY& e : SystemEntries(system)) {
      const long r = long{e.peRed} - GetRValue(rgb), g = long{e.peGreen} - GetGValue(rgb), b = long{e.peBlue} - GetBValue(rgb);
      const long distance = r * r + g * g + b * b;
      if (!best || distance < bestDistance) best = &e, bestDistance = distance;
    }
    if (best) return RGB(best->peRed, best->peGreen, best->peBlue);
  }
  // What the target's format holds of it: the colour itself on 24 and 32 bits.
  const raster::Rgb c = raster::PixelToRgb(*s, PixelOf(*s, rgb));
  return RGB(c.r, c.g, c.b);
}
