// Windows and messages: the window table, classes and window procedures, the message
// queue with WM_PAINT and WM_TIMER, focus, capture, the mouse and the keyboard, geometry.
//
// The stand-in has one headless desktop. Windows belong to the thread that created them
// and each thread has its own queue; focus, capture, the active window and the virtual
// mouse and keyboard are one state for the desktop. Timers run on a virtual clock that
// only ZuntUserAdvanceClock moves.
#pragma once
#include "base/wintypes.h"

typedef UINT_PTR WPARAM;
typedef LONG_PTR LPARAM;
typedef LONG_PTR LRESULT;
typedef WORD ATOM;
typedef DWORD COLORREF;
typedef HANDLE HMENU;
typedef HANDLE HICON;
typedef HANDLE HCURSOR;
typedef HANDLE HBRUSH;
typedef HANDLE HFONT;
typedef HANDLE HDC;
typedef HANDLE HRGN;
typedef HANDLE HBITMAP;

typedef LRESULT(CALLBACK* WNDPROC)(HWND, UINT, WPARAM, LPARAM);
typedef void(CALLBACK* TIMERPROC)(HWND, UINT, UINT_PTR, DWORD);
typedef BOOL(CALLBACK* WNDENUMPROC)(HWND, LPARAM);

typedef struct tagPOINT {
  LONG x;
  LONG y;
} POINT, *PPOINT, *LPPOINT;
static_assert(sizeof(POINT) == 8);

// SIZE is declared here and in spooler/winspool.h, whichever comes first.
#ifndef ZUNT_SIZE_DECLARED
#define ZUNT_SIZE_DECLARED
typedef struct tagSIZE {
  LONG cx;
  LONG cy;
} SIZE, *PSIZE, *LPSIZE;
#endif
static_assert(sizeof(SIZE) == 8);

typedef struct tagRECT {
  LONG left;
  LONG top;
  LONG right;
  LONG bottom;
} RECT, *PRECT, *LPRECT;
typedef const RECT* LPCRECT;
static_assert(sizeof(RECT) == 16);

typedef struct tagMSG {
  HWND hwnd;
  UINT message;
  WPARAM wParam;
  LPARAM lParam;
  DWORD time;
  POINT pt;
  DWORD lPrivate;
} MSG, *PMSG, *LPMSG;
static_assert(sizeof(MSG) == 48 && offsetof(MSG, time) == 32 && offsetof(MSG, pt) == 36);

typedef struct tagWNDCLASSEXW {
  UINT cbSize;
  UINT style;
  WNDPROC lpfnWndProc;
  int cbClsExtra;
  int cbWndExtra;
  HINSTANCE hInstance;
  HICON hIcon;
  HCURSOR hCursor;
  HBRUSH hbrBackground;
  LPCWSTR lpszMenuName;
  LPCWSTR lpszClassName;
  HICON hIconSm;
} WNDCLASSEXW, *PWNDCLASSEXW, *LPWNDCLASSEXW;
static_assert(sizeof(WNDCLASSEXW) == 80 && offsetof(WNDCLASSEXW, hInstance) == 24);

typedef struct tagWNDCLASSW {
  UINT style;
  WNDPROC lpfnWndProc;
  int cbClsExtra;
  int cbWndExtra;
  HINSTANCE hInstance;
  HICON hIcon;
  HCURSOR hCursor;
  HBRUSH hbrBackground;
  LPCWSTR lpszMenuName;
  LPCWSTR lpszClassName;
} WNDCLASSW, *PWNDCLASSW, *LPWNDCLASSW;
static_assert(sizeof(WNDCLASSW) == 72);

typedef struct tagCREATESTRUCTW {
  LPVOID lpCreateParams;
  HINSTANCE hInstance;
  HMENU hMenu;
  HWND hwndParent;
  int cy;
  int cx;
  int y;
  int x;
  LONG style;
  LPCWSTR lpszName;
  LPCWSTR lpszClass;
  DWORD dwExStyle;
} CREATESTRUCTW, *LPCREATESTRUCTW;
static_assert(sizeof(CREATESTRUCTW) == 80 && offsetof(CREATESTRUCTW, style) == 48);

typedef struct tagPAINTSTRUCT {
  HDC hdc;
  BOOL fErase;
  RECT rcPaint;
  BOOL fRestore;
  BOOL fIncUpdate;
  BYTE rgbReserved[32];
} PAINTSTRUCT, *PPAINTSTRUCT, *LPPAINTSTRUCT;
static_assert(sizeof(PAINTSTRUCT) == 72);

