// The button families of the property pages: check boxes (kind 22) of Boolean items,
// radio buttons (41) each standing for the value that is its control id, and owner-drawn
// push buttons (21, 24) that raise their option's alert or run its actions and show a
// caption and the pictures of their option's values.
#pragma once
#include "zunt/context/driver_context.h"

#include "user/winuser.h"
#include "windows.h"

#include <cstdint>

void CtlCheckBoxRefresh(DriverContext* ctx, PageRecord* page, ControlRecord* control);
// The toggled value committed when the button and the item disagree; an item holding a
// third state (2) disagrees with neither.
std::int32_t CtlCheckBoxCommand(DriverContext* ctx, PageRecord* page, ControlRecord* control, WPARAM wParam,
                                LPARAM lParam);
std::int32_t CtlCheckBoxActivate(DriverContext* ctx, PageRecord* page, ControlRecord* control, UINT message,
                                 WPARAM wParam, LPARAM lParam);

// Values and control ids compared as 16-bit numbers.
void CtlRadioRefresh(DriverContext* ctx, PageRecord* page, ControlRecord* control);
std::int32_t CtlRadioCommand(DriverContext* ctx, PageRecord* page, ControlRecord* control, WPARAM wParam,
                             LPARAM lParam);
std::int32_t CtlRadioActivate(DriverContext* ctx, PageRecord* page, ControlRecord* control, UINT message,
                              WPARAM wParam, LPARAM lParam);

// The caption from the control note (kind 21) or from the CaptionBlock (24). Answer 1.
std::int32_t CtlButtonInit(DriverContext* ctx, PageRecord* page, ControlRecord* control);
std::int32_t CtlButtonInitCaption(DriverContext* ctx, PageRecord* page, ControlRecord* control);
// Any notice of the button: the option's first active alert, else its actions and the
// button's built-in function. A button without an option does nothing. Answer 1.
std::int32_t CtlButtonCommand(DriverContext* ctx, PageRecord* page, ControlRecord* control, WPARAM wParam,
                              LPARAM lParam);
// WM_MEASUREITEM (the button's client size) and WM_DRAWITEM (face, caption, line and
// value pictures).
std::int32_t CtlButtonDrawItem(DriverContext* ctx, PageRecord* page, ControlRecord* control, UINT message,
                               WPARAM wParam, LPARAM lParam);
// Each row of the button's step group adds its delta to its control's value, held within
// the option's range and stored without alerts or actions; rows whose control is not on
// the page or has no item, option or numeric range are skipped. 1.
std::int32_t CtlStepGroup(DriverContext* ctx, PageRecord* page, ControlRecord* button);
// The buttons' window procedure: the common subclass procedure once the window carries
// its control record, else 0.
LRESULT CALLBACK CtlButtonSubclassProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
