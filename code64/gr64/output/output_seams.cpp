#include "output/output_seams.h"

// The PJL header generator's groups until the generator is linked in: empty texts. Weak,
// so the generator's own definitions take their place wherever both are linked.
__attribute__((weak)) int PjlBuildJobStart(DriverContext*, std::uint32_t, char*, std::uint32_t* count) {
  *count = 0;
  return 0;
}
__attribute__((weak)) int PjlBuildPageStart(DriverContext*, std::uint32_t, char*, std::uint32_t* count) {
  *count = 0;
  return 0;
}
__attribute__((weak)) int PjlBuildPageEnd(DriverContext*, std::uint32_t, char*, std::uint32_t* count) {
  *count = 0;
  return 0;
}

void JobValuesCopy(DriverContext*, DriverContext*) {}

BOOL DevmodeCopiesAgree(const Pdev*, const Pdev*) { return FALSE; }

void ColorTransformTakeOver(Pdev*, Pdev*) {}

int GrMergeDevmode(DriverContext*, const DEVMODEW*, std::uint32_t) { return 1; }
