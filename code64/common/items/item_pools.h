// The item table and the name tables as the build stores them (item_tables.cpp,
// generated): rows that hold no addresses, only places in pools of texts and of value
// maps. A module therefore loads without relocating them; ItmStaticTable(), the name
// tables' accessors and the context tables resolve the places into the rows' pointers
// when first asked.
#pragma once
#include "items/item_ids.h"
#include "zunt/items/item_records.h"

#include <cstddef>
#include <cstdint>

struct PackedItemRow {
    std::uint16_t id;
    std::uint16_t node;
    std::uint32_t type;  // the type word's low 32 bits (the high ones are 0 in every row)
    std::uint16_t offset;
    std::uint8_t storageKind;
    std::uint8_t writerKind;
    std::uint16_t groups;
    std::uint16_t map;              // row of kItemMapPool where the value map starts; 0: none
    std::uint32_t storageSection;   // character of kItemTextPool where the text starts; 0: none
    std::uint32_t storageName;      // the same
    std::uint32_t memberKey;        // the same
};
static_assert(sizeof(PackedItemRow) == 28);

// Place 0 of each pool is a place no reference uses, so 0 can mean "none".
extern const PackedItemRow kPackedItemRows[kItemRowCount];
extern const WCHAR kItemTextPool[];
extern const ValueMapRow kItemMapPool[];

// The row a stored row stands for, its places turned into addresses.
inline StaticItemRow ItmResolveRow(const PackedItemRow& p) {
    auto text = [](std::uint32_t at) -> const WCHAR* { return at ? kItemTextPool + at : nullptr; };
    return {p.id,
            p.node,
            p.type,
            p.offset,
            p.storageKind,
            text(p.storageSection),
            text(p.storageName),
            p.map ? kItemMapPool + p.map : nullptr,
            p.writerKind,
            p.groups,
            text(p.memberKey)};
}

struct PackedNamedItemRow {
    std::uint16_t item;
    std::uint16_t node;
    std::uint32_t symbol;  // character of kItemSymbolPool where the symbol starts
};
static_assert(sizeof(PackedNamedItemRow) == 8);

struct PackedValueSymbolRow {
    std::uint16_t item;
    std::uint16_t node;
    std::uint16_t option;
    std::uint16_t listed;
    std::uint32_t symbol;  // as in PackedNamedItemRow
    std::uint32_t outside;
};
static_assert(sizeof(PackedValueSymbolRow) == 16);

struct PackedMessageRow {
    std::int16_t node;
    std::uint16_t stringId;
    std::uint16_t word2;
    std::uint16_t word3;
    std::uint32_t symbol;  // as in PackedNamedItemRow
    std::uint32_t extra;
};
static_assert(sizeof(PackedMessageRow) == 16);

extern const char kItemSymbolPool[];
extern const PackedNamedItemRow kPackedNamedItemRows[kNamedItemRowCount > 0 ? kNamedItemRowCount : 1];
extern const PackedValueSymbolRow kPackedValueNameRows[kValueNameRowCount > 0 ? kValueNameRowCount : 1];
extern const PackedValueSymbolRow kPackedValueResourceRows[kValueResourceRowCount > 0 ? kValueResourceRowCount : 1];
extern const PackedMessageRow kPackedMessageRows[kMessageRowCount > 0 ? kMessageRowCount : 1];

inline NamedItemRow ItmResolveRow(const PackedNamedItemRow& p) {
    return {p.item, p.node, 0, kItemSymbolPool + p.symbol};
}

inline ValueSymbolRow ItmResolveRow(const PackedValueSymbolRow& p) {
    return {p.item, p.node, p.option, 0, p.listed, {}, kItemSymbolPool + p.symbol, p.outside};
}

inline MessageRow ItmResolveRow(const PackedMessageRow& p) {
    return {p.node, p.stringId, p.word2, p.word3, kItemSymbolPool + p.symbol, p.extra};
}
