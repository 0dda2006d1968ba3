// Menus: menu resources, the first-level query and state functions, and shortcut menus
// tracked at a point. A tracked menu is a modal popup window whose entries are controls
// with the entries' command ids, so that a person (or a script, through the modal hook)
// chooses one as it clicks a control; it is drawn with the windows in front.
#pragma once
#include "base/wintypes.h"
#include "user/winuser.h"

#define MF_ENABLED 0x0000
#define MF_GRAYED 0x0001
#define MF_DISABLED 0x0002
#define MF_BYCOMMAND 0x0000
#define MF_BYPOSITION 0x0400
#define MF_POPUP 0x0010
#define MF_END 0x0080
#define MF_SEPARATOR 0x0800

#ifndef ERROR_INVALID_MENU_HANDLE
#define ERROR_INVALID_MENU_HANDLE 1401L
#endif

#define TPM_LEFTBUTTON 0x0000
#define TPM_RIGHTBUTTON 0x0002
#define TPM_LEFTALIGN 0x0000
#define TPM_TOPALIGN 0x0000
#define TPM_NONOTIFY 0x0080
#define TPM_RETURNCMD 0x0100

#pragma pack(push, 2)
typedef struct {
  WORD versionNumber;
  WORD offset;
} MENUITEMTEMPLATEHEADER;
#pragma pack(pop)

WINAPI_EXPORT HMENU WINAPI LoadMenuW(HINSTANCE instance, LPCWSTR name);
WINAPI_EXPORT HMENU WINAPI LoadMenuIndirectW(const void* menuTemplate);
WINAPI_EXPORT BOOL WINAPI DestroyMenu(HMENU menu);
WINAPI_EXPORT HMENU WINAPI GetSubMenu(HMENU menu, int position);
WINAPI_EXPORT int WINAPI GetMenuItemCount(HMENU menu);
WINAPI_EXPORT UINT WINAPI GetMenuItemID(HMENU menu, int position);
WINAPI_EXPORT UINT WINAPI GetMenuState(HMENU menu, UINT item, UINT flags);
WINAPI_EXPORT int WINAPI GetMenuStringW(HMENU menu, UINT item, LPWSTR text, int textMax, UINT flags);
WINAPI_EXPORT BOOL WINAPI EnableMenuItem(HMENU menu, UINT item, UINT enable);
WINAPI_EXPORT BOOL WINAPI TrackPopupMenu(HMENU menu, UINT flags, int x, int y, int reserved, HWND owner,
                                         const RECT* reserved2);

// Stand-in administration (not Windows): the modal-hook kind of a tracked menu's window.
#define ZUNT_MODAL_MENU 5
