// Internal: a DC made ready for drawing: its object, its target surface and its clip in
// target pixels.
#pragma once

#include <memory>

#include "gdi/gdi_objects.h"

namespace zunt::win::gdi {

struct Painter {
  explicit Painter(HDC handle);
  bool Ok() const { return dc && surface && !IsRectEmpty(&clip); }
  RECT ToDevice(RECT logical) const;
  void Fill(RECT device, COLORREF color);
  void Plot(LONG x, LONG y, COLORREF color);
  // Pixels of a 1-bit mask set to `color`, the mask's (0, 0) at (left, top) in target pixels.
  void FillMask(const raster::Bitmap& mask, LONG left, LONG top, COLORREF color);

  std::shared_ptr<DcObject> dc;
  raster::Surface* surface = nullptr;
  RECT clip{};
};

// The colour of a brush (or of (HBRUSH)(COLOR_xxx + 1)); false for none or the null brush.
bool BrushColor(HBRUSH brush, COLORREF& color);
bool PenOf(HANDLE pen, PenObject& out);

}  // namespace zunt::win::gdi
