#include "sheets/page_commands.h"

#include "context/feature_modules.h"
#include "glue/message_hook.h"
#include "items/devmode_members.h"
#include "items/item_access.h"
#include "messages/message_box.h"
#include "resources/bitmap_files.h"
#include "rules/action_lists.h"
#include "settingsfiles/free_size_store.h"
#include "settingsfiles/preset_append.h"
#include "settingsfiles/presets.h"
#include "sheets/file_dialogs.h"
#include "sheets/page_dialog.h"
#include "sheets/sub_dialogs.h"
#include "sheets/value_commit.h"
#include "userlists/free_sizes.h"
#include "validation/value_checks.h"

#include "controls/wincontrols.h"
#include "files/files.h"
#include "modules/preset_names.h"
#include "resources/winres.h"
#include "strings/strings.h"

#include <array>
#include <cwctype>
#include <string_view>

namespace {

constexpr std::uint16_t kPageMaintenance = 1007, kPageOptions = 1011, kPageFreeSize = 1017, kPageStamp = 1023,
                        kPageSavePreset = 1032, kPageSaveUser = 1033, kPageOverlay = 1037,
                        kPageFreeSizeInput = 1041;
constexpr std::uint16_t kMaintenanceList = 2139, kPresetNameField = 2145, kStampFile = 2341, kOverlayFile = 2586;
constexpr std::uint16_t kQualityNameField = 2455;
constexpr std::uint16_t kMsgNameReadOnly = 10024, kMsgNameEmpty = 10031, kMsgNameUsed = 10032,
                        kMsgQualityNameEmpty = 10033, kMsgFileUnusable = 10043, kMsgPresetsFull = 10049;
constexpr std::uint32_t kPendingFreeSizes = 1u << 26;
constexpr std::uint32_t kPendingNewPreset = 1u << 28;
constexpr std::uint32_t kPendingOkSaves = 1u << 23;
constexpr DWORD kTextChars = 1025;

void RunControlActions(DriverContext* ctx, PageRecord* page, std::uint16_t controlId) {
    if (const ControlRecord* control = CtxFindControl(ctx, page, controlId))
        UiRunNodeActions(ctx, page, static_cast<const OptionNode*>(control->node), control->builtInFunction);
}

void ControlText(HWND window, std::uint16_t id, WCHAR* buffer) {
    buffer[0] = 0;
    GetDlgItemTextW(window, id, buffer, static_cast<int>(kTextChars));
}

// The file the stamp page names must be a bitmap with an information header of 40 bytes.
bool StampFileUsable(HWND window) {
    std::array<WCHAR, kTextChars> path{};
    ControlText(window, kStampFile, path.data());
    HANDLE file = nullptr;
    if (!ResOpenBitmapFile(path.data(), &file)) return false;
    CloseHandle(file);
    return true;
}

bool OverlayFileUsable(const PageRecord* page, HWND window) {
    std::array<WCHAR, kTextChars> path{};
    ControlText(window, kOverlayFile, path.data());
    return UiCanOpenFile(path.data()) && UiHasDialogExtension(page, path.data());
}

// A duplicate name on the maintenance page keeps it open on that entry, its name selected.
bool StopOnDuplicateName(DriverContext* ctx, PageRecord* page, HWND window) {
    const std::int32_t duplicate = UcfPostDuplicatePresetName(ctx, window, -1);
    if (duplicate < 0) return false;
    ControlRecord* list = CtxFindControl(ctx, page, kMaintenanceList);
    if (list && list->hwnd) SendMessageW(list->hwnd, LB_SETCURSEL, static_cast<WPARAM>(duplicate), 0);
    if (HWND name = GetDlgItem(window, kPresetNameField)) {
        SetFocus(name);
        SendMessageW(name, EM_SETSEL, 0, -1);
    }
    UlistSelectPreset(ctx, duplicate);
    // The list's item is one bit of the work section: it takes the entry only where the
    // bit can hold it (entries 0 and 1); a later entry stays chosen by the list and the
    // preset module alone, so no other entry is stored in its place.
    const std::uint64_t option = static_cast<std::uint64_t>(duplicate) + kPresetOptionBase;
    if (list && list->item &&
        (!ItmTypeIsBit(list->item->type) || ItmToStoredValue(ctx, list->item, option) <= 1)) {
        ItmSetControlValue(ctx, list, option);
        UiCommitControlValue(ctx, page, list, 0, 0);
    }
    UiRefreshPage(ctx, page, 1);
    ctx->work->frame.applied = 0;
    return true;
}

// The checks of 22222 on the typed name; false when the save is refused.
bool AcceptTypedName(DriverContext* ctx, HWND window) {
    std::array<WCHAR, kTextChars> name{};
    ItmGetControlString(ctx, kPresetNameField, name.data(), name.size());
    if (!name[0]) {
        MsgWarning(ctx, window, kMsgNameEmpty);
        return false;
    }
    const auto current = static_cast<std::int32_t>(ItmGetValue(ctx, ITM_zdmPresetNo)) - static_cast<std::int32_t>(kPresetOptionBase);
    const std::int32_t found = UcfFindPresetByName(ctx, name.data(), current);
    if (found < 0) return true;
    if (found == 0 || !UlistIsPresetIndexWritable(ctx, found)) {
        MsgWarning(ctx, window, kMsgNameReadOnly);
        return false;
    }
    if (found != current) {
        if (MsgShow(ctx, window, kMsgNameUsed, MB_ICONWARNING, MB_YESNO) != IDYES) return false;
        ItmSetValue(ctx, ITM_zdmPresetNo, static_cast<std::uint64_t>(found) + kPresetOptionBase);
    }
    return true;
}

// A preset that could not be stored says why, in the system's words (a full or
// write-protected disk); a failure that left no code of its own is a write fault.
void ShowSaveFailure(DriverContext* ctx, HWND window, DWORD error) {
    MsgShowSystemError(ctx, error != ERROR_SUCCESS ? error : ERROR_WRITE_FAULT, window);
}

// A new last entry of the preset list named by the name and comment items; false when
// the list is full or no file name can be had.
bool AppendNewPreset(DriverContext* ctx, HWND window) {
    if (UlistGetPresetCount(ctx) >= kUlistPresetSlots) {
        MsgWarning(ctx, window, kMsgPresetsFull);
        return false;
    }
    std::array<WCHAR, kUlistPresetFileNameChars> file{};
    if (!UlistMakePresetFileName(ctx, file.data())) {
        ShowSaveFailure(ctx, window, GetLastError());
        return false;
    }
    std::array<WCHAR, kTextChars> name{}, comment{};
    ItmGetString(ctx, ItmFindDescriptor(ctx, ITM_wdmPresetName), name.data(), name.size());
    ItmGetString(ctx, ItmFindDescriptor(ctx, ITM_wdmPresetComment), comment.data(), comment.size());
    // The entry this append made: another program may have added one after it meanwhile,
    // and the save that follows must not write over that one.
    const std::int32_t n = UcfAppendPreset(ctx, file.data(), name.data(), comment.data());
    if (n < 0) return false;
    ItmSetValue(ctx, ITM_zdmPresetNo, static_cast<std::uint64_t>(n) + kPresetOptionBase);
    return true;
}

}  // namespace

