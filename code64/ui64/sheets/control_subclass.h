// The window procedure of every control the pages drive: the feature modules first, then
// the key filters of text and numeric fields, the arrow-key steps, auto-repeat buttons,
// pictures that act like buttons with hot spots and a hot cursor, the range ends of
// painted sliders, the painting of pictures and sliders, and the hover help.
#pragma once
#include "zunt/context/driver_context.h"

#include "user/winuser.h"
#include "windows.h"

#include <cstdint>

inline constexpr UINT UIM_BUTTONREPEAT = 0x8002;

LRESULT CALLBACK UiControlSubclassProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
// 1 when a numeric field takes the character: a digit, backspace, or the display
// language's decimal separator.
int UiIsNumericKey(DriverContext* ctx, WCHAR character);
