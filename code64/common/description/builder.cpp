#include "description/builder.h"

namespace zunt::desc {

OptionValues* OptionNode::EnsureOwnValues() {
    if (values) return ownedValues ? values : nullptr;
    if (SharesValues()) return nullptr;
    ownedValues = std::make_unique<OptionValues>();
    values = ownedValues.get();
    return values;
}

int OptionSlotIndex(std::uint16_t itemId) {
    if (itemId >= 1 && itemId <= 696) return itemId - 1;
    if (itemId >= 10001 && itemId <= 10434) return itemId - 9305;
    if (itemId >= 697 && itemId <= 1543) return itemId + 433;
    return -1;
}

OptionNode* DescriptionBuilder::FindBaseNode(std::uint16_t uiNumber) const {
    for (const auto& node : options)
        if (node->uiNumber == uiNumber) return node.get();
    return nullptr;
}

OptionNode* DescriptionBuilder::FindNodeVariant(std::uint16_t uiNumber, std::uint16_t shareFrom) const {
    for (const auto& node : options)
        if (node->uiNumber == uiNumber && node->shareFrom == shareFrom) return node.get();
    return nullptr;
}

OptionNode* DescriptionBuilder::FindItemNode(std::uint16_t itemId) const {
    int slot = OptionSlotIndex(itemId);
    if (slot >= 0 && slots[slot]) return slots[slot];
    for (const auto& node : options)
        if (node->itemId == itemId) return node.get();
    return nullptr;
}

const JudgeRecord* DescriptionBuilder::FindJudge(std::int32_t number) const {
    for (const auto& judge : judges)
        if (judge.number == number) return &judge;
    return nullptr;
}

const CommandString* DescriptionBuilder::FindCommandString(std::int32_t number) const {
    for (const auto& command : commandStrings)
        if (command.number == number) return &command;
    return nullptr;
}

ValueEntry* DescFindValueEntry(OptionValues* values, std::uint16_t valueId) {
    if (!values) return nullptr;
    for (auto& entry : values->entries)
        if (entry.valueId == valueId) return &entry;
    return nullptr;
}

bool DescAppendValueEntry(OptionValues& values, ValueEntry entry) {
    if (DescFindValueEntry(&values, entry.valueId)) return false;
    values.entries.push_back(std::move(entry));
    return true;
}

}  // namespace zunt::desc
