/*
 * Opens a page's secondary dialog and settles what becomes of the settings changed in it.
 * UiOpenSubDialog takes a snapshot, picks a file dialog, a nested property sheet or a plain modal
 * dialog, and then pops the snapshot according to frame.applied. The file dialog's work waits
 * until the dialog has closed: the button it recorded chooses between storing, reading and
 * deleting. Dialog code and this code share ctx->currentPage and the sheet frame, so both are set
 * before a dialog opens.
 */
#include "sheets/sub_dialogs.h"

#include "context/context.h"
#include "context/context_extensions.h"
#include "context/feature_modules.h"
#include "glue/message_hook.h"
#include "items/item_access.h"
#include "items/page_finders.h"
#include "language/resource_strings.h"
#include "messages/message_box.h"
#include "model/model_operations.h"
#include "printer/printer_info.h"
#include "rules/control_rules.h"
#include "settingsfiles/default_section.h"
#include "settingsfiles/settings_files.h"
#include "settingsfiles/settings_packages.h"
#include "sheets/file_dialogs.h"
#include "sheets/page_dialog.h"
#include "storage/printer_paths.h"
#include "storage/system_info.h"

#include "dialogs/windlg.h"
#include "files/files.h"
#include "propsheet/prsht.h"

#include <memory>
#include <vector>

