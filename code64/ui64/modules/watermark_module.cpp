#include "modules/watermark_module.h"

#include "context/context_extensions.h"
#include "defaults/derived_items.h"
#include "items/item_access.h"
#include "items/item_ids.h"
#include "items/model_predicates.h"
#include "kinds/control_helpers.h"
#include "kinds/control_kinds.h"
#include "kinds/kind_support.h"
#include "language/resource_strings.h"
#include "messages/message_box.h"
#include "previews/picture_preview.h"
#include "rules/control_rules.h"
#include "settingsfiles/stamps.h"
#include "sheets/page_dialog.h"
#include "sheets/sub_dialogs.h"
#include "sheets/value_commit.h"

#include "controls/wincontrols.h"
#include "modules/font_substitution_module.h"
#include "user/winuser.h"

#include <algorithm>
#include <array>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace {

constexpr std::uint32_t kEventControlState = 3;
constexpr std::uint16_t kPageLayout = 1003, kPageText = 1022, kPageImage = 1023, kPageMargins = 1024,
                        kPageOverlay = 1037, kPageCopyProtect = 4017;
constexpr std::uint16_t kStampCheck = 2088, kStampList = 2089, kEditButton = 2090, kNewText = 2091,
                        kNewImage = 2092, kNewOverlay = 2407, kDeleteButton = 2406, kLayoutDefaults = 2093;
constexpr std::uint16_t kMsgConfirmDelete = 10029, kMsgFixedStamp = 10041, kMsgConfirmDeleteNoOverlay = 10063;
constexpr std::uint32_t kPendingRunActions = 0x20000000, kPendingTitle = 0x2000000, kPendingNumber = 0xFFFF;
constexpr std::uint16_t kModalDialog = 4;
// Stamps 0-4 are the model's own; at most 32 are kept.
constexpr std::int32_t kLastFixedStamp = 4, kMostStamps = 32;
constexpr std::size_t kTextChars = 261;

// The three kinds of stamp: the dialog that edits one, its defaults button, its name
// field's item and the title its edit shows.
struct StampKind {
    std::uint64_t kind;
    std::uint16_t newButton, page, defaults, nameItem, title;
};
constexpr StampKind kKinds[] = {
    {1, kNewText, kPageText, 2330, ITM_wdmWmCharName, 5005},
    {2, kNewImage, kPageImage, 2347, ITM_wdmWmImageName, 5006},
    {3, kNewOverlay, kPageOverlay, 2581, ITM_wdmWmImageName, 5007},
};
const StampKind* KindOf(std::uint64_t kind) {
    for (const StampKind& k : kKinds)
        if (k.kind == kind) return &k;
    return nullptr;
}

// The three font choices: the box, the item of its entry's index, the face-name item and
// the button that brings the default face back.
struct FontBox {
    std::uint16_t page, box, indexItem, nameItem, defaults;
};
constexpr FontBox kFontBoxes[] = {
    {kPageText, 2314, ITM_wdmWmFont, ITM_wdmWmFontName, 2330},
    {kPageMargins, 2647, ITM_wdmHFFont, ITM_zdmHFFontName, 2357},
    {kPageCopyProtect, 2948, ITM_wdmCopyProtectFont, ITM_zdmCopyProtectFontName, 2973},
};

std::u16string ItemText(DriverContext* ctx, std::uint16_t item) {
    std::array<WCHAR, kTextChars> text{};
    ItmGetString(ctx, ItmFindDescriptor(ctx, item), text.data(), text.size());
    return text.data();
}

void SetItemText(DriverContext* ctx, std::uint16_t item, const WCHAR* text) {
    if (ItemDescriptor* d = ItmFindDescriptor(ctx, item)) ItmSetString(ctx, d, text);
}

HWND Window(ControlRecord* control) { return control ? control->hwnd : nullptr; }

LRESULT ComboCount(HWND box) { return box ? SendMessageW(box, CB_GETCOUNT, 0, 0) : 0; }

std::u16string EntryText(HWND box, LRESULT entry) {
    const LRESULT length = SendMessageW(box, CB_GETLBTEXTLEN, static_cast<WPARAM>(entry), 0);
    if (length <= 0) return {};
    std::u16string text(static_cast<std::size_t>(length) + 1, u'\0');
    SendMessageW(box, CB_GETLBTEXT, static_cast<WPARAM>(entry), reinterpret_cast<LPARAM>(text.data()));
    text.resize(std::char_traits<char16_t>::length(text.c_str()));
    return text;
}

