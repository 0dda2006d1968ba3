// Context help of one control of a page: its help context id in the driver's help file.
#pragma once
#include "user/winuser.h"
#include "windows.h"

// WM_HELP opens the control's topic on the control; any other message (WM_CONTEXTMENU)
// asks for the "What's this?" menu, on the page for a group-box kind, else on the control.
// Nothing without a context, page or control record, or for a hidden control.
void UiShowControlHelp(HWND page, HWND control, UINT message);
