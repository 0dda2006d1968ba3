#include "modules/preset_module.h"

#include "context/feature_modules.h"
#include "glue/message_hook.h"
#include "items/item_access.h"
#include "items/item_ids.h"
#include "items/model_predicates.h"
#include "kinds/control_kinds.h"
#include "kinds/kind_support.h"
#include "language/resource_strings.h"
#include "messages/message_box.h"
#include "paper/custom_paper_events.h"
#include "printer/printer_info.h"
#include "rules/control_rules.h"
#include "settingsfiles/presets.h"
#include "settingsfiles/stamps.h"
#include "settingsfiles/watermark_hooks.h"
#include "sheets/page_dialog.h"
#include "sheets/sub_dialogs.h"
#include "sheets/value_commit.h"
#include "storage/ini_access.h"
#include "storage/printer_paths.h"
#include "storage/settings_items.h"
#include "validation/value_checks.h"

#include "controls/wincontrols.h"
#include "dialogs/winmenu.h"
#include "modules/chapter_module.h"
#include "modules/colour_module.h"
#include "modules/custom_paper_module.h"
#include "modules/font_substitution_module.h"
#include "modules/lock_module.h"
#include "modules/options_module.h"
#include "modules/preset_names.h"
#include "modules/print_method_module.h"
#include "modules/summary_module.h"
#include "modules/watermark_module.h"
#include "propsheet/prsht.h"
#include "resources/winres.h"
#include "user/winuser.h"

#include <algorithm>
#include <array>
#include <new>
#include <string>
#include <vector>