LRESULT FindEntry(HWND box, const std::u16string& text) {
    const LRESULT count = ComboCount(box);
    for (LRESULT i = 0; i < count; ++i)
        if (EntryText(box, i) == text) return i;
    return -1;
}

// Each entry's data is its place in the box.
void Renumber(HWND box) {
    const LRESULT count = ComboCount(box);
    for (LRESULT i = 0; i < count; ++i) SendMessageW(box, CB_SETITEMDATA, static_cast<WPARAM>(i), i);
}

void Repaint(ControlRecord* control) {
    if (control && control->hwnd) InvalidateRect(control->hwnd, nullptr, FALSE);
}

// The module's buttons carry their template's caption, where a button without a note in
// the control-note table would show "...".
constexpr std::uint16_t kCaptionedButtons[] = {kEditButton, kNewText, kNewImage, kDeleteButton, 2330, 2347, 2581};
constexpr std::int16_t kNoteOwnCaption = -1;  // the note table's "no note"

std::int32_t DrawCaptionedButton(DriverContext* ctx, PageRecord* page, ControlRecord* button, std::intptr_t lParam) {
    const auto* item = reinterpret_cast<const DRAWITEMSTRUCT*>(lParam);
    if (!item || !button->hwnd || item->hwndItem != button->hwnd) return 0;
    if (!(item->itemAction & (ODA_DRAWENTIRE | ODA_SELECT | ODA_FOCUS))) return 1;
    const bool focus = (item->itemAction & ODA_FOCUS) || (item->itemState & ODS_FOCUS);
    const auto saved = ctx->work->controlNote;
    ctx->work->controlNote = kNoteOwnCaption;
    CtlPaintButtonFace(ctx, page, button, button->hwnd, item->hDC, &item->rcItem, 2,
                       (item->itemState & ODS_SELECTED) != 0, focus);
    ctx->work->controlNote = saved;
    return 1;
}

bool IsCaptionedButton(const ControlRecord* control) {
    for (std::uint16_t id : kCaptionedButtons)
        if (control->controlId == id) return true;
    return false;
}

// --- The stamp list of the layout page ----------------------------------------------

ControlRecord* StampList(DriverContext* ctx) {
    PageRecord* page = CtxFindPage(ctx, kPageLayout);
    return page ? CtxFindControl(ctx, page, kStampList) : nullptr;
}

// The chosen stamp: the box's selection while it is shown, else what its item holds.
std::int32_t SelectedStamp(DriverContext* ctx, ControlRecord* list) {
    if (HWND box = Window(list)) {
        const LRESULT s = SendMessageW(box, CB_GETCURSEL, 0, 0);
        return s == CB_ERR ? -1 : static_cast<std::int32_t>(s);
    }
    return static_cast<std::int32_t>(ItmGetValue(ctx, ITM_zdmWmID));
}

std::u16string StampName(DriverContext* ctx) {
    const StampKind* kind = KindOf(ItmGetValue(ctx, ITM_zdmWmKind));
    return kind ? ItemText(ctx, kind->nameItem) : u"read error";
}

// Every stored stamp by its name, read under a snapshot so the settings stay as they were.
void FillStampList(DriverContext* ctx, ControlRecord* list) {
    HWND box = list->hwnd;
    if (!box || ComboCount(box) > 0) return;
    const std::int32_t count = UlistGetStampCount(ctx);
    CtxPushSnapshot(ctx);
    for (std::int32_t i = 0; i < count; ++i) {
        UlistApplyStamp(ctx, i);
        ItmSetValue(ctx, ITM_zdmWmID, static_cast<std::uint64_t>(i));
        const std::u16string name = StampName(ctx);
        const LRESULT entry = SendMessageW(box, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(name.c_str()));
        if (entry >= 0) SendMessageW(box, CB_SETITEMDATA, static_cast<WPARAM>(entry), entry);
    }
    CtxPopSnapshot(ctx, 1);
    SendMessageW(box, CB_SETCURSEL, static_cast<WPARAM>(ItmGetValue(ctx, ITM_zdmWmID)), 0);
}

void Refill(DriverContext* ctx, ControlRecord* list) {
    if (!list->hwnd) return;
    SendMessageW(list->hwnd, CB_RESETCONTENT, 0, 0);
    FillStampList(ctx, list);
}

