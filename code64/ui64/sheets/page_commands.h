// The commands a page's dialog procedure handles itself: the ids that end a modal
// sub-dialog, with the checks some sub-dialogs make first, and the two preset-save
// commands of the buttons that replace or join the sheet's OK button.
#pragma once
#include "zunt/context/driver_context.h"

#include "user/winuser.h"
#include "windows.h"

#include <cstdint>

// IDOK, IDCANCEL, IDYES, IDNO, IDCLOSE: TRUE when the dialog was ended (or the command
// dropped as handled), FALSE when it stays open.
BOOL UiEndDialogCommand(DriverContext* ctx, PageRecord* page, HWND window, WORD id);
// 11111 (save as a new preset, through dialog 1032) and 22222 (save under the typed
// name); `received` is the command id as it came (a control with flag bit 25 turns its
// own into 11111, and then the sheet is not closed). FALSE.
BOOL UiSavePresetCommand(DriverContext* ctx, PageRecord* page, HWND window, WORD id, WORD received);
