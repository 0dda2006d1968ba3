// What a driver context is, apart from how it is made and released
// (lifecycle/context_life.h): its model list, its names and sections, the font lists it
// holds and its page table.
#pragma once
#include "zunt/context/driver_context.h"

#include <cstdint>

// The model list: the first entry whose driver name equals `name` exactly.
const ModelListEntry* CtxFindModelEntry(const DriverContext* ctx, const WCHAR* name);
const ModelListEntry* CtxGetModelEntry(const DriverContext* ctx, std::int64_t index);
std::int64_t CtxGetModelCount(const DriverContext* ctx);

// The printer's section in the settings, batch-install and install-options INIs.
const WCHAR* CtxGetSectionName(DriverContext* ctx);
const WCHAR* CtxGetInstallSectionName(void* ignored, DriverContext* ctx);
// The section used inside settings files and the user lists' language sections.
const WCHAR* CtxGetFileSectionName(DriverContext* ctx);
const WCHAR* CtxGetLanguageSection(DriverContext* ctx);
WCHAR* CtxQueryPrinterNameCopy(HANDLE hPrinter, WCHAR* buffer, std::uint32_t capacity);
const WCHAR* CtxGetBatchInstallDoneKey();
// The printer's name in a new zero-filled buffer (free with SysFreeMemory); null on
// any failure.
WCHAR* CtxQueryPrinterNameAlloc(HANDLE hPrinter);


// The lists behind the font items (10005, 10007, 10009) of the context's record and
// shadow: a list (from SysAllocZeroed) handed to the context gets a checked reference
// that the item holds; the context frees every list it holds at release.
std::uint32_t CtxAttachList(DriverContext* ctx, void* list);
void* CtxResolveList(const DriverContext* ctx, std::uint32_t reference);
// Frees the list behind a live reference; nothing for any other value.
void CtxFreeList(DriverContext* ctx, std::uint32_t reference);

// The page table of a context: a new header, the page rows and, for each page, its own
// copy of its control records. Null when memory runs out (nothing is left behind).
PageTable* CtxCopyPageTable(const PageTable* from);
// Frees a context's page table; the rows and control records of the template (a table
// that still reads them) stay.
void CtxFreePageTable(PageTable* table);
// A context's page table that reads the template's page rows and control records in place
// until something takes a row or control of it (copy on first hand-out): a header of the
// context's own. Null when memory runs out. See docs/architecture.md.
PageTable* CtxSharePageTable();
// Gives a table that still reads the template's rows copies of its own (true when it has
// them, or is the template itself, or any other table); false when memory runs out, the
// table left as it was. Every finder that hands a page or control out calls it first.
bool CtxOwnPageTable(const PageTable* table);