namespace {

constexpr std::uint32_t kEventModulesEnd = 2, kEventControlState = 3;
constexpr std::uint16_t kPagePresets = 1001, kPageManager = 1007, kPageSavePreset = 1032;
constexpr std::uint16_t kPresetList = 2001, kManagerList = 2139, kSaveName = 2452;
constexpr std::uint16_t kDefaultButton = 2034, kNotifyButton = 3010, kChangeButton = 2003, kEditButtonMain = 2002;
constexpr std::uint16_t kMenuChange = 20002, kMenuEdit = 20003, kTileMenu = 20001;
constexpr std::uint16_t kMoveUp = 2143, kMoveDown = 2144, kDelete = 2140, kImport = 2142, kManagerSave = 2705;
constexpr std::uint16_t kMsgSaveNamePrefix = 564, kMsgNameReadOnly = 10024, kMsgNameUsed = 10032,
                        kMsgPresetsFull = 10049, kMsgDuplicateName = 10052;
constexpr std::uint32_t kPendingForgetSelection = 0x10000000, kPendingRunActions = 0x20000000;
constexpr std::uint32_t kPendingSaveNamed = 0x40000000, kPendingSaveNew = 0x80000000;
constexpr std::uint16_t kNestedPresetSheet = 16, kNestedStartPage = 1003;
constexpr DWORD kTextChars = 1025;

// The preset choices of the pages besides the presets page: the combo box, the page's
// preset-name field and the button that opens the preset manager.
struct PresetChoice {
    std::uint16_t page, choice, name, edit;
};
constexpr PresetChoice kChoices[] = {
    {1002, 2036, 2388, 2037}, {1003, 2078, 2389, 2079}, {1004, 2095, 2390, 2096}, {1005, 2109, 2391, 2114},
    {1042, 2713, 2733, 2714}, {4016, 2921, 2924, 2922}, {4030, 3112, 3113, 3114},
};

const PresetChoice* ChoiceOfPage(std::uint16_t page) {
    for (const PresetChoice& c : kChoices)
        if (c.page == page) return &c;
    return nullptr;
}

std::int32_t SelectedPreset(DriverContext* ctx) {
    return static_cast<std::int32_t>(ItmGetValue(ctx, ITM_zdmPresetNo)) - static_cast<std::int32_t>(kPresetOptionBase);
}

// The presets page's list takes the value zdmPresetNo holds: its alerts and actions run.
void CommitPresetList(DriverContext* ctx) {
    PageRecord* page = CtxFindPage(ctx, kPagePresets);
    ControlRecord* list = page ? CtxFindControl(ctx, page, kPresetList) : nullptr;
    if (list) UiCommitControlValue(ctx, page, list, 0, 0);
}

void FocusControl(PageRecord* page, std::uint16_t id) {
    if (!page || !page->hwnd) return;
    if (HWND field = GetDlgItem(page->hwnd, id)) SetFocus(field);
}

// The choice lists the stored presets by name, each entry's data its option value.
std::int32_t FillChoice(DriverContext* ctx, ControlRecord* control) {
    if (!control->hwnd) return 1;
    SendMessageW(control->hwnd, CB_RESETCONTENT, 0, 0);
    const std::int32_t count = UlistGetPresetCount(ctx);
    std::array<WCHAR, kTextChars> name{};
    kinds::ForEachOfferedValue(ctx, kinds::NodeOf(control), [&](std::uint16_t value) {
        if (SendMessageW(control->hwnd, CB_GETCOUNT, 0, 0) >= count) return;
        std::array<WCHAR, kUlistPresetKeyChars> key{};
        ResLoadString(ctx, value, key.data(), static_cast<std::int32_t>(key.size()), 0);
        const std::u16string nameKey = std::u16string(key.data()) + u"Name";
        IniReadString(CtxGetPrinterName(ctx), nameKey.c_str(), u"", name.data(), kTextChars, CtxGetSettingsIniPath(ctx));
        const LRESULT entry = SendMessageW(control->hwnd, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(name.data()));
        if (entry >= 0) SendMessageW(control->hwnd, CB_SETITEMDATA, static_cast<WPARAM>(entry), value);
    });
    const std::int32_t selected = SelectedPreset(ctx);
    SendMessageW(control->hwnd, CB_SETCURSEL, selected >= 0 ? static_cast<WPARAM>(selected) : static_cast<WPARAM>(-1), 0);
    return 1;
}

// A preset picked in a choice is applied at once, and every preset control follows. Any
// notice of the box may carry the pick: a list closed by a click tells "selection ended"
// before "selection changed", and the page's refresh after the first would put the box
// back on the stored preset.
std::int32_t ChoiceCommand(DriverContext* ctx, PageRecord* page, ControlRecord* control) {
    if (!control->hwnd || !control->item) return 1;
    const LRESULT selected = SendMessageW(control->hwnd, CB_GETCURSEL, 0, 0);
    if (selected < 0 || selected >= kUlistPresetSlots) return 1;
    const auto value = static_cast<std::uint64_t>(SendMessageW(control->hwnd, CB_GETITEMDATA, static_cast<WPARAM>(selected), 0));
    if (value == ItmGetOptionValue(ctx, control->item)) return 1;
    UlistPresetCache(ctx, nullptr, kUlistCacheFree);
    UlistSelectPreset(ctx, static_cast<std::int32_t>(selected));
    ItmStoreOptionValue(ctx, control->item, value);
    CommitPresetList(ctx);
    UiReinitPresetControls(ctx);
    UiRefreshPage(ctx, page, 1);
    if (page->hwnd) SendMessageW(GetParent(page->hwnd), PSM_CHANGED, reinterpret_cast<WPARAM>(page->hwnd), 0);
    return 1;
}

// The edit buttons open the preset manager on the chosen preset; whatever it leaves chosen
// is applied after.
std::int32_t EditButtonCommand(DriverContext* ctx, PageRecord* page, ControlRecord* control, std::uintptr_t wParam,
                               std::intptr_t lParam) {
    ControlRecord* managerList = CtxFindControl(ctx, nullptr, kManagerList);
    UcfStorePresetListValue(ctx, managerList, SelectedPreset(ctx));
    UlistSelectPreset(ctx, SelectedPreset(ctx));
    CommitPresetList(ctx);
    CtlDispatchCommand(ctx, page, control, wParam, lParam);
    // What a device refresh in the manager found goes back over the settings, once.
    if (UcfRestorePresetRefreshItems(ctx)) {
        UiReinitInputTrayControls(ctx);
        UiReinitOutputTrayControls(ctx);
        UiReinitPaperSizeControls(ctx);
    }
    // The manager keeps the job's preset on the entry it applied last; its list's own item
    // is one bit and holds only entries 0 and 1, so once the manager is closed the choice
    // is read from the job's preset.
    std::int32_t chosen = managerList && managerList->hwnd ? UcfPresetManagerSelection(ctx, managerList) : SelectedPreset(ctx);
    if (chosen >= UlistGetPresetCount(ctx)) {
        chosen = 0;
        ItmSetValue(ctx, ITM_zdmPresetNo, kPresetOptionBase);
    }
    UlistSelectPreset(ctx, chosen);
    ItmSetValue(ctx, ITM_zdmPresetNo, static_cast<std::uint64_t>(chosen + static_cast<std::int32_t>(kPresetOptionBase)));
    CommitPresetList(ctx);
    UiReinitPresetControls(ctx);
    UiRefreshPage(ctx, page, 1);
    return 1;
}

// "Change": the preset pages as a sheet of their own, with the buttons that save into a
// preset beside its OK; a cancelled sheet puts the watermark back as the stamp list has it.
std::int32_t ChangeCommand(DriverContext* ctx, PageRecord* page) {
    const std::int32_t count = UlistGetPresetCount(ctx);
    if (UlistIsPresetIndexWritable(ctx, SelectedPreset(ctx)))
        CtxAddPendingUpdates(ctx, count == kUlistPresetSlots ? kPendingSaveNamed : kPendingSaveNamed | kPendingSaveNew);
    else
        CtxAddPendingUpdates(ctx, kPendingSaveNew);
    if (ItmGetValue(ctx, ITM_zdmPresetNo) == kPresetOptionNone)
        if (ControlRecord* list = CtxFindControl(ctx, page, kPresetList))
            UiRunNodeActions(ctx, page, kinds::NodeOf(list), list->builtInFunction);
    UiOpenSubDialog(ctx, kNestedPresetSheet, kNestedStartPage, page->hwnd);
    if (!ctx->work->frame.applied) {
        const std::uint64_t stamp = ItmGetValue(ctx, ITM_zdmWmID);
        const std::uint64_t kind = ItmGetValue(ctx, ITM_zdmWmKind);
        if (ItmGetValue(ctx, ITM_zdmFuncSelectWaterMark) &&
            stamp < static_cast<std::uint64_t>(UlistGetStampCount(ctx))) {
            if (kind >= 1 && kind <= 3) UlistApplyStamp(ctx, static_cast<std::int32_t>(stamp));
        } else {
            // Written only where they differ: a write marks the item changed by hand, and
            // the presets page would then drop the preset the cancelled sheet left alone.
            if (ItmGetValue(ctx, ITM_zdmFuncSelectWaterMark) != 0) ItmSetValue(ctx, ITM_zdmFuncSelectWaterMark, 0);
            if (stamp != 0) ItmSetValue(ctx, ITM_zdmWmID, 0);
        }
    }
    const std::int32_t now = UlistGetPresetCount(ctx);
    if (now == count + 1) {
        UlistSelectPreset(ctx, now - 1);
        ItmSetValue(ctx, ITM_zdmPresetNo, static_cast<std::uint64_t>(now) + kPresetOptionNone);
        CommitPresetList(ctx);
    }
    if (ControlRecord* button = CtxFindControl(ctx, page, kChangeButton))
        if (button->hwnd) InvalidateRect(button->hwnd, nullptr, FALSE);
    return 1;
}

bool IsGreyed(const ControlRecord* control) { return control && ((control->state >> 2) & 3) == 1; }

void PostButton(PageRecord* page, std::uint16_t button) {
    if (page->hwnd) PostMessageW(page->hwnd, WM_COMMAND, MAKEWPARAM(button, BN_CLICKED), 0);
}

// The tiles' shortcut menu: the tile under the pointer is chosen first (a left press and
// release there), then the menu of the language library is tracked at the point, its
// entries greyed as the buttons they stand for are; a chosen entry reaches the page as
// its command.
void TileMenu(DriverContext* ctx, PageRecord* page, ControlRecord* list, std::intptr_t lParam) {
    if (!list->hwnd || !page->hwnd || IsGreyed(list)) return;
    SendMessageW(list->hwnd, WM_LBUTTONDOWN, MK_LBUTTON, lParam);
    SendMessageW(list->hwnd, WM_LBUTTONUP, 0, lParam);
    HMODULE library = ResGetResourceModule(ctx);
    HMENU menu = library ? LoadMenuW(library, MAKEINTRESOURCEW(kTileMenu)) : nullptr;
    if (!menu) return;
    if (HMENU entries = GetSubMenu(menu, 0)) {
        EnableMenuItem(entries, 0, MF_BYPOSITION | (IsGreyed(CtxFindControl(ctx, page, kEditButtonMain)) ? MF_GRAYED : 0));
        EnableMenuItem(entries, 1, MF_BYPOSITION | (IsGreyed(CtxFindControl(ctx, page, kChangeButton)) ? MF_GRAYED : 0));
        POINT at{static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam))};
        ClientToScreen(list->hwnd, &at);
        TrackPopupMenu(entries, TPM_LEFTBUTTON, at.x, at.y, 0, page->hwnd, nullptr);
    }
    DestroyMenu(menu);
}

