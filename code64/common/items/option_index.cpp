#include "items/option_index.h"

#include "items/item_ids.h"
#include "items/item_table.h"

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <new>
#include <vector>

namespace {

// The first offered option of each stored value of a list, in an open-addressed table of
// at least twice as many slots as the list has rows.
class ListIndex {
   public:
    explicit ListIndex(const ValueMapRow* list) : list_(list) {
        std::size_t rows = 0;
        while (list[rows].option != 0) ++rows;
        const auto bits = std::max<unsigned>(3, static_cast<unsigned>(std::bit_width(2 * rows - (rows != 0))));
        shift_ = 32 - bits;
        mask_ = (1u << bits) - 1;
        slots_.resize(std::size_t{1} << bits);
        for (const ValueMapRow* row = list; row->option != 0; ++row) {
            if (row->option == kOptionValueNotOffered) continue;
            Slot* slot = &slots_[Home(row->stored)];
            while (slot->option != 0 && slot->stored != row->stored) slot = &slots_[(slot - slots_.data() + 1) & mask_];
            if (slot->option == 0) *slot = {row->stored, row->option};  // the first offered row stays
        }
    }
    const ValueMapRow* List() const { return list_; }
    std::uint16_t Find(std::uint64_t stored) const {
        if (stored >> 32) return 0;  // no row's 32-bit value equals it
        const auto value = static_cast<std::uint32_t>(stored);
        for (std::uint32_t i = Home(value);; i = (i + 1) & mask_) {
            const Slot& slot = slots_[i];
            if (slot.option == 0 || slot.stored == value) return slot.option;
        }
    }

   private:
    struct Slot {
        std::uint32_t stored = 0;
        std::uint16_t option = 0;  // 0: an empty slot (no listed option is 0)
    };
    std::uint32_t Home(std::uint32_t value) const { return (value * 0x9E3779B1u) >> shift_; }

    const ValueMapRow* list_;
    std::uint32_t shift_ = 0, mask_ = 0;
    std::vector<Slot> slots_;
};

// Every list of the built-in maps, found by its address through a table twice as large as
// needed, keyed by the address's bits above the row size.
class MapIndex {
   public:
    MapIndex() {
        std::vector<const ValueMapRow*> lists;
        auto add = [&](const ValueMapRow* list) {
            if (list && std::find(lists.begin(), lists.end(), list) == lists.end()) lists.push_back(list);
        };
        const StaticItemTable& staticTable = ItmStaticTable();
        for (std::int64_t i = 0; i < staticTable.count; ++i) {
            const StaticItemRow& row = staticTable.rows[i];
            add(row.map);
            // The turned list that these two items' maps carry behind the first.
            if (row.map && (row.id == ITM_zdmNUPType || row.id == ITM_zdmDuplexType)) {
                const ValueMapRow* end = row.map;
                while (end->option != 0) ++end;
                add(end + 1);
            }
        }
        add(kSheetPresetMap);
        lists_.reserve(lists.size());
        for (const ValueMapRow* list : lists) lists_.emplace_back(list);
        bits_ = std::max<unsigned>(3, static_cast<unsigned>(std::bit_width(2 * lists_.size())));
        table_.assign(std::size_t{1} << bits_, nullptr);
        for (const ListIndex& index : lists_) {
            std::size_t i = Home(index.List());
            while (table_[i]) i = (i + 1) & (table_.size() - 1);
            table_[i] = &index;
        }
    }
    const ListIndex* Find(const ValueMapRow* list) const {
        for (std::size_t i = Home(list);; i = (i + 1) & (table_.size() - 1)) {
            const ListIndex* index = table_[i];
            if (!index || index->List() == list) return index;
        }
    }

   private:
    std::size_t Home(const ValueMapRow* list) const {
        const auto key = static_cast<std::uint64_t>(reinterpret_cast<std::uintptr_t>(list) / sizeof(ValueMapRow));
        return static_cast<std::size_t>((key * 0x9E3779B97F4A7C15ull) >> (64 - bits_));
    }

    std::vector<ListIndex> lists_;
    unsigned bits_ = 0;
    std::vector<const ListIndex*> table_;
};

const MapIndex& Maps() {
    static const MapIndex index;
    return index;
}

// The direct list of a list whose stored values all lie below kItmDirectListLimit, in a
// block of its own, else null.
std::unique_ptr<std::byte[]> MakeDirectList(const ValueMapRow* list) {
    std::uint64_t count = 0;
    for (const ValueMapRow* row = list; row->option != 0; ++row) {
        if (row->stored >= kItmDirectListLimit) return nullptr;
        count = std::max<std::uint64_t>(count, row->stored + 1u);
    }
    if (count == 0) return nullptr;
    // A block of bytes (aligned as any new block is) holds the record and its answers.
    auto block = std::make_unique<std::byte[]>(sizeof(ItmDirectList) + count * sizeof(std::uint16_t));
    auto* direct = new (block.get()) ItmDirectList{list, count};
    auto* answers = reinterpret_cast<std::uint16_t*>(direct + 1);
    for (std::uint64_t v = 0; v < count; ++v) answers[v] = static_cast<std::uint16_t>(v);
    // Backwards, so that the first offered row of a value is the one that stays.
    const ValueMapRow* end = list;
    while (end->option != 0) ++end;
    for (const ValueMapRow* row = end; row-- != list;)
        if (row->option != kOptionValueNotOffered) answers[row->stored] = row->option;
    return block;
}

}  // namespace

std::atomic<const ItmDirectList*> g_itmDirectLists[0x10000];

void ItmBuildDirectLists() {
    static const bool built = [] {
        const ItemTablePrototype prototype = ItmGetPrototype();
        // The blocks live as long as the process.
        static std::vector<std::unique_ptr<std::byte[]>> blocks;
        for (std::int64_t i = 0; i < prototype.count; ++i) {
            const std::int64_t id = prototype.rows[i].id;
            const ValueMapRow* list = prototype.sides[i].map;
            if (!list || id <= 0 || id > 0xFFFF || id == ITM_zdmNUPType || id == ITM_zdmDuplexType ||
                id == ITM_zdmPunchType || id == ITM_zdmStapleType)
                continue;
            const ItmDirectList* direct = nullptr;
            for (const auto& block : blocks)
                if (reinterpret_cast<const ItmDirectList*>(block.get())->list == list)
                    direct = reinterpret_cast<const ItmDirectList*>(block.get());
            if (!direct) {
                std::unique_ptr<std::byte[]> block = MakeDirectList(list);
                if (!block) continue;
                blocks.push_back(std::move(block));
                direct = reinterpret_cast<const ItmDirectList*>(blocks.back().get());
            }
            g_itmDirectLists[id].store(direct, std::memory_order_release);
        }
        return true;
    }();
    (void)built;
}

std::uint16_t ItmLookUpOptionPastScan(const ValueMapRow* list, std::uint64_t stored) {
    if (const ListIndex* index = Maps().Find(list)) return index->Find(stored);
    // A list of another origin: the rest of it scanned.
    for (const ValueMapRow* row = list + kItmScannedMapRows; row->option != 0; ++row)
        if (row->stored == stored && row->option != kOptionValueNotOffered) return row->option;
    return 0;
}
