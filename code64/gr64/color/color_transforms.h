// The colour transforms GDI asks the PDEV to build for device colour management, each
// kept with the destination profile it was built on until GDI deletes it, the PDEV is
// disabled or a reset hands it to the next PDEV.
#pragma once

#include "entry/pdev.h"

// Moves every transform `from` keeps to `to` (the colour-transform step of DrvResetPDEV).
void ColorTransformTakeOver(Pdev* from, Pdev* to);
// Deletes every transform and closes every profile the PDEV keeps.
void ColorTransformReleaseAll(Pdev* pdev);
