#include "resources/resource_seams.h"

bool UiPreviewDrawsOffScreen(DriverContext*) { return false; }

void UiPreviewMarkDrawn(DriverContext*, std::int32_t, std::int32_t) {}

RGBQUAD UiPreviewAdjustColor(DriverContext*, RGBQUAD color) { return color; }