std::int32_t PresetsPageCommand(DriverContext* ctx, PageRecord* page, ControlRecord* control, std::uintptr_t wParam,
                                std::intptr_t lParam) {
    switch (control->controlId) {
        case kPresetList:
            // A double-clicked tile opens its preset's pages, as "Change..." does.
            if (HIWORD(wParam) == LBN_DBLCLK && !IsGreyed(CtxFindControl(ctx, page, kChangeButton)))
                PostButton(page, kChangeButton);
            return 0;
        case kDefaultButton:
            UlistSelectPreset(ctx, 0);
            ItmSetValue(ctx, ITM_zdmPresetNo, kPresetOptionBase);
            CommitPresetList(ctx);
            UiReinitPresetControls(ctx);
            UiRefreshPage(ctx, page, 1);
            return 1;
        case kNotifyButton:
            CtxQueryPrintNotification(ctx, 1);
            CtlDispatchCommand(ctx, page, control, wParam, lParam);
            return 1;
        case kChangeButton: return ChangeCommand(ctx, page);
        case kEditButtonMain: return EditButtonCommand(ctx, page, control, wParam, lParam);
        default: return 0;
    }
}

void ShowRefusal(DriverContext* ctx, PageRecord* page, std::uint16_t message) {
    MsgWarning(ctx, page->hwnd, message);
    FocusControl(page, kSaveName);
}