void ChooseStamp(DriverContext* ctx, ControlRecord* list, std::int32_t s) {
    UlistApplyStamp(ctx, s);
    ItmSetValue(ctx, ITM_zdmWmID, static_cast<std::uint64_t>(s));
    if (list->hwnd) SendMessageW(list->hwnd, CB_SETCURSEL, static_cast<WPARAM>(s), 0);
}

std::int32_t ListCommand(DriverContext* ctx, PageRecord* page, ControlRecord* list, std::uintptr_t wParam,
                         std::intptr_t lParam) {
    if (HIWORD(wParam) != CBN_SELCHANGE || !list->hwnd) return 0;
    const LRESULT s = SendMessageW(list->hwnd, CB_GETCURSEL, 0, 0);
    if (s == CB_ERR) return 0;
    UlistApplyStamp(ctx, static_cast<std::int32_t>(s));
    ItmSetValue(ctx, ITM_zdmWmID, static_cast<std::uint64_t>(s));
    CtlDispatchCommand(ctx, page, list, wParam, lParam);
    return 1;
}

// Ticking the watermark on puts the chosen stamp's watermark in place.
std::int32_t CheckCommand(DriverContext* ctx, PageRecord* page, ControlRecord* check, std::uintptr_t wParam,
                          std::intptr_t lParam) {
    if (HIWORD(wParam) != BN_CLICKED || !check->hwnd) return 0;
    const bool ticked = SendMessageW(check->hwnd, BM_GETCHECK, 0, 0) == BST_CHECKED;
    const bool was = ItmGetValue(ctx, ITM_zdmFuncSelectWaterMark) != 0;
    if (ticked && !was) {
        ControlRecord* list = CtxFindControl(ctx, page, kStampList);
        const std::int32_t s = SelectedStamp(ctx, list);
        if (s >= 0) {
            UlistApplyStamp(ctx, s);
            ItmSetValue(ctx, ITM_zdmWmID, static_cast<std::uint64_t>(s));
        }
    }
    CtlDispatchCommand(ctx, page, check, wParam, lParam);
    return 1;
}

std::int32_t DeleteCommand(DriverContext* ctx, PageRecord* page) {
    ControlRecord* list = CtxFindControl(ctx, page, kStampList);
    if (!list || !list->hwnd) return 1;
    const std::int32_t s = SelectedStamp(ctx, list);
    if (s < 0) return 1;
    if (s <= kLastFixedStamp) {
        MsgWarning(ctx, page->hwnd, kMsgFixedStamp);
        return 1;
    }
    ControlRecord* overlay = CtxFindControl(ctx, page, kNewOverlay);
    const bool overlayHidden = overlay && (overlay->state & 0x3) == 1;
    if (MsgWarningOkCancel(ctx, page->hwnd, overlayHidden ? kMsgConfirmDeleteNoOverlay : kMsgConfirmDelete) != IDOK)
        return 1;
    if (UlistDeleteStamp(ctx, s)) {
        SendMessageW(list->hwnd, CB_DELETESTRING, static_cast<WPARAM>(s), 0);
        Renumber(list->hwnd);
    } else {
        Refill(ctx, list);  // the list changed under us: show what is stored
    }
    const auto count = static_cast<std::uint64_t>(ComboCount(list->hwnd));
    const std::uint64_t kept = ItmGetValue(ctx, ITM_zdmWmID);
    if (count > 0) ChooseStamp(ctx, list, static_cast<std::int32_t>(kept < count ? kept : 0));
    Repaint(list);
    ItmSetValue(ctx, ITM_zdmFuncSelectWaterMark, 0);
    CtlRefreshControl(ctx, page, CtxFindControl(ctx, page, kStampCheck));
    return 1;
}

// After a confirmed new or changed stamp: entry s is chosen and stamp s holds the
// watermark the dialog left.
void KeepStamp(DriverContext* ctx, ControlRecord* list, std::int32_t s, bool added) {
    if (added) {
        const std::int32_t stored = UlistAppendStamp(ctx);
        if (stored != s) {
            // Another program added a stamp meanwhile (or the save failed): show the list
            // as it is stored and choose what this one became.
            Refill(ctx, list);
            if (stored >= 0) ChooseStamp(ctx, list, stored);
            return;
        }
    } else {
        UlistSaveStamp(ctx, s);
    }
    ItmSetValue(ctx, ITM_zdmWmID, static_cast<std::uint64_t>(s));
    if (list->hwnd) SendMessageW(list->hwnd, CB_SETCURSEL, static_cast<WPARAM>(s), 0);
    Renumber(list->hwnd);
}

