/*
 * Supplies the parts of a driver context: a template of shared tables, list references kept in the
 * work area, model-list lookups, printer names and the page table. A page table starts as a
 * private header over the template's rows. When the finders' hook calls for it, the rows are
 * replaced by a deep copy under the same header, so pointers to the table stay valid. Whether a
 * table is shared is told by its rows pointer alone, and both the copying and the freeing depend
 * on that test.
 */
#include "context/context.h"

#include "core/sys_memory.h"
#include "items/devmode_copies.h"
#include "items/page_finders.h"
#include "printer/printer_info.h"
#include "zunt/model/model_constants.h"

#include <cstring>
#include <string>
#include <string_view>

// The page table every context copies (page_tables.cpp, generated from items/data by
// tools/gen/gen_pages.py; its addresses set at the first call).
PageTable& CtxTemplatePageTable();

namespace {

DriverContext MakeTemplate() {
    DriverContext t{};
    t.pages = &CtxTemplatePageTable();
    t.namedItems = &ItmNamedItemTable();
    t.valueNames = &ItmValueNameTable();
    t.valueResources = &ItmValueResourceTable();
    t.messages = &ItmMessageTable();
    // The cast only fits the field's type. A write through this pointer would change the constants
    // that other readers of CtxGetModelConstants see.
    t.model = const_cast<ModelConstants*>(&CtxGetModelConstants());
    return t;
}

}  // namespace

// Built once, at the first call; later calls return the same object.
const DriverContext& CtxGetTemplate() {
    static const DriverContext t = MakeTemplate();
    return t;
}

// Without a work area or its list holder the answer is 0 and the list has not been taken, so it
// still belongs to the caller.
std::uint32_t CtxAttachList(DriverContext* ctx, void* list) {
    return ctx && ctx->work && ctx->work->lists ? ctx->work->lists->Add(list) : 0;
}

void* CtxResolveList(const DriverContext* ctx, std::uint32_t reference) {
    return ctx && ctx->work && ctx->work->lists ? ctx->work->lists->Resolve(reference) : nullptr;
}

void CtxFreeList(DriverContext* ctx, std::uint32_t reference) {
    if (ctx && ctx->work && ctx->work->lists) SysFreeMemory(ctx->work->lists->Release(reference));
}

const ModelListEntry* CtxGetModelEntry(const DriverContext* ctx, std::int64_t index) {
    if (!ctx || !ctx->model) return nullptr;
    // The slot holds the list's address as an integer; 0 means that the model has no list.
    const auto* list = reinterpret_cast<const ModelList*>(static_cast<std::uintptr_t>(ctx->model->slot[kModelListSlot]));
    if (!list || index < 0 || index >= list->count) return nullptr;
    return &list->rows[index];
}

std::int64_t CtxGetModelCount(const DriverContext* ctx) {
    if (!ctx || !ctx->model) return 0;
    const auto* list = reinterpret_cast<const ModelList*>(static_cast<std::uintptr_t>(ctx->model->slot[kModelListSlot]));
    return list ? list->count : 0;
}

const ModelListEntry* CtxFindModelEntry(const DriverContext* ctx, const WCHAR* name) {
    if (!name) return nullptr;
    const std::u16string_view wanted(name);
    for (std::int64_t i = 0; i < CtxGetModelCount(ctx); ++i) {
        // The index stays below CtxGetModelCount, which makes the same checks as CtxGetModelEntry,
        // so the entry is not null here.
        const ModelListEntry* entry = CtxGetModelEntry(ctx, i);
        if (entry->driverName && wanted == entry->driverName) return entry;
    }
    return nullptr;
}

const WCHAR* CtxGetSectionName(DriverContext* ctx) { return CtxGetPrinterName(ctx); }
const WCHAR* CtxGetInstallSectionName(void*, DriverContext* ctx) { return CtxGetPrinterName(ctx); }
const WCHAR* CtxGetFileSectionName(DriverContext* ctx) { return CtxGetLanguageCode(ctx); }
const WCHAR* CtxGetLanguageSection(DriverContext* ctx) { return CtxGetLanguageCode(ctx); }
const WCHAR* CtxGetBatchInstallDoneKey() { return u"BatchInstallDone"; }

