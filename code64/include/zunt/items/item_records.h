// The records of the setting-item table and of the symbol tables that tie the
// printer description's names to items and option values.
#pragma once
#include "base/wintypes.h"

#include <cstddef>
#include <cstdint>

// One row of a value map: the stored value the member holds and the option value
// (the id of the string that names it) that rules, the description and the UI
// see. A list ends with the first row whose option value is 0; a map may carry
// a second list right behind the first one's end row.
struct ValueMapRow {
    std::uint32_t stored;
    std::uint16_t option;
    std::uint16_t zero;
};
static_assert(sizeof(ValueMapRow) == 8);

// Option value of a stored value that the driver knows but does not offer.
inline constexpr std::uint16_t kOptionValueNotOffered = 0xFFFF;

// Type word of an item: size in bits 0-15, value type in bits 24-29, device-mode
// section in bits 30-31.
inline constexpr std::uint32_t ItmTypeSize(std::uint64_t type) { return static_cast<std::uint32_t>(type & 0xFFFF); }
inline constexpr std::uint32_t ItmTypeValueType(std::uint64_t type) { return static_cast<std::uint32_t>((type >> 24) & 0x3F); }
inline constexpr std::uint32_t ItmTypeSection(std::uint64_t type) { return static_cast<std::uint32_t>((type >> 30) & 0x3); }
inline constexpr bool ItmTypeIsBit(std::uint64_t type) { return ItmTypeValueType(type) >= 16 && ItmTypeValueType(type) <= 47; }

enum ItemValueType : std::uint32_t {
    kValueSigned8 = 1,
    kValueSigned16 = 2,
    kValue32 = 3,
    kValueUnsigned8 = 4,
    kValueUnsigned16 = 5,
    kValueUnsigned32 = 6,
    kValueNarrowString = 10,
    kValueWideString = 11,
    kValueFirstBit = 16,
    kValueLastBit = 47,
};

enum ItemStorageKind : std::int64_t {
    kStorageNone = 0,
    kStoragePrinterData = 1,
    kStorageSettingsIni = 2,
};

// Group flags: five 2-bit fields; a field of 1 makes the row a member.
inline constexpr std::uint64_t kGroupChangeMarkMask = 0x3;
inline constexpr std::uint64_t kGroupPreset = 0x4;
inline constexpr std::uint64_t kGroupQuality = 0x10;
inline constexpr std::uint64_t kGroupStamp = 0x40;
inline constexpr std::uint64_t kGroupFieldsMask = 0x3FF;

// Static row of the item table: eleven 64-bit words.
struct StaticItemRow {
    std::int64_t id;
    std::int64_t node;
    std::uint64_t type;
    std::int64_t offset;
    std::int64_t storageKind;
    const WCHAR* storageSection;
    const WCHAR* storageName;
    const ValueMapRow* map;
    std::int64_t writerKind;
    std::uint64_t groups;
    const WCHAR* memberKey;
};
static_assert(sizeof(StaticItemRow) == 88);

struct StaticItemTable {
    std::int64_t count;
    const StaticItemRow* rows;
};

// The part of a run-time row that a context may change without touching the
// shared static rows (a page swaps the value map of an item, for instance).
struct ItemSideBlock {
    const ValueMapRow* map;
    const WCHAR* memberKey;
};
static_assert(sizeof(ItemSideBlock) == 16);

// Run-time row of a context's item table: the eleven words of the row, then one word of
// this build's own for the inline typed read.
struct ItemDescriptor {
    std::int64_t id;
    std::int64_t node;
    std::uint64_t type;
    std::int64_t offset;
    std::int64_t storageKind;
    const WCHAR* storageSection;
    const WCHAR* storageName;
    std::int64_t writerKind;
    std::uint64_t flags;
    ItemSideBlock* side;
    std::uint64_t uiFlags;
    // How the inline typed read finds and cuts the member's value in a record laid out with
    // this build's own section starts (ItmInlineReadAt of the type word and offset), 0 for
    // an item read only by the checked path. Whoever changes `type` or `offset` sets it
    // again from the new pair.
    std::uint64_t readAt;
};
static_assert(sizeof(ItemDescriptor) == 96);
static_assert(offsetof(ItemDescriptor, side) == 72);
static_assert(offsetof(ItemDescriptor, uiFlags) == 80);