void RepaintButtons(DriverContext* ctx, PageRecord* page) {
    for (std::uint16_t id : {kEditButton, kNewText, kNewImage, kNewOverlay}) Repaint(CtxFindControl(ctx, page, id));
}

bool Confirmed(DriverContext* ctx) { return ctx->work->frame.applied != 0; }

// A cancelled dialog puts back the pending-update word of before it opened: the request
// this module left for the dialog goes with it.
void DropDialogRequest(DriverContext* ctx, std::uint32_t flag) {
    if (CtxGetPendingUpdates(ctx) & flag) CtxClearPendingUpdates(ctx, flag | kPendingNumber);
}

std::int32_t NewCommand(DriverContext* ctx, PageRecord* page, const StampKind& kind) {
    ControlRecord* list = CtxFindControl(ctx, page, kStampList);
    if (!list || !list->hwnd || ComboCount(list->hwnd) >= kMostStamps) return 1;
    if (kind.kind == 1) ItmSetValue(ctx, ITM_wdmWorkFuncValidDefaultStamp, 0);
    CtxAddPendingUpdates(ctx, kPendingRunActions | kind.defaults);
    UiOpenSubDialog(ctx, kModalDialog, kind.page, page->hwnd);
    DropDialogRequest(ctx, kPendingRunActions);
    if (Confirmed(ctx)) {
        ItmSetRawValue(ctx, ITM_zdmWmKind, kind.kind);
        const std::u16string name = ItemText(ctx, kind.nameItem);
        const LRESULT s = SendMessageW(list->hwnd, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(name.c_str()));
        if (s >= 0) KeepStamp(ctx, list, static_cast<std::int32_t>(s), true);
    }
    RepaintButtons(ctx, page);
    return 1;
}

std::int32_t EditCommand(DriverContext* ctx, PageRecord* page) {
    ControlRecord* list = CtxFindControl(ctx, page, kStampList);
    if (!list || !list->hwnd || ComboCount(list->hwnd) <= 0) return 1;
    const std::int32_t s = SelectedStamp(ctx, list);
    if (s < 0) return 1;
    ItmSetValue(ctx, ITM_wdmWorkFuncValidDefaultStamp, 1);
    const StampKind* kind = KindOf(ItmGetValue(ctx, ITM_zdmWmKind));
    if (kind) {
        CtxAddPendingUpdates(ctx, kPendingTitle | kind->title);
        UiOpenSubDialog(ctx, kModalDialog, kind->page, page->hwnd);
        DropDialogRequest(ctx, kPendingTitle);
    }
    if (kind && Confirmed(ctx)) {
        const std::u16string name = ItemText(ctx, kind->nameItem);
        SendMessageW(list->hwnd, CB_INSERTSTRING, static_cast<WPARAM>(s), reinterpret_cast<LPARAM>(name.c_str()));
        SendMessageW(list->hwnd, CB_DELETESTRING, static_cast<WPARAM>(s + 1), 0);
        KeepStamp(ctx, list, s, false);
    }
    RepaintButtons(ctx, page);
    return 1;
}

std::int32_t LayoutCommand(DriverContext* ctx, PageRecord* page, ControlRecord* control, std::uintptr_t wParam,
                           std::intptr_t lParam) {
    switch (control->controlId) {
        case kStampList: return ListCommand(ctx, page, control, wParam, lParam);
        case kStampCheck: return CheckCommand(ctx, page, control, wParam, lParam);
        case kLayoutDefaults:
            CtlDispatchCommand(ctx, page, control, wParam, lParam);
            UlistApplyStamp(ctx, static_cast<std::int32_t>(ItmGetValue(ctx, ITM_zdmWmID)));
            return 1;
        case kDeleteButton: return DeleteCommand(ctx, page);
        case kEditButton: return EditCommand(ctx, page);
        default:
            for (const StampKind& kind : kKinds)
                if (control->controlId == kind.newButton) return NewCommand(ctx, page, kind);
            return 0;
    }
}

// --- The stamp dialogs ----------------------------------------------------------------

