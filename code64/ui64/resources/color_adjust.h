// The preview's colour adjustment (brightness, contrast, saturation and colour balance, or
// grey for a monochrome model), the display palette the adjusted colours go through, and
// the version of the common controls that decides whether pictures sit on a themed pane.
#pragma once
#include "zunt/context/driver_context.h"

#include "gdi/wingdi.h"

#include <cstdint>

// The colour as the preview shows it under the context's six adjustments; with all of
// them neutral the colour is returned unchanged, grey or not.
COLORREF ResAdjustColor(DriverContext* ctx, COLORREF colour, bool grey);
// The display palette. Without a DC: 1 when the display needs a palette, else 0. With a
// DC on a palette display: index below 0 selects and realises a palette of the recorded
// entries and answers the previous HPALETTE; else records entry `index` and answers 0.
// A display without palette does nothing and answers 0.
std::uintptr_t ResPaletteEntry(HDC dc, std::int32_t index, COLORREF colour);
// major * 100 + minor of "comctl32.dll", 0 when it cannot be asked; the library is freed.
std::int32_t ResGetComctlVersion();
