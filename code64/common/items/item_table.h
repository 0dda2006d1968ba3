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
// Frees a table made by ItmCreateTable or ItmShareTable, with its rows and side blocks.
// Null is ignored.
void ItmFreeTable(ItemTable* table);

// Rows shared read-only between tables: the rows and side blocks of a table as a build
// left them, copied once, then read in place by every table made from them until that
// table changes a row (copy on write). See docs/architecture.md: a table that shares its
// rows departs from "each context holds its own rows" until its first change.
struct ItemTableImage;
using ItemTableImagePtr = std::shared_ptr<const ItemTableImage>;
// An image of the table's rows and side blocks; null when memory runs out.
ItemTableImagePtr ItmMakeTableImage(const ItemTable* table);
// A table that reads the image's rows until it owns rows of its own. It holds the image
// while it shares it. Returns null when memory runs out.
ItemTable* ItmShareTable(ItemTableImagePtr image);
// What a table holds beyond the header its readers see: the image it reads while it
// shares one (null once its rows are its own).
struct ItemTableBlock {
    ItemTable table;
    const ItemTableImage* shared;
    // The rows of the image the table was made from (null for a table made from the
    // prototype), kept with the image while the table lives: a row pointer taken from
    // them is still told apart after the table owns its rows.
    const ItemDescriptor* imageRows;
};
inline bool ItmSharesRows(const ItemTable* table) {
    return table && reinterpret_cast<const ItemTableBlock*>(table)->shared != nullptr;
}
// Gives the table rows of its own (a copy of the image's) when it shares an image; never
// fails: the block of its own rows is made with the table. Every row pointer handed out
// of a table, and every write into a row, goes through here first, so that no write
// reaches the image and no caller holds a pointer into it.
void ItmOwnRowsSlow(ItemTable* table);
inline ItemDescriptor* ItmOwnRows(ItemTable* table) {
    if (!table) return nullptr;
    if (ItmSharesRows(table)) [[unlikely]]
        ItmOwnRowsSlow(table);
    return table->rows;
}
// The table's own row for `row`, which may lie in the image the table shared: the row at
// the same place among the table's own rows.
ItemDescriptor* ItmOwnRow(ItemTable* table, const ItemDescriptor* row);

struct ItemTableDeleter {
    void operator()(ItemTable* table) const { ItmFreeTable(table); }
};
using ItemTablePtr = std::unique_ptr<ItemTable, ItemTableDeleter>;

// Row index of the first id of the second run (ids above 10000): found once per
// process, when first asked, from the static rows.
std::int64_t ItmSecondRunStart();

// The row of an item, or null. Ids of both runs are found by position. The table owns its
// rows after the call (the row handed out is its own).
ItemDescriptor* ItmFindDescriptor(const ItemTable* table, std::uint16_t id);
// The same row for a read that keeps no pointer: a table sharing an image answers from it.
const ItemDescriptor* ItmPeekDescriptor(const ItemTable* table, std::uint16_t id);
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