namespace {

constexpr std::uint32_t kEventSubDialogCancelled = 34;
constexpr std::uint32_t kEventSubDialogApplied = 35;

constexpr std::uint16_t kNestedSheetCaption = 5001;
constexpr WORD kButtonStore = 5001, kButtonRead = 5002, kButtonDelete = 5003;

// The pages that share a bit with the mask in a property sheet of their own, opened on
// `page`; what PropertySheetW answers.
INT_PTR RunNestedSheet(DriverContext* ctx, HMODULE library, const PageRecord* page, std::uint16_t kindMask,
                       HWND parent) {
    // A page with the nested flag brings up that group alone, whatever kindMask the caller gave.
    const std::uint16_t mask = (page->flags & kPageNestedSheet) ? kPageNestedSheet : kindMask;
    std::vector<PROPSHEETPAGEW> pages;
    UINT start = 0;
    if (!CtxOwnPageTable(ctx->pages)) return -1;
    for (std::int64_t i = 0; i < ctx->pages->count; ++i) {
        PageRecord& row = ctx->pages->rows[i];
        if (!(row.flags & mask)) continue;
        if ((row.flags & kPageNestedSheet) && row.nodeId != 0 && ItmIsHidden(ctx, static_cast<std::uint16_t>(row.nodeId)))
            continue;
        row.hwnd = nullptr;
        // The start index counts the pages added, not table rows: if rows 1, 3 and 4 match and
        // `page` is row 3, the sheet opens on index 1.
        if (&row == page) start = static_cast<UINT>(pages.size());
        PROPSHEETPAGEW psp{};
        psp.dwSize = sizeof(PROPSHEETPAGEW);
        psp.dwFlags = PSP_HASHELP;
        psp.hInstance = library;
        psp.pszTemplate = MAKEINTRESOURCEW(row.pageId);
        psp.pfnDlgProc = UiPropertyPageProc;
        psp.lParam = reinterpret_cast<LPARAM>(ctx);
        pages.push_back(psp);
    }
    std::vector<WCHAR> caption(261, 0);
    if (mask == kPageNestedSheet) ResLoadString(ctx, kNestedSheetCaption, caption.data(), 261, 0);
    else lstrcpynW(caption.data(), CtxGetPrinterName(ctx), 261);
    PROPSHEETHEADERW header{};
    header.dwSize = sizeof header;
    header.dwFlags = PSH_PROPSHEETPAGE | PSH_NOAPPLYNOW | PSH_HASHELP | (SysIsVistaOrLater() ? PSH_NOCONTEXTHELP : 0);
    header.hwndParent = parent;
    header.hInstance = library;
    header.pszCaption = caption.data();
    header.nPages = static_cast<UINT>(pages.size());
    header.nStartPage = start;
    header.ppsp = pages.data();
    // Without PSH_MODELESS the call returns when the sheet closes, so the page array and caption
    // can live in local vectors.
    return PropertySheetW(&header);
}

// What the chosen button asks for, once the dialog closed with the file chosen.
void StoreSettingsFile(DriverContext* ctx, const PageRecord* page, const WCHAR* path, HWND parent) {
    // A package of the preset and quality files goes beside the settings file; a package
    // that cannot be made whole is removed again.
    std::vector<WCHAR> package(MAX_PATH, 0);
    // Each step runs if the one before succeeded. package[0] later tells whether a path was made
    // at all, and so whether there is a folder to remove.
    const bool packaged = SfileMakePackagePath(path, package.data(), ctx) &&
                          SfileSave(ctx->hPrinter, package.data(), SFILE_SAVE_LANGUAGE, ctx) &&
                          SfileExportPackage(path, package.data(), ctx);
    if (!packaged && package[0]) PathRemoveFolderOfFile(package.data());
    const BOOL stored = SfileSave(ctx->hPrinter, path, 0, ctx);
    // Taken straight after the save, since the calls that follow may overwrite the thread's last
    // error.
    const DWORD error = GetLastError();
    UiClearItemChangeMarks(ctx);
    if (stored) {
        SfileWritePresetSection(ctx->hPrinter, path, 0, ctx);
        UiClearItemChangeMarks(ctx);
        UiRememberFileFolder(ctx, page, path);
    } else {
        // Every store page says why a store failed (a full or write-protected disk, a name
        // the file system cannot hold), in the system's words; a failure that left no code
        // of its own is a write fault.
        MsgShowSystemError(ctx, error != ERROR_SUCCESS ? error : ERROR_WRITE_FAULT, parent);
    }
}

void ReadSettingsFile(DriverContext* ctx, const WCHAR* path) {
    SfileLoad(ctx->hPrinter, path, 0, ctx);
    UiReinitStampList(ctx);
    UiReinitNupDuplexControls(ctx);
    UiReinitInputTrayControls(ctx);
    UiReinitPresetControls(ctx);
    UiReinitOutputTrayControls(ctx);
    UiReinitPaperSizeControls(ctx);
}

INT_PTR RunFileDialog(DriverContext* ctx, HMODULE library, PageRecord* page, HWND parent) {
    SheetFrameState& frame = ctx->work->frame;
    // The OPENFILENAMEW points at buffers inside this block, so it has to outlive both the dialog
    // and the use of the chosen path.
    auto block = std::make_unique<FileDialogBlock>();
    OPENFILENAMEW& ofn = block->ofn;
    ofn.lStructSize = sizeof(OPENFILENAMEW);
    ofn.hwndOwner = parent;
    ofn.hInstance = library;
    ofn.lpTemplateName = MAKEINTRESOURCEW(page->pageId);
    ofn.lpfnHook = UiFileDialogHook;
    // A default extension is given without its dot, so the first two characters are skipped:
    // "*.xyz" would give "xyz".
    ofn.lpstrDefExt = UiGetFileDialogFilter(page) + 2;
    ofn.nFilterIndex = 1;
    ofn.nMaxFile = kFileDialogChars;
    ofn.lCustData = reinterpret_cast<LPARAM>(ctx);
    ofn.lpstrFile = block->file;
    ofn.lpstrInitialDir = block->folder;
    ofn.lpstrTitle = block->title;
    ofn.lpstrFilter = block->filter;
    UiPrepareFileDialog(ctx, page, block.get());
    if (!ofn.lpstrTitle[0]) ofn.lpstrTitle = nullptr;  // the template's own caption
    // Cleared before and after the dialog, so a button left from an earlier one is never acted on.
    UiFileDialogButton() = 0;
    // Only the hook's OK accepts; a dialog that fails to open changes nothing.
    frame.applied = 0;
    const BOOL chosen = UiRunFileDialog(ctx, page, block.get(), block->file);
    if (chosen) {
        switch (UiFileDialogButton()) {
            case kButtonStore: StoreSettingsFile(ctx, page, block->file, parent); break;
            case kButtonRead: ReadSettingsFile(ctx, block->file); break;
            case kButtonDelete:
                // The package goes only after its settings file was deleted; if that fails, both
                // stay.
                if (DeleteFileW(block->file)) SfileRemovePackage(block->file, ctx);
                break;
            default: break;
        }
    }
    UiFileDialogButton() = 0;
    return chosen;
}

}  // namespace

