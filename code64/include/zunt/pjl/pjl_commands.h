// The PJL SET variables that the service library's command exclusion understands, each
// tied to the setting item that carries its value, with the words each value is written
// as. Constant data: the service library works on rows of its own when it must change one.
#pragma once
#include <cstddef>
#include <cstdint>

// One term of a value's links (settings applied with it) or of its condition (when it
// is available): join 1 ties the term to the next with AND, 0 ends a group; groups are
// alternatives.
struct PjlValueLink {
    const PjlValueLink* next;
    std::uint32_t join;
    std::uint32_t item;
    std::uint32_t value;
};
static_assert(sizeof(PjlValueLink) == 24);

inline constexpr std::uint64_t kPjlValueNoValue = 0x1;      // applies only its links
inline constexpr std::uint64_t kPjlValueOutputOnly = 0x10;  // words for a stored value; not listed
inline constexpr std::uint64_t kPjlValueNeverOffered = 0x100;

struct PjlValueRow {
    std::uint64_t flags;
    std::uint64_t value;  // stored value, no value mapping
    const char* text;
    const char* commandName;
    const PjlValueLink* links;
    const PjlValueLink* condition;
    const char* const* extraLines;
};
static_assert(sizeof(PjlValueRow) == 56);

struct PjlValueList {
    std::int32_t count;
    const PjlValueRow* rows;
    const PjlValueLink* rangeCondition;  // number rows: the condition of their range
};
static_assert(sizeof(PjlValueList) == 24);

inline constexpr std::uint64_t kPjlSourceList = 1;  // values from the row's own list
inline constexpr std::uint64_t kPjlSourceNode = 2;  // values from the item's option node
inline constexpr std::uint64_t kPjlUseCommand = 1;
inline constexpr std::uint64_t kPjlUsePrinterOption = 2;
inline constexpr std::uint64_t kPjlUsePrinterValue = 4;
inline constexpr std::uint64_t kPjlKindChoice = 1;
inline constexpr std::uint64_t kPjlKindNumber = 8;
inline constexpr std::uint64_t kPjlKindText = 16;

struct PjlCommandRow {
    std::uint64_t item;
    std::uint64_t nodeSelector;
    std::uint64_t source;
    std::uint64_t usage;
    std::uint64_t kind;
    const char* name;
    const PjlValueLink* links;
    const PjlValueList* values;
    const PjlValueLink* printerOptionCondition;
};
static_assert(sizeof(PjlCommandRow) == 72);
static_assert(offsetof(PjlCommandRow, name) == 40);

struct PjlCommandTable {
    std::int64_t capacity;  // 36 rows; the last is spare
    const PjlCommandRow* rows;
};

inline constexpr std::int32_t kPjlCommandCount = 35;
inline constexpr std::int32_t kPjlValueListCount = 17;

const PjlCommandTable& ItmGetPjlCommandTable();
// The rows in use (35).
std::int32_t ItmGetPjlCommandCount();
// The row count of one of the value lists, found by its address; 0 for any other.
std::int32_t ItmGetPjlValueCount(const void* list);
// The value lists in table order (A, B, C, ..., N, N2, O and the range of R).
const PjlValueList* const* ItmGetPjlValueLists();

// The items every base of PJL SET lines must carry, in this order: APLPAGESIZE,
// APLPAGELAYOUT, PAPER, TRAY.
inline constexpr std::uint16_t PjlBaseCommandList[4] = {8, 7, 46, 13};

// A tracked item without a command of its own is written through its companion's command:
// zdmFuncSelectSort through COLLATE.
struct PjlCompanionPair {
    std::uint16_t item;
    std::uint16_t target;
};
inline constexpr PjlCompanionPair PjlCompanionTable[1] = {{61, 119}};
