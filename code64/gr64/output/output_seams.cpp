#include "output/output_seams.h"

void JobValuesCopy(DriverContext*, DriverContext*) {}

BOOL DevmodeCopiesAgree(const Pdev*, const Pdev*) { return FALSE; }

void ColorTransformTakeOver(Pdev*, Pdev*) {}

int GrMergeDevmode(DriverContext*, const DEVMODEW*, std::uint32_t) { return 1; }