// A new stamp starts from the dialog's defaults with empty names, text and file, in the
// dialog's own face; an edited one shows its title.
void StampDialogInit(DriverContext* ctx, PageRecord* page, std::uint64_t kind) {
    const std::uint32_t pending = CtxGetPendingUpdates(ctx);
    if (pending & kPendingRunActions) {
        CtxClearPendingUpdates(ctx, kPendingRunActions | kPendingNumber);
        if (ControlRecord* defaults = CtxFindControl(ctx, page, static_cast<std::uint16_t>(pending & kPendingNumber)))
            UiRunNodeActions(ctx, page, kinds::NodeOf(defaults), defaults->builtInFunction);
        for (std::uint16_t item : {ITM_wdmWmCharName, ITM_wdmWmImageName, ITM_wdmWmChar, ITM_wdmWmImage})
            SetItemText(ctx, item, u"");
        LOGFONTW face{};
        auto font = reinterpret_cast<HANDLE>(page->hwnd ? SendMessageW(page->hwnd, WM_GETFONT, 0, 0) : 0);
        if (font && GetObjectW(font, sizeof face, &face) && face.lfFaceName[0])
            SetItemText(ctx, ITM_wdmWmFontName, face.lfFaceName);
    } else if (pending & kPendingTitle) {
        CtxClearPendingUpdates(ctx, kPendingTitle | kPendingNumber);
        std::array<WCHAR, kTextChars> title{};
        ResLoadString(ctx, static_cast<std::uint16_t>(pending & kPendingNumber), title.data(),
                      static_cast<std::int32_t>(title.size()), 0);
        if (title[0] && page->hwnd) SetWindowTextW(page->hwnd, title.data());
    }
    ItmSetRawValue(ctx, ITM_zdmWmKind, kind);
}

// --- The font choices -----------------------------------------------------------------

const FontBox* FontBoxOf(std::uint16_t page, std::uint16_t control) {
    for (const FontBox& f : kFontBoxes)
        if (f.page == page && f.box == control) return &f;
    return nullptr;
}

const FontBox* FontDefaultsOf(std::uint16_t page, std::uint16_t control) {
    for (const FontBox& f : kFontBoxes)
        if (f.page == page && f.defaults == control) return &f;
    return nullptr;
}

// The entry of `face`, else of the default face, else the first: its index in the box's
// item and its text in the face-name item.
void ChooseFace(DriverContext* ctx, PageRecord* page, ControlRecord* box, const FontBox& f, std::u16string face,
                bool fallBack) {
    LRESULT entry = FindEntry(box->hwnd, face);
    if (entry < 0 && fallBack) {
        std::array<WCHAR, 64> standard{};
        UlistGetUiFontName(ctx, standard.data());
        face = standard.data();
        entry = FindEntry(box->hwnd, face);
    }
    if (entry < 0) {
        entry = 0;
        face = EntryText(box->hwnd, 0);
    }
    ItmSetValue(ctx, f.indexItem, static_cast<std::uint64_t>(entry));
    SetItemText(ctx, f.nameItem, face.c_str());
    CtlRefreshControl(ctx, page, box);
}

void FillFontBox(DriverContext* ctx, PageRecord* page, ControlRecord* box, const FontBox& f) {
    SendMessageW(box->hwnd, CB_RESETCONTENT, 0, 0);
    std::array<WCHAR, 64> row{};
    UcfFontEnumData data{ctx, box, row.data()};
    HWND desktop = GetDesktopWindow();
    if (HDC dc = GetDC(desktop)) {
        EnumFontFamiliesW(dc, nullptr, UcfFontEnumProc, reinterpret_cast<LPARAM>(&data));
        ReleaseDC(desktop, dc);
    }
    Renumber(box->hwnd);
    ChooseFace(ctx, page, box, f, ItemText(ctx, f.nameItem), true);
}

std::int32_t FontBoxCommand(DriverContext* ctx, ControlRecord* box, const FontBox& f, std::uintptr_t wParam) {
    if (HIWORD(wParam) != CBN_SELCHANGE) return 0;
    const LRESULT entry = SendMessageW(box->hwnd, CB_GETCURSEL, 0, 0);
    if (entry == CB_ERR) return 0;
    ItmSetValue(ctx, f.indexItem, static_cast<std::uint64_t>(entry));
    SetItemText(ctx, f.nameItem, EntryText(box->hwnd, entry).c_str());
    return 1;
}

