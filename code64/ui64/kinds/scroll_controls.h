// Numeric settings on scroll controls: spin scroll bars beside a numeric edit (kinds 23,
// 81), sliders made of horizontal scroll bars (82 plain, 84 painted by the driver with
// plus and minus arrow buttons and an optional track picture) and track bars (85). The
// item's value is the scroll position; a feature module may ask for a reversed slider.
#pragma once
#include "zunt/context/driver_context.h"

#include "user/winuser.h"
#include "windows.h"

#include <cstdint>

std::int32_t CtlSpinInit(DriverContext* ctx, PageRecord* page, ControlRecord* control);
void CtlSpinRefresh(DriverContext* ctx, PageRecord* page, ControlRecord* control);
// WM_VSCROLL of the spin bar: the stepped value stored without alerts.
std::int32_t CtlSpinMessage(DriverContext* ctx, PageRecord* page, ControlRecord* control, UINT message,
                            WPARAM wParam, LPARAM lParam);

// The range; a painted slider is drawn without visual styles. Answers 1.
std::int32_t CtlSliderInit(DriverContext* ctx, PageRecord* page, ControlRecord* control);
void CtlSliderRefresh(DriverContext* ctx, PageRecord* page, ControlRecord* control);
void CtlPaintedSliderRefresh(DriverContext* ctx, PageRecord* page, ControlRecord* control);
// WM_HSCROLL commits the stepped value; WM_CTLCOLORSCROLLBAR leaves a track picture
// unpainted. WM_LBUTTONDOWN of a painted slider comes from its subclass procedure with a
// slot for the pressed-arrow popup (an HWND*) in place of the page: a press on an arrow
// gets the popup over it, one on the track none.
std::int32_t CtlSliderMessage(DriverContext* ctx, PageRecord* page, ControlRecord* control, UINT message,
                              WPARAM wParam, LPARAM lParam);
// A painted slider: arrows with minus and plus (swapped when reversed), the track picture
// and the thumb.
void CtlPaintSlider(DriverContext* ctx, PageRecord* page, ControlRecord* control, int reversed);
void CtlPaintSliderNormal(DriverContext* ctx, PageRecord* page, ControlRecord* control);
void CtlPaintSliderReversed(DriverContext* ctx, PageRecord* page, ControlRecord* control);

std::int32_t CtlTrackBarInit(DriverContext* ctx, PageRecord* page, ControlRecord* control);
void CtlTrackBarRefresh(DriverContext* ctx, PageRecord* page, ControlRecord* control);
std::int32_t CtlTrackBarMessage(DriverContext* ctx, PageRecord* page, ControlRecord* control, UINT message,
                                WPARAM wParam, LPARAM lParam);
