// The option node that applies under the current settings. A description may give one
// item several nodes, each guarded by its own Exclusive conditions; the first whose
// conditions do not hold is the one in force.
#pragma once
#include "description/image.h"
#include "zunt/context/driver_context.h"

#include <cstdint>

// Bits of the `tests` argument of DescFindConditionedNode.
inline constexpr std::uint32_t kNodeTestExclusion = 0x1;
inline constexpr std::uint32_t kNodeTestDisabling = 0x2;

// The item's node when its own conditions (bit 0 exclusion, bit 1 disabling) do not
// hold; else the first value-owning node of the item, in declaration order, whose
// tested conditions do not hold; null when none.
const OptionNode* DescFindConditionedNode(std::uint16_t item, DriverContext* ctx, std::uint32_t tests);
// The node validation, the capability lists and the sheets use: for the custom-size
// width and length the node that applies to the input side, else the slot node.
const OptionNode* DescFindActiveOptionNode(std::uint16_t item, DriverContext* ctx);
// DescFindActiveOptionNode of the item in row `index` of the context's item table;
// null for a row the table does not have.
const OptionNode* DescGetNodeOfItemIndex(DriverContext* ctx, std::int64_t index);