std::array<WCHAR, kTextChars> SaveDialogName(DriverContext* ctx, PageRecord* page) {
    std::array<WCHAR, kTextChars> name{};
    if (page->hwnd && GetDlgItem(page->hwnd, kSaveName))
        GetDlgItemTextW(page->hwnd, kSaveName, name.data(), static_cast<int>(name.size()));
    else
        ItmGetString(ctx, ItmFindDescriptor(ctx, ITM_wdmPresetName), name.data(), name.size());
    return name;
}

// The save dialog's first text: a preset's own name is offered with the message's words
// in front, so that saving does not overwrite it unasked. The name field shows the name
// item, which its initialisation (after this) reads.
void SaveDialogInit(DriverContext* ctx) {
    ItemDescriptor* item = ItmFindDescriptor(ctx, ITM_wdmPresetName);
    std::array<WCHAR, kTextChars> name{};
    ItmGetString(ctx, item, name.data(), name.size());
    if (!item || !name[0] || UcfFindPresetByName(ctx, name.data(), SelectedPreset(ctx)) < 0) return;
    std::array<WCHAR, kTextChars> prefix{};
    ResLoadString(ctx, kMsgSaveNamePrefix, prefix.data(), static_cast<std::int32_t>(prefix.size()), 0);
    std::u16string text = std::u16string(prefix.data()) + name.data();
    if (text.size() >= kTextChars) text.resize(kTextChars - 1);
    ItmSetString(ctx, item, text.c_str());
}

