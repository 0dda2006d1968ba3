// Internal: the GDI object table. Objects are shared pointers, so a call that works on
// one keeps it alive while another thread deletes its handle.
#pragma once

#include <memory>

#include "gdi/wingdi.h"
#include "raster/surface.h"

namespace zunt::win::gdi {
namespace raster = zunt::raster;

struct GdiObject {
  virtual ~GdiObject() = default;
  DWORD kind = 0;
  bool stock = false;  // never freed, not counted
};

struct BitmapObject : GdiObject {
  raster::Bitmap pixels;
  bool dibSection = false;  // keeps the format it was made with
};

struct FontObject : GdiObject {
  LOGFONTW logFont{};
};

struct BrushObject : GdiObject {
  COLORREF color = 0;
  bool null = false;
};

struct PenObject : GdiObject {
  int style = 0;
  int width = 1;
  COLORREF color = 0;
};

// A device context: a window's (drawing on the screen), a memory DC (on its bitmap) or the
// display's. Coordinates are logical plus `origin`; `clip` is in target pixels.
struct DcObject : GdiObject {
  HWND window = nullptr;
  bool memory = false;
  HANDLE bitmap = nullptr;  // the memory DC's selected bitmap
  HANDLE brush = nullptr, pen = nullptr, font = nullptr;
  POINT origin{};
  RECT clip{};
  COLORREF textColor = 0, bkColor = 0xFFFFFF;
  int bkMode = 2;  // OPAQUE
  POINT position{};
};

// Stock objects are never freed and not counted.
bool IsStock(HANDLE handle);

// The surface a DC draws on (the screen for window DCs), or null.
raster::Surface* TargetOf(DcObject& dc);
std::shared_ptr<DcObject> FindDc(HANDLE handle);
// The screen every window draws on: 32 bits, the size of the system metrics.
raster::Bitmap& Screen();
// Colours.
raster::Rgb RgbOf(COLORREF color);
uint32_t PixelOf(const raster::Surface& s, COLORREF color);

// A new handle for the object (its kind set by the caller).
HANDLE AddObject(std::shared_ptr<GdiObject> object);
std::shared_ptr<GdiObject> FindObject(HANDLE handle, DWORD kind);
std::shared_ptr<BitmapObject> FindBitmap(HANDLE handle);

// Removes a handle from the table (DCs, which DeleteObject refuses).
bool EraseObject(HANDLE handle);

// A bitmap object over pixels; the handle, or null.
HBITMAP AddBitmap(raster::Bitmap pixels, bool dibSection);

}  // namespace zunt::win::gdi
