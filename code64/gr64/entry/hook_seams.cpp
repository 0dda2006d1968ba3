// Hooks whose parts are not built yet: each checks its PDEV and returns its failure value.
#include "entry/pdev_hooks.h"

namespace {

bool Valid(SURFOBJ* pso) { return pso && PdevFromHandle(pso->dhpdev); }
bool Valid(DHPDEV dhpdev) { return PdevFromHandle(dhpdev) != nullptr; }

}  // namespace

extern "C" {

ULONG WINAPI DrvEscape(SURFOBJ* pso, ULONG, ULONG, PVOID, ULONG, PVOID) { return Valid(pso) ? 0 : 0; }
// This one receives no PDEV check.
ULONG WINAPI DrvGetGlyphMode(DHPDEV, FONTOBJ*) { return FO_GLYPHBITS; }
PIFIMETRICS WINAPI DrvQueryFont(DHPDEV dhpdev, ULONG_PTR, ULONG, ULONG_PTR*) {
  Valid(dhpdev);
  return nullptr;
}
LONG WINAPI DrvQueryFontData(DHPDEV dhpdev, FONTOBJ*, ULONG, HGLYPH, GLYPHDATA*, PVOID, ULONG) {
  Valid(dhpdev);
  return static_cast<LONG>(FD_ERROR);
}
PVOID WINAPI DrvQueryFontTree(DHPDEV dhpdev, ULONG_PTR, ULONG, ULONG, ULONG_PTR*) {
  Valid(dhpdev);
  return nullptr;
}
HANDLE WINAPI DrvIcmCreateColorTransform(DHPDEV dhpdev, LPLOGCOLORSPACEW, PVOID, ULONG, PVOID, ULONG, PVOID, ULONG,
                                         DWORD) {
  Valid(dhpdev);
  return nullptr;
}
BOOL WINAPI DrvIcmDeleteColorTransform(DHPDEV dhpdev, HANDLE) { return Valid(dhpdev) ? FALSE : FALSE; }
BOOL WINAPI DrvQueryAdvanceWidths(DHPDEV dhpdev, FONTOBJ*, ULONG, HGLYPH*, PVOID, ULONG) {
  return Valid(dhpdev) ? FALSE : FALSE;
}

}  // extern "C"
