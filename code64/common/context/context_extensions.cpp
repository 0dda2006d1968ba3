#include "context/context_extensions.h"

#include "context/context.h"
#include "context/feature_modules.h"
#include "context/server_pull.h"
#include "core/sys_memory.h"
#include "items/devmode_copies.h"
#include "items/item_access.h"
#include "items/item_table.h"

#include <cstring>
#include <iterator>

namespace {

constexpr std::uint16_t kFontTableItem = 10005;  // zdmFontTable: a list reference
constexpr std::uint32_t kEventSnapshotPushed = 26;
constexpr std::uint32_t kEventSnapshotRestored = 27;

// Pictures of the values of a few controls (the output-tray choice of the finishing
// page): control, value, picture, greyed picture, hint. Ended by value 0.
struct ControlPictureRow {
    std::uint16_t control;
    std::uint16_t value;
    std::uint16_t bitmap;
    std::uint16_t greyedBitmap;
    std::uint16_t hint;
};
constexpr ControlPictureRow kControlPictures[] = {
    {2937, 13137, 7447, 7451, 0},
    {2937, 13138, 7446, 7450, 0},
    {2937, 13139, 7445, 7449, 0},
    {2937, 13140, 7448, 7452, 0},
    {0, 0, 0, 0, 0},
};

// The note the pages show for a focused control; -1 for listed controls without one.
// Ended by control 0.
struct ControlNoteRow {
    std::uint16_t control;
    std::int16_t note;
};
constexpr ControlNoteRow kControlNotes[] = {
    {2037, -1},    {2038, -1},    {2079, -1},    {2080, -1},    {2096, -1},    {2097, -1},
    {2114, -1},    {2115, -1},    {2714, -1},    {2715, -1},    {2003, 13187}, {2002, -1},
    {2140, 13191}, {2143, 13189}, {2144, 13190}, {2502, 13192}, {2503, 13193}, {2792, 13194},
    {2802, 13195}, {2803, 13196}, {2922, -1},    {2923, -1},    {3114, -1},    {3115, -1},
    {0, 0},
};

// Bits 2, 7, 11 and 23: bit n is bit n % 32 of word n / 32.
constexpr std::uint32_t kBuildFeatures[4] = {(1u << 2) | (1u << 7) | (1u << 11) | (1u << 23), 0, 0, 0};

constexpr std::uint16_t kControlDisabledBits = 0xC;

bool HasSnapshots(const DriverContext* ctx) {
    if (!ctx || !ctx->work || !ctx->devmode) return false;
    for (const DevmodeRecord* level : ctx->work->snapshots)
        if (!level) return false;
    return true;
}

// A buffer that never received a record is all zero; a record always has its
// extension section after the stored one.
bool HoldsRecord(const DevmodeRecord* record) { return record->priv.sectionStart[1] != 0; }

// The list reference that item 10005 holds in a record other than the context's own,
// found through that record's section starts as item access finds it.
std::uint32_t FontTableReferenceOf(const DevmodeRecord* record) {
    const StaticItemRow* row = ItmFindStaticRow(kFontTableItem);
    if (!row) return 0;
    const std::uint32_t section = ItmTypeSection(row->type);
    if (section < 1 || section > 3) return 0;
    const std::size_t at = std::size_t{record->priv.sectionStart[section - 1]} + static_cast<std::size_t>(row->offset);
    std::uint32_t reference = 0;
    if (ItmTypeSize(row->type) != sizeof reference || at + sizeof reference > kDmRecordSize) return 0;
    std::memcpy(&reference, reinterpret_cast<const std::uint8_t*>(record) + at, sizeof reference);
    return reference;
}

void ForgetParkedTable(ContextWorkArea& w) {
    w.savedFontTable = nullptr;
    w.savedFontTableCount = 0;
}

// Without restore the replacement stays and the parked table goes. Its reference is
// the one a snapshot level took before the replacement; a table no level refers to
// any more stays among the context's lists, which frees it at release.
void DropParkedTable(DriverContext* ctx) {
    ContextWorkArea& w = *ctx->work;
    const auto current = static_cast<std::uint32_t>(ItmGetRawValue(ctx, kFontTableItem));
    if (CtxResolveList(ctx, current) != w.savedFontTable) {
        for (const DevmodeRecord* level : w.snapshots) {
            const std::uint32_t reference = FontTableReferenceOf(level);
            if (reference && CtxResolveList(ctx, reference) == w.savedFontTable) {
                CtxFreeList(ctx, reference);
                break;
            }
        }
    }
    ForgetParkedTable(w);
}

const ControlPictureRow* FindPicture(const ControlRecord* control, std::uint16_t value) {
    if (!control) return nullptr;
    for (const ControlPictureRow* row = kControlPictures; row->value != 0; ++row)
        if (row->control == control->controlId && row->value == value) return row;
    return nullptr;
}

bool IsBackupOf(const ItemTable* backup, const ItemTable* table) {
    return table && table->rows && backup->count == table->count && backup->count > 0 &&
           backup->rows[0].side == table->rows[0].side;
}

}  // namespace

void CtxPushSnapshot(DriverContext* ctx) {
    if (!HasSnapshots(ctx)) return;
    ContextWorkArea& w = *ctx->work;
    DmCopyRecord(w.snapshots[2], w.snapshots[1]);
    DmCopyRecord(w.snapshots[1], w.snapshots[0]);
    w.snapshotUpdates[2] = w.snapshotUpdates[1];
    w.snapshotUpdates[1] = w.snapshotUpdates[0];
    DmCopyRecord(w.snapshots[0], ctx->devmode);
    w.snapshotUpdates[0] = w.pendingUpdates;
    // A fourth push drops the oldest level, so the depth stays at three.
    if (w.snapshotDepth < static_cast<std::int32_t>(std::size(w.snapshots))) ++w.snapshotDepth;
    CtxFireModuleEvent(ctx, kEventSnapshotPushed, nullptr);
}

