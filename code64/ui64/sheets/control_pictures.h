// Pictures that behave like buttons: hot spots under the mouse with the hot cursor, the
// click that acts on release, the range ends of painted sliders, and the painting of
// pictures and painted sliders. Parts of the controls' common window procedure.
#pragma once
#include "zunt/context/driver_context.h"

#include "user/winuser.h"
#include "windows.h"

// WM_NCHITTEST: true when answered with *result; false lets the message go on.
bool UiPictureHitTest(DriverContext* ctx, PageRecord* page, ControlRecord* control, HWND window, LPARAM lParam,
                      LRESULT* result);
// WM_LBUTTONUP (and the space key's release on a repeat button), after the repeat stop:
// true when the release was taken as a click.
bool UiActivateOnRelease(DriverContext* ctx, PageRecord* page, ControlRecord* control, HWND window, UINT message,
                         WPARAM wParam, LPARAM lParam);
// Whether a point of a painted slider's client area lies on an arrow that cannot move the
// value further.
bool UiSliderArrowAtEnd(DriverContext* ctx, ControlRecord* control, HWND window, int x);
// WM_LBUTTONDOWN and WM_LBUTTONDBLCLK on a painted slider: always answered.
LRESULT UiSliderPress(DriverContext* ctx, PageRecord* page, ControlRecord* control, HWND window, UINT message,
                      WPARAM wParam, LPARAM lParam);
// WM_PAINT of a picture or a painted slider.
void UiPaintControl(DriverContext* ctx, PageRecord* page, ControlRecord* control, HWND window);
// WM_ERASEBKGND of the preset list, the picture lists and the preview picture: true when
// erased.
bool UiEraseControl(ControlRecord* control, HWND window, WPARAM wParam);
