// The dialog procedure of every property page and sub-dialog, the one-time sheet state,
// the layout pass of a new page, the table preparation before the controls are bound, and
// the page refresh.
#pragma once
#include "zunt/context/driver_context.h"
#include "zunt/model/model_tables.h"

#include "user/winuser.h"
#include "windows.h"

#include <cstdint>

inline constexpr UINT UIM_SHOWALERT = 0x8001;
inline constexpr UINT UIM_LAYOUT = 0x8006;
inline constexpr UINT UIM_ALERTREFUSED = 0x8007;
inline constexpr WORD UIM_PRESSOK = 0x8003;
inline constexpr WORD IDC_SAVEPRESET_NEW = 11111;
inline constexpr WORD IDC_SAVEPRESET_NAMED = 22222;

// The pages' procedure given to the property-sheet service (lParam of WM_INITDIALOG is
// the page's PROPSHEETPAGEW); every other message goes to UiPageDialogProc.
INT_PTR CALLBACK UiPropertyPageProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
// The common procedure; lParam of WM_INITDIALOG is the context.
INT_PTR CALLBACK UiPageDialogProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

// Once per sheet: the controls bound to their items and nodes, cursors and brushes, the
// preset texts, the watermark check and the first snapshot.
void UiInitSheetState(DriverContext* ctx, PageRecord* page);
// A new page fitted into its client area less 3 pixels (only ever shrunk), then shown.
void UiScalePageLayout(DriverContext* ctx, HWND window);
// The context's item and page tables made ready for the sheet (refresh classes, control
// flags, shared UI numbers, the preset map, the preview blocks, aliases).
void UiPrepareSheetTables(DriverContext* ctx);
// Brings every control of the page in line with the settings and rules.
void UiRefreshPage(DriverContext* ctx, PageRecord* page, int full);
// The page-level alerts of the page's option node (apply, preset save): 1 when refused.
int UiCheckPageAlerts(DriverContext* ctx, PageRecord* page);
// The device page's tray lock on apply: with the tray lock (10419) off, item 10417 := 0;
// with it on and the stored lock byte read with its bit 1 clear, the first row of the
// substitution list (ended by value 0) whose tray, as item 13 stores it, is the locked
// tray (item 1202) and whose condition item is set makes 10417 := 1.
void UiCheckTrayLockSubstitution(DriverContext* ctx, const ValueSubstitutionRow* rows);
// The change marks of every item cleared.
void UiClearItemChangeMarks(DriverContext* ctx);