// The defaults button's own work, then the default face: while the default settings are
// locked, the header-footer and copy-protect boxes keep the face their item holds.
std::int32_t FontDefaultsCommand(DriverContext* ctx, PageRecord* page, ControlRecord* button, const FontBox& f,
                                 std::uintptr_t wParam, std::intptr_t lParam) {
    CtlDispatchCommand(ctx, page, button, wParam, lParam);
    ControlRecord* box = CtxFindControl(ctx, page, f.box);
    if (!box || !box->hwnd) return 1;
    std::u16string face;
    if (page->pageId != kPageText && ItmIsDefaultLocked(ctx)) {
        face = ItemText(ctx, f.nameItem).substr(0, 32);
    } else {
        std::array<WCHAR, 64> standard{};
        UlistGetUiFontName(ctx, standard.data());
        face = standard.data();
    }
    ChooseFace(ctx, page, box, f, face, false);
    return 1;
}

// --- The header-footer dialog ---------------------------------------------------------

constexpr std::uint16_t kMarginFields[] = {2352, 2355, 2396, 2605};
// The optional part of the dialog (the date's and the text's place and form) lies below
// control 3199; button 2505 folds it away and brings it back.
constexpr std::uint16_t kOptionalPartAnchor = 3199, kMoreButtonAnchor = 2664, kMoreButton = 2505;
constexpr std::uint16_t kMoreCaption = 5011, kLessCaption = 5012;
constexpr int kRowButtons[] = {IDOK, IDCANCEL, IDHELP, 2357};

bool InOptionalPart(int id) { return (id >= 3181 && id <= 3195) || id == 3198 || id == 3209; }

RECT ChildRect(HWND dialog, HWND child) {
    RECT r{};
    GetWindowRect(child, &r);
    MapWindowPoints(nullptr, dialog, reinterpret_cast<POINT*>(&r), 2);
    return r;
}

void MoveTo(HWND window, const RECT& r) {
    MoveWindow(window, r.left, r.top, r.right - r.left, r.bottom - r.top, FALSE);
}

// A folded dialog: where its moved controls stood and the height the fold took from it,
// which the unfold puts back. The dialog's windows keep no room for it, so the records
// live here, one per folded dialog, a closed dialog's dropped at the next fold.
struct FoldedDialog {
    HWND dialog;
    LONG freed;
    std::vector<std::pair<HWND, RECT>> places;
    std::vector<HWND> tabStops;  // folded controls that Tab reached, and will again
};
std::mutex foldedLock;
std::vector<FoldedDialog> foldedDialogs;

std::optional<FoldedDialog> TakeFold(HWND dialog) {
    std::lock_guard lock(foldedLock);
    auto it = std::find_if(foldedDialogs.begin(), foldedDialogs.end(),
                           [&](const FoldedDialog& f) { return f.dialog == dialog; });
    if (it == foldedDialogs.end()) return std::nullopt;
    FoldedDialog fold = std::move(*it);
    foldedDialogs.erase(it);
    return fold;
}

void KeepFold(FoldedDialog fold) {
    std::lock_guard lock(foldedLock);
    std::erase_if(foldedDialogs,
                  [&](const FoldedDialog& f) { return f.dialog == fold.dialog || !IsWindow(f.dialog); });
    foldedDialogs.push_back(std::move(fold));
}

bool IsFolded(HWND dialog) {
    std::lock_guard lock(foldedLock);
    return std::any_of(foldedDialogs.begin(), foldedDialogs.end(),
                       [&](const FoldedDialog& f) { return f.dialog == dialog; });
}

void SetMoreCaption(DriverContext* ctx, HWND dialog, std::uint16_t caption) {
    HWND more = GetDlgItem(dialog, kMoreButton);
    std::array<WCHAR, 64> text{};
    ResLoadString(ctx, caption, text.data(), static_cast<std::int32_t>(text.size()), 0);
    if (more && text[0]) SetWindowTextW(more, text.data());
}

