// Finders over a context's page table and the control records of its pages. The
// records belong to the property-sheet layer; the core only searches them.
#pragma once
#include "zunt/items/item_records.h"

#include <cstdint>

// How a finder makes a table's rows its own before it hands a page or control out: the
// context layer, which shares the template's rows between tables, installs it when it
// first shares them (until then every table's rows are its own). False: memory ran out.
using PageTableOwnHook = bool (*)(const PageTable* table);
void CtxSetPageTableOwnHook(PageTableOwnHook hook);

PageRecord* CtxFindPage(const PageTable* pages, std::uint16_t pageId);
PageRecord* CtxFindPageByWindow(const PageTable* pages, HWND window);
PageRecord* CtxFindPageByName(const PageTable* pages, const char* name);

// Null for a null page or an index past the page's control count.
ControlRecord* CtxGetPageControl(const PageRecord* page, std::int64_t index);

// With a page, its controls; with a null page, every page's controls in page order.
ControlRecord* CtxFindControl(const PageTable* pages, const PageRecord* page, std::uint16_t controlId);
ControlRecord* CtxFindControlByWindow(const PageTable* pages, const PageRecord* page, HWND window);
ControlRecord* CtxFindControlByNode(const PageTable* pages, const PageRecord* page, std::int16_t node);
// The named-item row of the symbol, then its option node.
ControlRecord* CtxFindControlByNodeName(const PageTable* pages, const PageRecord* page, const char* symbol);
