/*
 * Copies whole device-mode records and clears the members that must not travel with them, and
 * keeps the table behind list references. The clearing functions go from an item id through the
 * static item table and the record's own section starts to the bytes to zero. The table packs
 * slot, generation and table tag into one number, and a lookup succeeds only when all three still
 * match a slot that holds a list.
 */
#include "items/devmode_copies.h"

#include "items/item_table.h"

#include <atomic>
#include <cstring>

namespace {

// The member of an item in a record, found through the record's own section
// starts as item access finds it; null when it would leave the record.
std::uint8_t* MemberOf(DevmodeRecord* record, std::uint16_t id) {
    // Both the section and the end of the member are checked, because the start comes from the
    // record's bytes and a damaged one could point past its end.
    const StaticItemRow* row = ItmFindStaticRow(id);
    if (!row) return nullptr;
    const std::uint32_t section = ItmTypeSection(row->type);
    if (section < 1 || section > 3) return nullptr;
    std::uint16_t start;
    std::memcpy(&start, reinterpret_cast<const std::uint8_t*>(record) + kDmSectionStartAt[section - 1], sizeof start);
    const std::size_t at = std::size_t{start} + static_cast<std::size_t>(row->offset);
    if (at + ItmTypeSize(row->type) > kDmRecordSize) return nullptr;
    return reinterpret_cast<std::uint8_t*>(record) + at;
}

void ZeroItems(DevmodeRecord* record, const std::uint16_t* ids, std::size_t count) {
    if (!record) return;
    for (std::size_t i = 0; i < count; ++i)
        if (std::uint8_t* member = MemberOf(record, ids[i]))
            std::memset(member, 0, ItmTypeSize(ItmFindStaticRow(ids[i])->type));
}

}  // namespace

// A copy onto itself is skipped because memcpy does not allow overlapping buffers.
void DmCopyRecord(DevmodeRecord* to, const DevmodeRecord* from) {
    if (to && from && to != from) std::memcpy(to, from, sizeof(DevmodeRecord));
}

void DmZeroStoredSecrets(DevmodeRecord* record) { ZeroItems(record, kDmSecretItems.data(), kDmSecretItems.size()); }

void DmClearListReferences(DevmodeRecord* record) {
    ZeroItems(record, kDmListReferenceItems.data(), kDmListReferenceItems.size());
}

void DmCopyRecordForStorage(DevmodeRecord* to, const DevmodeRecord* from) {
    if (!to || !from) return;
    // The copy comes first so that only the destination is cleared; the source keeps its secrets
    // and live references.
    DmCopyRecord(to, from);
    DmZeroStoredSecrets(to);
    DmClearListReferences(to);
}

// Reference layout: bits 0-7 slot + 1, bits 8-19 generation, bits 20-31 table tag.
ListReferenceTable::ListReferenceTable() {
    // The odd step visits all 4,096 tag values before one returns: the first table gets 0x5A7, the
    // second 0xF8A. A result of 0 becomes 1.
    static std::atomic<std::uint32_t> next{0x5A7};
    std::uint16_t tag = static_cast<std::uint16_t>(next.fetch_add(0x9E3) & 0xFFF);
    tag_ = tag ? tag : 1;
}

std::uint32_t ListReferenceTable::Add(void* list) {
    if (!list) return 0;
    for (std::size_t i = 0; i < kSlots; ++i) {
        Slot& slot = slots_[i];
        if (slot.list) continue;
        slot.list = list;
        // The generation moves on with each use of the slot, so a reference to its former list
        // stops matching until 4,096 uses have wrapped it. With tag 0x5A7, the first list gets
        // 0x5A700101.
        slot.generation = static_cast<std::uint16_t>((slot.generation + 1) & 0xFFF);
        return static_cast<std::uint32_t>(i + 1) | (std::uint32_t{slot.generation} << 8) |
               (std::uint32_t{tag_} << 20);
    }
    return 0;
}

bool ListReferenceTable::Decode(std::uint32_t reference, std::size_t* slot) const {
    const std::uint32_t index = reference & 0xFF;
    if (index == 0 || index > kSlots || (reference >> 20) != tag_) return false;
    const Slot& s = slots_[index - 1];
    if (!s.list || s.generation != ((reference >> 8) & 0xFFF)) return false;
    *slot = index - 1;
    return true;
}

void* ListReferenceTable::Resolve(std::uint32_t reference) const {
    std::size_t slot;
    return Decode(reference, &slot) ? slots_[slot].list : nullptr;
}

void* ListReferenceTable::Release(std::uint32_t reference) {
    std::size_t slot;
    if (!Decode(reference, &slot)) return nullptr;
    void* list = slots_[slot].list;
    slots_[slot].list = nullptr;
    return list;
}

std::size_t ListReferenceTable::LiveCount() const {
    std::size_t live = 0;
    for (const Slot& slot : slots_) live += slot.list ? 1 : 0;
    return live;
}

void ListReferenceTable::ReleaseAll(void (*freeList)(void*)) {
    for (Slot& slot : slots_) {
        void* list = slot.list;
        // The slot is emptied before the callback runs, so the reference no longer resolves while
        // its list is being freed.
        slot.list = nullptr;
        if (list && freeList) freeList(list);
    }
}