// The optional part of the dialog folded away: its controls shrink to a point at the top
// left of the part, the buttons below move up to the part's top, and the dialog, placed
// at its parent's left edge, loses the height that frees. Button 2505 goes to the top of
// control 2664, or, in a dialog without that control, up with the other buttons.
void CollapseMargins(HWND dialog) {
    HWND anchor = GetDlgItem(dialog, kOptionalPartAnchor);
    if (!anchor) return;
    const RECT part = ChildRect(dialog, anchor);
    FoldedDialog fold{dialog, 0, {}, {}};
    auto place = [&](HWND child, const RECT& to) {
        fold.places.emplace_back(child, ChildRect(dialog, child));
        MoveTo(child, to);
    };
    // A folded control keeps its window (the rules still refresh it) but leaves the Tab
    // order: typing into a field no one can see would change what prints unseen.
    for (HWND child = GetWindow(dialog, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
        if (!InOptionalPart(GetDlgCtrlID(child) & 0xFFFF)) continue;
        place(child, {part.left, part.top, part.left + 1, part.top + 1});
        const LONG style = GetWindowLongW(child, GWL_STYLE);
        if (!(style & WS_TABSTOP)) continue;
        SetWindowLongW(child, GWL_STYLE, style & ~WS_TABSTOP);
        fold.tabStops.push_back(child);
    }
    for (int id : kRowButtons) {
        HWND button = GetDlgItem(dialog, id);
        if (!button) continue;
        const RECT r = ChildRect(dialog, button);
        fold.freed = std::max(fold.freed, r.top - part.top);
        place(button, {r.left, part.top, r.right, part.top + (r.bottom - r.top)});
    }
    if (HWND more = GetDlgItem(dialog, kMoreButton)) {
        const RECT r = ChildRect(dialog, more);
        HWND to = GetDlgItem(dialog, kMoreButtonAnchor);
        const LONG top = to ? ChildRect(dialog, to).top : part.top;
        place(more, {r.left, top, r.right, top + (r.bottom - r.top)});
    }
    RECT frame{}, parent{};
    GetWindowRect(dialog, &frame);
    if (HWND owner = GetParent(dialog)) GetWindowRect(owner, &parent);
    else parent = frame;
    MoveWindow(dialog, parent.left, frame.top, frame.right - frame.left, frame.bottom - frame.top - fold.freed, TRUE);
    KeepFold(std::move(fold));
}

// The optional part back: every control the fold moved returns to where it stood, and the
// dialog gets its height back where it now stands.
void ExpandMargins(HWND dialog) {
    std::optional<FoldedDialog> fold = TakeFold(dialog);
    if (!fold) return;
    for (const auto& [child, rect] : fold->places)
        if (IsWindow(child)) MoveTo(child, rect);
    for (HWND child : fold->tabStops)
        if (IsWindow(child)) SetWindowLongW(child, GWL_STYLE, GetWindowLongW(child, GWL_STYLE) | WS_TABSTOP);
    RECT frame{};
    GetWindowRect(dialog, &frame);
    MoveWindow(dialog, frame.left, frame.top, frame.right - frame.left, frame.bottom - frame.top + fold->freed, TRUE);
    InvalidateRect(dialog, nullptr, TRUE);
}

// Button 2505: unfolds a folded dialog, folds an unfolded one, and says what it does next.
std::int32_t MoreCommand(DriverContext* ctx, HWND dialog) {
    if (IsFolded(dialog)) {
        ExpandMargins(dialog);
        SetMoreCaption(ctx, dialog, kLessCaption);
    } else {
        CollapseMargins(dialog);
        InvalidateRect(dialog, nullptr, TRUE);
        SetMoreCaption(ctx, dialog, kMoreCaption);
    }
    return 1;
}

std::int32_t MarginsMessage(DriverContext* ctx, PageRecord* page, ControlRecord* control, std::uint32_t message,
                            std::uintptr_t wParam, std::intptr_t lParam) {
    if (!control) {
        if (message == WM_INITDIALOG && page->hwnd) CollapseMargins(page->hwnd);
        return 0;
    }
    if (message != WM_COMMAND || LOWORD(wParam) != control->controlId) return 0;
    if (control->controlId == kMoreButton)
        return HIWORD(wParam) == BN_CLICKED && page->hwnd ? MoreCommand(ctx, page->hwnd) : 0;
    for (std::uint16_t id : kMarginFields) {
        if (control->controlId != id) continue;
        if (HIWORD(wParam) != EN_KILLFOCUS && HIWORD(wParam) != EN_CHANGE) return 0;
        CtlDispatchCommand(ctx, page, control, wParam, lParam);
        UiRefreshPage(ctx, page, 1);
        return 1;
    }
    return 0;
}

// The font boxes and their defaults buttons, on whichever of the three pages.
std::int32_t FontMessage(DriverContext* ctx, PageRecord* page, ControlRecord* control, std::uint32_t message,
                         std::uintptr_t wParam, std::intptr_t lParam) {
    if (const FontBox* f = FontBoxOf(page->pageId, control->controlId)) {
        if (!control->hwnd) return 0;
        if (message == WM_INITDIALOG) {
            FillFontBox(ctx, page, control, *f);
            return 1;
        }
        return message == WM_COMMAND && LOWORD(wParam) == control->controlId ? FontBoxCommand(ctx, control, *f, wParam)
                                                                             : 0;
    }
    if (const FontBox* f = FontDefaultsOf(page->pageId, control->controlId)) {
        if (message != WM_COMMAND || LOWORD(wParam) != control->controlId || HIWORD(wParam) != BN_CLICKED) return 0;
        return FontDefaultsCommand(ctx, page, control, *f, wParam, lParam);
    }
    return 0;
}

std::int32_t WatermarkMessage(DriverContext* ctx, PageRecord* page, ControlRecord* control, std::uint32_t message,
                              std::uintptr_t wParam, std::intptr_t lParam) {
    const std::uint16_t id = page->pageId;
    if (control && message == WM_DRAWITEM && IsCaptionedButton(control))
        return DrawCaptionedButton(ctx, page, control, lParam);
    if (!control) {
        if (message != WM_INITDIALOG) return 0;
        for (const StampKind& kind : kKinds)
            if (kind.page == id) StampDialogInit(ctx, page, kind.kind);
        return 0;
    }
    if (id != kPageLayout) return FontMessage(ctx, page, control, message, wParam, lParam);
    if (control->controlId == kStampList && message == WM_INITDIALOG) {
        FillStampList(ctx, control);
        return 1;
    }
    if (message != WM_COMMAND || LOWORD(wParam) != control->controlId) return 0;
    return LayoutCommand(ctx, page, control, wParam, lParam);
}

void WriteGreyed(ControlRecord* control, bool greyed) {
    control->state = static_cast<std::uint16_t>((control->state & 0xFFF3u) | (greyed ? 1u << 2 : 0u));
}

}  // namespace