// OK of the save dialog: the name is checked against the stored presets; a refusal keeps
// the dialog open (1), an accepted name sets zdmPresetNo to the preset it saves into
// (118: a new one) and lets the dialog close (0).
std::int32_t SaveDialogOk(DriverContext* ctx, PageRecord* page) {
    const std::array<WCHAR, kTextChars> name = SaveDialogName(ctx, page);
    const std::int32_t selected = SelectedPreset(ctx);
    std::int32_t found = UcfFindPresetByName(ctx, name.data(), selected);
    if (selected >= 0) {
        if (found < 0) {
            found = selected;
        } else if (found != selected) {
            ShowRefusal(ctx, page, kMsgDuplicateName);
            return 1;
        }
    } else {
        if (UlistGetPresetCount(ctx) >= kUlistPresetSlots && found < 0) {
            ShowRefusal(ctx, page, kMsgPresetsFull);
            return 1;
        }
        if (found >= 0 && !UlistIsPresetIndexWritable(ctx, found)) {
            ShowRefusal(ctx, page, kMsgNameReadOnly);
            return 1;
        }
        if (found > 0 && MsgShow(ctx, page->hwnd, kMsgNameUsed, MB_ICONWARNING, MB_YESNO) != IDYES) {
            FocusControl(page, kSaveName);
            return 1;
        }
    }
    ItmSetValue(ctx, ITM_zdmPresetNo, found < 0 ? kPresetOptionNone : static_cast<std::uint64_t>(found) + kPresetOptionBase);
    return 0;
}

std::int32_t SaveDialogMessage(DriverContext* ctx, PageRecord* page, std::uint32_t message, std::uintptr_t wParam) {
    if (CtxGetPendingUpdates(ctx) & kPendingForgetSelection) {
        ItmSetValue(ctx, ITM_zdmPresetNo, kPresetOptionNone);
        CtxClearPendingUpdates(ctx, kPendingForgetSelection);
    }
    if (message == WM_INITDIALOG) SaveDialogInit(ctx);
    if (message == WM_COMMAND && LOWORD(wParam) == IDOK && HIWORD(wParam) == BN_CLICKED) return SaveDialogOk(ctx, page);
    return 0;
}

// After an alert or a refused name, the page's own preset field takes the focus.
std::int32_t FocusAfterAlert(PageRecord* page) {
    std::uint16_t field = 0;
    if (page->pageId == kPageSavePreset) field = kSaveName;
    else if (const PresetChoice* choice = ChoiceOfPage(page->pageId)) field = choice->name;
    if (!field) return 0;
    FocusControl(page, field);
    return 1;
}

std::int32_t PageMessage(DriverContext* ctx, PageRecord* page, std::uint32_t message, std::uintptr_t wParam,
                         std::intptr_t lParam) {
    if (message == UIM_ALERTREFUSED) return FocusAfterAlert(page);
    if (page->pageId == kPageSavePreset) return SaveDialogMessage(ctx, page, message, wParam);
    if (page->pageId == kPageManager) return UcfPresetManagerMessage(ctx, page, nullptr, message, wParam, lParam);
    if (page->pageId == kPagePresets) {
        // The tiles' menu: its entries stand for the page's buttons.
        if (message == WM_COMMAND && LOWORD(wParam) == kMenuChange) PostButton(page, kChangeButton);
        if (message == WM_COMMAND && LOWORD(wParam) == kMenuEdit) PostButton(page, kEditButtonMain);
        const auto pending = static_cast<std::uint32_t>(CtxGetPendingUpdates(ctx));
        if (pending & kPendingRunActions) {
            if (ControlRecord* control = CtxFindControl(ctx, page, static_cast<std::uint16_t>(pending & 0xFFFF)))
                UiRunNodeActions(ctx, page, kinds::NodeOf(control), control->builtInFunction);
            CtxClearPendingUpdates(ctx, kPendingRunActions);
        }
    }
    return 0;
}

