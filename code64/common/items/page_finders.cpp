/*
 * Searches a context's page table and the control records of its pages, giving pointers into the
 * rows themselves. The searches differ in the test they hand to a few templates, which hold the
 * null checks and the scan. Before a table is scanned, an installable hook may give it rows of its
 * own, and a refusal ends the search with null. A search by symbol first turns the symbol into a
 * node.
 */
#include "items/page_finders.h"

#include "items/name_tables.h"

#include <atomic>
#include <cstring>

namespace {

// The release store in CtxSetPageTableOwnHook pairs with the acquire load in OwnTable, so what the
// installer wrote beforehand is visible when the hook runs.
std::atomic<PageTableOwnHook> g_ownHook{nullptr};

bool OwnTable(const PageTable* pages) {
    const PageTableOwnHook hook = g_ownHook.load(std::memory_order_acquire);
    return !hook || hook(pages);
}

template <typename Match>
PageRecord* FindPage(const PageTable* pages, Match match) {
    // A page handed out is the context's own, never the template's.
    if (!pages || !pages->rows || !OwnTable(pages)) return nullptr;
    // The rows are read through `pages` after the hook has run; a pointer taken earlier could lead
    // to the rows the table had before.
    for (std::int64_t i = 0; i < pages->count; ++i)
        if (match(pages->rows[i])) return &pages->rows[i];
    return nullptr;
}

template <typename Match>
ControlRecord* FindInPage(const PageRecord& page, Match match) {
    if (!page.controls) return nullptr;
    for (std::int16_t i = 0; i < page.controlCount; ++i)
        if (match(page.controls[i])) return &page.controls[i];
    return nullptr;
}

template <typename Match>
ControlRecord* FindControl(const PageTable* pages, const PageRecord* page, Match match) {
    // A given page is searched without running the hook, and `pages` may then be null. The page
    // must already be the context's own, as one from CtxFindPage is.
    if (page) return FindInPage(*page, match);
    if (!pages || !pages->rows || !OwnTable(pages)) return nullptr;
    for (std::int64_t i = 0; i < pages->count; ++i)
        if (ControlRecord* control = FindInPage(pages->rows[i], match)) return control;
    return nullptr;
}

}  // namespace

void CtxSetPageTableOwnHook(PageTableOwnHook hook) { g_ownHook.store(hook, std::memory_order_release); }

PageRecord* CtxFindPage(const PageTable* pages, std::uint16_t pageId) {
    return FindPage(pages, [&](const PageRecord& p) { return p.pageId == pageId; });
}

PageRecord* CtxFindPageByWindow(const PageTable* pages, HWND window) {
    // A null window would otherwise match a page whose window handle is null.
    if (!window) return nullptr;
    return FindPage(pages, [&](const PageRecord& p) { return p.hwnd == window; });
}

PageRecord* CtxFindPageByName(const PageTable* pages, const char* name) {
    if (!name) return nullptr;
    return FindPage(pages, [&](const PageRecord& p) { return p.name && std::strcmp(p.name, name) == 0; });
}

ControlRecord* CtxGetPageControl(const PageRecord* page, std::int64_t index) {
    if (!page || !page->controls || index < 0 || index >= page->controlCount) return nullptr;
    return &page->controls[index];
}

ControlRecord* CtxFindControl(const PageTable* pages, const PageRecord* page, std::uint16_t controlId) {
    return FindControl(pages, page, [&](const ControlRecord& c) { return c.controlId == controlId; });
}

ControlRecord* CtxFindControlByWindow(const PageTable* pages, const PageRecord* page, HWND window) {
    if (!window) return nullptr;
    return FindControl(pages, page, [&](const ControlRecord& c) { return c.hwnd == window; });
}

ControlRecord* CtxFindControlByNode(const PageTable* pages, const PageRecord* page, std::int16_t node) {
    return FindControl(pages, page, [&](const ControlRecord& c) { return c.nodeId == node; });
}

ControlRecord* CtxFindControlByNodeName(const PageTable* pages, const PageRecord* page, const char* symbol) {
    const NamedItemRow* named = CtxFindNamedItem(symbol);
    if (!named) return nullptr;
    // The cast keeps the 16 bits, so node 65535 is searched as -1.
    return CtxFindControlByNode(pages, page, static_cast<std::int16_t>(named->node));
}
