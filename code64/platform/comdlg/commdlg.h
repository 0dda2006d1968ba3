// The classic open and save dialogs: a template of the caller's (or the built-in one) with
// the standard controls edt1 (the name), lst1 (the files), lst2 (the folders), cmb1 (the
// types), a hook that sees each message first, over the machine's files.
#pragma once
#include "dialogs/windlg.h"

typedef UINT_PTR(CALLBACK* LPOFNHOOKPROC)(HWND, UINT, WPARAM, LPARAM);

typedef struct tagOFNW {
  DWORD lStructSize;
  HWND hwndOwner;
  HINSTANCE hInstance;
  LPCWSTR lpstrFilter;
  LPWSTR lpstrCustomFilter;
  DWORD nMaxCustFilter;
  DWORD nFilterIndex;
  LPWSTR lpstrFile;
  DWORD nMaxFile;
  LPWSTR lpstrFileTitle;
  DWORD nMaxFileTitle;
  LPCWSTR lpstrInitialDir;
  LPCWSTR lpstrTitle;
  DWORD Flags;
  WORD nFileOffset;
  WORD nFileExtension;
  LPCWSTR lpstrDefExt;
  LPARAM lCustData;
  LPOFNHOOKPROC lpfnHook;
  LPCWSTR lpTemplateName;
  void* pvReserved;
  DWORD dwReserved;
  DWORD FlagsEx;
} OPENFILENAMEW, *LPOPENFILENAMEW;
#define OPENFILENAME_SIZE_VERSION_400W 136u
static_assert(sizeof(OPENFILENAMEW) == 152 && offsetof(OPENFILENAMEW, Flags) == 96 &&
              offsetof(OPENFILENAMEW, lpfnHook) == 120 && offsetof(OPENFILENAMEW, pvReserved) == OPENFILENAME_SIZE_VERSION_400W);

#define OFN_READONLY 0x00000001
#define OFN_OVERWRITEPROMPT 0x00000002
#define OFN_HIDEREADONLY 0x00000004
#define OFN_NOCHANGEDIR 0x00000008
#define OFN_SHOWHELP 0x00000010
#define OFN_ENABLEHOOK 0x00000020
#define OFN_ENABLETEMPLATE 0x00000040
#define OFN_ENABLETEMPLATEHANDLE 0x00000080
#define OFN_NOVALIDATE 0x00000100
#define OFN_ALLOWMULTISELECT 0x00000200
#define OFN_PATHMUSTEXIST 0x00000800
#define OFN_FILEMUSTEXIST 0x00001000
#define OFN_CREATEPROMPT 0x00002000
#define OFN_NOREADONLYRETURN 0x00008000
#define OFN_EXPLORER 0x00080000
#define OFN_NOLONGNAMES 0x00040000

#define edt1 0x0480
#define lst1 0x0460
#define lst2 0x0461
#define cmb1 0x0470
#define cmb2 0x0471
#define chx1 0x0410
#define stc1 0x0440
#define stc2 0x0441
#define pshHelp 0x040e

#define FILEOKSTRINGW u"commdlg_FileNameOK"
#define LBSELCHSTRINGW u"commdlg_LBSelChangedNotify"
#define HELPMSGSTRINGW u"commdlg_help"

#define CDERR_GENERALCODES 0x0000
#define CDERR_STRUCTSIZE 0x0001
#define CDERR_INITIALIZATION 0x0002
#define CDERR_NOTEMPLATE 0x0003
#define CDERR_NOHINSTANCE 0x0004
#define CDERR_FINDRESFAILURE 0x0006
#define FNERR_BUFFERTOOSMALL 0x3003
#define FNERR_INVALIDFILENAME 0x3002

// TRUE when a file was chosen (its path in lpstrFile, nFileOffset and nFileExtension set);
// FALSE on Cancel or failure, CommDlgExtendedError saying which. With OFN_ALLOWMULTISELECT
// the classic form: the folder, then the names chosen, separated by blanks. The modal hook
// is told ZUNT_MODAL_FILEDIALOG.
WINAPI_EXPORT BOOL WINAPI GetOpenFileNameW(LPOPENFILENAMEW ofn);
WINAPI_EXPORT BOOL WINAPI GetSaveFileNameW(LPOPENFILENAMEW ofn);
WINAPI_EXPORT DWORD WINAPI CommDlgExtendedError(void);
