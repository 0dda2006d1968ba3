// The check pass over the private items and the validator table of the items that no
// option of the printer description governs.
#pragma once
#include "zunt/context/driver_context.h"

#include <cstdint>

// Check passes: mode 2 keeps what is valid; any other mode resets.
inline constexpr std::int32_t kCheckPassKeepValid = 2;
inline constexpr std::int32_t kCheckPassReset = 1;

// A validator: 1 when the value was kept, 0 when it wrote a value.
using ItemValidator = std::int32_t (*)(std::uint16_t item, std::uint32_t value, ItemDescriptor* descriptor,
                                       std::uint32_t defaultValue, std::int32_t mode, DriverContext* ctx);

struct ValidatorRow {
    std::uint32_t item;
    ItemValidator validator;
    std::uint32_t defaultValue;
};

// The row of an item; null for an item the table does not list.
const ValidatorRow* ItmFindValidatorRow(std::uint16_t item);

// Items 35-634 in ascending order: each governed item is judged and repaired against
// its option (ItmCheckAndRepairValue), each item that no option governs goes to its
// validator. The pass works on `record` (the context's own when null).
void ItmCheckAllItems(DevmodeRecord* record, DriverContext* ctx, std::int32_t mode);
// The pass as the default build (mode 1) and the merge (mode 2) run it.
void ItmRunCheckPass(DevmodeRecord* record, DriverContext* ctx, std::int32_t mode);
