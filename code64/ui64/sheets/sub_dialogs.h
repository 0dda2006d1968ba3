// The sub-dialog launcher: every secondary dialog of the pages opens through it, with the
// device mode snapshotted before and kept (module event 35) or put back (event 34) after,
// by the dialog's applied flag.
#pragma once
#include "zunt/context/driver_context.h"

#include "user/winuser.h"
#include "windows.h"

#include <cstdint>

// Page kinds by flags: the settings-file dialogs, and the modal dialogs around them.
inline constexpr std::uint16_t kPageFileDialogFlags = 0x100 | 0x200 | 0x400 | 0x800 | 0x1000 | 0x2000 | 0x8000;
inline constexpr std::uint16_t kPageNestedSheet = 0x20;
inline constexpr std::uint16_t kPageKindModal = 0x4;

// -1 without the primary language library; 0 for a page not in the table; else what the
// dialog answers (for a modal dialog the value given to EndDialog).
int UiOpenSubDialog(DriverContext* ctx, std::uint16_t kindMask, std::uint16_t pageId, HWND parent);
bool UiIsFileDialogPage(const PageRecord* page);
// The sub-dialog guard cleared when `force`, on PSN_APPLY and PSN_RESET, and on the
// dialog-ending commands; nothing without a context.
void UiClearActionDialogGuard(DriverContext* ctx, UINT message, WPARAM wParam, const NMHDR* header, int force);
