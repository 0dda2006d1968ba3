// DrvEnableSurface and DrvDisableSurface: the surface a PDEV draws on. Vector mode owns
// a device surface whose handle is the PDEV; the band bitmap of raster mode comes with
// the banding loop.
#include "entry/pdev_hooks.h"

namespace {

constexpr FLONG kVectorHooks = HOOK_BITBLT | HOOK_STRETCHBLT | HOOK_TEXTOUT | HOOK_STROKEPATH | HOOK_FILLPATH |
                               HOOK_STROKEANDFILLPATH | HOOK_COPYBITS;  // 0x4EB
static_assert(kVectorHooks == 0x4EB);

// The raster half: the band bitmap (seam until the band loop is built).
HSURF CreateBandSurface(Pdev*) { return nullptr; }

}  // namespace

extern "C" HSURF WINAPI DrvEnableSurface(DHPDEV dhpdev) {
  Pdev* p = PdevFromHandle(dhpdev);
  if (!p) return nullptr;
  if (p->rasterMode) return CreateBandSurface(p);
  const bool monochrome = p->monochromeHalftone && p->colorProcess == 1 && p->color == 1;
  SIZEL size{static_cast<LONG>(p->printableWidthDots), static_cast<LONG>(p->printableLengthDots)};
  HSURF surface = EngCreateDeviceSurface(reinterpret_cast<DHSURF>(p), size, monochrome ? BMF_1BPP : BMF_24BPP);
  if (!surface) return nullptr;
  FLONG hooks = kVectorHooks | (p->noStretchRopHook ? 0 : HOOK_STRETCHBLTROP);
  if (!EngAssociateSurface(surface, p->hdev, hooks)) {
    EngDeleteSurface(surface);
    return nullptr;
  }
  p->surface = surface;
  return surface;
}

extern "C" VOID WINAPI DrvDisableSurface(DHPDEV dhpdev) {
  Pdev* p = PdevFromHandle(dhpdev);
  if (!p || !p->surface) return;
  EngDeleteSurface(p->surface);
  p->surface = nullptr;
}
