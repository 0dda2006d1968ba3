// The context cache: each library keeps up to two released contexts per table for about
// 500 ms, so that a following call for the same printer and kind takes one of them instead
// of building a new context. Table 1 serves capabilities contexts, table 2 all others.
// Each table is guarded by its own critical section; contexts are freed outside both.
#pragma once
#include "zunt/context/driver_context.h"

#include <cstdint>

inline constexpr std::uint32_t kCtxCacheSlots = 2;
inline constexpr std::uint32_t kCtxCacheLifetimeMs = 500;

// Called by CtxCreate before it builds a context: purges stale contexts, then takes the
// first parked context that matches, or none. The printer name comes from info when given,
// else from the spooler; without a name nothing is searched.
DriverContext* CtxLookupCache(HANDLE hPrinter, std::uint16_t flags, std::uint32_t kind, std::int32_t matchValue,
                              const PRINTER_INFO_2W* info);
// The first matching context of the slots, taken out of its slot. Call with the table's
// lock held.
DriverContext* CtxFindCachedContext(DriverContext** slots, std::uint32_t count, HANDLE hPrinter,
                                    const WCHAR* printerName, std::uint16_t flags, std::uint32_t kind,
                                    std::int32_t matchValue);
// all 0: frees the contexts parked more than 500 ms ago; 1: frees every parked context.
void CtxPurgeCache(int all);
// Moves the stale (or, with all, every) context of the slots to `list`, in slot order;
// their slots become empty. The number moved.
std::uint32_t CtxTakeStaleContexts(DriverContext** slots, const std::uint32_t* stamps, DriverContext** list,
                                   std::uint32_t count, int all, std::uint32_t now);
// At release of type 0 (table 2) or 4 (table 1): parks the context and returns the one the
// caller must free (an evicted one), or none. Other types, and contexts whose private
// flag word has bit 0 set, come back to be freed at once.
DriverContext* CtxCacheOnRelease(DriverContext* ctx, std::uint16_t type);
// Puts ctx into the first empty slot; in a full table it replaces the oldest context,
// which is returned for freeing.
DriverContext* CtxStoreInCache(DriverContext* ctx, DriverContext** slots, std::uint32_t* stamps,
                               std::uint32_t count, std::uint32_t stamp);
// Empties both tables (slots and stamps) without freeing anything: process attach.
void CtxClearCache();
// Milliseconds, wrapping at 2^32 (GetTickCount; tests fix it with ZuntSetTickCountOverride).
std::uint32_t CtxGetTickCount();
// The context parked in a slot of table n (1 or 2), for tests; null when empty.
DriverContext* CtxPeekCacheSlot(int table, std::uint32_t slot);
