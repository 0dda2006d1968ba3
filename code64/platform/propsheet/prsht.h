// Property sheets: pages from dialog templates, created when first shown, and the sheet
// with its OK, Cancel, Apply and Help buttons and the PSN_ and PSM_ protocol. The pages sit
// one at a time in the sheet's page area; the sheet has no tab strip yet, PSM_SETCURSEL and
// PSM_SETCURSELID change pages.
#pragma once
#include "base/wintypes.h"
#include "dialogs/windlg.h"

// Lays out the records, flags and message numbers that a caller and the sheet exchange. A caller
// fills a page record and either turns it into a handle with CreatePropertySheetPageW or lets
// PropertySheetW do that for a whole array. The sheet then talks to its pages through PSN_ codes
// sent in WM_NOTIFY, and pages talk back by sending PSM_ messages to the sheet window. Field
// offsets matter, because records are told apart by their dwSize; the static asserts hold the
// layout.
struct _PSP;
typedef _PSP* HPROPSHEETPAGE;
struct _PROPSHEETPAGEW;
typedef UINT(CALLBACK* LPFNPSPCALLBACKW)(HWND, UINT, struct _PROPSHEETPAGEW*);
typedef int(CALLBACK* PFNPROPSHEETCALLBACK)(HWND, UINT, LPARAM);

typedef struct _PROPSHEETPAGEW {
  // Must be 72 to 0x10000 for CreatePropertySheetPageW. Fields past a shorter size read as zero,
  // and bytes past the struct are kept behind the copied record.
  DWORD dwSize;
  DWORD dwFlags;
  HINSTANCE hInstance;
  // PSP_DLGINDIRECT in dwFlags says which member is valid: pResource with it, pszTemplate without
  // it.
  union {
    LPCWSTR pszTemplate;
    LPCDLGTEMPLATEW pResource;
  };
  union {
    HICON hIcon;
    LPCWSTR pszIcon;
  };
  LPCWSTR pszTitle;
  DLGPROC pfnDlgProc;
  LPARAM lParam;
  LPFNPSPCALLBACKW pfnCallback;
  // Counted up at creation and down at destruction when PSP_USEREFPARENT is set, so the counter
  // must outlive the page.
  UINT* pcRefParent;
  LPCWSTR pszHeaderTitle;
  LPCWSTR pszHeaderSubTitle;
  HANDLE hActCtx;
} PROPSHEETPAGEW, *LPPROPSHEETPAGEW;
typedef const PROPSHEETPAGEW* LPCPROPSHEETPAGEW;
// The first size ends before pszHeaderTitle at offset 72; the two header strings make it 88 and
// hActCtx 96.
#define PROPSHEETPAGEW_V1_SIZE 72u
#define PROPSHEETPAGEW_V2_SIZE 88u
#define PROPSHEETPAGEW_V3_SIZE 96u
static_assert(sizeof(PROPSHEETPAGEW) == PROPSHEETPAGEW_V3_SIZE && offsetof(PROPSHEETPAGEW, pfnDlgProc) == 40 &&
              offsetof(PROPSHEETPAGEW, lParam) == 48 && offsetof(PROPSHEETPAGEW, pszHeaderTitle) == PROPSHEETPAGEW_V1_SIZE);

typedef struct _PROPSHEETHEADERW {
  DWORD dwSize;
  DWORD dwFlags;
  HWND hwndParent;
  HINSTANCE hInstance;
  union {
    HICON hIcon;
    LPCWSTR pszIcon;
  };
  LPCWSTR pszCaption;
  UINT nPages;
  union {
    UINT nStartPage;
    LPCWSTR pStartPage;
  };
  // PSH_PROPSHEETPAGE chooses ppsp, records laid end to end and stepped over by their own dwSize;
  // without it phpage is an array of handles.
  union {
    LPCPROPSHEETPAGEW ppsp;
    HPROPSHEETPAGE* phpage;
  };
  PFNPROPSHEETCALLBACK pfnCallback;
  union {
    HBITMAP hbmWatermark;
    LPCWSTR pszbmWatermark;
  };
  HANDLE hplWatermark;
  union {
    HBITMAP hbmHeader;
    LPCWSTR pszbmHeader;
  };
} PROPSHEETHEADERW, *LPPROPSHEETHEADERW;
typedef const PROPSHEETHEADERW* LPCPROPSHEETHEADERW;
#define PROPSHEETHEADERW_V1_SIZE 72u
static_assert(sizeof(PROPSHEETHEADERW) == 96 && offsetof(PROPSHEETHEADERW, nPages) == 40 &&
              offsetof(PROPSHEETHEADERW, ppsp) == 56 && offsetof(PROPSHEETHEADERW, hbmWatermark) == PROPSHEETHEADERW_V1_SIZE);

