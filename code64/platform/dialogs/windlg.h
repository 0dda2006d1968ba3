// Dialogs: the dialog class and DefDlgProcW, dialogs from templates (modeless and modal
// with their loop), dialog units, the dialog item helpers and keyboard navigation.
#pragma once
#include "base/wintypes.h"
#include "gdi/wingdi.h"
#include "user/winuser.h"

typedef INT_PTR(CALLBACK* DLGPROC)(HWND, UINT, WPARAM, LPARAM);

#pragma pack(push, 2)
typedef struct {
  DWORD style;
  DWORD dwExtendedStyle;
  WORD cdit;
  short x;
  short y;
  short cx;
  short cy;
} DLGTEMPLATE, *LPDLGTEMPLATEW;
typedef const DLGTEMPLATE* LPCDLGTEMPLATEW;
typedef struct {
  DWORD style;
  DWORD dwExtendedStyle;
  short x;
  short y;
  short cx;
  short cy;
  WORD id;
} DLGITEMTEMPLATE;
#pragma pack(pop)
static_assert(sizeof(DLGTEMPLATE) == 18 && sizeof(DLGITEMTEMPLATE) == 18);

#define DS_SETFONT 0x40L
#define DS_MODALFRAME 0x80L
#define DS_FIXEDSYS 0x0008L
#define DS_CONTROL 0x0400L
#define DS_CENTER 0x0800L
#define DS_CONTEXTHELP 0x2000L
#define DS_SHELLFONT (DS_SETFONT | DS_FIXEDSYS)

#define IDOK 1
#define IDCANCEL 2
#define IDABORT 3
#define IDRETRY 4
#define IDIGNORE 5
#define IDYES 6
#define IDNO 7
#define IDCLOSE 8
#define IDHELP 9

#define DM_GETDEFID (WM_USER + 0)
#define DM_SETDEFID (WM_USER + 1)
#define DC_HASDEFID 0x534B

#define DLGC_WANTARROWS 0x0001
#define DLGC_WANTTAB 0x0002
#define DLGC_WANTALLKEYS 0x0004
#define DLGC_WANTMESSAGE 0x0004
#define DLGC_HASSETSEL 0x0008
#define DLGC_DEFPUSHBUTTON 0x0010
#define DLGC_UNDEFPUSHBUTTON 0x0020
#define DLGC_RADIOBUTTON 0x0040
#define DLGC_WANTCHARS 0x0080
#define DLGC_STATIC 0x0100
#define DLGC_BUTTON 0x2000

#define MSGF_DIALOGBOX 0

// Buttons, as the dialog helpers use them.
#define BM_GETCHECK 0x00F0
#define BM_SETCHECK 0x00F1
#define BM_GETSTATE 0x00F2
#define BM_SETSTATE 0x00F3
#define BM_SETSTYLE 0x00F4
#define BM_CLICK 0x00F5
#define BST_UNCHECKED 0x0000
#define BST_CHECKED 0x0001
#define BST_INDETERMINATE 0x0002
#define BN_CLICKED 0

// The dialog class.
#define WC_DIALOG MAKEINTATOM(0x8002)

WINAPI_EXPORT LRESULT WINAPI DefDlgProcW(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);

// A dialog from a template (DLGTEMPLATE or DLGTEMPLATEEX). A null procedure is allowed.
// Controls are created in template order and get the dialog's font; WM_INITDIALOG comes
// after the last, with the first tab stop as wParam.
WINAPI_EXPORT HWND WINAPI CreateDialogIndirectParamW(HINSTANCE instance, LPCDLGTEMPLATEW dialogTemplate, HWND owner,
                                                     DLGPROC proc, LPARAM param);
WINAPI_EXPORT HWND WINAPI CreateDialogParamW(HINSTANCE instance, LPCWSTR templateName, HWND owner, DLGPROC proc,
                                             LPARAM param);
// The modal loop: the owner is disabled while it runs. Stand-in (not Windows): when nothing
// is pending and the idle handler (ZuntUserSetIdleHandler) has nothing to do, the dialog is
// destroyed and -1 returned with ERROR_TIMEOUT, where Windows would wait for a user.
WINAPI_EXPORT INT_PTR WINAPI DialogBoxIndirectParamW(HINSTANCE instance, LPCDLGTEMPLATEW dialogTemplate, HWND owner,
                                                     DLGPROC proc, LPARAM param);
WINAPI_EXPORT INT_PTR WINAPI DialogBoxParamW(HINSTANCE instance, LPCWSTR templateName, HWND owner, DLGPROC proc,
                                             LPARAM param);
WINAPI_EXPORT BOOL WINAPI EndDialog(HWND dialog, INT_PTR result);

WINAPI_EXPORT BOOL WINAPI MapDialogRect(HWND dialog, LPRECT rect);
WINAPI_EXPORT LONG WINAPI GetDialogBaseUnits(void);
WINAPI_EXPORT BOOL WINAPI IsDialogMessageW(HWND dialog, LPMSG msg);
WINAPI_EXPORT HWND WINAPI GetNextDlgTabItem(HWND dialog, HWND control, BOOL previous);
WINAPI_EXPORT HWND WINAPI GetNextDlgGroupItem(HWND dialog, HWND control, BOOL previous);

WINAPI_EXPORT LRESULT WINAPI SendDlgItemMessageW(HWND dialog, int id, UINT message, WPARAM wParam, LPARAM lParam);
WINAPI_EXPORT BOOL WINAPI SetDlgItemTextW(HWND dialog, int id, LPCWSTR text);
WINAPI_EXPORT UINT WINAPI GetDlgItemTextW(HWND dialog, int id, LPWSTR text, int textMax);
WINAPI_EXPORT BOOL WINAPI SetDlgItemInt(HWND dialog, int id, UINT value, BOOL isSigned);
WINAPI_EXPORT UINT WINAPI GetDlgItemInt(HWND dialog, int id, BOOL* translated, BOOL isSigned);
WINAPI_EXPORT BOOL WINAPI CheckDlgButton(HWND dialog, int id, UINT check);
WINAPI_EXPORT UINT WINAPI IsDlgButtonChecked(HWND dialog, int id);
WINAPI_EXPORT BOOL WINAPI CheckRadioButton(HWND dialog, int first, int last, int check);


// Stand-in administration (not Windows): a procedure told of each modal loop as it starts
// (after its window is shown, before its first message), so that a test or the host can
// script what a person would do in it. Returns the procedure it replaces.
#define ZUNT_MODAL_DIALOG 1
#define ZUNT_MODAL_MESSAGEBOX 2
#define ZUNT_MODAL_PROPSHEET 3
#define ZUNT_MODAL_FILEDIALOG 4
typedef void(CALLBACK* ZUNTMODALPROC)(UINT kind, HWND window, LPVOID context);
WINAPI_EXPORT ZUNTMODALPROC WINAPI ZuntUserSetModalHook(ZUNTMODALPROC hook, LPVOID context);
