// Finding the option node of an item in the compiled description and reading what the
// node declares: its UI type, default, values, and the Exclusive entries of the rule
// area. Everything here reads the description a context borrows and changes nothing
// in it.
#pragma once
#include "description/image.h"
#include "zunt/context/driver_context.h"

#include <cstdint>

// UI type bits that say how a node was declared rather than what it offers.
inline constexpr std::uint16_t kOptionTypeIdentity = 0x1000;
inline constexpr std::uint16_t kOptionTypeUnknown = 0x2000;
inline constexpr std::uint16_t kOptionTypeMask = 0xCFFF;

// UI types (the node's type word masked with kOptionTypeMask). The low byte alone puts
// PickPage, PickSlot and FontTbl with PickOne.
inline constexpr std::uint16_t kOptionPickOne = 0x1;
inline constexpr std::uint16_t kOptionPickMany = 0x2;
inline constexpr std::uint16_t kOptionBoolean = 0x4;
inline constexpr std::uint16_t kOptionNumeric = 0x8;
inline constexpr std::uint16_t kOptionString = 0x10;
inline constexpr std::uint16_t kOptionPickPage = 0x101;
inline constexpr std::uint16_t kOptionPickSlot = 0x201;
inline constexpr std::uint16_t kOptionFontTable = 0x401;

// The slot of an item id: ids 1-696 take slots 0-695, 10001-10434 slots 696-1129 and
// 697-1543 slots 1130-1976; -1 for any other id.
int DescOptionSlotIndex(std::uint16_t item);

// The node in the item's slot, or for ids without a slot the first node of the option
// list with that item. Null for item 0 and without a description.
const OptionNode* DescFindImageOptionNode(std::uint16_t item, const CompiledDescription* description);
const OptionNode* DescFindOptionNode(std::uint16_t item, const DriverContext* ctx);

// The node's type word masked with kOptionTypeMask / as stored; 0 without a node.
std::int16_t DescGetOptionType(std::uint16_t item, const DriverContext* ctx);
std::uint16_t DescGetOptionTypeWord(std::uint16_t item, const DriverContext* ctx);

// The option's default: the value id at the default position of a PickOne-family list
// (0 when the list is shorter), the Boolean, Numeric or String default; 0 for other
// types, without a node or without values.
std::uint32_t DescGetNodeDefault(const OptionNode* node);
std::uint32_t DescGetOptionDefault(std::uint16_t item, const DriverContext* ctx);
std::uint32_t DescGetImageOptionDefault(std::uint16_t item, const CompiledDescription* description);

// The node's value record or first value entry (null without a node or values). For
// the PickOne family the default position goes through `defaultIndex` when given.
const void* DescGetOptionValues(std::uint16_t item, const DriverContext* ctx, std::uint16_t* defaultIndex = nullptr);
// -1 without a node; 0 for Boolean, Numeric and String (and types without a value
// list); else the number of entries of the value list.
std::int32_t DescGetOptionValueCount(std::uint16_t item, const DriverContext* ctx);
// Entries of a list whose records start with their `next` link; 0 for null.
std::int32_t DescCountList(const void* list);

// The first node of the option list with that UI number; null when none.
const OptionNode* DescFindListNode(std::uint16_t uiNumber, const DriverContext* ctx);
const OptionNode* DescGetListNode(std::uint16_t uiNumber, const DriverContext* ctx);

// The first Exclusive entry (ConditionRecord of the rule area) with that UI number;
// null when none.
const ConditionRecord* DescFindExclusive(std::uint16_t uiNumber, const DriverContext* ctx);
