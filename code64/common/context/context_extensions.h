// What a context carries besides its records: the three-level snapshot stack of the
// device-mode record, the backup of the item descriptors, the pictures and notes of a
// few controls, and the fixed feature bits of this build.
#pragma once
#include "zunt/context/driver_context.h"

#include <cstdint>

// The snapshot stack (work area `snapshots`, level 0 the newest). A push shifts the
// levels down (the oldest falls off) and copies the record and the pending-update word
// into level 0; module event 26 follows.
void CtxPushSnapshot(DriverContext* ctx);
// restore != 0: the record and the pending-update word come back from level 0, the
// changed flag and every item's change mark are cleared, module event 27 follows; a
// level that never held a record restores nothing. restore == 0: the record stays.
// Either way a font-substitution table parked since the push is settled (see below)
// and the levels shift up (level 2 keeps its content).
//
// Parked table: the font-substitution page replaces the table of item 10005 under a
// snapshot. The first replacement parks the old table in `savedFontTable` (with its
// count in `savedFontTableCount`); the parked table stays among the context's lists,
// so the reference that the snapshot holds still resolves. With restore the table
// installed since is freed and the parked one is back in the record; without restore
// the parked table is freed and the replacement stays.
void CtxPopSnapshot(DriverContext* ctx, int restore);

// A copy of the context's item descriptors: a new header and a copy of the rows, which
// share the context's side blocks. Null without a context or table, or without memory
// for the header; a header without rows when the rows could not be had.
ItemTable* ItmBackupDescriptors(DriverContext* ctx);
// Copies the backup's rows over the context's rows and frees the backup. A backup
// without rows, or one that is not of this context's table, changes nothing.
void ItmRestoreDescriptors(DriverContext* ctx, ItemTable* backup);
// Frees a backup without restoring it (never ItmFreeTable: the side blocks are the
// context's).
void ItmFreeDescriptorBackup(ItemTable* backup);

// The picture of a control's value: the first row with the control's id and the value;
// its greyed picture when the row has one and the control is disabled (state bits 2-3).
// 0 when no row matches.
std::uint16_t ItmGetValuePicture(const ControlRecord* control, std::uint16_t value);
// The hint string of the same row; 0 when none.
std::uint16_t ItmGetValueHintId(const ControlRecord* control, std::uint16_t value);

// `controlNote` := the note string of the control (-1: a listed control without a note),
// 0 for a control not listed. The pages show the note of the focused control.
void CtxSetControlNote(DriverContext* ctx, const ControlRecord* control);
void CtxClearControlNote(DriverContext* ctx);

// 1 when bit n of the build's feature set (128 bits; only 2, 7, 11 and 23) is set.
int CtxHasBuildFeature(std::uint32_t n);
// 1 when mask meets the context's model features (0 for every model of this build).
int CtxHasModelFeature(const DriverContext* ctx, std::uint32_t mask);
// The server pull that feature bit n selects: n 0 the one-time configuration pull, n 7
// the pull with the user lists; 0 when the bit is off or n names no pull. Printer
// initialisation asks for 0 and 7; with this build's bits only 7 runs.
std::int32_t CtxRunServerPull(std::uint32_t n, std::uintptr_t ignored, DriverContext* ctx);
// The pull CtxRunServerPull runs for n, or null when it runs none.
using CtxServerPull = std::int32_t (*)(DriverContext* ctx);
CtxServerPull CtxSelectServerPull(std::uint32_t n);
