#include "items/item_table.h"

#include "items/item_access.h"
#include "items/item_pools.h"
#include "items/name_tables.h"

#include <atomic>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <new>
#include <vector>

#if defined(__SANITIZE_ADDRESS__)
#define ZUNT_ITEM_TABLE_POISON 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define ZUNT_ITEM_TABLE_POISON 1
#endif
#endif
#ifdef ZUNT_ITEM_TABLE_POISON
#include <sanitizer/asan_interface.h>
#endif

namespace {

// The rows and side blocks every new table starts from, built once from the static
// table; a new table is a copy of them with its rows pointed at its own side blocks.
struct TablePrototype {
    std::vector<ItemDescriptor> rows;
    std::vector<ItemSideBlock> sides;
};

const TablePrototype& Prototype() {
    static const TablePrototype prototype = [] {
        // Straight from the stored rows: a process that only opens contexts never needs
        // the static rows themselves.
        constexpr auto count = static_cast<std::size_t>(kItemRowCount);
        TablePrototype p{std::vector<ItemDescriptor>(count), std::vector<ItemSideBlock>(count)};
        for (std::size_t i = 0; i < count; ++i) {
            const StaticItemRow s = ItmResolveRow(kPackedItemRows[i]);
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

// The head of a table's block: what readers see, then the table's hold on the image it
// was made from. The rows and their side blocks follow it.
struct TableHead {
    ItemTableBlock block;
    ItemTableImagePtr hold;
};
static_assert(offsetof(TableHead, block) == 0 && offsetof(ItemTableBlock, table) == 0);
static_assert(sizeof(TableHead) % alignof(ItemDescriptor) == 0 &&
              sizeof(ItemDescriptor) % alignof(ItemSideBlock) == 0);

std::size_t TableBytes(std::size_t count) {
    return sizeof(TableHead) + count * (sizeof(ItemDescriptor) + sizeof(ItemSideBlock));
}

TableHead* HeadOf(ItemTable* table) { return reinterpret_cast<TableHead*>(table); }
ItemDescriptor* OwnRowsOf(TableHead* head) {
    return reinterpret_cast<ItemDescriptor*>(reinterpret_cast<std::uint8_t*>(head) + sizeof(TableHead));
}
ItemSideBlock* OwnSidesOf(TableHead* head, std::size_t count) {
    return reinterpret_cast<ItemSideBlock*>(OwnRowsOf(head) + count);
}

// The block of the last table freed, kept for the next one. Every table is the same size
// and a process opens and frees contexts all the time: reusing the block spares the
// allocation of its near megabyte and the first touch of each of its pages. Each new table
// writes every byte of the block. Under the address sanitizer a kept block is poisoned, so
// a freed table's rows are still caught when read.
std::atomic<void*> g_spareBlock{nullptr};

void MarkKept([[maybe_unused]] void* block, [[maybe_unused]] bool kept) {
#ifdef ZUNT_ITEM_TABLE_POISON
    const std::size_t bytes = TableBytes(Prototype().rows.size());
    if (kept) ASAN_POISON_MEMORY_REGION(block, bytes);
    else ASAN_UNPOISON_MEMORY_REGION(block, bytes);
#endif
}

void* TakeBlock(std::size_t bytes) {
    if (void* spare = g_spareBlock.exchange(nullptr, std::memory_order_acquire)) {
        MarkKept(spare, false);
        return spare;
    }
    return std::malloc(bytes);
}

void GiveBackBlock(void* block) {
    MarkKept(block, true);
    void* none = nullptr;
    if (g_spareBlock.compare_exchange_strong(none, block, std::memory_order_release)) return;
    MarkKept(block, false);
    std::free(block);
}

}  // namespace

struct ItemTableImage {
    std::vector<ItemDescriptor> rows;
    std::vector<ItemSideBlock> sides;
};

namespace {

// A new block with its head laid; null when memory runs out.
TableHead* NewHead(std::size_t count) {
    void* block = TakeBlock(TableBytes(count));
    if (!block) return nullptr;
    auto* head = new (block) TableHead{};
    head->block.table.count = static_cast<std::int64_t>(count);
    return head;
}

// Copies rows and side blocks into the head's own, each row pointed at its side block in
// the same pass, while its line is at hand.
void LayRows(TableHead* head, const ItemDescriptor* from, const ItemSideBlock* sides, const std::uint64_t* flags) {
    const auto count = static_cast<std::size_t>(head->block.table.count);
    ItemDescriptor* rows = OwnRowsOf(head);
    ItemSideBlock* own = OwnSidesOf(head, count);
    std::memcpy(own, sides, count * sizeof(ItemSideBlock));
    for (std::size_t i = 0; i < count; ++i) {
        std::memcpy(&rows[i], &from[i], sizeof(ItemDescriptor));
        rows[i].side = &own[i];
        if (flags) rows[i].flags = flags[i];
    }
    head->block.table.rows = rows;
}

}  // namespace

ItemTable* ItmCreateTable(const std::uint64_t* flags) {
    const TablePrototype& prototype = Prototype();
    TableHead* head = NewHead(prototype.rows.size());
    if (!head) return nullptr;
    LayRows(head, prototype.rows.data(), prototype.sides.data(), flags);
    return &head->block.table;
}

ItemTableImagePtr ItmMakeTableImage(const ItemTable* table) {
    if (!table || !table->rows || table->count != static_cast<std::int64_t>(Prototype().rows.size())) return nullptr;
    const auto count = static_cast<std::size_t>(table->count);
    std::shared_ptr<ItemTableImage> image;
    try {
        image = std::make_shared<ItemTableImage>();
        image->rows.assign(table->rows, table->rows + count);
        image->sides.resize(count);
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
    for (std::size_t i = 0; i < count; ++i) {
        if (table->rows[i].side) image->sides[i] = *table->rows[i].side;
        image->rows[i].side = &image->sides[i];
    }
    return image;
}

ItemTable* ItmShareTable(ItemTableImagePtr image) {
    if (!image || image->rows.size() != Prototype().rows.size()) return nullptr;
    TableHead* head = NewHead(image->rows.size());
    if (!head) return nullptr;
    head->block.shared = image.get();
    head->block.imageRows = image->rows.data();
    // The image's rows are read in place: nothing is copied until the table changes one.
    head->block.table.rows = const_cast<ItemDescriptor*>(image->rows.data());
    head->hold = std::move(image);
    return &head->block.table;
}

void ItmOwnRowsSlow(ItemTable* table) {
    TableHead* head = HeadOf(table);
    const ItemTableImage* image = head->block.shared;
    if (!image) return;
    LayRows(head, image->rows.data(), image->sides.data(), nullptr);
    head->block.shared = nullptr;
}

ItemDescriptor* ItmOwnRow(ItemTable* table, const ItemDescriptor* row) {
    if (!table || !row) return const_cast<ItemDescriptor*>(row);
    ItmOwnRows(table);
    const ItemDescriptor* imageRows = HeadOf(table)->block.imageRows;
    const auto at = reinterpret_cast<std::uintptr_t>(row);
    const auto first = reinterpret_cast<std::uintptr_t>(imageRows);
    const std::size_t bytes = static_cast<std::size_t>(table->count) * sizeof(ItemDescriptor);
    if (imageRows && at >= first && at - first < bytes) return table->rows + (at - first) / sizeof(ItemDescriptor);
    return const_cast<ItemDescriptor*>(row);
}

ItemTablePrototype ItmGetPrototype() {
    const TablePrototype& prototype = Prototype();
    return {prototype.rows.data(), prototype.sides.data(), static_cast<std::int64_t>(prototype.rows.size())};
}

void ItmFreeTable(ItemTable* table) {
    if (!table) return;
    // Its rows and side blocks lie in the same block; the image it was made from is let go.
    HeadOf(table)->~TableHead();
    GiveBackBlock(table);
}

namespace {

// The first row index i >= 1 whose id is not the previous id + 1.
template <typename Row>
std::int64_t FindBreak(const Row* rows, std::int64_t count) {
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

// The rows ItmStaticTable() resolves into, once; zero pages until then.
StaticItemRow g_staticRows[kItemRowCount];

}  // namespace

const StaticItemTable& ItmStaticTable() {
    static const StaticItemTable table = [] {
        for (int i = 0; i < kItemRowCount; ++i) g_staticRows[i] = ItmResolveRow(kPackedItemRows[i]);
        return StaticItemTable{kItemRowCount, g_staticRows};
    }();
    return table;
}

std::int64_t ItmSecondRunStart() {
    // Computed once, thread-safely: every context's table is a copy of the static one.
    static const std::int64_t start = FindBreak(kPackedItemRows, kItemRowCount);
    return start;
}

ItemDescriptor* ItmFindDescriptor(const ItemTable* table, std::uint16_t id) {
    if (!table) return nullptr;
    // The row handed out is the table's own: the header and block are the table's, never shared.
    ItemDescriptor* rows = ItmOwnRows(const_cast<ItemTable*>(table));
    return FindById(rows, table->count, id);
}

const ItemDescriptor* ItmPeekDescriptor(const ItemTable* table, std::uint16_t id) {
    if (!table) return nullptr;
    return FindById(static_cast<const ItemDescriptor*>(table->rows), table->count, id);
}

const StaticItemRow* ItmFindStaticRow(std::uint16_t id) {
    const StaticItemTable& table = ItmStaticTable();
    return FindById(table.rows, table.count, id);
}

ItemDescriptor* ItmFindDescriptorByNode(const ItemTable* table, std::uint16_t node) {
    // Node 0 means "no option node": it names nothing.
    if (!table || !table->rows || node == 0) return nullptr;
    ItmOwnRows(const_cast<ItemTable*>(table));
    for (std::int64_t i = 0; i < table->count; ++i)
        if (table->rows[i].node == node) return &table->rows[i];
    const NamedItemRow* named = CtxFindNamedItemByNode(node);
    if (!named || named->item == 0) return nullptr;
    return ItmFindDescriptor(table, named->item);
}

const WCHAR* ItmGetMemberName(const ItemTable* table, std::uint16_t id) {
    const ItemDescriptor* item = ItmPeekDescriptor(table, id);
    return item && item->side ? item->side->memberKey : nullptr;
}
