// Calls of the resource services into parts of the interface library not written yet,
// under their final names. Each answers as its caller must behave until the part
// arrives and is replaced here by the real one (same name, same contract).
#pragma once
#include "zunt/context/driver_context.h"

#include "gdi/wingdi.h"
#include "user/winuser.h"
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

// The picture compositor's drawing, under its final names: until it arrives a picture is
// drawn by ResDrawTransparentBitmap at the position given (its top-left corner), with no
// placement, colour adjustment or theme.
//
// One picture in a window's client area, or in `area` when one is given; the window's DC
// (or the sheet's paint DC) is used.
void ResDrawComposedPicture(DriverContext* ctx, HWND sheet, PageRecord* page, HWND window, const RECT* area,
                            std::uint32_t picture, std::uint32_t flags, int noTheme);
// One picture at (x, y) of `area` on the DC.
void ResDrawPicturePiece(DriverContext* ctx, HWND sheet, PageRecord* page, HDC dc, const RECT* area, std::int32_t x,
                         std::int32_t y, std::uint32_t picture, std::uint32_t flags, int noTheme);
// Composing off screen: not yet, so the pieces land on the target and the flush shows
// nothing more.
void ResResetPreviewCache(DriverContext* ctx);
void ResFlushPreviewCache(DriverContext* ctx, HWND window, const RECT* area);
// Whether the display needs a palette (asked without a DC): the stand-in's never does, 0.
std::uintptr_t ResPaletteEntry(HDC dc, std::int32_t index, COLORREF colour);
// The colour behind pictures; owner-drawn controls set it around their drawing.
COLORREF ResGetPictureBackColor(DriverContext* ctx);
void ResSetPictureBackColor(DriverContext* ctx, COLORREF colour);
