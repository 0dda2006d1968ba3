/*
 * Runs a list of presets in which each entry's text is the preset's key and its data the option
 * value. Picking an entry applies the preset to the live settings under a snapshot, then commits
 * it or rolls it back if an alert refuses. Painting uses the same mechanism: the preset is applied
 * for a moment, the linked preview control draws the resulting settings, and the snapshot restores
 * the real ones. Each snapshot push must therefore be matched by one pop on every path.
 */
#include "kinds/preset_list.h"

#include "context/context_extensions.h"
#include "items/item_access.h"
#include "items/item_ids.h"
#include "kinds/kind_support.h"
#include "kinds/list_controls.h"
#include "language/resource_strings.h"
#include "previews/picture_preview.h"
#include "resources/picture_compositor.h"
#include "settingsfiles/presets.h"
#include "sheets/page_dialog.h"
#include "sheets/value_commit.h"

#include "controls/wincontrols.h"
#include "gdi/wingdi.h"
#include "modules/preset_names.h"

#include <array>
#include <vector>

namespace {

using kinds::NodeOf;

constexpr std::size_t kKeyChars = 32;  // a preset's key: at most 31 characters
constexpr std::size_t kNameChars = 1025;

// Leaves control->item unchecked; the functions that store or select a value test it themselves.
bool Usable(const DriverContext* ctx, const ControlRecord* control) {
    return ctx && ctx->work && control && control->hwnd;
}

std::array<WCHAR, kKeyChars> EntryKey(HWND list, LRESULT entry) {
    std::array<WCHAR, kKeyChars> key{};
    // LB_GETTEXT takes no buffer size, so the length is asked first. 31 characters fit together
    // with the terminator; a text of 32 or more, or an invalid entry, gives an empty key.
    const LRESULT length = SendMessageW(list, LB_GETTEXTLEN, static_cast<WPARAM>(entry), 0);
    if (length >= 0 && length < static_cast<LRESULT>(kKeyChars))
        SendMessageW(list, LB_GETTEXT, static_cast<WPARAM>(entry), reinterpret_cast<LPARAM>(key.data()));
    return key;
}

// The values a tile shows of the current settings when it is the selected one.
constexpr std::uint16_t kKeptItems[] = {ITM_dmDefaultSource, ITM_zdmMediaType, ITM_zdmOutputTrayID, ITM_dmColor};

void DrawTile(DriverContext* ctx, PageRecord* page, ControlRecord* control, const DRAWITEMSTRUCT& item) {
    const bool selected = (item.itemState & ODS_SELECTED) != 0;
    const COLORREF face = GetSysColor(COLOR_BTNFACE), highlight = GetSysColor(COLOR_HIGHLIGHT);
    const COLORREF back = kinds::IsGreyed(control) ? face : selected ? highlight : RGB(255, 255, 255);
    // Both the colour and its "set" flag are saved, so that a state without a colour can be
    // restored too. The end of the function writes the two fields back.
    const COLORREF savedBack = ctx->work->preview.backColor;
    const std::int32_t savedBackSet = ctx->work->preview.backColorSet;
    ResSetPictureBackColor(ctx, back);

    // The reading call is given no capacity, so the buffer must be large enough for the longest
    // name.
    std::vector<WCHAR> name(kNameChars, 0);
    UcfReadPresetListKey(ctx, control->hwnd, static_cast<std::int32_t>(item.itemID), 1, name.data());
    HBRUSH brush = CreateSolidBrush(back);
    FillRect(item.hDC, &item.rcItem, brush);
    // The ink follows from the background already chosen, which keeps the two in step: greyed and
    // selected need no second test here.
    const COLORREF ink = back == highlight ? GetSysColor(COLOR_HIGHLIGHTTEXT)
                         : back == face    ? GetSysColor(COLOR_GRAYTEXT)
                                           : RGB(0, 0, 0);
    HANDLE font = page && page->hwnd ? reinterpret_cast<HANDLE>(SendMessageW(page->hwnd, WM_GETFONT, 0, 0)) : nullptr;
    HANDLE oldFont = font ? SelectObject(item.hDC, font) : nullptr;
    const COLORREF oldInk = SetTextColor(item.hDC, ink);
    const int oldMode = SetBkMode(item.hDC, TRANSPARENT);
    SIZE text{};
    GetTextExtentPoint32W(item.hDC, u"Hg", 2, &text);
    RECT band = item.rcItem;
    // The name band is the text height plus 4 pixels at the bottom of the tile. With text 16 high
    // and a tile ending at 120, it starts at 100.
    band.top = band.bottom - (text.cy + 4);
    FillRect(item.hDC, &band, brush);
    // The brush fills both the tile and the band, so it can be deleted only now.
    DeleteObject(brush);
    DrawTextW(item.hDC, name.data(), -1, &band, DT_END_ELLIPSIS | DT_NOPREFIX | DT_CENTER);
    SetBkMode(item.hDC, oldMode);
    SetTextColor(item.hDC, oldInk);
    if (font) SelectObject(item.hDC, oldFont);

    RECT picture = item.rcItem;
    // The preview gets what lies above the band; a tile no taller than its band shows the name
    // alone.
    picture.bottom = band.top;
    ControlRecord* preview = control->linkId ? CtxFindControl(ctx, nullptr, static_cast<std::uint16_t>(control->linkId)) : nullptr;
    if (preview && picture.bottom > picture.top) UiDrawPicturePreview(ctx, page, preview, item.hDC, &picture);
    ctx->work->preview.backColor = savedBack;
    ctx->work->preview.backColorSet = savedBackSet;
}

}  // namespace

