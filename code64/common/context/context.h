// Opening and releasing driver contexts, the shadow copy of the record, the model list
// and the name getters.
#pragma once
#include <cstdint>
#include <memory>

#include "zunt/context/driver_context.h"

DriverContext* CtxCreate(HANDLE hPrinter, HANDLE hDescriptionPrinter, void* reserved, std::uint16_t flags,
                         std::uint32_t kind, std::int32_t matchValue, PRINTER_INFO_2W* info);
// Flags 0, match value 0, no printer record: the only form in the graphics and service
// libraries.
DriverContext* CtxOpen(HANDLE hPrinter, HANDLE hDescriptionPrinter, void* reserved, std::uint32_t kind);
DriverContext* CtxOpenWithFlags(HANDLE hPrinter, HANDLE hDescriptionPrinter, void* reserved, std::uint16_t flags,
                                std::uint32_t kind);
DriverContext* CtxOpenWithInfo(HANDLE hPrinter, HANDLE hDescriptionPrinter, void* reserved, std::uint32_t kind,
                               PRINTER_INFO_2W* info);
DriverContext* CtxOpenForDevmode(HANDLE hPrinter, HANDLE hDescriptionPrinter, void* reserved, std::uint32_t kind,
                                 std::int32_t matchValue, PRINTER_INFO_2W* info);

// Parks the context in the cache or frees it, by type. Null is ignored.
void CtxRelease(DriverContext* ctx, std::uint16_t type);
inline void CtxClose(DriverContext* ctx) { CtxRelease(ctx, CTX_RELEASE_GENERAL); }
inline void CtxCloseAs(DriverContext* ctx, std::uint16_t type) { CtxRelease(ctx, type); }

// Releases a context when it goes out of scope (type 5: freed at once).
struct ContextCloser {
    std::uint16_t type = CTX_RELEASE_FREE;
    void operator()(DriverContext* ctx) const { CtxRelease(ctx, type); }
};
using ContextPtr = std::unique_ptr<DriverContext, ContextCloser>;

// Copies the record into the shadow, with copies of its own of the three font lists.
// 1, or 0 when the context has no shadow buffer (or no record).
int CtxSaveShadowDevmode(DriverContext* ctx);
// Frees the shadow's font lists. 1, or 0 without a work area or a shadow.
int CtxFreeShadowLists(DriverContext* ctx);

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

// Set around printer initialisation, connection set-up and per-user migration (by the
// interface library only): contexts created meanwhile carry CTX_KIND_MACHINE_SETTINGS.
// Other threads read it while creating contexts.
void CtxSetContextInitFlag(bool on);
bool CtxGetContextInitFlag();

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
void CtxFreePageTable(PageTable* table);
