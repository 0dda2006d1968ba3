// What the settings-file dialogs know of their pages: the pattern and extension a page
// takes, the folder it remembers, whether a file opens, and whether a file belongs to the
// printer's preset or quality lists.
#pragma once
#include "zunt/context/driver_context.h"

#include "windows.h"

#include <cstdint>

// The page's pattern: "*.*" or "*.zcm" (colour profiles, by the type list), "*.bmp",
// "*.zpo" (overlays) or "*.zst". `typeList` is the dialog's cmb1, or null.
const WCHAR* UiGetFileDialogFilter(const PageRecord* page, HWND typeList = nullptr);
// The settings-INI key of the folder the page remembers, or null.
const WCHAR* UiGetFileFolderKey(const PageRecord* page);
// The remembered folder into `buffer` (260 characters); the length read, 0 without one.
DWORD UiRecallFileFolder(DriverContext* ctx, const PageRecord* page, WCHAR* buffer);
// Remembers the folder of `path` (up to its last "\", a drive root keeping its own).
void UiRememberFileFolder(DriverContext* ctx, const PageRecord* page, const WCHAR* path);
// Whether a name ends with the page's extension (either case); a "*.*" page takes any.
bool UiHasDialogExtension(const PageRecord* page, const WCHAR* name);
// 1 when the file opens for reading (its name in the ANSI code page), else 0.
int UiCanOpenFile(const WCHAR* path);
// 1 when the file is one of the printer's preset or quality files. The files are
// compared by identity; none of them is written.
int UiIsSettingsFileInUse(DriverContext* ctx, const WCHAR* path);
