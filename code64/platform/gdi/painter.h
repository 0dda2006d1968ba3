// Internal: a DC made ready for drawing: its object, its target surface and its clip in
// target pixels (the system's and the caller's together, as disjoint rectangles).
#pragma once

#include "gdi/gdi_objects.h"
#include "raster/blit.h"

#include <memory>
#include <vector>

namespace zunt::win::gdi {

struct Painter {
  explicit Painter(HDC handle);
  bool Ok() const { return dc && surface && !rects.empty(); }
  RECT ToDevice(RECT logical) const;
  POINT ToDevice(POINT logical) const { return {logical.x + dc->origin.x, logical.y + dc->origin.y}; }
  bool Inside(LONG x, LONG y) const;
  // Narrows the clip to a rectangle in target pixels (text clipped to its box).
  void Restrict(const RECT& device);
  void Fill(RECT device, COLORREF color);
  // Writes one pixel value through the mix.
  void Put(LONG x, LONG y, uint32_t pixel) const;
  void Plot(LONG x, LONG y, COLORREF color);
  // Pixels of a 1-bit mask set to `color`, the mask's (0, 0) at (left, top) in target pixels.
  void FillMask(const raster::Bitmap& mask, LONG left, LONG top, COLORREF color);
  // The clip for the raster core's transfers.
  std::vector<raster::Rect> ClipRects() const;

  // The binary mix of Fill, Plot and FillMask with the target: the DC's R2 code for lines
  // and figures, a plain copy for everything else.
  int mix = R2_COPYPEN;
  std::shared_ptr<DcObject> dc;
  raster::Surface* surface = nullptr;
  std::vector<RECT> rects;
  RECT clip{};  // the bounds of `rects`
};

// The colour of a brush (or of (HBRUSH)(COLOR_xxx + 1)); false for none or the null brush.
bool BrushColor(HBRUSH brush, COLORREF& color);
bool PenOf(HANDLE pen, PenObject& out);
// Adds figures (target pixels) to a DC's open path: text outlines.
void AddToOpenPath(DcObject& dc, const raster::Path& path);

}  // namespace zunt::win::gdi
