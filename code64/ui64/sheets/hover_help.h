// Hover help: a small bordered text window shown when the mouse has rested on a control
// for a second, and the note and lock icons placed beside greyed or locked controls.
#pragma once
#include "zunt/context/driver_context.h"

#include "user/winuser.h"
#include "windows.h"

#include <cstdint>

// UiShowHoverHelp without an entry (-1); a null control removes the popup.
void UiUpdateHoverHelp(DriverContext* ctx, ControlRecord* control, HWND window, std::int32_t x, std::int32_t y);
// Prepares the popup of a control (and for combo boxes of an entry) anchored at (x, y) in
// the client coordinates of `window`, hidden until the hover timer fires; or removes it.
void UiShowHoverHelp(DriverContext* ctx, ControlRecord* control, HWND window, std::int32_t x, std::int32_t y,
                     std::int32_t entry);
// Paints the popup.
void UiPaintHoverPopup(DriverContext* ctx);

// The window procedure of the note and lock icons the page refresh puts beside greyed or
// locked controls (GWLP_USERDATA: the control record): drawn as the note picture, a hot
// spot of its own, and a click shows the control's note (or its lock note).
LRESULT CALLBACK UiLockIconProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
// Gives a new icon that procedure, keeping the STATIC class procedure it passes on to.
void UiSubclassLockIcon(HWND icon);