typedef struct tagWINDOWPOS {
  HWND hwnd;
  HWND hwndInsertAfter;
  int x;
  int y;
  int cx;
  int cy;
  UINT flags;
} WINDOWPOS, *LPWINDOWPOS, *PWINDOWPOS;
static_assert(sizeof(WINDOWPOS) == 40);

typedef struct tagNCCALCSIZE_PARAMS {
  RECT rgrc[3];
  PWINDOWPOS lppos;
} NCCALCSIZE_PARAMS, *LPNCCALCSIZE_PARAMS;
static_assert(sizeof(NCCALCSIZE_PARAMS) == 56);

typedef struct tagSTYLESTRUCT {
  DWORD styleOld;
  DWORD styleNew;
} STYLESTRUCT, *LPSTYLESTRUCT;

typedef struct tagHELPINFO {
  UINT cbSize;
  int iContextType;
  int iCtrlId;
  HANDLE hItemHandle;
  DWORD_PTR dwContextId;
  POINT MousePos;
} HELPINFO, *LPHELPINFO;
static_assert(sizeof(HELPINFO) == 40);

typedef struct tagNMHDR {
  HWND hwndFrom;
  UINT_PTR idFrom;
  UINT code;
} NMHDR, *LPNMHDR;
static_assert(sizeof(NMHDR) == 24);

#define MAKEINTATOM(i) ((LPCWSTR)(ULONG_PTR)((WORD)(i)))
#define MAKEINTRESOURCEW(i) ((LPWSTR)(ULONG_PTR)((WORD)(i)))
#define IS_INTRESOURCE(p) ((((ULONG_PTR)(p)) >> 16) == 0)
#define MAKEWPARAM(l, h) ((WPARAM)(DWORD)MAKELONG(l, h))
#define MAKELPARAM(l, h) ((LPARAM)(DWORD)MAKELONG(l, h))
#define MAKELRESULT(l, h) ((LRESULT)(DWORD)MAKELONG(l, h))
#define GET_X_LPARAM(lp) ((int)(short)LOWORD(lp))
#define GET_Y_LPARAM(lp) ((int)(short)HIWORD(lp))

// Messages.
#define WM_NULL 0x0000
#define WM_CREATE 0x0001
#define WM_DESTROY 0x0002
#define WM_MOVE 0x0003
#define WM_SIZE 0x0005
#define WM_ACTIVATE 0x0006
#define WM_SETFOCUS 0x0007
#define WM_KILLFOCUS 0x0008
#define WM_ENABLE 0x000A
#define WM_SETREDRAW 0x000B
#define WM_SETTEXT 0x000C
#define WM_GETTEXT 0x000D
#define WM_GETTEXTLENGTH 0x000E
#define WM_PAINT 0x000F
#define WM_CLOSE 0x0010
#define WM_QUIT 0x0012
#define WM_ERASEBKGND 0x0014
#define WM_SYSCOLORCHANGE 0x0015
#define WM_SHOWWINDOW 0x0018
#define WM_CANCELMODE 0x001F
#define WM_SETCURSOR 0x0020
#define WM_MOUSEACTIVATE 0x0021
#define WM_GETMINMAXINFO 0x0024
#define WM_NEXTDLGCTL 0x0028
#define WM_DRAWITEM 0x002B
#define WM_MEASUREITEM 0x002C
#define WM_DELETEITEM 0x002D
#define WM_SETFONT 0x0030
#define WM_GETFONT 0x0031
#define WM_WINDOWPOSCHANGING 0x0046
#define WM_WINDOWPOSCHANGED 0x0047
#define WM_NOTIFY 0x004E
#define WM_HELP 0x0053
#define WM_CONTEXTMENU 0x007B
#define WM_STYLECHANGING 0x007C
#define WM_STYLECHANGED 0x007D
#define WM_NCCREATE 0x0081
#define WM_NCDESTROY 0x0082
#define WM_NCCALCSIZE 0x0083
#define WM_NCHITTEST 0x0084
#define WM_NCPAINT 0x0085
#define WM_NCACTIVATE 0x0086
#define WM_GETDLGCODE 0x0087
#define WM_KEYFIRST 0x0100
#define WM_KEYDOWN 0x0100
#define WM_KEYUP 0x0101
#define WM_CHAR 0x0102
#define WM_SYSKEYDOWN 0x0104
#define WM_SYSKEYUP 0x0105
#define WM_SYSCHAR 0x0106
#define WM_KEYLAST 0x0109
#define WM_INITDIALOG 0x0110
#define WM_COMMAND 0x0111
#define WM_SYSCOMMAND 0x0112
#define WM_TIMER 0x0113
#define WM_HSCROLL 0x0114
#define WM_VSCROLL 0x0115
#define WM_ENTERIDLE 0x0121
#define WM_CTLCOLORMSGBOX 0x0132
#define WM_CTLCOLOREDIT 0x0133
#define WM_CTLCOLORLISTBOX 0x0134
#define WM_CTLCOLORBTN 0x0135
#define WM_CTLCOLORDLG 0x0136
#define WM_CTLCOLORSCROLLBAR 0x0137
#define WM_CTLCOLORSTATIC 0x0138
#define WM_MOUSEFIRST 0x0200
#define WM_MOUSEMOVE 0x0200
#define WM_LBUTTONDOWN 0x0201
#define WM_LBUTTONUP 0x0202
#define WM_LBUTTONDBLCLK 0x0203
#define WM_RBUTTONDOWN 0x0204
#define WM_RBUTTONUP 0x0205
#define WM_RBUTTONDBLCLK 0x0206
#define WM_MBUTTONDOWN 0x0207
#define WM_MBUTTONUP 0x0208
#define WM_MBUTTONDBLCLK 0x0209
#define WM_MOUSEWHEEL 0x020A
#define WHEEL_DELTA 120
#define GET_WHEEL_DELTA_WPARAM(w) ((short)HIWORD(w))
#define WM_MOUSELAST 0x020E
#define WM_PARENTNOTIFY 0x0210
#define WM_ENTERMENULOOP 0x0211
#define WM_CAPTURECHANGED 0x0215
#define WM_MOUSELEAVE 0x02A3
#define WM_CUT 0x0300
#define WM_COPY 0x0301
#define WM_PASTE 0x0302
#define WM_CLEAR 0x0303
#define WM_UNDO 0x0304
#define WM_USER 0x0400
#define WM_APP 0x8000

