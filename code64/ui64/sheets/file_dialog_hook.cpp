// The hook of the settings-file dialogs. The classic dialog hands it every message first;
// an answer of 1 keeps the dialog's own handling from running, so a refused name keeps
// the dialog open. The Store, Read and Delete buttons only check the name and choose
// themselves; the dialog then closes through OK, and the launcher does the work.
#include "context/context_extensions.h"
#include "items/item_access.h"
#include "items/item_ids.h"
#include "messages/message_box.h"
#include "printer/printer_info.h"
#include "resources/bitmap_files.h"
#include "settingsfiles/colour_profiles.h"
#include "settingsfiles/presets.h"
#include "settingsfiles/settings_files.h"
#include "sheets/file_dialogs.h"
#include "sheets/sub_dialogs.h"
#include "storage/driver_registry.h"
#include "storage/printer_data.h"
#include "storage/printer_paths.h"
#include "storage/system_info.h"

#include "controls/wincontrols.h"
#include "files/files.h"

#include <array>
#include <string>

namespace {

constexpr WORD kButtonStore = 5001, kButtonRead = 5002, kButtonDelete = 5003;
constexpr WORD kSpoolDefaultButton = 2887, kSpoolAllPrinters = 2897;
constexpr std::uint16_t kImportPage = 4001, kSpoolFolderPage = 4015;
constexpr std::uint16_t kMsgCannotRead = 10023, kMsgNameUnusable = 10024, kMsgOtherExtension = 10025,
                        kMsgOverwrite = 10026, kMsgCannotDelete = 10027, kMsgConfirmDelete = 10028,
                        kMsgReadOnly = 374, kMsgInUse = 375, kMsgNotBitmap = 10043, kMsgTooManyPresets = 10049,
                        kMsgOverlayExtension = 10060, kMsgNotProfile = 10077;
constexpr std::uint16_t kProfileKind = 0x4000;
constexpr std::int32_t kMaxPresets = 16;
constexpr std::size_t kFullPathLimit = 259;
constexpr char16_t kSpoolDirectoryValue[] = u"SpoolDirectory";

struct Hooked {
    DriverContext* ctx;
    PageRecord* page;
    std::uint16_t kind;
};

Hooked Of(HWND dialog) {
    auto* ctx = reinterpret_cast<DriverContext*>(GetWindowLongPtrW(dialog, DWLP_USER));
    if (!ctx || !ctx->work) return {nullptr, nullptr, 0};
    PageRecord* page = CtxFindPage(ctx, ctx->currentPage);
    return {ctx, page, UiGetFileDialogKind(page)};
}

std::u16string EditText(HWND dialog) {
    std::array<WCHAR, kFileDialogChars> text{};
    GetDlgItemTextW(dialog, edt1, text.data(), static_cast<int>(text.size()));
    return text.data();
}

bool HasWildcard(const std::u16string& text) { return text.find_first_of(u"*?") != std::u16string::npos; }

// The dialog's current folder, with its final "\": the folder list's first entry (the
// drive, "C:\"), then its entries down to the selected one.
std::u16string CurrentFolder(HWND dialog) {
    HWND folders = GetDlgItem(dialog, lst2);
    if (!folders) return {};
    const auto selected = static_cast<int>(SendMessageW(folders, LB_GETCURSEL, 0, 0));
    std::u16string folder;
    for (int i = 0; i <= std::max(selected, 0); ++i) {
        std::array<WCHAR, MAX_PATH> text{};
        if (SendMessageW(folders, LB_GETTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(text.data())) < 0) break;
        folder += text.data();
        if (i > 0) folder += u"\\";
    }
    return folder;
}

// The page's default extension, without its dot ("zst").
std::u16string DefaultExtension(const PageRecord* page) { return std::u16string(UiGetFileDialogFilter(page)).substr(2); }

// The full path of a typed name: as typed when it is whole, on the current folder's drive
// when it starts with "\", else in the current folder; a last component without a dot
// takes the default extension.
std::u16string CompleteName(HWND dialog, const PageRecord* page, const std::u16string& typed) {
    std::u16string path;
    if (typed.size() > 1 && typed[1] == u':') path = typed;
    else if (!typed.empty() && typed[0] == u'\\') path = CurrentFolder(dialog).substr(0, 2) + typed;
    else path = CurrentFolder(dialog) + typed;
    const std::size_t slash = path.rfind(u'\\');
    if (path.find(u'.', slash == std::u16string::npos ? 0 : slash) == std::u16string::npos)
        path.append(u".").append(DefaultExtension(page));
    return path;
}

// The name field's extension replaced by the page's: the part after its last dot (a dot
// at position 0 does not count), or the extension appended when there is none.
std::u16string ReplaceExtension(HWND dialog, const PageRecord* page) {
    std::u16string text = EditText(dialog);
    const std::size_t dot = text.rfind(u'.');
    if (dot != std::u16string::npos && dot > 0) text = text.substr(0, dot + 1) + DefaultExtension(page);
    else text.append(u".").append(DefaultExtension(page));
    SetDlgItemTextW(dialog, edt1, text.c_str());
    return text;
}

bool HasExtension(const PageRecord* page, const std::u16string& name) { return UiHasDialogExtension(page, name.c_str()); }

int Warn(DriverContext* ctx, HWND dialog, std::uint16_t message) { return MsgWarning(ctx, dialog, message); }
bool Confirmed(DriverContext* ctx, HWND dialog, std::uint16_t message) {
    return MsgWarningOkCancel(ctx, dialog, message) == IDOK;
}

void PressOk(HWND dialog) { SendMessageW(dialog, WM_COMMAND, IDOK, 0); }

// A preset or settings file read as a test, its settings put back after: true when the
// settings-file code took it. `saveUnderPrinter` writes its preset members back into the
// file under this printer's own section when the printer is not named as its driver.
bool ReadsAsPreset(DriverContext* ctx, const std::u16string& path, bool saveUnderPrinter) {
    constexpr std::uint32_t kPresetTest = SFILE_PRESET | SFILE_PRESET_TEST;
    CtxPushSnapshot(ctx);
    CtxSetLastError(ctx, 0);
    SfileLoad(ctx->hPrinter, path.c_str(), kPresetTest, ctx);
    if (saveUnderPrinter && CtxGetLastError(ctx) == 0 && lstrcmpW(CtxGetPrinterName(ctx), CtxGetDriverName(ctx)) != 0)
        SfileSave(ctx->hPrinter, path.c_str(), kPresetTest, ctx);
    CtxPopSnapshot(ctx, 1);
    return CtxGetLastError(ctx) == 0;
}

// Store, Read or Delete pressed: the name checked for that button; when it passes, the
// button is chosen and OK sent. The answer is the hook's.
INT_PTR OnFileButton(const Hooked& h, HWND dialog, WORD button) {
    DriverContext* ctx = h.ctx;
    std::u16string typed = EditText(dialog);
    if (HasWildcard(typed)) {
        PressOk(dialog);  // the dialog lists what fits
        return 0;
    }
    const std::size_t i = typed.find_last_of(u".\\");
    if (typed.empty() || i == 0 || (i != std::u16string::npos && (typed[i] == u'\\' || typed[i - 1] == u'\\'))) {
        if (button == kButtonStore) Warn(ctx, dialog, kMsgNameUnusable);
        return 0;
    }
    std::u16string full = CompleteName(dialog, h.page, typed);
    if (full.size() >= kFullPathLimit) {
        Warn(ctx, dialog, kMsgNameUnusable);
        return 1;
    }
    const bool overlayStore = h.kind == 0x800;
    const auto askExtension = [&] {
        if (HasExtension(h.page, full)) return true;
        if (!Confirmed(ctx, dialog, kMsgOtherExtension)) return false;
        typed = ReplaceExtension(dialog, h.page);
        full = CompleteName(dialog, h.page, typed);
        return true;
    };
    if (!UiCanOpenFile(full.c_str())) {
        if (button == kButtonDelete) return Warn(ctx, dialog, kMsgCannotDelete), 0;
        if (button == kButtonRead) {
            // The box names the file that could not be read.
            MsgWarningWithTextBox(ctx, dialog, kMsgCannotRead, full.c_str());
            return 0;
        }
        if (!askExtension()) return 0;
    } else {
        if (!askExtension()) return 0;
        if (!overlayStore) {
            if (!UlistIsPresetWritable(ctx, full.c_str())) return Warn(ctx, dialog, kMsgReadOnly), 0;
            if (button == kButtonStore && !Confirmed(ctx, dialog, kMsgOverwrite)) return 0;
            if (button == kButtonDelete && UiIsSettingsFileInUse(ctx, full.c_str()) == 1)
                return Warn(ctx, dialog, kMsgInUse), 0;
        }
    }
    if (button == kButtonDelete) {
        if (!Confirmed(ctx, dialog, kMsgConfirmDelete)) return 0;
        if (overlayStore) {
            // The overlay page deletes at once and lists the folder again.
            DeleteFileW(full.c_str());
            SetDlgItemTextW(dialog, edt1, UiGetFileDialogFilter(h.page));
            PressOk(dialog);
            return 0;
        }
    }
    UiFileDialogButton() = button;
    PressOk(dialog);
    return 0;
}

// OK of the import page with several names: each must read as a preset, and the presets
// with them must stay within 16.
INT_PTR OnImportSeveral(const Hooked& h, HWND dialog, const std::u16string& names) {
    DriverContext* ctx = h.ctx;
    std::int32_t n = UlistGetPresetCount(ctx);
    for (WCHAR c : names) n += c == u' ' ? 1 : 0;
    if (n >= kMaxPresets) {
        Warn(ctx, dialog, kMsgTooManyPresets);
        return 1;
    }
    for (std::size_t start = 0; start < names.size();) {
        std::size_t end = names.find(u' ', start);
        if (end == std::u16string::npos) end = names.size();
        const std::u16string name = names.substr(start, end - start);
        start = end + 1;
        if (name.empty()) continue;
        if (HasWildcard(name)) return 0;
        CtxPushSnapshot(ctx);
        CtxSetLastError(ctx, 0);
        SfileLoad(ctx->hPrinter, CompleteName(dialog, h.page, name).c_str(), SFILE_PRESET, ctx);
        CtxPopSnapshot(ctx, 1);
        if (CtxGetLastError(ctx) != 0) return 1;
    }
    ctx->work->frame.applied = 1;
    return 0;
}

// OK of the spool-folder page with no name: the current folder becomes the spool folder
// (empty for the default one), and the dialog closes as cancelled.
INT_PTR OnSpoolFolderOk(const Hooked& h, HWND dialog) {
    DriverContext* ctx = h.ctx;
    std::u16string typed = EditText(dialog);
    if (typed == u"*.*") {
        typed.clear();
        SetDlgItemTextW(dialog, edt1, u"");
    }
    if (!typed.empty()) return 0;  // the dialog opens the folder typed
    std::u16string folder = CurrentFolder(dialog);
    if (folder.size() > 3 && folder.back() == u'\\') folder.pop_back();
    WCHAR windows[MAX_PATH] = {};
    GetWindowsDirectoryW(windows, MAX_PATH);
    const std::u16string temp = std::u16string(windows) + u"\\temp";
    const std::u16string stored = lstrcmpiW(folder.c_str(), temp.c_str()) == 0 ? u"" : folder;
    const auto bytes = static_cast<DWORD>((stored.size() + 1) * sizeof(WCHAR));
    if (ItmGetValue(ctx, ITM_wdmSpoolDirectoryAll) == 1) SysWriteDriverRegistry(kSpoolDirectoryValue, stored.c_str(), bytes);
    else PrnSetStringData(ctx->hPrinter, stored.c_str(), bytes, kSpoolDirectoryValue);
    SendMessageW(dialog, WM_COMMAND, IDCANCEL, 0);
    return 1;
}

INT_PTR OnOk(const Hooked& h, HWND dialog) {
    DriverContext* ctx = h.ctx;
    SheetFrameState& frame = ctx->work->frame;
    UiClearActionDialogGuard(ctx, 0, 0, nullptr, 1);
    std::u16string typed = EditText(dialog);
    if (h.page->pageId == kImportPage && typed.find(u' ') != std::u16string::npos) return OnImportSeveral(h, dialog, typed);
    if (h.page->pageId == kSpoolFolderPage || h.kind == 0x8000) return OnSpoolFolderOk(h, dialog);
    if (HasWildcard(typed)) return 0;
    if (h.kind == kProfileKind) {
        // The name as typed: whole, on the folder's drive, or in the current folder.
        const std::u16string path = typed.size() > 1 && typed[1] == u':' ? typed
                                  : !typed.empty() && typed[0] == u'\\' ? CurrentFolder(dialog).substr(0, 2) + typed
                                                                        : CurrentFolder(dialog) + typed;
        if (!UcfIsColourProfile(path.c_str())) return Warn(ctx, dialog, kMsgNotProfile), 1;
        frame.applied = 1;
        return 0;
    }
    if (typed.find(u'.') == std::u16string::npos) {
        typed.append(u".").append(DefaultExtension(h.page));
        SetDlgItemTextW(dialog, edt1, typed.c_str());
    }
    std::u16string full = CompleteName(dialog, h.page, typed);
    switch (h.kind) {
        case 0x400: {
            HANDLE file = nullptr;
            if (!ResOpenBitmapFile(full.c_str(), &file)) return Warn(ctx, dialog, kMsgNotBitmap), 1;
            CloseHandle(file);
            break;
        }
        case 0x800:
            if (EditText(dialog).empty()) return Warn(ctx, dialog, kMsgNameUnusable), 1;
            if (!HasExtension(h.page, full)) {
                if (!Confirmed(ctx, dialog, kMsgOverlayExtension)) return 1;
                full = CompleteName(dialog, h.page, ReplaceExtension(dialog, h.page));
            }
            if (UiCanOpenFile(full.c_str()) && !Confirmed(ctx, dialog, kMsgOverwrite)) return 1;
            break;
        case 0x1000:
            if (!UiCanOpenFile(full.c_str())) return Warn(ctx, dialog, kMsgNotBitmap), 1;
            if (!HasExtension(h.page, full)) return Warn(ctx, dialog, kMsgNameUnusable), 1;
            break;
        case 0x2000:
            if (full.size() >= kFullPathLimit) return Warn(ctx, dialog, kMsgNameUnusable), 1;
            if (UiCanOpenFile(full.c_str())) {
                if (!Confirmed(ctx, dialog, kMsgOverwrite)) return 1;
            } else if (!HasExtension(h.page, full)) {
                if (!Confirmed(ctx, dialog, kMsgOtherExtension)) return 1;
                ReplaceExtension(dialog, h.page);
            }
            // The launcher stores; the settings themselves are not changed by it.
            UiFileDialogButton() = kButtonStore;
            return 0;
        case 0x200:
            if (UiFileDialogButton() == 0) {
                // OK with no button pressed stores: the Store button's checks choose it.
                SendMessageW(dialog, WM_COMMAND, kButtonStore, 0);
                return 1;
            }
            if (UiFileDialogButton() != kButtonStore && !ReadsAsPreset(ctx, full, false)) return 1;
            break;
        case 0x100:
            if (!ReadsAsPreset(ctx, full, true)) return 1;
            break;
        default: break;
    }
    frame.applied = 1;
    return 0;
}

}  // namespace

