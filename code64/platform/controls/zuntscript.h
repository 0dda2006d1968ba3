// Stand-in administration (not Windows): what a person does, for tests and the host
// program. Each call queues the virtual mouse and keyboard input that the action takes;
// the thread's message loop (a modal loop after its hook returns, or the caller's own)
// carries it out in order. Together with ZuntUserSetModalHook this scripts nested loops.
#pragma once
#include "controls/wincontrols.h"

// A click at the middle of a window, or at a point of its client area.
WINAPI_EXPORT BOOL WINAPI ZuntScriptClick(HWND window);
WINAPI_EXPORT BOOL WINAPI ZuntScriptClickAt(HWND window, int x, int y);
// Characters typed into the focus window; a key pressed and released.
WINAPI_EXPORT void WINAPI ZuntScriptType(LPCWSTR text);
WINAPI_EXPORT void WINAPI ZuntScriptPressKey(int virtualKey);
// The text put on the clipboard and pasted (Ctrl+V) into the focus window.
WINAPI_EXPORT void WINAPI ZuntScriptPaste(LPCWSTR text);
// An entry of a list box, a row of a list view, or an entry of a drop-down combo box
// (dropped, then chosen), clicked.
WINAPI_EXPORT BOOL WINAPI ZuntScriptChoose(HWND list, int index);
// The list of a drop-down combo box dropped (when it is not) and the mouse moved over
// entry `index`, where it rests.
WINAPI_EXPORT BOOL WINAPI ZuntScriptHover(HWND combo, int index);
// A scroll bar control clicked: SB_LINELEFT/UP and SB_LINERIGHT/DOWN on its arrows,
// SB_PAGELEFT/RIGHT on its track beside the thumb.
WINAPI_EXPORT BOOL WINAPI ZuntScriptScroll(HWND scrollBar, int code);
// The thumb of a track bar pressed, dragged to where `position` lies and released.
WINAPI_EXPORT BOOL WINAPI ZuntScriptDrag(HWND trackBar, int position);
