// Hooks whose parts are not built yet: each checks its PDEV and returns its failure value.
#include "entry/pdev_hooks.h"

namespace {

bool Valid(SURFOBJ* pso) { return pso && PdevFromHandle(pso->dhpdev); }

}  // namespace

extern "C" {

ULONG WINAPI DrvEscape(SURFOBJ* pso, ULONG, ULONG, PVOID, ULONG, PVOID) { return Valid(pso) ? 0 : 0; }

}  // extern "C"