std::int32_t CtlPresetListInit(DriverContext* ctx, PageRecord* page, ControlRecord* control) {
    if (!Usable(ctx, control) || !control->item) return 0;
    SendMessageW(control->hwnd, LB_RESETCONTENT, 0, 0);
    const OptionNode* node = NodeOf(control);
    // Returning from the visitor ends only one visit, not the walk, so this flag makes the
    // remaining visits do nothing.
    bool full = false;
    kinds::ForEachOfferedValue(ctx, node, [&](std::uint16_t value) {
        if (full) return;
        // The count is read again for each entry: a module may change the list meanwhile.
        if (SendMessageW(control->hwnd, LB_GETCOUNT, 0, 0) >= UlistGetPresetCount(ctx)) {
            full = true;
            return;
        }
        std::array<WCHAR, kKeyChars> key{};
        // The string becomes the entry's text, which EntryKey later reads back to name the preset,
        // so it must stay the key and not a display name. DrawTile fetches the visible name
        // separately.
        ResLoadString(ctx, value, key.data(), static_cast<std::int32_t>(key.size()), 0);
        const LRESULT entry = SendMessageW(control->hwnd, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(key.data()));
        if (entry >= 0) SendMessageW(control->hwnd, LB_SETITEMDATA, static_cast<WPARAM>(entry), value);
    });
    CtlSelectListByValue(ctx, page, control);
    return 0;
}

std::int32_t CtlPresetListCommand(DriverContext* ctx, PageRecord* page, ControlRecord* control, WPARAM wParam, LPARAM) {
    if (HIWORD(wParam) != LBN_SELCHANGE || !Usable(ctx, control) || !control->item) return 0;
    const LRESULT selected = SendMessageW(control->hwnd, LB_GETCURSEL, 0, 0);
    if (selected == LB_ERR) return 0;
    const std::array<WCHAR, kKeyChars> key = EntryKey(control->hwnd, selected);
    const auto value = static_cast<std::uint64_t>(SendMessageW(control->hwnd, LB_GETITEMDATA, static_cast<WPARAM>(selected), 0));
    UlistPresetCache(ctx, key.data(), kUlistCacheFree);
    // The snapshot has to be taken before the preset touches the settings, otherwise a refusal
    // would have nothing to return to.
    CtxPushSnapshot(ctx);
    UlistApplyPreset(ctx, key.data());
    ItmStoreOptionValue(ctx, control->item, value);
    // The option value is already stored, so this call runs the alerts and actions on the new
    // settings; a result other than 0 means refusal.
    if (UiCommitControlValue(ctx, page, control, 0, 0) != 0) {
        // An alert refused the preset: the settings come back and the first preset applies.
        CtxPopSnapshot(ctx, 1);
        MessageBeep(0xFFFFFFFF);
        const std::array<WCHAR, kKeyChars> first = EntryKey(control->hwnd, 0);
        UlistApplyPreset(ctx, first.data());
        ItmStoreOptionValue(ctx, control->item, static_cast<std::uint64_t>(SendMessageW(control->hwnd, LB_GETITEMDATA, 0, 0)));
        if (ItmGetRawValue(ctx, ITM_zdmHiddenFunc13) || ItmGetRawValue(ctx, ITM_zdmHiddenFunc14))
            UiRunNodeActions(ctx, page, NodeOf(control), control->builtInFunction);
        // The list still shows the refused entry; this moves the selection to the value just
        // stored from entry 0.
        CtlSelectListByValue(ctx, page, control);
    } else {
        // Accepted: the snapshot is dropped and the new settings stay.
        CtxPopSnapshot(ctx, 0);
    }
    UiRefreshPage(ctx, page, 1);
    return 1;
}

std::int32_t CtlPresetListDraw(DriverContext* ctx, PageRecord* page, ControlRecord* control, UINT message, WPARAM,
                               LPARAM lParam) {
    if (message != WM_DRAWITEM || !lParam || !Usable(ctx, control)) return 0;
    const auto& item = *reinterpret_cast<const DRAWITEMSTRUCT*>(lParam);
    if (item.hwndItem && item.hwndItem != control->hwnd) return 0;
    if ((item.itemAction & (ODA_DRAWENTIRE | ODA_SELECT)) && item.itemID != static_cast<UINT>(-1)) {
        // Everything from here to the pop changes the live settings only for the length of the
        // drawing.
        CtxPushSnapshot(ctx);
        const std::array<WCHAR, kKeyChars> key = EntryKey(control->hwnd, static_cast<LRESULT>(item.itemID));
        std::uint64_t kept[std::size(kKeptItems)] = {};
        // These have to be read before the preset is applied, as it may overwrite them.
        for (std::size_t i = 0; i < std::size(kKeptItems); ++i) kept[i] = ItmGetValue(ctx, kKeptItems[i]);
        UlistApplyPreset(ctx, key.data());
        // The selected tile drawn whole shows the current trays, media and colour.
        if (!(item.itemAction & ODA_SELECT) && (item.itemState & ODS_SELECTED))
            for (std::size_t i = 0; i < std::size(kKeptItems); ++i) ItmSetValue(ctx, kKeptItems[i], kept[i]);
        // Runs after the kept values are back, so that the actions work on the same settings the
        // tile will show.
        UiRunNodeActions(ctx, page, NodeOf(control), control->builtInFunction);
        if (item.itemData != 0) DrawTile(ctx, page, control, item);
        CtxPopSnapshot(ctx, 1);
    }
    if ((item.itemAction & ODA_FOCUS) || (item.itemState & ODS_FOCUS)) DrawFocusRect(item.hDC, &item.rcItem);
    return 1;
}
