/*
 * Sets up and runs the common open and save dialogs for settings files, bitmaps, overlays, colour
 * profiles and the spool folder. A page's flags pick one row of a table, which decides the dialog
 * type, its texts and where the chosen name is kept. The block has to be prepared before it is
 * run, because running only shows what preparation put there and then hands the path on. The
 * pressed button is shared with the dialog hook through a thread-local value, and the small
 * helpers answer the hook's questions about extensions, readable files and files in use.
 */
#include "sheets/file_dialogs.h"

#include "core/ansi_text.h"
#include "core/handle_owners.h"
#include "items/item_access.h"
#include "items/item_ids.h"
#include "language/resource_strings.h"
#include "printer/printer_info.h"
#include "settingsfiles/presets.h"
#include "settingsfiles/quality_lists.h"
#include "sheets/sub_dialogs.h"
#include "storage/driver_registry.h"
#include "storage/ini_access.h"
#include "storage/printer_data.h"
#include "storage/printer_paths.h"
#include "storage/system_info.h"

#include "comdlg/commdlg.h"
#include "controls/wincontrols.h"
#include "modules/chosen_file.h"
#include "optional/shell.h"

#include <algorithm>
#include <initializer_list>
#include <optional>
#include <string>
#include <vector>

namespace {

constexpr std::uint16_t kOverlayPage = 1037;

struct FolderKey {
    std::uint16_t flag;
    const WCHAR* key;
};
// Searched from the top, so the first flag found on a page decides its key. 0x800 and 0x8000 have
// no row: a page with only those flags neither recalls nor remembers a folder.
constexpr FolderKey kFolderKeys[] = {{0x100, u"OpenFilePath"}, {0x200, u"SaveFilePath"}, {0x4000, u"RefFile2Path"},
                                     {0x400, u"RefFilePath"},   {0x1000, u"ZporefPath"},  {0x2000, u"ZstSavePath"}};

// What each kind of settings-file dialog shows and where its answer goes.
struct FileDialogKind {
    std::uint16_t flag;
    bool save;
    std::uint16_t filterName;   // string naming the pattern; 0 none
    std::uint16_t titleString;  // 0 none
    std::uint16_t fileControl;  // control whose item offers and keeps the file; 0 none
    std::uint16_t fileItem;     // item that offers and keeps it; 0 none
};
// Rows are tried in this order and the first match wins. A page with flag 0x200 gets a save dialog
// with strings 376 and 5003, and no control or item keeps its answer. The 0x8000 row can be all
// zeros because preparation branches off before it reads the texts.
constexpr FileDialogKind kKinds[] = {
    {0x100, false, 376, 5002, 0, 0},    {0x200, true, 376, 5003, 0, 0},
    {0x4000, false, 918, 917, 2825, 0}, {0x400, false, 377, 5004, 2341, 0},
    {0x800, false, 433, 5008, 0, ITM_wdmOvlPath}, {0x1000, false, 433, 5009, 2586, 0},
    {0x2000, true, 376, 5010, 0, 0},    {0x8000, false, 0, 0, 0, 0},
};
constexpr std::uint16_t kSpoolFolderKind = 0x8000;
constexpr std::uint16_t kProfileKind = 0x4000, kProfileAllFiles = 920;
constexpr std::uint16_t kImportPage = 4001;
constexpr char16_t kSpoolDirectoryValue[] = u"SpoolDirectory";

const FileDialogKind* KindOf(const PageRecord* page) {
    if (!page) return nullptr;
    for (const FileDialogKind& kind : kKinds)
        if (page->flags & kind.flag) return &kind;
    return nullptr;
}

// The text of the item the kind offers, or empty.
std::u16string OfferedFile(DriverContext* ctx, const FileDialogKind& kind) {
    std::vector<WCHAR> text(kFileDialogChars, 0);
    // The control wins over the item. A kind with neither leaves the zeroed buffer alone, which
    // reads as an empty string, and the dialog then starts from its pattern.
    if (kind.fileControl) ItmGetControlString(ctx, kind.fileControl, text.data(), text.size());
    else if (kind.fileItem) ItmGetString(ctx, ItmFindDescriptor(ctx, kind.fileItem), text.data(), text.size());
    return text.data();
}

// Uses the same precedence as OfferedFile, so the name kept here is read back from the same place
// when the dialog is next prepared.
void StoreChosenFile(DriverContext* ctx, const FileDialogKind& kind, const WCHAR* path) {
    if (kind.fileControl) ItmSetControlString(ctx, kind.fileControl, path);
    else if (kind.fileItem) ItmSetString(ctx, ItmFindDescriptor(ctx, kind.fileItem), path);
}

// The folder a dialog opens in when it has none of its own: the user's Documents folder,
// or on systems before Vista the system directory.
void DefaultFolder(WCHAR* folder) {
    folder[0] = 0;
    if (SysIsVistaOrLater()) {
        ScopedModule shell{LoadLibraryW(u"shell32.dll")};
        auto documents = shell ? ModuleEntry<ShGetFolderPathWFn>(shell.get(), "SHGetFolderPathW") : nullptr;
        WCHAR path[MAX_PATH] = {};
        // A missing module, a missing entry point or any result but S_OK falls through to the
        // system directory below.
        if (documents && documents(nullptr, CSIDL_PERSONAL, nullptr, SHGFP_TYPE_CURRENT, path) == S_OK) {
            lstrcpynW(folder, path, MAX_PATH);
            return;
        }
    }
    GetSystemDirectoryW(folder, MAX_PATH);
}

// The filter text: {name, pattern} pairs, then an empty string.
void PutFilter(DriverContext* ctx, WCHAR* filter, std::initializer_list<std::pair<std::uint16_t, const WCHAR*>> pairs) {
    std::u16string text;
    for (const auto& [name, pattern] : pairs) {
        WCHAR label[261] = {};
        ResLoadString(ctx, name, label, 261, 0);
        text += label;
        text.push_back(0);
        text += pattern;
        text.push_back(0);
    }
    text.push_back(0);
    // Two places stay free for the closing zeros, so even a cut text ends as the dialog expects.
    // The last index written is at most kFileDialogChars - 1, which the caller's buffer must hold.
    const std::size_t n = std::min<std::size_t>(text.size(), kFileDialogChars - 2);
    std::copy_n(text.begin(), n, filter);
    filter[n] = filter[n + 1] = 0;
}

// The spool-folder page's folder: the driver's registry value (which makes the choice for
// every printer), else the printer's own, else the Windows directory's "temp".
void PrepareSpoolFolder(DriverContext* ctx, FileDialogBlock* block) {
    // Cleared first and set to 1 below only when the registry holds a folder, so a value left from
    // an earlier dialog cannot survive.
    ItmSetValue(ctx, ITM_wdmSpoolDirectoryAll, 0);
    WCHAR* folder = block->folder;
    folder[0] = 0;
    if (!SysReadDriverRegistry(kSpoolDirectoryValue, folder, MAX_PATH * sizeof(WCHAR))) {
        folder[0] = 0;
        SysWriteDriverRegistry(kSpoolDirectoryValue, u"", sizeof(WCHAR));
    }
    if (folder[0]) {
        ItmSetValue(ctx, ITM_wdmSpoolDirectoryAll, 1);
    } else {
        // The extra zero keeps the text terminated even when the printer data fills all MAX_PATH
        // characters.
        std::vector<WCHAR> data(MAX_PATH + 1, 0);
        if (PrnGetData(ctx->hPrinter, data.data(), MAX_PATH * sizeof(WCHAR), kSpoolDirectoryValue))
            lstrcpynW(folder, data.data(), MAX_PATH);
        else
            PrnSetStringData(ctx->hPrinter, u"", sizeof(WCHAR), kSpoolDirectoryValue);
    }
    // An empty stored value stands for the default folder; the hook stores it that way when the
    // user picks the Windows "temp" folder.
    if (!folder[0]) lstrcpynW(folder, UiDefaultSpoolFolder().c_str(), MAX_PATH);
    // With no name in the field, the hook's OK takes the current folder itself as the answer.
    block->file[0] = 0;
    block->ofn.lpstrDefExt = nullptr;
    block->ofn.lpstrFilter = nullptr;
    block->ofn.nFilterIndex = 0;
}

// A file's identity: its volume and index, as an open handle reports them.
std::optional<std::pair<DWORD, ULONGLONG>> IdentityOf(const WCHAR* path) {
    if (!path || !path[0]) return std::nullopt;
    // Access 0 asks for the file's attributes only, and sharing everything lets the open succeed
    // while others read, write or delete the file.
    HANDLE file = CreateFileW(path, 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return std::nullopt;
    BY_HANDLE_FILE_INFORMATION info{};
    const BOOL ok = GetFileInformationByHandle(file, &info);
    CloseHandle(file);
    if (!ok) return std::nullopt;
    return std::make_pair(info.dwVolumeSerialNumber,
                          (static_cast<ULONGLONG>(info.nFileIndexHigh) << 32) | info.nFileIndexLow);
}

}  // namespace

std::u16string UiFolderOfPath(const WCHAR* path) {
    const std::u16string text(path ? path : u"");
    const std::size_t slash = text.rfind(u'\\');
    if (slash == std::u16string::npos) return text;
    // A root keeps its backslash, since "C:" alone would mean the drive's current folder:
    // "C:\a.zst" gives "C:\", while "C:\dir\a.zst" gives "C:\dir".
    return text.substr(0, slash == 2 ? 3 : slash);
}

std::u16string UiDefaultSpoolFolder() {
    WCHAR windows[MAX_PATH] = {};
    GetWindowsDirectoryW(windows, MAX_PATH);
    std::u16string temp = std::u16string(windows) + u"\\temp";
    const DWORD attributes = GetFileAttributesW(temp.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES || !(attributes & FILE_ATTRIBUTE_DIRECTORY)) return windows;
    return temp;
}

std::uint16_t& UiFileDialogButton() {
    // File dialogs are modal: one runs at a time on a thread.
    thread_local std::uint16_t button = 0;
    return button;
}

// Returns the single flag of the matching row, not the page's whole flag word, so the hook can
// compare and switch on it; 0 means the page has no file dialog.
std::uint16_t UiGetFileDialogKind(const PageRecord* page) {
    const FileDialogKind* kind = KindOf(page);
    return kind ? kind->flag : 0;
}

void UiPrepareFileDialog(DriverContext* ctx, PageRecord* page, FileDialogBlock* block) {
    const FileDialogKind* kind = KindOf(page);
    if (!ctx || !kind || !block) return;
    OPENFILENAMEW& ofn = block->ofn;
    ofn.Flags = OFN_HIDEREADONLY | OFN_ENABLEHOOK | OFN_ENABLETEMPLATE;
    // Several names arrive in one string separated by blanks. Short names contain none, which is
    // what lets the hook split the list at each blank.
    if (page->pageId == kImportPage) ofn.Flags |= OFN_ALLOWMULTISELECT | OFN_NOLONGNAMES;
    block->title[0] = 0;
    if (kind->flag == kSpoolFolderKind) return PrepareSpoolFolder(ctx, block);

    const std::u16string pattern = UiGetFileDialogFilter(page);
    const std::u16string offered = OfferedFile(ctx, *kind);
    lstrcpynW(block->file, offered.empty() ? pattern.c_str() : offered.c_str(), kFileDialogChars);
    // The order matters: UiGetFileDialogFilter takes any type-list index above 0 as "*.*", so the
    // profile pattern must stay first.
    if (kind->flag == kProfileKind) PutFilter(ctx, block->filter, {{kind->filterName, u"*.zcm"}, {kProfileAllFiles, u"*.*"}});
    else PutFilter(ctx, block->filter, {{kind->filterName, pattern.c_str()}});
    if (kind->titleString) ResLoadString(ctx, kind->titleString, block->title, static_cast<std::int32_t>(kFileDialogChars), 0);
    // The colour-matching module's own hook would take the profile kind here; until that
    // module exists the common hook serves it.

    if (pattern == block->file) {
        // A bare pattern in the name field means no file was offered, so the folder remembered for
        // this printer is tried before the default one.
        if (!UiRecallFileFolder(ctx, page, block->folder)) DefaultFolder(block->folder);
    } else if ((kind->flag == 0x800 && !offered.empty()) || UiCanOpenFile(block->file)) {
        // An offered overlay name gives its folder even if no such file can be opened; the other
        // kinds need a file that opens.
        lstrcpynW(block->folder, UiFolderOfPath(block->file).c_str(), kFileDialogChars);
    } else {
        DefaultFolder(block->folder);
    }
}

BOOL UiRunFileDialog(DriverContext* ctx, PageRecord* page, FileDialogBlock* block, WCHAR* fileName) {
    const FileDialogKind* kind = KindOf(page);
    if (!ctx || !ctx->work || !kind || !block) return FALSE;
    const BOOL chosen = kind->save ? GetSaveFileNameW(&block->ofn) : GetOpenFileNameW(&block->ofn);
    if (!chosen) {
        // Zero means the user cancelled, and the hook has already cleared the guard on that path.
        // After a real failure the hook may never have run, so the guard is cleared here.
        if (CommDlgExtendedError() != 0) UiClearActionDialogGuard(ctx, 0, 0, nullptr, 1);
        return FALSE;
    }
    StoreChosenFile(ctx, *kind, fileName);
    // The spool folder is kept by the hook in the registry or printer data, so it skips the
    // remembered folder and the modules' buffer.
    if (kind->flag == kSpoolFolderKind) return chosen;
    // A store's folder is remembered by the launcher once the file is stored: a name no
    // store could make is no folder to offer again.
    if (UiFileDialogButton() != kFileDialogButtonStore) UiRememberFileFolder(ctx, page, fileName);
    // The modules' buffer is shorter than the dialog's: a list of several names that does
    // not fit keeps only the names that fit whole.
    WCHAR* kept = UcfGetChosenFilePath(ctx);
    std::u16string path(fileName);
    if (path.size() >= kUcfChosenPathChars) {
        path.resize(kUcfChosenPathChars - 1);
        const std::size_t blank = path.rfind(u' ');
        // nFileOffset marks where the first name starts. A blank found only before it means that
        // not even one name fits, and the path is emptied instead of ending in half a name.
        path.resize(blank != std::u16string::npos && blank > block->ofn.nFileOffset ? blank : 0);
    }
    lstrcpynW(kept, path.c_str(), static_cast<int>(kUcfChosenPathChars));
    UcfSetChosenFileNameOffset(block->ofn.nFileOffset);
    return chosen;
}

// The tests run in order: 0x4000, then 0x400, then the overlay flags or the overlay page's id,
// with "*.zst" for the rest. Callers cut the "*." or "*" off the front, so a pattern must keep
// that form.
const WCHAR* UiGetFileDialogFilter(const PageRecord* page, HWND typeList) {
    if (!page) return u"*.zst";
    if (page->flags & 0x4000)
        return typeList && SendMessageW(typeList, CB_GETCURSEL, 0, 0) > 0 ? u"*.*" : u"*.zcm";
    if (page->flags & 0x400) return u"*.bmp";
    if ((page->flags & (0x800 | 0x1000)) || page->pageId == kOverlayPage) return u"*.zpo";
    return u"*.zst";
}

const WCHAR* UiGetFileFolderKey(const PageRecord* page) {
    if (!page) return nullptr;
    for (const FolderKey& k : kFolderKeys)
        if (page->flags & k.flag) return k.key;
    return nullptr;
}

// The result is the length read; 0 covers a missing key, a page without one and a null argument
// alike, and sends UiPrepareFileDialog to the default folder.
DWORD UiRecallFileFolder(DriverContext* ctx, const PageRecord* page, WCHAR* buffer) {
    if (!buffer) return 0;
    buffer[0] = 0;
    const WCHAR* key = UiGetFileFolderKey(page);
    if (!ctx || !key) return 0;
    return IniReadString(CtxGetPrinterName(ctx), key, u"", buffer, MAX_PATH, CtxGetSettingsIniPath(ctx));
}

void UiRememberFileFolder(DriverContext* ctx, const PageRecord* page, const WCHAR* path) {
    const WCHAR* key = UiGetFileFolderKey(page);
    if (!ctx || !key || !path) return;
    // Section, key and file must match those in UiRecallFileFolder, or the folder would not be
    // found again.
    IniWriteString(CtxGetPrinterName(ctx), key, UiFolderOfPath(path).c_str(), CtxGetSettingsIniPath(ctx));
}

bool UiHasDialogExtension(const PageRecord* page, const WCHAR* name) {
    const std::u16string pattern(UiGetFileDialogFilter(page));
    if (pattern == u"*.*") return true;
    const std::u16string extension = pattern.substr(1);  // ".zst"
    const std::u16string text(name ? name : u"");
    if (text.size() < extension.size()) return false;
    const std::u16string end = text.substr(text.size() - extension.size());
    // Each letter may be in either case on its own, so "a.ZST" and "a.Zst" both pass for ".zst".
    // Only a to z are folded, which keeps the test independent of the locale.
    for (std::size_t i = 0; i < extension.size(); ++i) {
        const WCHAR e = extension[i];
        const WCHAR upper = e >= u'a' && e <= u'z' ? static_cast<WCHAR>(e - u'a' + u'A') : e;
        if (end[i] != e && end[i] != upper) return false;
    }
    return true;
}

int UiCanOpenFile(const WCHAR* path) {
    if (!path) return 0;
    // A name the ANSI code page cannot hold cannot be opened by it.
    BOOL lossy = FALSE;
    char narrow[1025] = {};
    // Without best-fit mapping a character the code page lacks sets the lossy flag instead of
    // turning into a lookalike, which could name another file. A path too long for the buffer
    // gives length 0 and is refused too.
    const int length = WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS, path, -1, narrow, sizeof narrow, nullptr, &lossy);
    if (length <= 0 || lossy) return 0;
    std::vector<WCHAR> wide(1025, 0);
    ResAnsiToWide(wide.data(), narrow, static_cast<std::int32_t>(wide.size()));
    HANDLE file = CreateFileW(wide.data(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return 0;
    CloseHandle(file);
    return 1;
}

int UiIsSettingsFileInUse(DriverContext* ctx, const WCHAR* path) {
    if (!ctx) return 0;
    // Files are compared by volume and index, so two spellings of one path still match. Stopping
    // here on a file that cannot be opened also keeps an empty result from equalling a list entry
    // that cannot be opened.
    const auto wanted = IdentityOf(path);
    if (!wanted) return 0;
    const WCHAR* section = CtxGetPrinterName(ctx);
    const WCHAR* ini = CtxGetSettingsIniPath(ctx);
    const auto listed = [&](const WCHAR* format, std::int32_t count) {
        // Keys count from 0: with three presets, PresetList0 to PresetList2 are read.
        for (std::int32_t n = 0; n < count; ++n) {
            WCHAR key[32] = {};
            wsprintfW(key, format, static_cast<int>(n));
            WCHAR file[MAX_PATH] = {};
            IniReadString(section, key, u"", file, MAX_PATH, ini);
            if (IdentityOf(file) == wanted) return true;
        }
        return false;
    };
    return listed(u"PresetList%d", UlistGetPresetCount(ctx)) || listed(u"QualityList%d", UlistGetQualityCount(ctx)) ? 1
                                                                                                                      : 0;
}