BOOL UiEndDialogCommand(DriverContext* ctx, PageRecord* page, HWND window, WORD id) {
    SheetFrameState& frame = ctx->work->frame;
    ControlRecord* control = CtxFindControl(ctx, page, id);
    if (page && page->pageId == kPageOptions && DmGetDeviceInfoFlag(ctx) == 1) control = CtxFindControl(ctx, page, IDOK);
    if (id == IDOK) {
        // A focused field commits as it loses the focus; its alert, if any, comes first.
        if (HWND ok = GetDlgItem(window, IDOK)) SetFocus(ok);
        MSG waiting;
        if (PeekMessageW(&waiting, window, UIM_SHOWALERT, UIM_SHOWALERT, PM_NOREMOVE)) return FALSE;
    }
    // An OK whose rule asks a last question in a dialog of its own (the colour quality's
    // store dialog) ends only when that dialog is confirmed.
    UiTakeActionDialogCancelled(ctx);
    if (control &&
        (UiCommitControlValue(ctx, page, control, 0, 0) || (id == IDOK && UiTakeActionDialogCancelled(ctx)))) {
        UiRefreshPage(ctx, page, 0);
        return FALSE;
    }
    frame.applied = (id == IDCANCEL || id == IDNO) ? 0 : 1;
    if (page) {
        switch (page->pageId) {
            case kPageFreeSizeInput:
                if (id == IDOK) RunControlActions(ctx, page, IDOK);
                break;
            case kPageFreeSize:
                if (id == IDOK) {
                    RunControlActions(ctx, page, IDOK);
                    UlistSaveAllFreeSizes(ctx);
                    UiRunBuiltInFunction(ctx, 1);
                    UiReinitPaperSizeControls(ctx);
                } else {
                    CtxClearPendingUpdates(ctx, kPendingFreeSizes);
                    UlistLoadAllFreeSizes(ctx);
                }
                break;
            case kPageOptions:
                if (id == IDOK || DmGetDeviceInfoFlag(ctx) == 1) {
                    frame.applied = 1;
                    UiReinitInputTrayControls(ctx);
                    UiReinitOutputTrayControls(ctx);
                }
                break;
            case kPageMaintenance:
                if (id == IDCLOSE) {
                    HWND close = GetDlgItem(window, 8);
                    if (close) SetFocus(close);
                    if (!close || GetFocus() != close) return TRUE;
                }
                if (StopOnDuplicateName(ctx, page, window)) return FALSE;
                break;
            case kPageStamp:
                if (id == IDOK && !StampFileUsable(window)) {
                    MsgWarning(ctx, window, kMsgFileUnusable);
                    frame.applied = 0;
                    return FALSE;
                }
                break;
            case kPageSaveUser:
                // A user quality is listed by its name: one without a name is not stored.
                if (id == IDOK) {
                    std::array<WCHAR, kTextChars> name{};
                    ItmGetControlString(ctx, kQualityNameField, name.data(), name.size());
                    if (!name[0]) {
                        MsgWarning(ctx, window, kMsgQualityNameEmpty);
                        frame.applied = 0;
                        CtxDispatchModuleMessage(ctx, page, nullptr, UIM_ALERTREFUSED, 0, 0);
                        return FALSE;
                    }
                }
                break;
            case kPageOverlay:
                if (id == IDOK && !OverlayFileUsable(page, window)) {
                    MsgWarning(ctx, window, kMsgFileUnusable);
                    frame.applied = 0;
                    return FALSE;
                }
                break;
            default: {
                UcfDialogEndRecord event{page, control, id};
                CtxFireModuleEvent(ctx, kUcfEventDialogEnding, &event);
                break;
            }
        }
        page->hwnd = nullptr;
        for (std::int16_t c = 0; c < page->controlCount; ++c) page->controls[c].hwnd = nullptr;
    }
    if (UiIsFileDialogPage(page)) return FALSE;
    EndDialog(window, id);
    return TRUE;
}