std::int32_t UcfWatermarkMessageHook(DriverContext* ctx, PageRecord* page, ControlRecord* control,
                                     std::uint32_t message, std::uintptr_t wParam, std::intptr_t lParam, void*) {
    if (!ctx || !ctx->work || !page) return 0;
    switch (page->pageId) {
        case kPageLayout:
        case kPageText:
        case kPageImage:
        case kPageOverlay: return WatermarkMessage(ctx, page, control, message, wParam, lParam);
        case kPageMargins:
            if (MarginsMessage(ctx, page, control, message, wParam, lParam)) return 1;
            return control ? FontMessage(ctx, page, control, message, wParam, lParam) : 0;
        case kPageCopyProtect: return control ? FontMessage(ctx, page, control, message, wParam, lParam) : 0;
        default: return 0;
    }
}

std::int32_t UcfWatermarkEventHook(DriverContext* ctx, std::uint32_t event, void* data, void*) {
    if (!ctx || !data) return 0;
    if (event == kUiEventPaperPreview) {
        auto& paper = *static_cast<UiPaperPreviewEvent*>(data);
        UiDrawWatermarkPreview(ctx, paper.control, paper.width, paper.height, paper.dc, &paper.rect);
        UiDrawCopyProtectPreview(ctx, paper.control, paper.width, paper.height, paper.dc, &paper.rect);
        return 1;
    }
    if (event != kEventControlState) return 0;
    auto& record = *static_cast<ControlStateEvent*>(data);
    ControlRecord* control = record.control;
    if (!control) return 0;
    const std::uint16_t id = control->controlId;
    if (id != kDeleteButton && id != kNewText && id != kNewImage && id != kNewOverlay) return 0;
    // The delete and new buttons are this module's: it answers for them even when it does
    // not grey them, and then leaves the verdict to their rule node (enabled, without one).
    WriteGreyed(control, false);
    ControlRecord* list = StampList(ctx);
    if (!list) return 1;
    bool greyed = false;
    if (id == kDeleteButton) {
        greyed = SelectedStamp(ctx, list) <= kLastFixedStamp;
    } else {
        const std::int64_t entries = list->hwnd ? ComboCount(list->hwnd) : UlistGetStampCount(ctx);
        greyed = entries >= kMostStamps;
    }
    if (greyed) {
        WriteGreyed(control, true);
        record.handled = 1;
    }
    return 1;
}