std::int32_t ControlMessage(DriverContext* ctx, PageRecord* page, ControlRecord* control, std::uint32_t message,
                            std::uintptr_t wParam, std::intptr_t lParam) {
    if (page->pageId == kPageManager) return UcfPresetManagerMessage(ctx, page, control, message, wParam, lParam);
    const bool command = message == WM_COMMAND && LOWORD(wParam) == control->controlId;
    if (page->pageId == kPagePresets) {
        if (message == WM_RBUTTONDOWN && control->controlId == kPresetList) TileMenu(ctx, page, control, lParam);
        return command ? PresetsPageCommand(ctx, page, control, wParam, lParam) : 0;
    }
    const PresetChoice* choice = ChoiceOfPage(page->pageId);
    if (!choice) return 0;
    if (control->controlId == choice->choice) {
        if (message == WM_INITDIALOG) return control->item ? FillChoice(ctx, control) : 0;
        return command ? ChoiceCommand(ctx, page, control) : 0;
    }
    if (!command) return 0;
    if (control->controlId == choice->name && HIWORD(wParam) == EN_KILLFOCUS) {
        CtlDispatchCommand(ctx, page, control, wParam, lParam);
        UiReinitPresetControls(ctx);
        return 1;
    }
    if (control->controlId == choice->edit) return EditButtonCommand(ctx, page, control, wParam, lParam);
    return 0;
}

void WriteGreyed(ControlRecord* control, bool greyed) {
    control->state = static_cast<std::uint16_t>((control->state & 0xFFF3u) | (greyed ? 1u << 2 : 0u));
}

}  // namespace

std::int32_t UcfPresetMessageHook(DriverContext* ctx, PageRecord* page, ControlRecord* control, std::uint32_t message,
                                  std::uintptr_t wParam, std::intptr_t lParam, void*) {
    if (!ctx || !ctx->work || !page) return 0;
    return control ? ControlMessage(ctx, page, control, message, wParam, lParam)
                   : PageMessage(ctx, page, message, wParam, lParam);
}

std::int32_t UcfPresetEventHook(DriverContext* ctx, std::uint32_t event, void* data, void*) {
    // The refresh's saved items do not outlive their context; the broadcast goes on.
    if (event == kEventModulesEnd && ctx) UcfFreePresetRefreshItems(ctx);
    if (event != kEventControlState || !ctx || !data) return 0;
    auto& record = *static_cast<ControlStateEvent*>(data);
    ControlRecord* control = record.control;
    if (!control) return 0;
    const std::uint16_t id = control->controlId;
    if (id != kMoveUp && id != kMoveDown && id != kDelete && id != kImport && id != kManagerSave) return 0;
    ControlRecord* list = CtxFindControl(ctx, nullptr, kManagerList);
    if (!list || !list->item) return 0;
    const std::int32_t k = UcfPresetManagerSelection(ctx, list);
    const std::int32_t n = UlistGetPresetCount(ctx);
    bool greyed = false;
    switch (id) {
        case kMoveUp: greyed = !(1 < k && k < n); break;
        case kMoveDown: greyed = !(0 < k && k < n - 1); break;
        case kDelete: greyed = !(0 < k && k < n); break;
        case kImport: {
            const LRESULT entries = list->hwnd ? SendMessageW(list->hwnd, LB_GETCOUNT, 0, 0) : n;
            greyed = entries > kUlistPresetSlots - 1;
            break;
        }
        default: greyed = k < 0; break;
    }
    WriteGreyed(control, greyed);
    record.handled = 1;
    return 1;
}

namespace {
// One saved item of a device refresh: its row in the item table and its option value; a
// {0, 0} pair ends the array.
struct SavedItem {
    std::uint32_t row, value;
};
}  // namespace

void UcfFreePresetRefreshItems(DriverContext* ctx) {
    if (!ctx || !ctx->work) return;
    delete[] static_cast<SavedItem*>(ctx->work->moduleBuffer);
    ctx->work->moduleBuffer = nullptr;
}

