// Message boxes: MessageBoxW as a modal dialog, recorded with the answer it got.
#pragma once
#include "dialogs/windlg.h"

#define MB_OKCANCEL 0x00000001L
#define MB_ABORTRETRYIGNORE 0x00000002L
#define MB_YESNOCANCEL 0x00000003L
#define MB_YESNO 0x00000004L
#define MB_RETRYCANCEL 0x00000005L
#define MB_CANCELTRYCONTINUE 0x00000006L
#define MB_TYPEMASK 0x0000000FL
#define MB_ICONSTOP MB_ICONHAND
#define MB_ICONERROR MB_ICONHAND
#define MB_ICONWARNING MB_ICONEXCLAMATION
#define MB_ICONINFORMATION MB_ICONASTERISK
#define MB_ICONMASK 0x000000F0L
#define MB_DEFBUTTON1 0x00000000L
#define MB_DEFBUTTON2 0x00000100L
#define MB_DEFBUTTON3 0x00000200L
#define MB_DEFBUTTON4 0x00000300L
#define MB_DEFMASK 0x00000F00L
#define MB_APPLMODAL 0x00000000L
#define MB_SYSTEMMODAL 0x00001000L
#define MB_TASKMODAL 0x00002000L
#define MB_HELP 0x00004000L
#define MB_SETFOREGROUND 0x00010000L
#define MB_TOPMOST 0x00040000L
#define IDTRYAGAIN 10
#define IDCONTINUE 11

// The answer (IDOK, IDYES, ...), or 0 when the box could not be shown or nobody answered
// (Stand-in (not Windows): the modal loop's ERROR_TIMEOUT). The text is static 0xFFFF, the
// buttons have their answers as ids; the modal hook is told ZUNT_MODAL_MESSAGEBOX.
WINAPI_EXPORT int WINAPI MessageBoxW(HWND owner, LPCWSTR text, LPCWSTR caption, UINT type);

// Stand-in administration (not Windows): the boxes shown since the last clear.
typedef struct tagZUNT_MESSAGEBOX_RECORD {
  HWND owner;
  UINT type;
  int answer;
  WCHAR text[1024];
  WCHAR caption[256];
} ZUNT_MESSAGEBOX_RECORD;
WINAPI_EXPORT BOOL WINAPI ZuntUserMessageBoxRecord(UINT index, ZUNT_MESSAGEBOX_RECORD* record);
WINAPI_EXPORT void WINAPI ZuntUserClearMessageBoxRecords(void);
