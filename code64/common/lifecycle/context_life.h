// Opening and releasing driver contexts (a released context may be parked in the context
// cache), and the shadow copy of the record.
#pragma once
#include "context/context.h"
#include "zunt/context/driver_context.h"

#include <cstdint>
#include <memory>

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

// Set around printer initialisation, connection set-up and per-user migration (by the
// interface library only): contexts the same thread creates meanwhile carry
// CTX_KIND_MACHINE_SETTINGS. Held per thread as a depth: each true is undone by one false
// (a false at depth 0 does nothing), so a nested scope leaves the outer one set.
void CtxSetContextInitFlag(bool on);
bool CtxGetContextInitFlag();
