// The item table: the static rows, each context's run-time copy, and the lookups
// by item id, option node and member key.
#pragma once
#include "items/item_ids.h"
#include "zunt/items/item_records.h"

#include <cstdint>
#include <memory>

// Builds a run-time table from the static rows: every row gets a side block of its
// own (value map and member key) and its five group fields; UI flags start at 0.
// `flags`, when given, holds each row's flags word to lay in place of the prototype's
// (a kept build's rows), in the same pass. Returns null when memory runs out.
ItemTable* ItmCreateTable(const std::uint64_t* flags = nullptr);
// The rows and side blocks every new table is a copy of, `count` of each (the rows'
// `side` is null: a table points each row at its own block).
struct ItemTablePrototype {
    const ItemDescriptor* rows;
    const ItemSideBlock* sides;
    std::int64_t count;
};
ItemTablePrototype ItmGetPrototype();
// Frees a table made by ItmCreateTable, with its rows and side blocks. Null is ignored.
void ItmFreeTable(ItemTable* table);

struct ItemTableDeleter {
    void operator()(ItemTable* table) const { ItmFreeTable(table); }
};
using ItemTablePtr = std::unique_ptr<ItemTable, ItemTableDeleter>;

// Row index of the first id of the second run (ids above 10000): found once per
// process, when first asked, from the static rows.
std::int64_t ItmSecondRunStart();

// The row of an item, or null. Ids of both runs are found by position.
ItemDescriptor* ItmFindDescriptor(const ItemTable* table, std::uint16_t id);
const StaticItemRow* ItmFindStaticRow(std::uint16_t id);

// The first row whose option node equals node; else the item that the node's
// named-item row names; null when neither.
ItemDescriptor* ItmFindDescriptorByNode(const ItemTable* table, std::uint16_t node);

// The member key of an item, or null for an unknown id or a row without key.
const WCHAR* ItmGetMemberName(const ItemTable* table, std::uint16_t id);

// The value map of a run-time row, through its side block.
inline const ValueMapRow* ItmGetValueMap(const ItemDescriptor* item) {
    return item && item->side ? item->side->map : nullptr;
}