BOOL UiSavePresetCommand(DriverContext* ctx, PageRecord* page, HWND window, WORD id, WORD received) {
    SheetFrameState& frame = ctx->work->frame;
    if (id == IDC_SAVEPRESET_NEW) CtxAddPendingUpdates(ctx, kPendingNewPreset);
    const std::int32_t applied = frame.applied;
    frame.applied = 1;
    const bool refused = UiCheckPageAlerts(ctx, page) == 1 || frame.applied == 0;
    frame.applied = applied;
    if (refused) {
        CtxClearPendingUpdates(ctx, kPendingNewPreset);
        UiRefreshPage(ctx, page, 0);
        return FALSE;
    }
    if (id == IDC_SAVEPRESET_NAMED) {
        if (!AcceptTypedName(ctx, window)) {
            CtxDispatchModuleMessage(ctx, page, nullptr, UIM_ALERTREFUSED, 0, 0);
            return FALSE;
        }
    } else {
        // The save dialog takes the request for a new preset (bit 28) as it opens.
        if (UiOpenSubDialog(ctx, kPageKindModal, kPageSavePreset, window) == IDCANCEL) return FALSE;
    }
    HCURSOR previous = SetCursor(LoadCursorW(nullptr, IDC_WAIT));
    bool saved = true;
    if (ItmGetValue(ctx, ITM_zdmPresetNo) >= kPresetOptionBase) {
        UlistEnsurePresetFileName(ctx, static_cast<std::int32_t>(ItmGetValue(ctx, ITM_zdmPresetNo) - kPresetOptionBase));
        // The entry's file: its own, or none when no new one could be made.
        if (!ctx->work->textBuffer[0]) {
            ShowSaveFailure(ctx, window, GetLastError());
            saved = false;
        }
    } else {
        saved = AppendNewPreset(ctx, window);
    }
    const auto n = static_cast<std::int32_t>(ItmGetValue(ctx, ITM_zdmPresetNo)) - static_cast<std::int32_t>(kPresetOptionBase);
    // A store that fails is said, and the sheet stays open on the settings not stored.
    if (saved && n > 0 && n < kUlistPresetSlots && !UlistSavePreset(ctx, n)) {
        ShowSaveFailure(ctx, window, GetLastError());
        saved = false;
    }
    if (saved) {
        ItmSetValue(ctx, ITM_zdmPresetNo, static_cast<std::uint64_t>(n) + kPresetOptionBase);
        // Every preset list and choice shows the saved preset, chosen.
        UiReinitPresetControls(ctx);
        if (received == IDC_SAVEPRESET_NEW || received == IDC_SAVEPRESET_NAMED) {
            CtxClearPendingUpdates(ctx, kPendingOkSaves);
            PostMessageW(window, WM_COMMAND, UIM_PRESSOK, 0);
        }
    } else {
        CtxDispatchModuleMessage(ctx, page, nullptr, UIM_ALERTREFUSED, 0, 0);
    }
    SetCursor(previous);
    UiRefreshPage(ctx, page, 0);
    return FALSE;
}