// Window styles.
#define WS_OVERLAPPED 0x00000000L
#define WS_POPUP 0x80000000L
#define WS_CHILD 0x40000000L
#define WS_MINIMIZE 0x20000000L
#define WS_VISIBLE 0x10000000L
#define WS_DISABLED 0x08000000L
#define WS_CLIPSIBLINGS 0x04000000L
#define WS_CLIPCHILDREN 0x02000000L
#define WS_MAXIMIZE 0x01000000L
#define WS_CAPTION 0x00C00000L
#define WS_BORDER 0x00800000L
#define WS_DLGFRAME 0x00400000L
#define WS_VSCROLL 0x00200000L
#define WS_HSCROLL 0x00100000L
#define WS_SYSMENU 0x00080000L
#define WS_THICKFRAME 0x00040000L
#define WS_GROUP 0x00020000L
#define WS_TABSTOP 0x00010000L
#define WS_MINIMIZEBOX 0x00020000L
#define WS_MAXIMIZEBOX 0x00010000L
#define WS_OVERLAPPEDWINDOW (WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_THICKFRAME | WS_MINIMIZEBOX | WS_MAXIMIZEBOX)
#define WS_POPUPWINDOW (WS_POPUP | WS_BORDER | WS_SYSMENU)
#define WS_EX_DLGMODALFRAME 0x00000001L
#define WS_EX_NOPARENTNOTIFY 0x00000004L
#define WS_EX_TOPMOST 0x00000008L
#define WS_EX_TRANSPARENT 0x00000020L
#define WS_EX_TOOLWINDOW 0x00000080L
#define WS_EX_WINDOWEDGE 0x00000100L
#define WS_EX_CLIENTEDGE 0x00000200L
#define WS_EX_CONTEXTHELP 0x00000400L
#define WS_EX_STATICEDGE 0x00020000L
#define WS_EX_CONTROLPARENT 0x00010000L

// Class styles.
#define CS_VREDRAW 0x0001
#define CS_HREDRAW 0x0002
#define CS_DBLCLKS 0x0008
#define CS_OWNDC 0x0020
#define CS_PARENTDC 0x0080
#define CS_SAVEBITS 0x0800
#define CS_GLOBALCLASS 0x4000

#define CW_USEDEFAULT ((int)0x80000000)
#define HWND_DESKTOP ((HWND)0)
#define HWND_MESSAGE ((HWND)(LONG_PTR)-3)
#define HWND_TOP ((HWND)0)
#define HWND_BOTTOM ((HWND)1)
#define HWND_TOPMOST ((HWND)(LONG_PTR)-1)
#define HWND_NOTOPMOST ((HWND)(LONG_PTR)-2)

