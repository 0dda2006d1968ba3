/*
 * Runs a tab control that swaps groups of controls on one page, and fills a tree with the pages,
 * their controls and the current values. The tabbed controls belong to the page window and are
 * found there by id, so changing tabs means hiding and showing windows. CtlTabInit builds the tabs
 * and shows the first group; CtlTabMessage follows the selection from then on. The tree is a
 * snapshot: its message handler does nothing, and changed values appear when CtlTreeInit fills it
 * again.
 */
#include "kinds/container_controls.h"

#include "items/item_access.h"
#include "items/name_tables.h"
#include "kinds/control_kinds.h"
#include "language/resource_strings.h"
#include "zunt/items/control_blocks.h"

#include "controls/commctrl.h"
#include "controls/wincontrols.h"

#include <string>

namespace {

constexpr std::int32_t kTextCapacity = 1025;

const TabPagesBlock* TabsOf(const ControlRecord* control) {
    return static_cast<const TabPagesBlock*>(CtlGetExtraData(control, 6));
}

// A tab without an id list is an empty tab, and ids that have no window on the page are passed
// over.
void ShowControls(const PageRecord* page, const TabPageRow& tab, int show) {
    if (!tab.controlIds) return;
    for (std::int16_t i = 0; i < tab.controlCount; ++i)
        if (HWND window = GetDlgItem(page->hwnd, tab.controlIds[i])) ShowWindow(window, show);
}

// Value types 7 to 11, both ends included, count as text.
bool IsStringItem(const ItemDescriptor* item) {
    const std::uint32_t type = ItmTypeValueType(item->type);
    return type >= 7 && type <= 11;
}

// "named item：value", the named item alone for a text setting (its value is no number),
// or "none" when the node has no named item.
std::u16string EntryLabel(DriverContext* ctx, const ControlRecord& control) {
    const NamedItemRow* named = CtxFindNamedItemByNode(static_cast<std::uint16_t>(control.nodeId));
    if (!named || !named->symbol) return u"none";
    std::u16string label(named->symbol, named->symbol + std::char_traits<char>::length(named->symbol));
    if (control.item && IsStringItem(control.item)) return label;
    // Read as signed 32 bits, so 0xFFFFFFFF is shown as -1. A symbol "Copies" with value 3 gives
    // "Copies：3".
    const auto value = static_cast<std::int32_t>(ItmGetControlValue(ctx, &control));
    const std::string digits = std::to_string(value);
    return label + u"\uFF1A" + std::u16string(digits.begin(), digits.end());
}

HTREEITEM Insert(HWND tree, HTREEITEM parent, const std::u16string& text, DriverContext* ctx) {
    TVINSERTSTRUCTW insert{};
    insert.hParent = parent;
    // TVI_LAST keeps a page's controls in table order; without a parent TVI_ROOT puts the entry at
    // the top level.
    insert.hInsertAfter = parent ? TVI_LAST : TVI_ROOT;
    insert.item.mask = TVIF_TEXT | TVIF_PARAM;
    // The tree view copies the text while inserting, so callers may pass a temporary string.
    insert.item.pszText = const_cast<LPWSTR>(text.c_str());
    insert.item.lParam = reinterpret_cast<LPARAM>(ctx);
    return reinterpret_cast<HTREEITEM>(SendMessageW(tree, TVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&insert)));
}

}  // namespace

std::int32_t CtlTabInit(DriverContext* ctx, PageRecord* page, ControlRecord* control) {
    if (!ctx || !ctx->work || !control || !control->hwnd) return 0;
    if (const TabPagesBlock* block = TabsOf(control); block && block->tabs) {
        WCHAR* text = ctx->work->textBuffer;
        for (std::int16_t i = 0; i < block->count; ++i) {
            // One buffer serves all the tabs, which works because the tab control copies each
            // title. Emptying it keeps the previous title from appearing again if a load writes
            // nothing.
            text[0] = 0;
            ResLoadString(ctx, block->tabs[i].titleId, text, kTextCapacity, 0);
            TCITEMW item{};
            item.mask = TCIF_TEXT | TCIF_PARAM;
            item.pszText = text;
            item.lParam = reinterpret_cast<LPARAM>(ctx);
            SendMessageW(control->hwnd, TCM_INSERTITEMW, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(&item));
        }
    }
    CtlTabShowPage(page, control, 0);
    return 0;
}

void CtlTabShowPage(PageRecord* page, ControlRecord* control, std::int32_t index) {
    const TabPagesBlock* block = TabsOf(control);
    // TCM_GETCURSEL answers -1 when no tab is selected; the range test drops that and leaves the
    // page as it is.
    if (!page || !page->hwnd || !block || !block->tabs || index < 0 || index >= block->count) return;
    // Hiding comes before showing, so that a control listed under two tabs is still visible at the
    // end when one of them is chosen.
    for (std::int16_t i = 0; i < block->count; ++i)
        if (i != index) ShowControls(page, block->tabs[i], SW_HIDE);
    ShowControls(page, block->tabs[index], SW_SHOW);
}

std::int32_t CtlTabMessage(DriverContext*, PageRecord* page, ControlRecord* control, UINT message, WPARAM,
                           LPARAM lParam) {
    if (message != WM_NOTIFY || !control || !control->hwnd || !lParam) return 0;
    const auto* header = reinterpret_cast<const NMHDR*>(lParam);
    if (header->code == TCN_SELCHANGE && header->hwndFrom == control->hwnd)
        CtlTabShowPage(page, control, static_cast<std::int32_t>(SendMessageW(control->hwnd, TCM_GETCURSEL, 0, 0)));
    return 0;
}

std::int32_t CtlTreeInit(DriverContext* ctx, PageRecord*, ControlRecord* control) {
    if (!ctx || !ctx->pages || !control || !control->hwnd) return 0;
    // Removes the old entries first; otherwise filling again would list each page twice.
    SendMessageW(control->hwnd, TVM_DELETEITEM, 0, reinterpret_cast<LPARAM>(TVI_ROOT));
    for (std::int64_t p = 0; p < ctx->pages->count; ++p) {
        const PageRecord& page = ctx->pages->rows[p];
        const char* name = page.name ? page.name : "";
        HTREEITEM root = Insert(control->hwnd, nullptr, std::u16string(name, name + std::char_traits<char>::length(name)), ctx);
        // If the page's entry could not be inserted its controls are skipped too, as a null parent
        // would put them at the top level.
        if (!root) continue;
        for (std::int16_t c = 0; c < page.controlCount; ++c) Insert(control->hwnd, root, EntryLabel(ctx, page.controls[c]), ctx);
    }
    return 0;
}

std::int32_t CtlTreeMessage(DriverContext*, PageRecord*, ControlRecord*, UINT, WPARAM, LPARAM) { return 0; }
