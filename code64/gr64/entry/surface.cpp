// DrvEnableSurface and DrvDisableSurface: the surface a PDEV draws on. Vector mode owns
// a device surface whose handle is the PDEV; raster mode a band bitmap that GDI draws
// into one band at a time (the band loop is banding.cpp).
#include "entry/pdev_hooks.h"

#include <algorithm>

namespace {

constexpr FLONG kVectorHooks = HOOK_BITBLT | HOOK_STRETCHBLT | HOOK_TEXTOUT | HOOK_STROKEPATH | HOOK_FILLPATH |
                               HOOK_STROKEANDFILLPATH | HOOK_COPYBITS;  // 0x4EB
static_assert(kVectorHooks == 0x4EB);

constexpr FLONG kRasterHooks = HOOK_BITBLT | HOOK_STRETCHBLT | HOOK_TEXTOUT;  // 0xB
static_assert(kRasterHooks == 0xB);

// A little over 300 KB of one-bit rows, in whole multiples of 32 rows, never more than
// the page.
std::int32_t BandHeight(std::int32_t width, std::int32_t length) {
  const std::int64_t oneBitStride = (static_cast<std::int64_t>(width) + 31) / 32 * 4;
  const std::int64_t height = (307200 / oneBitStride / 32 + 1) * 32;
  return static_cast<std::int32_t>(std::min<std::int64_t>(height, length));
}

HSURF CreateBandSurface(Pdev* p) {
  const std::int32_t width = p->bandPageWidth, length = p->bandPageLength;
  if (width <= 0 || length <= 0) return nullptr;
  const bool oneBit = p->colorProcess == 1 && p->color == 1;
  const std::int64_t bits = oneBit ? 1 : 24;
  const std::int64_t stride = ((width * bits + 7) / 8 + 3) & ~std::int64_t{3};
  if (stride > 0x7FFFFFFF) return nullptr;
  const SIZEL size{width, BandHeight(width, length)};
  auto surface = reinterpret_cast<HSURF>(
      EngCreateBitmap(size, static_cast<LONG>(stride), oneBit ? BMF_1BPP : BMF_24BPP, BMF_TOPDOWN, nullptr));
  if (!surface) return nullptr;
  if (!EngMarkBandingSurface(surface) || !EngAssociateSurface(surface, p->hdev, kRasterHooks)) {
    EngDeleteSurface(surface);
    return nullptr;
  }
  p->surface = surface;
  return surface;
}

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
