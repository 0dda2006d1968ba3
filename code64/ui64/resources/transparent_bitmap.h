// Drawing a language-library bitmap with a transparent key colour: where the bitmap has
// the key colour the destination shows through.
#pragma once
#include "zunt/context/driver_context.h"

#include "gdi/wingdi.h"

#include <cstdint>

// The default key colour.
inline constexpr COLORREF kResTransparentKey = RGB(0xCC, 0x00, 0x33);
// Flags: 0 loads the bitmap and draws nothing; any other value draws; 2 also passes the
// colours through the preview's colour adjustment.
inline constexpr std::uint32_t kResDrawAdjustColors = 2;

// Draws bitmap `id` at (x, y) of `area` on the DC. The area's right and bottom become
// the bitmap's width and height. Bitmaps of up to 8 bits per pixel are keyed (4-bit ones
// by the colour of their bottom-left pixel); deeper ones land opaque on black.
void ResDrawTransparentBitmap(DriverContext* ctx, HDC dc, RECT area, int x, int y, std::uint32_t id,
                              std::uint32_t flags);