struct ItemTable {
    std::int64_t count;
    ItemDescriptor* rows;
};

// Symbol of an option node (the named-item table).
struct NamedItemRow {
    std::uint16_t item;  // 0 when the symbol names no item
    std::uint16_t node;
    std::uint32_t zero;
    const char* symbol;
};
static_assert(sizeof(NamedItemRow) == 16);

struct NamedItemTable {
    std::int64_t count;
    const NamedItemRow* rows;
};

// Symbol of an option value (value-name and value-resource tables).
struct ValueSymbolRow {
    std::uint16_t item;
    std::uint16_t node;
    std::uint16_t option;  // in the resource table a string or picture resource id
    std::uint16_t zero;
    std::uint16_t listed;  // 1: the value may be reported outside
    std::uint8_t pad[6];
    const char* symbol;
    std::uint64_t outside;  // code reported in the capability lists
};
static_assert(sizeof(ValueSymbolRow) == 32);
static_assert(offsetof(ValueSymbolRow, symbol) == 16);

struct ValueSymbolTable {
    std::int64_t count;
    const ValueSymbolRow* rows;
};

struct MessageRow {
    std::int16_t node;
    std::uint16_t stringId;
    std::uint16_t word2;
    std::uint16_t word3;
    const char* symbol;
    std::uint64_t extra;
};
static_assert(sizeof(MessageRow) == 24);

struct MessageTable {
    std::int64_t count;
    const MessageRow* rows;
};


// One control of a property page. The sheet layer fills and uses the run-time
// fields; the core only searches these records.
struct ControlRecord {
    std::int16_t nodeId;
    std::uint16_t controlId;
    std::int16_t kind;
    std::uint16_t altControlId;
    std::uint16_t helpId;
    std::uint16_t hintId;
    std::uint16_t messageId;
    std::int16_t linkId;
    std::uint16_t reserved1;
    std::int16_t builtInFunction;
    std::uint32_t valueOnEntry;  // numeric edits: the value the field held when it took the focus
    const void* node;
    ItemDescriptor* item;
    void* savedWndProc;
    void* extra;
    std::uint32_t flags;
    std::uint16_t state;
    HWND hwnd;
    std::uint32_t runtimeMarks;
    std::uint16_t lockNoteId;
    std::uint16_t lockItemId;
};
static_assert(sizeof(ControlRecord) == 80);
static_assert(offsetof(ControlRecord, hwnd) == 64);

struct PageRecord {
    std::uint16_t pageId;
    std::int16_t nodeId;
    std::uint16_t flags;
    const char* name;
    std::uint32_t helpId;
    ControlRecord* controls;
    std::int16_t controlCount;
    HWND hwnd;
    std::uint32_t open;
};
static_assert(sizeof(PageRecord) == 56);
static_assert(offsetof(PageRecord, controls) == 24 && offsetof(PageRecord, hwnd) == 40);

struct PageTable {
    std::int64_t count;
    PageRecord* rows;
};

// The static item table and the name tables, generated from code64/common/items/data;
// each one's rows are resolved from the stored form when first asked (once per process,
// thread-safe) and then stay put for the process.
const StaticItemTable& ItmStaticTable();
const NamedItemTable& ItmNamedItemTable();
const ValueSymbolTable& ItmValueNameTable();
const ValueSymbolTable& ItmValueResourceTable();
const MessageTable& ItmMessageTable();
// The preset selectors' map in the sheets: stored -1 <-> option 118 (no preset), stored
// n <-> option 119 + n; ended by the zero row.
extern const ValueMapRow* const kSheetPresetMap;