void UcfSavePresetRefreshItems(DriverContext* ctx) {
    if (!ctx || !ctx->work || !ctx->items) return;
    UcfFreePresetRefreshItems(ctx);
    const ItemTable& table = *ctx->items;
    std::vector<SavedItem> saved;
    for (std::int64_t row = 0; row < table.count; ++row) {
        const ItemDescriptor& item = table.rows[row];
        const auto id = static_cast<std::uint32_t>(item.id);
        if (!SfileIsListedInternalItem(id) && !SfileIsCustomMediaItem(id)) continue;
        saved.push_back({static_cast<std::uint32_t>(row), static_cast<std::uint32_t>(ItmGetOptionValue(ctx, &item))});
    }
    auto* array = new (std::nothrow) SavedItem[saved.size() + 1]();
    if (!array) return;
    std::copy(saved.begin(), saved.end(), array);
    ctx->work->moduleBuffer = array;
}

bool UcfRestorePresetRefreshItems(DriverContext* ctx) {
    if (!ctx || !ctx->work || !ctx->items) return false;
    const auto* array = static_cast<const SavedItem*>(ctx->work->moduleBuffer);
    if (!array) return false;
    for (const SavedItem* s = array; s->row || s->value; ++s)
        if (s->row < static_cast<std::uint64_t>(ctx->items->count))
            ItmStoreOptionValue(ctx, &ctx->items->rows[s->row], s->value);
    UcfFreePresetRefreshItems(ctx);
    return true;
}

std::int32_t UcfPresetManagerSelection(DriverContext* ctx, const ControlRecord* list) {
    if (!ctx || !list) return -1;
    if (list->hwnd) {
        const LRESULT k = SendMessageW(list->hwnd, LB_GETCURSEL, 0, 0);
        return k == LB_ERR ? -1 : static_cast<std::int32_t>(k);
    }
    if (!list->item) return -1;
    return static_cast<std::int32_t>(ItmGetOptionValue(ctx, list->item)) - static_cast<std::int32_t>(kPresetOptionBase);
}

void UcfStorePresetListValue(DriverContext* ctx, const ControlRecord* list, std::int32_t entry) {
    if (!ctx || !list || !list->item || entry < 0) return;
    const std::uint64_t option = static_cast<std::uint64_t>(entry) + kPresetOptionBase;
    if (ItmTypeIsBit(list->item->type) && ItmToStoredValue(ctx, list->item, option) > 1) return;
    ItmSetControlValue(ctx, list, option);
}

void UiInstallFeatureModules(bool install) {
    UcfSetModuleHooks(0, nullptr, install ? UcfPresetMessageHook : nullptr, install ? UcfPresetEventHook : nullptr);
    UcfSetModuleHooks(1, install ? UcfWatermarkNotify : nullptr, install ? UcfWatermarkMessageHook : nullptr,
                      install ? UcfWatermarkEventHook : nullptr);
    UcfSetModuleHooks(2, install ? UcfColourNotifyHook : nullptr, install ? UcfColourMessageHook : nullptr,
                      install ? UcfColourUiEventHook : nullptr);
    UcfSetModuleHooks(3, install ? UcfCustomPaperNotify : nullptr, install ? UcfCustomPaperMessageHook : nullptr,
                      install ? UcfCustomPaperEvent : nullptr);
    // The chapters keep their answers on settings alone when the pages go.
    UcfSetModuleHooks(4, install ? UcfChapterUiNotify : UcfChapterNotify, install ? UcfChapterMessageHook : nullptr,
                      install ? UcfChapterUiEvent : UcfChapterSettingsEvent);
    UcfSetModuleHooks(5, nullptr, install ? UcfOptionsMessageHook : nullptr, nullptr);
    UcfSetModuleHooks(6, nullptr, install ? UcfFontSubstMessageHook : nullptr,
                      install ? UcfFontSubstEventHook : nullptr);
    UcfSetModuleHooks(7, nullptr, install ? UcfSummaryMessageHook : nullptr, nullptr);
    UcfSetModuleHooks(8, install ? UcfLockNotifyHook : nullptr, install ? UcfLockMessageHook : nullptr,
                      install ? UcfLockEventHook : nullptr);
    UcfSetModuleHooks(9, install ? UcfPrintMethodUiNotify : nullptr, install ? UcfPrintMethodMessageHook : nullptr,
                      install ? UcfPrintMethodEventHook : nullptr);
}
