// Internal: the modal loop of dialogs, for the other modal windows built on a dialog
// (property sheets, message boxes, file dialogs): the owner disabled, the modal hook told
// of `kind`, messages run until EndDialog, the dialog destroyed; its result.
#pragma once

#include "dialogs/windlg.h"

namespace zunt::win::dlg {

INT_PTR RunModalLoop(HWND dialog, HWND owner, UINT kind);

}  // namespace zunt::win::dlg
