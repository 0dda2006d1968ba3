/*
 * Looks up option nodes and Exclusive entries in a compiled description and reads types, defaults
 * and value lists from them. An item id is first turned into a slot number; ids with a slot are
 * answered from the slot table, the others by walking the option list. The readers that take an
 * item build on that lookup and report a missing node through their return value. Stored links are
 * 64-bit numbers that DescLink turns into pointers before use.
 */
#include "description/option_nodes.h"

#include <cstring>


namespace {

const OptionNode* Node(std::uint64_t link) { return DescLink<OptionNode>(link); }

}  // namespace

int DescOptionSlotIndex(std::uint16_t item) {
    // The offsets join the three ranges without a gap: 696 gives 695, 10001 - 9305 gives 696, and
    // 697 + 433 gives 1130, one past the 1129 of item 10434.
    if (item >= 1 && item <= 696) return item - 1;
    if (item >= 10001 && item <= 10434) return item - 9305;
    if (item >= 697 && item <= 1543) return item + 433;
    return -1;
}

const OptionNode* DescFindImageOptionNode(std::uint16_t item, const CompiledDescription* description) {
    if (!description || item == 0) return nullptr;
    const int slot = DescOptionSlotIndex(item);
    // The list is not searched for an id that has a slot, so whatever the slot links to is the
    // final answer.
    if (slot >= 0) return Node(description->optionSlots[slot]);
    for (const OptionNode* node = Node(description->optionList); node; node = Node(node->next))
        if (node->itemId == item) return node;
    return nullptr;
}

const OptionNode* DescFindOptionNode(std::uint16_t item, const DriverContext* ctx) {
    return ctx ? DescFindImageOptionNode(item, ctx->description) : nullptr;
}

std::int16_t DescGetOptionType(std::uint16_t item, const DriverContext* ctx) {
    const OptionNode* node = DescFindOptionNode(item, ctx);
    // The mask drops the two declaration bits: a stored 0x1101 is returned as 0x101.
    return node ? static_cast<std::int16_t>(node->type & kOptionTypeMask) : 0;
}

std::uint16_t DescGetOptionTypeWord(std::uint16_t item, const DriverContext* ctx) {
    const OptionNode* node = DescFindOptionNode(item, ctx);
    return node ? node->type : 0;
}

std::uint32_t DescGetNodeDefault(const OptionNode* node) {
    if (!node || !node->values) return 0;
    switch (node->type & 0xFF) {
        case kOptionPickOne: {
            const ValueEntry* entry = DescLink<ValueEntry>(node->values);
            // A defaultIndex of 2 follows two links and lands on the third entry; the null test
            // ends the walk early on a shorter list.
            for (std::uint16_t i = 0; entry && i < node->defaultIndex; ++i) entry = DescLink<ValueEntry>(entry->next);
            return entry ? static_cast<std::uint16_t>(entry->valueId) : 0;
        }
        case kOptionBoolean: return static_cast<std::uint32_t>(DescLink<BooleanValues>(node->values)->defaultValue);
        case kOptionNumeric: return static_cast<std::uint32_t>(DescLink<NumericValues>(node->values)->defaultValue);
        case kOptionString: return DescLink<StringValues>(node->values)->defaultValue;
        default: return 0;
    }
}

std::uint32_t DescGetOptionDefault(std::uint16_t item, const DriverContext* ctx) {
    return DescGetNodeDefault(DescFindOptionNode(item, ctx));
}

std::uint32_t DescGetImageOptionDefault(std::uint16_t item, const CompiledDescription* description) {
    return DescGetNodeDefault(DescFindImageOptionNode(item, description));
}

const void* DescGetOptionValues(std::uint16_t item, const DriverContext* ctx, std::uint16_t* defaultIndex) {
    const OptionNode* node = DescFindOptionNode(item, ctx);
    if (!node) return nullptr;
    // Bit 0 is set in 0x1, 0x101, 0x201 and 0x401, so one test covers the PickOne family. For
    // other types the caller's variable is not written and keeps its earlier content.
    if (defaultIndex && (node->type & kOptionTypeMask & kOptionPickOne)) *defaultIndex = node->defaultIndex;
    return DescLink<void>(node->values);
}

std::int32_t DescGetOptionValueCount(std::uint16_t item, const DriverContext* ctx) {
    const OptionNode* node = DescFindOptionNode(item, ctx);
    if (!node) return -1;
    // Only the pick kinds keep their values as a list; the other records are single
    // records that must not be walked as one.
    const std::uint16_t kind = node->type & 0xFF;
    if (kind != kOptionPickOne && kind != kOptionPickMany) return 0;
    return DescCountList(DescLink<void>(node->values));
}

std::int32_t DescCountList(const void* list) {
    std::int32_t count = 0;
    for (const auto* entry = static_cast<const std::uint8_t*>(list); entry; ++count) {
        std::uint64_t next;
        // Copying the bytes reads the link without assuming the record's type or alignment.
        std::memcpy(&next, entry, sizeof next);
        entry = DescLink<std::uint8_t>(next);
    }
    return count;
}

const OptionNode* DescFindListNode(std::uint16_t uiNumber, const DriverContext* ctx) {
    if (!ctx || !ctx->description) return nullptr;
    for (const OptionNode* node = Node(ctx->description->optionList); node; node = Node(node->next))
        if (node->uiNumber == uiNumber) return node;
    return nullptr;
}

const OptionNode* DescGetListNode(std::uint16_t uiNumber, const DriverContext* ctx) {
    return DescFindListNode(uiNumber, ctx);
}

const ConditionRecord* DescFindExclusive(std::uint16_t uiNumber, const DriverContext* ctx) {
    if (!ctx || !ctx->description) return nullptr;
    for (const ConditionRecord* record = DescLink<ConditionRecord>(ctx->description->ruleArea); record;
         record = DescLink<ConditionRecord>(record->next))
        if (record->uiNumber == uiNumber) return record;
    return nullptr;
}
