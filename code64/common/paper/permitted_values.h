// Which values of a PJL variable the current settings permit: the command table row
// of an item, the settings lock that may force one value, the condition terms of each
// value, and the N-up lock. Also the two walks over item-value term lists that the
// service library's command exclusion shares, and the paper refresh it runs after
// setting items behind the rules' back.
#pragma once
#include "zunt/context/driver_context.h"
#include "zunt/pjl/pjl_commands.h"

#include <cstdint>

// Term flags as the walks read them: bit 1 joins a term to the next within its group;
// a group's last term with flags 1 also ends its block, with flags 0 the block goes on
// with the next group (an alternative). Blocks are ANDed.
inline constexpr std::uint32_t kTermJoinNext = 0x2;
inline constexpr std::uint32_t kTermEndsBlock = 0x1;

// Value-row flag bit 0: the value that switches the feature off ("OFF").
inline constexpr std::uint64_t kPermittedOffValue = 0x1;

// The mask the permitted-value queries ask with (a PJL command), and the row bit whose
// row condition must hold as well (a printer option).
inline constexpr std::uint64_t kPermittedQueryMask = 1;

struct SettingsLockRow {
    std::uint16_t item;
    std::uint16_t lockBitItem;
    std::uint16_t lockedValueItem;
    std::uint16_t zero;
};
static_assert(sizeof(SettingsLockRow) == 8);

struct OptionSupportRange {
    std::uint16_t firstTypeItem;
    std::uint16_t firstSupportItem;
};
static_assert(sizeof(OptionSupportRange) == 4);

// 8 rows, in lock order.
const SettingsLockRow* RuleGetSettingsLockTable(std::int32_t* count = nullptr);
// 5 rows of 32 ids each, then a zero row.
const OptionSupportRange* RuleGetOptionSupportRangeMap();
// The option-support item that an option-type item stands for; 0 outside every range.
std::uint16_t RuleMapOptionTypeItem(std::uint32_t item);

// The first row of the item (item id non-zero) whose usage shares a bit with `mask`;
// null when there is none, when it does not serve the mask, or when it is a printer
// option whose row condition does not hold (mapped walk).
const PjlCommandRow* RuleFindPjlCommandRow(DriverContext* ctx, std::uint16_t item, std::uint64_t mask);

// The permitted values of the item, in list order (or the one value the settings lock
// forces). 0: copied into `out`, or none permitted (count 0); 1: values are permitted
// but `out` is null or `capacity` (a negative one too) is below their number; -1: no
// memory. `*count` takes the number of permitted values. With `skipOff`, off values
// are not counted.
std::int32_t RulePermittedValues(DriverContext* ctx, std::uint16_t item, std::int32_t capacity, std::int32_t* out,
                                 std::int32_t* count, int skipOff);
// At least one permitted value that is not an off value.
bool RuleHasPermittedValue(DriverContext* ctx, std::uint16_t item);
std::int32_t RuleGetPermittedValues(DriverContext* ctx, std::uint16_t item, std::int32_t capacity, std::int32_t* out,
                                    std::int32_t* count);

// One value row of a command row: its condition terms hold and the N-up lock lets it
// through. False for null arguments.
bool RuleIsValueRowPermitted(DriverContext* ctx, const PjlCommandRow* row, const PjlValueRow* value);
// The N-up lock: with the N-up kind locked (and not all kinds), N-up value 0 is refused
// and a value is permitted only when its first follow term names the locked kind.
bool RuleCheckNupLock(DriverContext* ctx, const PjlCommandRow* row, const PjlValueRow* value);

// A term holds when the item's stored value equals the term's value. An empty list
// holds. The mapped walk reads an option-type item through the option-support map and
// ignores a term whose item lies in no range.
bool RuleTestItemValueList(DriverContext* ctx, const PjlValueLink* terms);
bool RuleTestMappedItemValueList(DriverContext* ctx, const PjlValueLink* terms);

// After items were set directly: the resolution comes down to its limit, the resolution
// items follow dmPrintQuality, the paper items follow dmPaperSize and zdmOutPaperSize
// as given, and every item's actions run. Returns 0.
std::int32_t RuleRefreshPaperItems(DriverContext* ctx);
// DC_COLLATE: zdmSortType permits more than one value, or a single non-zero one.
bool CapCanCollate(DriverContext* ctx);
