// Hooks whose parts are not built yet: each checks its PDEV and returns its failure value.
#include "entry/pdev_hooks.h"

namespace {

bool Valid(SURFOBJ* pso) { return pso && PdevFromHandle(pso->dhpdev); }
bool Valid(DHPDEV dhpdev) { return PdevFromHandle(dhpdev) != nullptr; }

}  // namespace

extern "C" {

ULONG WINAPI DrvEscape(SURFOBJ* pso, ULONG, ULONG, PVOID, ULONG, PVOID) { return Valid(pso) ? 0 : 0; }
HANDLE WINAPI DrvIcmCreateColorTransform(DHPDEV dhpdev, LPLOGCOLORSPACEW, PVOID, ULONG, PVOID, ULONG, PVOID, ULONG,
                                         DWORD) {
  Valid(dhpdev);
  return nullptr;
}
BOOL WINAPI DrvIcmDeleteColorTransform(DHPDEV dhpdev, HANDLE) { return Valid(dhpdev) ? FALSE : FALSE; }

}  // extern "C"
