// The picture compositor: a settings picture placed in its area and drawn over what the
// target shows, its key colour transparent, its colours adjusted for the preview, on the
// page's themed tab pane when visual styles are on; and a preview composed off screen
// from several pictures and shown in one blit.
#pragma once
#include "zunt/context/driver_context.h"

#include "gdi/wingdi.h"
#include "user/winuser.h"
#include "windows.h"

#include <cstdint>

// Picture flags (the placement table adds its row's to the caller's).
inline constexpr std::uint32_t kPicOverTarget = 0x1;    // transparent over what the target shows
inline constexpr std::uint32_t kPicBase = 0x2;          // base picture: its own size, opaque
inline constexpr std::uint32_t kPicOpaque = 0x4;        // copied without transparency
inline constexpr std::uint32_t kPicCentreX = 0x10;
inline constexpr std::uint32_t kPicRightX = 0x20;
inline constexpr std::uint32_t kPicCentreY = 0x40;
inline constexpr std::uint32_t kPicBottomY = 0x80;
inline constexpr std::uint32_t kPicAnd = 0x2000;        // combined by AND instead of OR
inline constexpr std::uint32_t kPicMergePaint = 0x4000; // combined by MERGEPAINT instead of OR
inline constexpr std::uint32_t kPicNoMask = 0x7004;     // any of these: no transparency mask

// The key colour of resource pictures (4-bit ones use their bottom-left pixel instead).
inline constexpr COLORREF kPicKeyColor = RGB(0xCC, 0x00, 0x33);

// A picture reference: a resource id (at most 0xFFFF), 0 for the preview bitmap a caller
// prepared, or a pointer to UTF-16 text: a bitmap file when its second character is ':',
// else a named bitmap of the neutral library.
using PictureRef = std::uintptr_t;

// Places picture `picture` in the window's client area (or in `area`, centred) by its
// placement row and draws it on the window's DC (or the borrowed paint DC).
void ResDrawComposedPicture(DriverContext* ctx, HWND sheet, PageRecord* page, HWND window, const RECT* area,
                            std::uint32_t picture, std::uint32_t flags, int noTheme);
// Draws one picture at (x, y) of `area` on the DC (into the preview while one is composed).
// The sheet (or the page's parent) gives the tab control whose themed pane shows through;
// `noTheme` turns that off.
void ResDrawPicturePiece(DriverContext* ctx, HWND sheet, PageRecord* page, HDC dc, const RECT* area, std::int32_t x,
                         std::int32_t y, PictureRef picture, std::uint32_t flags, int noTheme);
// Starts composing a preview off screen.
void ResResetPreviewCache(DriverContext* ctx);
// Shows the composed preview on the window's DC in `area` (or its client area): stretched
// to it when a base picture fixed the preview's size, else copied unscaled; then frees it
// (also when there is nothing to show it on).
void ResFlushPreviewCache(DriverContext* ctx, HWND window, const RECT* area);
// While a preview is composed, the preview DC that stands for `target` (made on first use
// from `*area` of the target, after which `*area` is the preview's whole); else `target`.
HDC ResPreviewTarget(DriverContext* ctx, HDC target, RECT* area);
// A base picture of this size was drawn into the preview being composed (outside one,
// nothing is recorded).
void ResPreviewMarkBase(DriverContext* ctx, std::int32_t width, std::int32_t height);

// The colour behind pictures: COLOR_BTNFACE until a page or a control sets another.
COLORREF ResGetPictureBackColor(DriverContext* ctx);
void ResSetPictureBackColor(DriverContext* ctx, COLORREF colour);
