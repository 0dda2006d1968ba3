// Calls of the resource services into parts of the interface library not written yet,
// under their final names. Each answers as its caller must behave until the part
// arrives and is replaced here by the real one (same name, same contract).
#pragma once
#include "zunt/context/driver_context.h"

#include "gdi/wingdi.h"
#include "windows.h"

#include <cstdint>

// The picture compositor's preview state (kept in the work area by the compositor).
// Whether previews draw off screen: not yet, so drawing goes straight to the DC.
bool UiPreviewDrawsOffScreen(DriverContext* ctx);
// A picture was drawn into the preview, of this size.
void UiPreviewMarkDrawn(DriverContext* ctx, std::int32_t width, std::int32_t height);
// The preview's colour adjustment of one colour (monochrome on a monochrome machine):
// no adjustment is set up yet, so the colour stays.
RGBQUAD UiPreviewAdjustColor(DriverContext* ctx, RGBQUAD color);