WCHAR* CtxQueryPrinterNameAlloc(HANDLE hPrinter) {
    SysMemoryPtr<PRINTER_INFO_2W> info(static_cast<PRINTER_INFO_2W*>(PrnGetPrinterInfo(hPrinter, 2)));
    if (!info || !info->pPrinterName) return nullptr;
    const std::size_t n = std::char_traits<WCHAR>::length(info->pPrinterName);
    auto* copy = static_cast<WCHAR*>(SysAllocZeroed((n + 1) * sizeof(WCHAR)));
    // The terminator is not copied: the buffer has n + 1 zeroed characters, and the last one ends
    // the string.
    if (copy) std::memcpy(copy, info->pPrinterName, n * sizeof(WCHAR));
    return copy;
}

WCHAR* CtxQueryPrinterNameCopy(HANDLE hPrinter, WCHAR* buffer, std::uint32_t capacity) {
    if (!buffer) return nullptr;
    SysMemoryPtr<PRINTER_INFO_2W> info(static_cast<PRINTER_INFO_2W*>(PrnGetPrinterInfo(hPrinter, 2)));
    if (info && info->pPrinterName) {
        const std::size_t n = std::char_traits<WCHAR>::length(info->pPrinterName);
        // The name is copied whole or not at all: with a capacity of 32, 31 characters fit and 32
        // do not. The buffer is returned even when nothing was written, so a caller needs valid
        // text in it beforehand.
        if (n < capacity) std::memcpy(buffer, info->pPrinterName, (n + 1) * sizeof(WCHAR));
    }
    return buffer;
}

PageTable* CtxCopyPageTable(const PageTable* from) {
    auto table = SysAllocRecord<PageTable>();
    if (!table) return nullptr;
    // An empty source gives an empty table, which keeps null as the sign of exhausted memory.
    if (!from || from->count <= 0 || !from->rows) return table.release();
    const std::size_t count = static_cast<std::size_t>(from->count);
    auto* rows = static_cast<PageRecord*>(SysAllocZeroed(count * sizeof(PageRecord)));
    if (!rows) return nullptr;
    std::memcpy(rows, from->rows, count * sizeof(PageRecord));
    // No row points at the template's controls, so a copy abandoned half-way frees only
    // what it allocated.
    for (std::size_t i = 0; i < count; ++i) rows[i].controls = nullptr;
    // The rows are attached before any controls are copied, so that CtxFreePageTable can reach the
    // copies made so far if a later allocation fails.
    table->rows = rows;
    table->count = from->count;
    for (std::size_t i = 0; i < count; ++i) {
        const PageRecord& source = from->rows[i];
        if (source.controlCount <= 0 || !source.controls) continue;
        const std::size_t n = static_cast<std::size_t>(source.controlCount);
        auto* controls = static_cast<ControlRecord*>(SysAllocZeroed(n * sizeof(ControlRecord)));
        if (!controls) {
            // release() gives up ownership first; otherwise the table would be freed a second time
            // on return.
            CtxFreePageTable(table.release());
            return nullptr;
        }
        std::memcpy(controls, source.controls, n * sizeof(ControlRecord));
        rows[i].controls = controls;
    }
    return table.release();
}

PageTable* CtxSharePageTable() {
    // The finders make a shared table's rows its own before they hand one out.
    CtxSetPageTableOwnHook(&CtxOwnPageTable);
    const PageTable& from = CtxTemplatePageTable();
    auto table = SysAllocRecord<PageTable>();
    if (!table) return nullptr;
    table->count = from.count;
    // This equal pointer is the mark of a shared table. CtxOwnPageTable and CtxFreePageTable both
    // compare against it.
    table->rows = from.rows;
    return table.release();
}

bool CtxOwnPageTable(const PageTable* table) {
    const PageTable& from = CtxTemplatePageTable();
    // A table whose rows differ from the template's already has its own, so repeated calls cost
    // one comparison and copy nothing.
    if (!table || table == &from || !from.rows || table->rows != from.rows) return true;
    PageTable* copy = CtxCopyPageTable(&from);
    if (!copy) return false;
    // The header is the context's own: only its shared rows are replaced.
    auto* own = const_cast<PageTable*>(table);
    own->rows = copy->rows;
    own->count = copy->count;
    // Frees the temporary header alone. CtxFreePageTable would also free the rows and controls
    // that now belong to the context's table.
    SysFreeMemory(copy);
    return true;
}

void CtxFreePageTable(PageTable* table) {
    if (!table) return;
    // The rows and controls of a shared table belong to the template, so just the header goes.
    if (table->rows == CtxTemplatePageTable().rows) {
        SysFreeMemory(table);
        return;
    }
    // The controls go before the rows, because the pointers to them are stored in the rows.
    if (table->rows)
        for (std::int64_t i = 0; i < table->count; ++i) SysFreeMemory(table->rows[i].controls);
    SysFreeMemory(table->rows);
    SysFreeMemory(table);
}
