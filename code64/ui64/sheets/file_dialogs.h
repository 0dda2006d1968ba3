// What the settings-file dialogs know of their pages: the pattern and extension a page
// takes, the folder it remembers, whether a file opens, and whether a file belongs to the
// printer's preset or quality lists.
#pragma once
#include "zunt/context/driver_context.h"

#include "comdlg/commdlg.h"
#include "windows.h"

#include <cstdint>
#include <string>

inline constexpr DWORD kFileDialogChars = 1025;

// One settings-file dialog: the record, then the file name, initial folder, title and
// filter it points to. Made zero-filled by the sub-dialog launcher.
struct FileDialogBlock {
    OPENFILENAMEW ofn;
    WCHAR file[kFileDialogChars];
    WCHAR folder[kFileDialogChars];
    WCHAR title[kFileDialogChars];
    WCHAR filter[kFileDialogChars];
};

// The button chosen in the settings-file dialog being run on this thread: 0, or 5001
// (store), 5002 (read), 5003 (delete). The launcher clears it before the dialog and acts
// on it after; the hook's checks set it.
std::uint16_t& UiFileDialogButton();
inline constexpr std::uint16_t kFileDialogButtonStore = 5001;
// The page's file-dialog flag: the first of 0x100, 0x200, 0x4000, 0x400, 0x800, 0x1000,
// 0x2000, 0x8000 it has, or 0.
std::uint16_t UiGetFileDialogKind(const PageRecord* page);
// The flags, the name offered, filter, title and initial folder of the page's dialog; the
// spool-folder page reads its folder from the registry or the printer's data.
void UiPrepareFileDialog(DriverContext* ctx, PageRecord* page, FileDialogBlock* block);
// Runs the save or open dialog; on TRUE the chosen name goes where the page keeps it, its
// folder is remembered (for the Store button, by the launcher once the file is stored) and
// the path and its name offset are kept for the modules.
BOOL UiRunFileDialog(DriverContext* ctx, PageRecord* page, FileDialogBlock* block, WCHAR* fileName);
// The hook of every settings-file dialog (file_dialog_hook.cpp): the Store, Read and Delete
// buttons' checks, OK page by page, and the spool-folder page's own buttons.
UINT_PTR CALLBACK UiFileDialogHook(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
// The folder part of a path: up to its last "\", which a drive root ("C:\") keeps.
std::u16string UiFolderOfPath(const WCHAR* path);
// The Windows directory's "temp" folder, or the Windows directory when it has none.
std::u16string UiDefaultSpoolFolder();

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