// Window slots.
#define GWLP_WNDPROC (-4)
#define GWLP_HINSTANCE (-6)
#define GWLP_HWNDPARENT (-8)
#define GWLP_ID (-12)
#define GWL_STYLE (-16)
#define GWL_EXSTYLE (-20)
#define GWLP_USERDATA (-21)
#define GWL_ID GWLP_ID
#define GWL_USERDATA GWLP_USERDATA
#define GCLP_HBRBACKGROUND (-10)
#define GCLP_HCURSOR (-12)
#define GCLP_HICON (-14)
#define GCLP_WNDPROC (-24)
#define GCL_STYLE (-26)
// The slots of a dialog's extra bytes (DLGWINDOWEXTRA of them).
#define DWLP_MSGRESULT 0
#define DWLP_DLGPROC 8
#define DWLP_USER 16
#define DLGWINDOWEXTRA 30

// ShowWindow.
#define SW_HIDE 0
#define SW_SHOWNORMAL 1
#define SW_NORMAL 1
#define SW_SHOWMINIMIZED 2
#define SW_SHOWMAXIMIZED 3
#define SW_SHOWNOACTIVATE 4
#define SW_SHOW 5
#define SW_MINIMIZE 6
#define SW_SHOWMINNOACTIVE 7
#define SW_SHOWNA 8
#define SW_RESTORE 9
#define SW_SHOWDEFAULT 10

// SetWindowPos.
#define SWP_NOSIZE 0x0001
#define SWP_NOMOVE 0x0002
#define SWP_NOZORDER 0x0004
#define SWP_NOREDRAW 0x0008
#define SWP_NOACTIVATE 0x0010
#define SWP_FRAMECHANGED 0x0020
#define SWP_SHOWWINDOW 0x0040
#define SWP_HIDEWINDOW 0x0080
#define SWP_NOOWNERZORDER 0x0200
#define SWP_NOSENDCHANGING 0x0400

#define SIZE_RESTORED 0

// GetWindow and GetAncestor.
#define GW_HWNDFIRST 0
#define GW_HWNDLAST 1
#define GW_HWNDNEXT 2
#define GW_HWNDPREV 3
#define GW_OWNER 4
#define GW_CHILD 5
#define GW_ENABLEDPOPUP 6
#define GA_PARENT 1
#define GA_ROOT 2
#define GA_ROOTOWNER 3

// PeekMessage.
#define PM_NOREMOVE 0x0000
#define PM_REMOVE 0x0001
#define PM_NOYIELD 0x0002

// WM_NCHITTEST answers.
#define HTERROR (-2)
#define HTTRANSPARENT (-1)
#define HTNOWHERE 0
#define HTCLIENT 1
#define HTCAPTION 2
#define HTSYSMENU 3
#define HTHSCROLL 6
#define HTVSCROLL 7
#define HTLEFT 10
#define HTRIGHT 11
#define HTTOP 12
#define HTBOTTOM 15
#define HTBORDER 18

// Mouse key flags in wParam of the mouse messages.
#define MK_LBUTTON 0x0001
#define MK_RBUTTON 0x0002
#define MK_SHIFT 0x0004
#define MK_CONTROL 0x0008
#define MK_MBUTTON 0x0010

// WM_ACTIVATE.
#define WA_INACTIVE 0
#define WA_ACTIVE 1
#define WA_CLICKACTIVE 2
#define MA_ACTIVATE 1
#define MA_NOACTIVATE 3

// Virtual keys.
#define VK_LBUTTON 0x01
#define VK_RBUTTON 0x02
#define VK_MBUTTON 0x04
#define VK_BACK 0x08
#define VK_TAB 0x09
#define VK_RETURN 0x0D
#define VK_SHIFT 0x10
#define VK_CONTROL 0x11
#define VK_MENU 0x12
#define VK_ESCAPE 0x1B
#define VK_SPACE 0x20
#define VK_PRIOR 0x21
#define VK_NEXT 0x22
#define VK_END 0x23
#define VK_HOME 0x24
#define VK_LEFT 0x25
#define VK_UP 0x26
#define VK_RIGHT 0x27
#define VK_DOWN 0x28
#define VK_INSERT 0x2D
#define VK_DELETE 0x2E
#define VK_F1 0x70
#define VK_F4 0x73