UINT_PTR CALLBACK UiFileDialogHook(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_INITDIALOG) {
        const auto* ofn = reinterpret_cast<const OPENFILENAMEW*>(lParam);
        SetWindowLongPtrW(dialog, DWLP_USER, ofn ? ofn->lCustData : 0);
        const Hooked h = Of(dialog);
        if (SysIsVistaOrLater())
            SetWindowLongW(dialog, GWL_EXSTYLE, GetWindowLongW(dialog, GWL_EXSTYLE) & ~static_cast<LONG>(WS_EX_CONTEXTHELP));
        if (h.ctx) UiResetChildWindowProcs(h.ctx, dialog);
        if (h.page && h.page->pageId == kSpoolFolderPage)
            CheckDlgButton(dialog, kSpoolAllPrinters, ItmGetValue(h.ctx, ITM_wdmSpoolDirectoryAll) ? BST_CHECKED : BST_UNCHECKED);
        return 1;
    }
    if (message == WM_HELP || message == WM_CONTEXTMENU) return 1;  // no help in file dialogs
    if (message != WM_COMMAND) return 0;
    const Hooked h = Of(dialog);
    if (!h.ctx || !h.page) return 0;
    const WORD id = LOWORD(wParam);
    SheetFrameState& frame = h.ctx->work->frame;
    switch (id) {
        case cmb1:
            if (HIWORD(wParam) == CBN_SELCHANGE) {
                SetDlgItemTextW(dialog, edt1, UiGetFileDialogFilter(h.page, GetDlgItem(dialog, cmb1)));
                PressOk(dialog);
            }
            return 1;
        case kSpoolDefaultButton:
            if (h.page->pageId != kSpoolFolderPage) return 0;
            SetDlgItemTextW(dialog, edt1, UiDefaultSpoolFolder().c_str());
            frame.applied = 0;
            PressOk(dialog);
            return 1;
        case kSpoolAllPrinters:
            if (h.page->pageId != kSpoolFolderPage) return 0;
            ItmSetValue(h.ctx, ITM_wdmSpoolDirectoryAll, IsDlgButtonChecked(dialog, kSpoolAllPrinters) == BST_CHECKED ? 1 : 0);
            return 0;
        case IDCANCEL:
            UiClearActionDialogGuard(h.ctx, 0, 0, nullptr, 1);
            frame.applied = 0;
            return 0;
        case kButtonStore:
        case kButtonRead:
        case kButtonDelete: return static_cast<UINT_PTR>(OnFileButton(h, dialog, id));
        case IDOK: return static_cast<UINT_PTR>(OnOk(h, dialog));
        default: return 0;
    }
}