void CtxPopSnapshot(DriverContext* ctx, int restore) {
    if (!HasSnapshots(ctx)) return;
    ContextWorkArea& w = *ctx->work;
    // Level 2 keeps its content as the levels move up; only the depth tells whether a
    // level still belongs to a push. A pop with nothing pushed restores nothing.
    if (w.snapshotDepth <= 0) return;
    --w.snapshotDepth;
    DevmodeRecord* newest = w.snapshots[0];
    if (restore && HoldsRecord(newest)) {
        if (w.savedFontTable && CtxResolveList(ctx, FontTableReferenceOf(newest)) == w.savedFontTable) {
            // The table installed since the push goes; the parked one returns with the record.
            const auto installed = static_cast<std::uint32_t>(ItmGetRawValue(ctx, kFontTableItem));
            if (installed != FontTableReferenceOf(newest)) CtxFreeList(ctx, installed);
            ForgetParkedTable(w);
        }
        DmCopyRecord(ctx->devmode, newest);
        w.pendingUpdates = w.snapshotUpdates[0];
        w.changed = 0;
        if (ItemDescriptor* rows = ItmOwnRows(ctx->items))
            for (std::int64_t i = 0; i < ctx->items->count; ++i) rows[i].flags &= ~kGroupChangeMarkMask;
        CtxFireModuleEvent(ctx, kEventSnapshotRestored, nullptr);
    } else if (!restore && w.savedFontTable) {
        DropParkedTable(ctx);
    }
    DmCopyRecord(w.snapshots[0], w.snapshots[1]);
    DmCopyRecord(w.snapshots[1], w.snapshots[2]);
    w.snapshotUpdates[0] = w.snapshotUpdates[1];
    w.snapshotUpdates[1] = w.snapshotUpdates[2];
}

ItemTable* ItmBackupDescriptors(DriverContext* ctx) {
    if (!ctx || !ctx->items) return nullptr;
    // The restore writes the rows back over the context's own: they are its own from here on.
    ItmOwnRows(ctx->items);
    // A whole table block's head, zero beyond the header: a lookup given the backup reads
    // it as a table of its own rows.
    auto backup = SysAllocRecord<ItemTable>(sizeof(ItemTableBlock));
    if (!backup) return nullptr;
    const ItemTable& table = *ctx->items;
    if (table.rows && table.count > 0) {
        const std::size_t bytes = sizeof(ItemDescriptor) * static_cast<std::size_t>(table.count);
        if (auto* rows = static_cast<ItemDescriptor*>(SysAllocZeroed(bytes))) {
            std::memcpy(rows, table.rows, bytes);
            backup->rows = rows;
            backup->count = table.count;
        }
    }
    return backup.release();
}

void ItmRestoreDescriptors(DriverContext* ctx, ItemTable* backup) {
    if (!backup) return;
    // A backup of another table would bring in side blocks this context does not own.
    if (ctx) ItmOwnRows(ctx->items);
    if (ctx && backup->rows && IsBackupOf(backup, ctx->items))
        std::memcpy(ctx->items->rows, backup->rows, sizeof(ItemDescriptor) * static_cast<std::size_t>(backup->count));
    ItmFreeDescriptorBackup(backup);
}

void ItmFreeDescriptorBackup(ItemTable* backup) {
    if (!backup) return;
    SysFreeMemory(backup->rows);
    SysFreeMemory(backup);
}

std::uint16_t ItmGetValuePicture(const ControlRecord* control, std::uint16_t value) {
    const ControlPictureRow* row = FindPicture(control, value);
    if (!row) return 0;
    if (row->greyedBitmap && (control->state & kControlDisabledBits)) return row->greyedBitmap;
    return row->bitmap;
}

std::uint16_t ItmGetValueHintId(const ControlRecord* control, std::uint16_t value) {
    const ControlPictureRow* row = FindPicture(control, value);
    return row ? row->hint : 0;
}

void CtxSetControlNote(DriverContext* ctx, const ControlRecord* control) {
    if (!ctx || !ctx->work) return;
    ctx->work->controlNote = 0;
    if (!control) return;
    for (const ControlNoteRow* row = kControlNotes; row->control != 0; ++row)
        if (row->control == control->controlId) {
            ctx->work->controlNote = row->note;
            return;
        }
}

void CtxClearControlNote(DriverContext* ctx) {
    if (ctx && ctx->work) ctx->work->controlNote = 0;
}

int CtxHasBuildFeature(std::uint32_t n) {
    if (n >= 32 * std::size(kBuildFeatures)) return 0;
    return (kBuildFeatures[n / 32] >> (n % 32)) & 1u ? 1 : 0;
}

int CtxHasModelFeature(const DriverContext* ctx, std::uint32_t mask) {
    return ctx && ctx->work && (ctx->work->modelFeatures & mask) ? 1 : 0;
}

CtxServerPull CtxSelectServerPull(std::uint32_t n) {
    if (!CtxHasBuildFeature(n)) return nullptr;
    switch (n) {
        case 0: return SrvPullConfigurationOnce;
        case 7: return SrvPullWithUserLists;
        default: return nullptr;
    }
}

std::int32_t CtxRunServerPull(std::uint32_t n, std::uintptr_t, DriverContext* ctx) {
    const CtxServerPull pull = CtxSelectServerPull(n);
    return pull ? pull(ctx) : 0;
}
