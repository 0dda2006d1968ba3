#include "items/item_table.h"

#include "items/item_access.h"
#include "items/name_tables.h"

#include <cstdlib>
#include <cstring>
#include <new>
#include <vector>

namespace {

// The rows and side blocks every new table starts from, built once from the static
// table; a new table is a copy of them with its rows pointed at its own side blocks.
struct TablePrototype {
    std::vector<ItemDescriptor> rows;
    std::vector<ItemSideBlock> sides;
};

const TablePrototype& Prototype() {
    static const TablePrototype prototype = [] {
        const auto count = static_cast<std::size_t>(kStaticItemTable.count);
        TablePrototype p{std::vector<ItemDescriptor>(count), std::vector<ItemSideBlock>(count)};
        for (std::size_t i = 0; i < count; ++i) {
            const StaticItemRow& s = kStaticItemTable.rows[i];
            ItemDescriptor& d = p.rows[i];
            d.id = s.id;
            d.node = s.node;
            d.type = s.type;
            d.offset = s.offset;
            d.storageKind = s.storageKind;
            d.storageSection = s.storageSection;
            d.storageName = s.storageName;
            d.writerKind = s.writerKind;
            d.flags = 0;
            for (int field = 0; field < 5; ++field)
                d.flags |= s.groups & (std::uint64_t{3} << (2 * field));
            p.sides[i].map = s.map;
            p.sides[i].memberKey = s.memberKey;
            d.side = nullptr;
            d.uiFlags = 0;
            d.readAt = ItmInlineReadAt(d.type, d.offset);
        }
        return p;
    }();
    return prototype;
}

}  // namespace

ItemTable* ItmCreateTable(const std::uint64_t* flags) {
    const TablePrototype& prototype = Prototype();
    const std::size_t count = prototype.rows.size();
    // One block: the header, the rows, then the rows' side blocks. Each row is copied and
    // pointed at its side block in the same pass, while its line is at hand.
    static_assert(sizeof(ItemTable) % alignof(ItemDescriptor) == 0 &&
                  sizeof(ItemDescriptor) % alignof(ItemSideBlock) == 0);
    auto* block = static_cast<std::uint8_t*>(
        std::malloc(sizeof(ItemTable) + count * (sizeof(ItemDescriptor) + sizeof(ItemSideBlock))));
    if (!block) return nullptr;
    auto* table = reinterpret_cast<ItemTable*>(block);
    auto* rows = reinterpret_cast<ItemDescriptor*>(block + sizeof(ItemTable));
    auto* sides = reinterpret_cast<ItemSideBlock*>(rows + count);
    std::memcpy(sides, prototype.sides.data(), count * sizeof(ItemSideBlock));
    const ItemDescriptor* from = prototype.rows.data();
    for (std::size_t i = 0; i < count; ++i) {
        std::memcpy(&rows[i], &from[i], sizeof(ItemDescriptor));
        rows[i].side = &sides[i];
        if (flags) rows[i].flags = flags[i];
    }
    table->count = static_cast<std::int64_t>(count);
    table->rows = rows;
    return table;
}

ItemTablePrototype ItmGetPrototype() {
    const TablePrototype& prototype = Prototype();
    return {prototype.rows.data(), prototype.sides.data(), static_cast<std::int64_t>(prototype.rows.size())};
}

void ItmFreeTable(ItemTable* table) {
    std::free(table);  // rows and side blocks lie in the same block
}

namespace {

// The first row index i >= 1 whose id is not the previous id + 1.
std::int64_t FindBreak(const StaticItemRow* rows, std::int64_t count) {
    for (std::int64_t i = 1; i < count; ++i)
        if (rows[i].id != rows[i - 1].id + 1) return i;
    return count;
}

// Position lookup first (constant time for every id of both runs), then the
// searches for ids outside them.
template <typename Row>
Row* FindById(Row* rows, std::int64_t count, std::uint16_t id) {
    if (!rows || count <= 0) return nullptr;
    std::int64_t position = id;
    if (id > 10000) position = id - 10000 + ItmSecondRunStart();
    if (position == 0) return nullptr;
    if (position <= count && rows[position - 1].id == id) return &rows[position - 1];
    if (rows[0].id == id) return &rows[0];
    if (rows[count - 1].id == id) return &rows[count - 1];
    std::int64_t lo = 0, hi = count - 1;
    while (lo + 1 < hi) {
        const std::int64_t mid = (lo + hi) / 2;
        if (rows[mid].id == id) return &rows[mid];
        if (rows[mid].id < id) lo = mid;
        else hi = mid;
    }
    for (std::int64_t i = count - 1; i >= 0; --i)
        if (rows[i].id == id) return &rows[i];
    return nullptr;
}

}  // namespace

std::int64_t ItmSecondRunStart() {
    // Computed once, thread-safely: every context's table is a copy of the static one.
    static const std::int64_t start = FindBreak(kStaticItemTable.rows, kStaticItemTable.count);
    return start;
}

ItemDescriptor* ItmFindDescriptor(const ItemTable* table, std::uint16_t id) {
    if (!table) return nullptr;
    return FindById(table->rows, table->count, id);
}

const StaticItemRow* ItmFindStaticRow(std::uint16_t id) {
    return FindById(kStaticItemTable.rows, kStaticItemTable.count, id);
}

ItemDescriptor* ItmFindDescriptorByNode(const ItemTable* table, std::uint16_t node) {
    // Node 0 means "no option node": it names nothing.
    if (!table || !table->rows || node == 0) return nullptr;
    for (std::int64_t i = 0; i < table->count; ++i)
        if (table->rows[i].node == node) return &table->rows[i];
    const NamedItemRow* named = CtxFindNamedItemByNode(node);
    if (!named || named->item == 0) return nullptr;
    return ItmFindDescriptor(table, named->item);
}

const WCHAR* ItmGetMemberName(const ItemTable* table, std::uint16_t id) {
    const ItemDescriptor* item = ItmFindDescriptor(table, id);
    return item && item->side ? item->side->memberKey : nullptr;
}