typedef struct _PSHNOTIFY {
  NMHDR hdr;
  // For PSN_APPLY this is TRUE when OK was pressed and FALSE for Apply; the other notifications
  // carry 0.
  LPARAM lParam;
} PSHNOTIFY, *LPPSHNOTIFY;
static_assert(sizeof(PSHNOTIFY) == 32);

#define PSP_DEFAULT 0x00000000
#define PSP_DLGINDIRECT 0x00000001
#define PSP_USEHICON 0x00000002
#define PSP_USEICONID 0x00000004
#define PSP_USETITLE 0x00000008
#define PSP_HASHELP 0x00000020
#define PSP_USEREFPARENT 0x00000040
#define PSP_USECALLBACK 0x00000080
#define PSPCB_ADDREF 0
#define PSPCB_RELEASE 1
#define PSPCB_CREATE 2

#define PSH_DEFAULT 0x00000000
#define PSH_PROPTITLE 0x00000001
#define PSH_USEHICON 0x00000002
#define PSH_USEICONID 0x00000004
#define PSH_PROPSHEETPAGE 0x00000008
#define PSH_NOAPPLYNOW 0x00000080
#define PSH_USEPSTARTPAGE 0x00000040
#define PSH_USECALLBACK 0x00000100
#define PSH_HASHELP 0x00000200
#define PSH_MODELESS 0x00000400
#define PSH_NOCONTEXTHELP 0x02000000
#define PSCB_INITIALIZED 1
#define PSCB_PRECREATE 2

// Unsigned wrap-around is intended: PSN_APPLY comes out as 0xFFFFFF36, which is -202 when read as
// a signed number.
#define PSN_FIRST (0U - 200U)
#define PSN_SETACTIVE (PSN_FIRST - 0)
#define PSN_KILLACTIVE (PSN_FIRST - 1)
#define PSN_APPLY (PSN_FIRST - 2)
#define PSN_RESET (PSN_FIRST - 3)
#define PSN_HELP (PSN_FIRST - 5)
#define PSN_QUERYCANCEL (PSN_FIRST - 9)
#define PSNRET_NOERROR 0
// Both refusals stop the apply and keep the sheet open. PSNRET_INVALID also brings the refusing
// page to the front, while PSNRET_INVALID_NOCHANGEPAGE leaves the current page showing.
#define PSNRET_INVALID 1
#define PSNRET_INVALID_NOCHANGEPAGE 2

#define PSM_SETCURSEL (WM_USER + 101)
#define PSM_REMOVEPAGE (WM_USER + 102)
#define PSM_ADDPAGE (WM_USER + 103)
#define PSM_CHANGED (WM_USER + 104)
#define PSM_CANCELTOCLOSE (WM_USER + 107)
#define PSM_QUERYSIBLINGS (WM_USER + 108)
#define PSM_UNCHANGED (WM_USER + 109)
#define PSM_APPLY (WM_USER + 110)
#define PSM_PRESSBUTTON (WM_USER + 113)
#define PSM_SETCURSELID (WM_USER + 114)
#define PSM_GETTABCONTROL (WM_USER + 116)
#define PSM_ISDIALOGMESSAGE (WM_USER + 117)
#define PSM_GETCURRENTPAGEHWND (WM_USER + 118)
#define PSM_SETTITLEW (WM_USER + 120)
#define PSM_INDEXTOPAGE (WM_USER + 126)
#define PSM_PAGETOINDEX (WM_USER + 127)
#define PSM_HWNDTOINDEX (WM_USER + 129)
#define PSM_INDEXTOHWND (WM_USER + 130)
#define PSM_IDTOINDEX (WM_USER + 133)
#define PSM_INDEXTOID (WM_USER + 134)
#define PSBTN_BACK 0
#define PSBTN_NEXT 1
#define PSBTN_FINISH 2
#define PSBTN_OK 3
#define PSBTN_APPLYNOW 4
#define PSBTN_CANCEL 5
#define PSBTN_HELP 6
// Serves as the Apply button's control id and so as the command it sends.
#define ID_APPLY_NOW 0x3021

WINAPI_EXPORT HPROPSHEETPAGE WINAPI CreatePropertySheetPageW(LPCPROPSHEETPAGEW page);
WINAPI_EXPORT BOOL WINAPI DestroyPropertySheetPage(HPROPSHEETPAGE page);
// Modal: 1 when OK closed the sheet or an apply went through, 0 after Cancel alone, -1 on
// failure. Stand-in (not Windows): PSH_MODELESS is refused (-1, ERROR_NOT_SUPPORTED).
// The pages given are destroyed with the sheet.
WINAPI_EXPORT INT_PTR WINAPI PropertySheetW(LPCPROPSHEETHEADERW header);

// Stand-in administration (not Windows): property-sheet pages alive.
WINAPI_EXPORT UINT WINAPI ZuntPropSheetPageCount(void);
