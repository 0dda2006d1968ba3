// The three condition slots of an option and of each of its values: exclusion
// (slot 1), disabling (slot 2) and lock (slot 3). Value id 0 addresses the option
// itself, any other the option value with that id. A slot the description leaves
// empty never holds.
#pragma once
#include "description/image.h"
#include "zunt/context/driver_context.h"

#include <cstdint>

enum class RuleSlot { Exclusion = 1, Disabling = 2, Lock = 3 };

// The first entry of the record's value conditions for that value id; null when none.
const ValueConditionEntry* RuleFindValueEntry(const ConditionRecord* record, std::uint16_t valueId);

// The slot's program of the record (value id 0) or of the value's entry, evaluated;
// 0 for a null record, a value without an entry or an empty slot.
std::int32_t RuleTestSlot(const ConditionRecord* record, RuleSlot slot, std::uint16_t valueId, DriverContext* ctx);
std::int32_t RuleTestExclusion(const ConditionRecord* record, std::uint16_t valueId, DriverContext* ctx);
std::int32_t RuleTestDisabled(const ConditionRecord* record, std::uint16_t valueId, DriverContext* ctx);
std::int32_t RuleTestLocked(const ConditionRecord* record, std::uint16_t valueId, DriverContext* ctx);
// For the service library's settings service: the exclusion test, but 1 when the
// record is null or the value has no entry (what the rules do not list counts as
// excluded there).
std::int32_t RuleTestExclusionOrMissing(const ConditionRecord* record, std::uint16_t valueId, DriverContext* ctx);

// The same on the condition record of an option node (0 for a null node or a node
// without rules).
const ConditionRecord* RuleNodeConditions(const OptionNode* node);
std::int32_t RuleIsExcluded(const OptionNode* node, std::uint16_t valueId, DriverContext* ctx);
std::int32_t RuleIsDisabled(const OptionNode* node, std::uint16_t valueId, DriverContext* ctx);
std::int32_t RuleIsLocked(const OptionNode* node, std::uint16_t valueId, DriverContext* ctx);