// System metrics.
#define SM_CXSCREEN 0
#define SM_CYSCREEN 1
#define SM_CXVSCROLL 2
#define SM_CYHSCROLL 3
#define SM_CYCAPTION 4
#define SM_CXBORDER 5
#define SM_CYBORDER 6
#define SM_CXDLGFRAME 7
#define SM_CYDLGFRAME 8
#define SM_CYVTHUMB 9
#define SM_CXHTHUMB 10
#define SM_CXICON 11
#define SM_CYICON 12
#define SM_CXCURSOR 13
#define SM_CYCURSOR 14
#define SM_CYMENU 15
#define SM_CYVSCROLL 20
#define SM_CXHSCROLL 21
#define SM_CXMIN 28
#define SM_CYMIN 29
#define SM_CXSIZE 30
#define SM_CYSIZE 31
#define SM_CXFRAME 32
#define SM_CYFRAME 33
#define SM_CXDOUBLECLK 36
#define SM_CYDOUBLECLK 37
#define SM_CXICONSPACING 38
#define SM_CYICONSPACING 39
#define SM_CXEDGE 45
#define SM_CYEDGE 46
#define SM_CXSMICON 49
#define SM_CYSMICON 50
#define SM_CXDRAG 68
#define SM_CYDRAG 69
#define SM_CXMENUCHECK 71
#define SM_CYMENUCHECK 72
#define SM_CXFIXEDFRAME SM_CXDLGFRAME
#define SM_CYFIXEDFRAME SM_CYDLGFRAME
#define SM_CXSIZEFRAME SM_CXFRAME
#define SM_CYSIZEFRAME SM_CYFRAME
#define SM_CXVIRTUALSCREEN 78
#define SM_CYVIRTUALSCREEN 79
#define SM_CMONITORS 80
#define SM_CXPADDEDBORDER 92

// WinHelpW commands.
#define HELP_CONTEXT 0x0001
#define HELP_QUIT 0x0002
#define HELP_FINDER 0x000B
#define HELP_CONTEXTMENU 0x000A
#define HELP_WM_HELP 0x000C
#define HELPINFO_WINDOW 0x0001

// MessageBeep types.
#define MB_OK 0x00000000L
#define MB_ICONHAND 0x00000010L
#define MB_ICONQUESTION 0x00000020L
#define MB_ICONEXCLAMATION 0x00000030L
#define MB_ICONASTERISK 0x00000040L

#define ERROR_INVALID_INDEX 1413L
#define ERROR_CLASS_ALREADY_EXISTS 1410L
#define ERROR_CLASS_DOES_NOT_EXIST 1411L
#define ERROR_CLASS_HAS_WINDOWS 1412L
#define ERROR_CANNOT_FIND_WND_CLASS 1407L
#define ERROR_TLW_WITH_WSCHILD 1406L
#define ERROR_NO_TIMER_RESOURCES 1405L
#define ERROR_INVALID_FLAGS 1004L

// Classes.
WINAPI_EXPORT ATOM WINAPI RegisterClassExW(const WNDCLASSEXW* windowClass);
WINAPI_EXPORT ATOM WINAPI RegisterClassW(const WNDCLASSW* windowClass);
WINAPI_EXPORT BOOL WINAPI UnregisterClassW(LPCWSTR className, HINSTANCE instance);
WINAPI_EXPORT BOOL WINAPI GetClassInfoExW(HINSTANCE instance, LPCWSTR className, LPWNDCLASSEXW windowClass);
WINAPI_EXPORT int WINAPI GetClassNameW(HWND window, LPWSTR name, int nameMax);
WINAPI_EXPORT ULONG_PTR WINAPI GetClassLongPtrW(HWND window, int index);
WINAPI_EXPORT ULONG_PTR WINAPI SetClassLongPtrW(HWND window, int index, LONG_PTR value);

// Windows.
WINAPI_EXPORT HWND WINAPI CreateWindowExW(DWORD exStyle, LPCWSTR className, LPCWSTR windowName, DWORD style,
                                          int x, int y, int width, int height, HWND parent, HMENU menu,
                                          HINSTANCE instance, LPVOID param);
WINAPI_EXPORT BOOL WINAPI DestroyWindow(HWND window);
WINAPI_EXPORT BOOL WINAPI IsWindow(HWND window);
WINAPI_EXPORT HWND WINAPI FindWindowW(LPCWSTR className, LPCWSTR windowName);
WINAPI_EXPORT HWND WINAPI FindWindowExW(HWND parent, HWND childAfter, LPCWSTR className, LPCWSTR windowName);
WINAPI_EXPORT DWORD WINAPI GetWindowThreadProcessId(HWND window, LPDWORD processId);

WINAPI_EXPORT LONG_PTR WINAPI GetWindowLongPtrW(HWND window, int index);
WINAPI_EXPORT LONG_PTR WINAPI SetWindowLongPtrW(HWND window, int index, LONG_PTR value);
WINAPI_EXPORT LONG WINAPI GetWindowLongW(HWND window, int index);
WINAPI_EXPORT LONG WINAPI SetWindowLongW(HWND window, int index, LONG value);

