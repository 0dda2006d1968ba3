// The default record of a new context, kept per process. Building it (adopting the
// printer's stored device mode or laying every item's default, the check pass, the
// derived items, the environment flags, then the stored items) is most of a context
// open once the description is cached, and for one printer, library and machine state it gives the same bytes each
// time. Its outcome is kept and laid over the next context that starts out the same,
// while the machine's change stamp vouches that nothing the build read has changed.
#pragma once
#include "zunt/context/driver_context.h"

#include "base/machine.h"

#include <cstdint>

// The machine's change stamp as a context open takes it before the build's reads;
// `valid` is false when the stand-in cannot vouch for the machine.
struct DmMachineStamp {
    ZUNT_CHANGE_STAMP stamp{};
    bool valid = false;
};
DmMachineStamp DmTakeMachineStamp();

// Gives the context its record: DmBuildDefaultDevmode(ctx, mode) followed, when
// `loadStored`, by the stored items' load (PrnLoadStartupItems), or a kept outcome of
// both laid over the context: the record's bytes, the font lists it refers to, the item
// rows the build changed, the work area's fields, the thread's last error. An outcome is
// kept from the second build that starts out the same at one stamp, so a context opened
// once pays nothing for the keeping. `before` is the stamp taken before creation read
// anything of the machine that does not end up in the work area (the printer record
// asked for the cache lookup does). Called by context
// creation right after the context's work area, description and condition stack were
// made; it makes the item table (ctx->items is null on entry), laid with a kept outcome's
// row flags in the same pass. False when memory ran out (the context's table and record
// may be set: their owner frees them with the context).
//
// `after`, when given, is a step creation runs right after the build, within the same
// keeping: it answers whether it only read the machine. An outcome is kept with it only
// then, and a laid outcome does not run it again (what it wrote to the work area is laid
// with the rest).
using DmAfterBuild = bool (*)(DriverContext* ctx);
bool DmOpenDefaultRecord(DriverContext* ctx, std::uint16_t mode, bool loadStored, const DmMachineStamp& before,
                         DmAfterBuild after = nullptr);

// Forgets the kept outcomes (tests). The stamp source replaces the machine's (tests; null
// puts the machine's back).
void DmForgetKeptDefaultRecords();
using DmStampSource = BOOL (*)(ZUNT_CHANGE_STAMP*);
void DmSetStampSource(DmStampSource source);
// How many opens laid a kept outcome (tests).
std::uint64_t DmKeptDefaultRecordReplays();
