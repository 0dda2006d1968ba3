/*
 * Draws pictures directly on the target DC, keeping no preview: the preview calls do nothing, and
 * colours pass through unadjusted. ResDrawComposedPicture obtains the DC and area and hands them
 * to ResDrawPicturePiece, which leaves the drawing to ResDrawTransparentBitmap. The one shared
 * state is an atomic back colour, common to all contexts.
 */
#include "resources/resource_seams.h"

#include "kinds/control_helpers.h"
#include "resources/transparent_bitmap.h"

#include <atomic>

bool UiPreviewDrawsOffScreen(DriverContext*) { return false; }

void UiPreviewMarkDrawn(DriverContext*, std::int32_t, std::int32_t) {}

RGBQUAD UiPreviewAdjustColor(DriverContext*, RGBQUAD color) { return color; }

namespace {
// 0xFFFFFFFF means no colour is set; RGB() leaves the high byte zero, so it cannot produce this
// value.
std::atomic<COLORREF> gPictureBackColor{0xFFFFFFFF};
}

void ResDrawPicturePiece(DriverContext* ctx, HWND, PageRecord*, HDC dc, const RECT* area, std::int32_t x,
                         std::int32_t y, std::uint32_t picture, std::uint32_t, int) {
    if (!ctx || !dc || !area || !picture) return;
    // The transparent drawing works from the DC's origin: the origin moves to the point.
    POINT origin{};
    // Called to learn the current origin, which the next call offsets: origin 5, left 10 and x 3
    // give 18.
    SetViewportOrgEx(dc, 0, 0, &origin);
    SetViewportOrgEx(dc, origin.x + area->left + x, origin.y + area->top + y, nullptr);
    ResDrawTransparentBitmap(ctx, dc, RECT{0, 0, 0, 0}, 0, 0, picture, 1);
    SetViewportOrgEx(dc, origin.x, origin.y, nullptr);
}

void ResDrawComposedPicture(DriverContext* ctx, HWND sheet, PageRecord* page, HWND window, const RECT* area,
                            std::uint32_t picture, std::uint32_t flags, int noTheme) {
    if (!ctx || !window) return;
    RECT at{};
    if (area) at = *area;
    else GetClientRect(window, &at);
    HDC dc = CtlGetDC(ctx, window);
    if (!dc) return;
    ResDrawPicturePiece(ctx, sheet, page, dc, &at, 0, 0, picture, flags, noTheme);
    CtlReleaseDC(ctx, window, dc);
}

void ResResetPreviewCache(DriverContext*) {}

void ResFlushPreviewCache(DriverContext*, HWND, const RECT*) {}

std::uintptr_t ResPaletteEntry(HDC, std::int32_t, COLORREF) { return 0; }

COLORREF ResGetPictureBackColor(DriverContext*) {
    // Loaded once, so the test and the result use the same value.
    const COLORREF colour = gPictureBackColor.load();
    return colour == 0xFFFFFFFF ? GetSysColor(COLOR_BTNFACE) : colour;
}

void ResSetPictureBackColor(DriverContext*, COLORREF colour) { gPictureBackColor.store(colour); }