WINAPI_EXPORT BOOL WINAPI SetWindowTextW(HWND window, LPCWSTR text);
WINAPI_EXPORT int WINAPI GetWindowTextW(HWND window, LPWSTR text, int textMax);
WINAPI_EXPORT int WINAPI GetWindowTextLengthW(HWND window);

WINAPI_EXPORT BOOL WINAPI ShowWindow(HWND window, int command);
WINAPI_EXPORT BOOL WINAPI IsWindowVisible(HWND window);
WINAPI_EXPORT BOOL WINAPI EnableWindow(HWND window, BOOL enable);
WINAPI_EXPORT BOOL WINAPI IsWindowEnabled(HWND window);

// Tree walks.
WINAPI_EXPORT HWND WINAPI GetDesktopWindow(void);
WINAPI_EXPORT HWND WINAPI GetParent(HWND window);
WINAPI_EXPORT HWND WINAPI SetParent(HWND window, HWND parent);
WINAPI_EXPORT HWND WINAPI GetAncestor(HWND window, UINT flags);
WINAPI_EXPORT HWND WINAPI GetWindow(HWND window, UINT command);
WINAPI_EXPORT HWND WINAPI GetTopWindow(HWND window);
WINAPI_EXPORT BOOL WINAPI IsChild(HWND parent, HWND window);
WINAPI_EXPORT BOOL WINAPI EnumChildWindows(HWND parent, WNDENUMPROC callback, LPARAM param);
WINAPI_EXPORT BOOL WINAPI EnumWindows(WNDENUMPROC callback, LPARAM param);
WINAPI_EXPORT HWND WINAPI GetDlgItem(HWND dialog, int id);
WINAPI_EXPORT int WINAPI GetDlgCtrlID(HWND window);

// Geometry.
WINAPI_EXPORT BOOL WINAPI GetWindowRect(HWND window, LPRECT rect);
WINAPI_EXPORT BOOL WINAPI GetClientRect(HWND window, LPRECT rect);
WINAPI_EXPORT BOOL WINAPI MoveWindow(HWND window, int x, int y, int width, int height, BOOL repaint);
WINAPI_EXPORT BOOL WINAPI SetWindowPos(HWND window, HWND insertAfter, int x, int y, int cx, int cy, UINT flags);
WINAPI_EXPORT BOOL WINAPI ClientToScreen(HWND window, LPPOINT point);
WINAPI_EXPORT BOOL WINAPI ScreenToClient(HWND window, LPPOINT point);
WINAPI_EXPORT int WINAPI MapWindowPoints(HWND from, HWND to, LPPOINT points, UINT count);
WINAPI_EXPORT BOOL WINAPI AdjustWindowRectEx(LPRECT rect, DWORD style, BOOL menu, DWORD exStyle);
WINAPI_EXPORT int WINAPI GetSystemMetrics(int index);
WINAPI_EXPORT BOOL WINAPI SetRect(LPRECT rect, int left, int top, int right, int bottom);
WINAPI_EXPORT BOOL WINAPI SetRectEmpty(LPRECT rect);
WINAPI_EXPORT BOOL WINAPI IsRectEmpty(const RECT* rect);
WINAPI_EXPORT BOOL WINAPI PtInRect(const RECT* rect, POINT point);
WINAPI_EXPORT BOOL WINAPI OffsetRect(LPRECT rect, int dx, int dy);
WINAPI_EXPORT BOOL WINAPI InflateRect(LPRECT rect, int dx, int dy);
WINAPI_EXPORT BOOL WINAPI IntersectRect(LPRECT out, const RECT* a, const RECT* b);
WINAPI_EXPORT BOOL WINAPI UnionRect(LPRECT out, const RECT* a, const RECT* b);
WINAPI_EXPORT BOOL WINAPI EqualRect(const RECT* a, const RECT* b);
WINAPI_EXPORT BOOL WINAPI CopyRect(LPRECT out, const RECT* in);
WINAPI_EXPORT int WINAPI MulDiv(int number, int numerator, int denominator);

// Hit-testing: the deepest visible window under a point, asked through WM_NCHITTEST; a
// hidden child or one that answers HTTRANSPARENT is passed over, a disabled child leaves
// the point to its parent.
WINAPI_EXPORT HWND WINAPI WindowFromPoint(POINT point);
WINAPI_EXPORT HWND WINAPI ChildWindowFromPoint(HWND parent, POINT point);

