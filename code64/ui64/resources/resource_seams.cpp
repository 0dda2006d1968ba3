#include "resources/resource_seams.h"

int UcfGetFreeSizeRange(DriverContext*, std::uint32_t, std::uint32_t, std::int32_t*, std::int32_t*, int) { return 0; }

bool UiPreviewDrawsOffScreen(DriverContext*) { return false; }

void UiPreviewMarkDrawn(DriverContext*, std::int32_t, std::int32_t) {}

RGBQUAD UiPreviewAdjustColor(DriverContext*, RGBQUAD color) { return color; }
