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
};

struct BitmapObject : GdiObject {
  raster::Bitmap pixels;
  bool dibSection = false;  // keeps the format it was made with
};

struct FontObject : GdiObject {
  LOGFONTW logFont{};
};

// A new handle for the object (its kind set by the caller).
HANDLE AddObject(std::shared_ptr<GdiObject> object);
std::shared_ptr<GdiObject> FindObject(HANDLE handle, DWORD kind);
std::shared_ptr<BitmapObject> FindBitmap(HANDLE handle);

// A bitmap object over pixels; the handle, or null.
HBITMAP AddBitmap(raster::Bitmap pixels, bool dibSection);

}  // namespace zunt::win::gdi