// Procedures and messages.
WINAPI_EXPORT LRESULT WINAPI DefWindowProcW(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
WINAPI_EXPORT LRESULT WINAPI CallWindowProcW(WNDPROC proc, HWND window, UINT message, WPARAM wParam, LPARAM lParam);
WINAPI_EXPORT LRESULT WINAPI SendMessageW(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
WINAPI_EXPORT BOOL WINAPI PostMessageW(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
WINAPI_EXPORT BOOL WINAPI PostThreadMessageW(DWORD threadId, UINT message, WPARAM wParam, LPARAM lParam);
WINAPI_EXPORT void WINAPI PostQuitMessage(int exitCode);
WINAPI_EXPORT BOOL WINAPI PeekMessageW(LPMSG msg, HWND window, UINT first, UINT last, UINT remove);
// Windows blocks while nothing is pending. Headless, the idle handler (ZuntUserSetIdleHandler)
// runs first; when it has nothing to do and no other thread posts within the idle wait,
// GetMessageW returns -1 with ERROR_TIMEOUT instead of blocking for ever.
WINAPI_EXPORT BOOL WINAPI GetMessageW(LPMSG msg, HWND window, UINT first, UINT last);
WINAPI_EXPORT BOOL WINAPI WaitMessage(void);
WINAPI_EXPORT BOOL WINAPI TranslateMessage(const MSG* msg);
WINAPI_EXPORT LRESULT WINAPI DispatchMessageW(const MSG* msg);
WINAPI_EXPORT DWORD WINAPI GetMessageTime(void);
WINAPI_EXPORT DWORD WINAPI GetMessagePos(void);

// A message number (0xC000-0xFFFF) for a name, the same for every caller of that name
// (in any case); 0 for a null or empty name.
WINAPI_EXPORT UINT WINAPI RegisterWindowMessageW(LPCWSTR name);

// Painting. The update region is kept as its bounding rectangle.
WINAPI_EXPORT BOOL WINAPI InvalidateRect(HWND window, const RECT* rect, BOOL erase);
WINAPI_EXPORT BOOL WINAPI ValidateRect(HWND window, const RECT* rect);
WINAPI_EXPORT BOOL WINAPI GetUpdateRect(HWND window, LPRECT rect, BOOL erase);
WINAPI_EXPORT BOOL WINAPI UpdateWindow(HWND window);
WINAPI_EXPORT HDC WINAPI BeginPaint(HWND window, LPPAINTSTRUCT paint);
WINAPI_EXPORT BOOL WINAPI EndPaint(HWND window, const PAINTSTRUCT* paint);

// Timers.
WINAPI_EXPORT UINT_PTR WINAPI SetTimer(HWND window, UINT_PTR id, UINT elapse, TIMERPROC proc);
WINAPI_EXPORT BOOL WINAPI KillTimer(HWND window, UINT_PTR id);

// Focus, activation, capture, cursor and keys.
WINAPI_EXPORT HWND WINAPI SetFocus(HWND window);
WINAPI_EXPORT HWND WINAPI GetFocus(void);
WINAPI_EXPORT HWND WINAPI SetActiveWindow(HWND window);
WINAPI_EXPORT HWND WINAPI GetActiveWindow(void);
WINAPI_EXPORT HWND WINAPI GetForegroundWindow(void);
WINAPI_EXPORT BOOL WINAPI SetForegroundWindow(HWND window);
WINAPI_EXPORT HWND WINAPI SetCapture(HWND window);
WINAPI_EXPORT HWND WINAPI GetCapture(void);
WINAPI_EXPORT BOOL WINAPI ReleaseCapture(void);
WINAPI_EXPORT HCURSOR WINAPI SetCursor(HCURSOR cursor);
WINAPI_EXPORT HCURSOR WINAPI GetCursor(void);
WINAPI_EXPORT BOOL WINAPI GetCursorPos(LPPOINT point);
WINAPI_EXPORT BOOL WINAPI SetCursorPos(int x, int y);
WINAPI_EXPORT int WINAPI ShowCursor(BOOL show);
WINAPI_EXPORT SHORT WINAPI GetKeyState(int key);
WINAPI_EXPORT SHORT WINAPI GetAsyncKeyState(int key);
WINAPI_EXPORT UINT WINAPI GetDoubleClickTime(void);

// Help and sound: recorded for the tests (ZuntUserHelpRecord, ZuntUserBeepRecord).
// The clipboard holds one text: CF_UNICODETEXT, and CF_TEXT made from it through the ANSI
// code page. Data handed out stays the clipboard's and is freed at CloseClipboard.
#define CF_TEXT 1
#define CF_UNICODETEXT 13
WINAPI_EXPORT BOOL WINAPI OpenClipboard(HWND owner);
WINAPI_EXPORT BOOL WINAPI CloseClipboard(void);
WINAPI_EXPORT BOOL WINAPI EmptyClipboard(void);
WINAPI_EXPORT BOOL WINAPI IsClipboardFormatAvailable(UINT format);
WINAPI_EXPORT HANDLE WINAPI GetClipboardData(UINT format);
// The clipboard takes the block (and frees it).
WINAPI_EXPORT HANDLE WINAPI SetClipboardData(UINT format, HANDLE data);
// Stand-in administration (not Windows): the clipboard's text (what WM_PASTE inserts);
// null empties it.
WINAPI_EXPORT void WINAPI ZuntUserSetClipboardText(LPCWSTR text);

WINAPI_EXPORT BOOL WINAPI WinHelpW(HWND window, LPCWSTR helpFile, UINT command, ULONG_PTR data);
WINAPI_EXPORT BOOL WINAPI MessageBeep(UINT type);

// Stand-in administration (not Windows), for tests and the host program.

// Windows alive in the process (the desktop not counted).
WINAPI_EXPORT UINT WINAPI ZuntUserWindowCount(void);
// Destroys every window still alive, kills every timer and empties every queue; the
// virtual clock, the mouse and the keyboard start again. The records of WinHelpW and
// MessageBeep are cleared.
WINAPI_EXPORT void WINAPI ZuntUserReset(void);

// The virtual clock of timers and message times, in milliseconds.
WINAPI_EXPORT DWORD WINAPI ZuntUserClock(void);
WINAPI_EXPORT void WINAPI ZuntUserAdvanceClock(DWORD milliseconds);

// Runs when a thread's GetMessageW or WaitMessage finds nothing pending; answers TRUE when
// it did something (then the queue is looked at again). Null removes it. Returns the
// handler it replaces. The wait for other threads' posts after it is `waitMs` real ms.
typedef BOOL(CALLBACK* ZUNTIDLEPROC)(LPVOID context);
WINAPI_EXPORT ZUNTIDLEPROC WINAPI ZuntUserSetIdleHandler(ZUNTIDLEPROC handler, LPVOID context, DWORD waitMs);

// The virtual mouse and keyboard. Their input waits in one queue, as hardware input does;
// a thread's message loop takes it after its posted messages, and only then is its window
// found: a mouse event goes to the capture window or to the window under the point
// (WM_NCHITTEST and WM_SETCURSOR are sent), with client coordinates and the MK_ flags (a
// second press within the double-click time and distance on a CS_DBLCLKS window gives the
// DBLCLK message); keys and characters go to the focus window of that moment.
// `button` is VK_LBUTTON, VK_RBUTTON or VK_MBUTTON.
WINAPI_EXPORT void WINAPI ZuntUserMouseMove(int x, int y);
WINAPI_EXPORT void WINAPI ZuntUserMouseButton(int button, BOOL down);
// A turn of the mouse wheel (WHEEL_DELTA a notch, positive away from the user): WM_MOUSEWHEEL
// to the focus window of that moment, with the point on the screen.
WINAPI_EXPORT void WINAPI ZuntUserMouseWheel(int delta);
// A key: WM_KEYDOWN or WM_KEYUP to the focus window (or the active window when nothing has
// focus); GetAsyncKeyState follows at once, GetKeyState when the thread takes the key.
// ZuntUserTypeChar gives WM_CHAR.
WINAPI_EXPORT void WINAPI ZuntUserKey(int virtualKey, BOOL down);
WINAPI_EXPORT void WINAPI ZuntUserTypeChar(WCHAR character);

typedef struct tagZUNT_HELP_RECORD {
  HWND window;
  UINT command;
  ULONG_PTR data;       // the data as passed (HELP_CONTEXT: the context id)
  DWORD idPairs[32];    // HELP_WM_HELP, HELP_CONTEXTMENU: the id pairs up to the 0 id
  UINT idPairCount;     // DWORDs copied into idPairs
  WCHAR helpFile[MAX_PATH];
} ZUNT_HELP_RECORD;
// Record `index` of the WinHelpW calls since the last reset; FALSE past the last.
WINAPI_EXPORT BOOL WINAPI ZuntUserHelpRecord(UINT index, ZUNT_HELP_RECORD* record);
// Type of MessageBeep call `index` since the last reset; FALSE past the last.
WINAPI_EXPORT BOOL WINAPI ZuntUserBeepRecord(UINT index, UINT* type);
