// Resources of loaded modules: find, load and size a resource by type and name; bitmaps,
// icons and cursors from them or from files.
//
// A module's resources are a resource script (see modules/resources.h for the string
// table) and the picture files it names, both embedded by the build
// (zunt_add_resource_library). Besides [Strings] the script holds:
//   [Dialog <name>]   one dialog template; lines "Style=", "ExStyle=", "Rect=x,y,cx,cy",
//                     "Caption=", "Font=<points>,<face>", "HelpId=", and one line per
//                     control in tab order: Control="<text>",<id>,<class>,<style>,x,y,cx,cy[,<exstyle>]
//                     (a picture's resource id in place of "<text>" names a static's image)
//                     (styles as numbers or names joined by '|'; the six standard classes
//                     are stored as their atoms, as a resource compiler stores them)
//   [Bitmaps] [Icons] [Cursors]   lines "<name>=<file>": BMP, ICO and CUR files beside
//                     the script
// A name of digits only is an id (1-65535); any other is a name, matched in any case.
// Nothing is run for the resources: the reader only parses what the module carries and
// checks every size and offset.
#pragma once
#include "base/wintypes.h"
#include "gdi/wingdi.h"
#include "user/winuser.h"

struct HRSRC__ { int unused; };
typedef HRSRC__* HRSRC;

#define RT_CURSOR MAKEINTRESOURCEW(1)
#define RT_BITMAP MAKEINTRESOURCEW(2)
#define RT_ICON MAKEINTRESOURCEW(3)
#define RT_MENU MAKEINTRESOURCEW(4)
#define RT_DIALOG MAKEINTRESOURCEW(5)
#define RT_STRING MAKEINTRESOURCEW(6)
#define RT_RCDATA MAKEINTRESOURCEW(10)
#define RT_GROUP_CURSOR MAKEINTRESOURCEW(12)
#define RT_GROUP_ICON MAKEINTRESOURCEW(14)

#define IMAGE_BITMAP 0
#define IMAGE_ICON 1
#define IMAGE_CURSOR 2

#define LR_DEFAULTCOLOR 0x00000000
#define LR_MONOCHROME 0x00000001
#define LR_LOADFROMFILE 0x00000010
#define LR_DEFAULTSIZE 0x00000040
#define LR_CREATEDIBSECTION 0x00002000
#define LR_SHARED 0x00008000

#define IDC_ARROW MAKEINTRESOURCEW(32512)
#define IDC_IBEAM MAKEINTRESOURCEW(32513)
#define IDC_WAIT MAKEINTRESOURCEW(32514)
#define IDC_CROSS MAKEINTRESOURCEW(32515)
#define IDC_SIZEALL MAKEINTRESOURCEW(32646)
#define IDC_NO MAKEINTRESOURCEW(32648)
#define IDC_HAND MAKEINTRESOURCEW(32649)
#define IDC_APPSTARTING MAKEINTRESOURCEW(32650)
#define IDC_HELP MAKEINTRESOURCEW(32651)
#define IDI_APPLICATION MAKEINTRESOURCEW(32512)
#define IDI_HAND MAKEINTRESOURCEW(32513)
#define IDI_QUESTION MAKEINTRESOURCEW(32514)
#define IDI_EXCLAMATION MAKEINTRESOURCEW(32515)
#define IDI_ASTERISK MAKEINTRESOURCEW(32516)
#define IDI_WARNING IDI_EXCLAMATION
#define IDI_ERROR IDI_HAND
#define IDI_INFORMATION IDI_ASTERISK

#ifndef ERROR_RESOURCE_TYPE_NOT_FOUND
#define ERROR_RESOURCE_TYPE_NOT_FOUND 1813L
#endif
#ifndef ERROR_RESOURCE_NAME_NOT_FOUND
#define ERROR_RESOURCE_NAME_NOT_FOUND 1814L
#endif
#ifndef ERROR_RESOURCE_DATA_NOT_FOUND
#define ERROR_RESOURCE_DATA_NOT_FOUND 1812L
#endif
#define ERROR_INVALID_DATA 13L
#define ERROR_INVALID_ICON_HANDLE 1414L
#define ERROR_INVALID_CURSOR_HANDLE 1402L

#ifndef ERROR_RESOURCE_ENUM_USER_STOP
#define ERROR_RESOURCE_ENUM_USER_STOP 15106L
#endif

WINAPI_EXPORT HRSRC WINAPI FindResourceW(HMODULE module, LPCWSTR name, LPCWSTR type);
// Each resource of a type, names (in upper case) first, then ids in rising order, handed
// to the callback as MAKEINTRESOURCE or a string valid for the call; FALSE from the
// callback stops the walk (ERROR_RESOURCE_ENUM_USER_STOP).
typedef BOOL(CALLBACK* ENUMRESNAMEPROCW)(HMODULE module, LPCWSTR type, LPWSTR name, LONG_PTR param);
WINAPI_EXPORT BOOL WINAPI EnumResourceNamesW(HMODULE module, LPCWSTR type, ENUMRESNAMEPROCW callback, LONG_PTR param);
WINAPI_EXPORT HRSRC WINAPI FindResourceExW(HMODULE module, LPCWSTR type, LPCWSTR name, WORD language);
// The resource's bytes stay valid while the module is loaded; nothing needs freeing.
WINAPI_EXPORT HGLOBAL WINAPI LoadResource(HMODULE module, HRSRC resource);
WINAPI_EXPORT LPVOID WINAPI LockResource(HGLOBAL resource);
WINAPI_EXPORT DWORD WINAPI SizeofResource(HMODULE module, HRSRC resource);
WINAPI_EXPORT BOOL WINAPI FreeResource(HGLOBAL resource);

// A bitmap compatible with the display (32 bits) from an RT_BITMAP resource.
WINAPI_EXPORT HBITMAP WINAPI LoadBitmapW(HINSTANCE instance, LPCWSTR name);
// Icons and cursors of a module are shared: the same handle for every load, freed with
// the module; a null instance gives the system's.
WINAPI_EXPORT HICON WINAPI LoadIconW(HINSTANCE instance, LPCWSTR name);
WINAPI_EXPORT HCURSOR WINAPI LoadCursorW(HINSTANCE instance, LPCWSTR name);
// IMAGE_BITMAP, IMAGE_ICON or IMAGE_CURSOR from a module or, with LR_LOADFROMFILE, from
// a file (name is then its path). Bitmaps are stretched to cx, cy when these are given;
// LR_CREATEDIBSECTION keeps the file's format. Without LR_SHARED each load is a new object.
WINAPI_EXPORT HANDLE WINAPI LoadImageW(HINSTANCE instance, LPCWSTR name, UINT type, int cx, int cy, UINT flags);
WINAPI_EXPORT BOOL WINAPI DestroyIcon(HICON icon);
WINAPI_EXPORT BOOL WINAPI DestroyCursor(HCURSOR cursor);

typedef struct _ICONINFO {
  BOOL fIcon;
  DWORD xHotspot;
  DWORD yHotspot;
  HBITMAP hbmMask;
  HBITMAP hbmColor;
} ICONINFO, *PICONINFO;
static_assert(sizeof(ICONINFO) == 32);
// Copies of the icon's mask and colour bitmaps, which the caller deletes.
WINAPI_EXPORT BOOL WINAPI GetIconInfo(HICON icon, PICONINFO info);

// Stand-in administration (not Windows): icons and cursors alive that are not shared.
WINAPI_EXPORT UINT WINAPI ZuntUserIconCount(void);
