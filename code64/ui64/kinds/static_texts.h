// The display kinds: static texts and frames whose text follows a setting through the
// format strings of its values, pictures that step through their option's values when
// clicked, and value icons.
#pragma once
#include "zunt/context/driver_context.h"

#include "user/winuser.h"
#include "windows.h"

#include <cstdint>

// Refresh of the text kinds: for each permitted value of the control's option whose
// string is not empty, that string filled with the item's option value becomes the
// window text (the last one wins). A control without an option keeps its template text.
void CtlStaticRefresh(DriverContext* ctx, PageRecord* page, ControlRecord* control);
// Refresh of a picture: repainted later, without erasing.
void CtlPictureRefresh(DriverContext* ctx, PageRecord* page, ControlRecord* control);
// Refresh of a value icon: the icon of the current value (a PickOne option without a
// link), else of the permitted values, at the window's top-left corner.
void CtlValueIconRefresh(DriverContext* ctx, PageRecord* page, ControlRecord* control);
// Activate of a picture or value icon: the item steps to the next permitted value of its
// option (wrapping to the first), stored without alerts or actions; 1 when it stored one.
std::int32_t CtlActivateNextValue(DriverContext* ctx, PageRecord* page, ControlRecord* control, UINT message,
                                  WPARAM wParam, LPARAM lParam);
