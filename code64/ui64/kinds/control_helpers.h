// Small operations the control kinds, the page procedures and the feature modules share:
// notification codes, text extents, a device context that drawing may redirect, the face
// of an owner-drawn button, filled rectangles, the control or picture hot spot under a
// point, and the entry sizes of the owner-drawn lists.
#pragma once
#include "zunt/context/driver_context.h"
#include "zunt/model/model_tables.h"

#include "gdi/wingdi.h"
#include "user/winuser.h"
#include "windows.h"

#include <cstdint>

// The high word of a WM_COMMAND wParam.
std::uint16_t UiGetNotifyCode(WPARAM wParam);
// Whether a scroll notification's sender (lParam) is the control's window.
bool CtlIsNotifyFromControl(WPARAM wParam, LPARAM lParam, HWND control);
// The extent of `text`, or without one the average character width and the height.
void UiGetTextExtent(HDC dc, const WCHAR* text, SIZE* size);
// The paint device context of the sheet when one is set (as it is), else the window's DC
// clipped to its client rectangle.
HDC CtlGetDC(DriverContext* ctx, HWND window);
// Releases a DC of CtlGetDC; the sheet's paint device context is left alone.
void CtlReleaseDC(DriverContext* ctx, HWND window, HDC dc);
// Rectangle() in one colour: a solid brush and a one-pixel pen, both deleted after.
void CtlFillRect(HDC dc, const RECT* rect, COLORREF colour);
// The face of an owner-drawn button (style 2: a two-pixel 3-D edge), with the control
// note as its text when a text window is given: 0 "...", 0xFFFF none, else that string;
// "<" and ">" are drawn as triangles. Answers the width of the text drawn.
std::int32_t CtlPaintButtonFace(DriverContext* ctx, PageRecord* page, ControlRecord* control, HWND textWindow,
                                HDC dc, const RECT* rect, std::uint32_t style, bool pressed, bool focus);
// The shown control of the page under a screen point; later controls win.
ControlRecord* CtlFindControlAtPoint(const PageRecord* page, std::int32_t x, std::int32_t y);
// The hot spot of `rows` (ended by value 0) that holds the point, with its rectangle after
// the offsets; a negative x is tested against the mirrored rectangle.
const HotSpotRow* CtlFindHotSpot(DriverContext* ctx, RECT* rect, POINT point, const HotSpotRow* rows);
// The first measure-item row of the control id, or null.
const MeasureItemRow* CtlFindMeasureRow(std::uint16_t controlId);
// The width of a scroll-bar arrow: the size of the painted sliders' buttons and thumbs.
std::int32_t CtlGetScrollArrowWidth();