bool UiIsFileDialogPage(const PageRecord* page) { return page && (page->flags & kPageFileDialogFlags) != 0; }

// Ends the open-dialog guard when a message closes the dialog: apply or reset from a property
// sheet, or one of five closing buttons. A nonzero `force` ends it for any message.
void UiClearActionDialogGuard(DriverContext* ctx, UINT message, WPARAM wParam, const NMHDR* header, int force) {
    if (!ctx || !ctx->work) return;
    bool clear = force != 0;
    if (message == WM_NOTIFY && header) clear |= header->code == PSN_APPLY || header->code == PSN_RESET;
    if (message == WM_COMMAND) {
        const WORD id = LOWORD(wParam);
        clear |= id == IDOK || id == IDCANCEL || id == IDYES || id == IDNO || id == IDCLOSE;
    }
    if (!clear) return;
    ctx->work->frame.guardOpen = 0;
    ctx->work->frame.guardNode = nullptr;
}

// Answers 0 without a work area or for an unknown page, -1 without the resource module, and
// otherwise what the dialog returned. Once the snapshot is pushed, each way out pops it once and
// puts the caller's page back.
int UiOpenSubDialog(DriverContext* ctx, std::uint16_t kindMask, std::uint16_t pageId, HWND parent) {
    if (!ctx || !ctx->work) return 0;
    HMODULE library = ResGetResourceModule(ctx);
    if (!library) return -1;
    const std::uint16_t callerPage = ctx->currentPage;
    ctx->currentPage = pageId;
    CtxPushSnapshot(ctx);
    PageRecord* page = CtxFindPage(ctx, pageId);
    if (!page) {
        CtxPopSnapshot(ctx, 1);
        ctx->currentPage = callerPage;
        return 0;
    }
    SheetFrameState& frame = ctx->work->frame;
    INT_PTR result = 0;
    if (UiIsFileDialogPage(page)) {
        result = RunFileDialog(ctx, library, page, parent);
    } else if ((kindMask & 0xF0) || (page->flags & kPageNestedSheet)) {
        result = RunNestedSheet(ctx, library, page, kindMask, parent);
    } else {
        ctx->currentPage = pageId;
        page->open = 1;
        result = DialogBoxParamW(library, MAKEINTRESOURCEW(pageId), parent, UiPageDialogProc,
                                 reinterpret_cast<LPARAM>(ctx));
        page->open = 0;
        if (frame.mainPage == pageId) frame.mainPage = 0;
    }
    // Looked up before the caller's page is restored, so the event names the page that was current
    // when the dialog ended.
    PageRecord* shown = CtxFindPage(ctx, ctx->currentPage);
    ctx->currentPage = callerPage;
    // frame.applied decides, not the dialog's return value.
    if (!frame.applied) {
        CtxPopSnapshot(ctx, 1);
        CtxFireModuleEvent(ctx, kEventSubDialogCancelled, shown);
    } else {
        CtxPopSnapshot(ctx, 0);
        CtxFireModuleEvent(ctx, kEventSubDialogApplied, shown);
        if (parent) {
            if (PageRecord* parentPage = CtxFindPageByWindow(ctx->pages, parent)) {
                // The parent page's sheet is told of the change with PSM_CHANGED, which enables
                // its Apply button; the page is refreshed either way.
                if (ItmIsSheetChangingDialog(pageId))
                    SendMessageW(GetParent(parent), PSM_CHANGED, reinterpret_cast<WPARAM>(parent), 0);
                UiRefreshPage(ctx, parentPage, 1);
            }
        }
    }
    return static_cast<int>(result);
}
