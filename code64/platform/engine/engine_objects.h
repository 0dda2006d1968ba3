// The engine's objects behind the public records: each begins with its record, so a
// record pointer a driver hands back finds its object.
#pragma once

#include "engine/engine.h"
#include "raster/blit.h"
#include "raster/path_mask.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace zunt::engine {

struct SurfaceObject {
  SURFOBJ so{};
  raster::Format format = raster::Format::Bpp1;
  bool ownsBits = false;
  std::unique_ptr<uint8_t[]> storage;
  FLONG hooks = 0;
  bool banding = false;
  int locks = 0;
};

// A transform: the record first, so the XFORMOBJ a driver holds finds its matrix.
struct XformObject {
  XFORMOBJ xo{};
  XFORML m{};
};

inline SurfaceObject* ObjectOf(SURFOBJ* so) { return reinterpret_cast<SurfaceObject*>(so); }
// The engine bitmap behind a handle; null for an unknown one.
SurfaceObject* FindSurface(HSURF hsurf);

// Source values in the destination's terms, through a translation that may be null.
ULONG Translate(XLATEOBJ* xlo, ULONG value);
bool IsTrivial(XLATEOBJ* xlo);
// The destination value of white when the translation names an indexed destination
// palette; false otherwise.
bool DestinationWhite(XLATEOBJ* xlo, ULONG& value);

// The rectangles a drawing call may touch: the clip's, or the whole target for none.
std::vector<raster::Rect> ClipRects(CLIPOBJ* clip, const RECTL& target);

// The brush as the raster core's pattern for a target bitmap; `tile` keeps the realised
// tile alive. False when the brush cannot be drawn on this target.
bool RasterPattern(BRUSHOBJ* brush, const SURFOBJ* target, const POINTL* origin, raster::Pattern& out,
                   raster::Bitmap& tile);

bool ShouldFailSurfaceCreation();

// A path object's figures in device pixels, shifted by `offset` (0.5 puts integer
// coordinates on pixel centres, as lines are drawn).
raster::Path RasterPathOf(PATHOBJ* ppo, double offset);
bool PathBounds(PATHOBJ* ppo, RECTFX& out);

// A hook of the driver's table as its own function type.
template <class F>
F HookAs(PFN pfn) {
  return reinterpret_cast<F>(reinterpret_cast<void*>(pfn));
}

// The ROP3 of a binary mix code (R2_BLACK 1 to R2_WHITE 16): its truth table over pen
// and destination, with the source ignored.
inline uint8_t Rop3OfMix(ULONG r2) {
  ULONG rop2 = (r2 - 1) & 0xF;
  uint8_t rop3 = 0;
  for (int i = 0; i < 8; ++i) {
    int p = (i >> 2) & 1, d = i & 1;
    if ((rop2 >> ((p << 1) | d)) & 1) rop3 |= static_cast<uint8_t>(1 << i);
  }
  return rop3;
}

inline raster::Rect ToRect(const RECTL& r) { return {r.left, r.top, r.right, r.bottom}; }

}  // namespace zunt::engine
