/*
 * Keeps the number lookups of one compile in step with the lists they index. AddOption and
 * AddJudge append a record and enter it with try_emplace, so a later duplicate stays in its list
 * but is not the one found by number. A record pushed straight into those lists would be missed by
 * the maps. Command strings and value entries have no map; a front-to-back scan finds their first
 * match.
 */
#include "description/builder.h"

namespace zunt::desc {

OptionValues* OptionNode::EnsureOwnValues() {
    // A value set that is linked but not owned belongs to another node, so the caller gets null
    // instead of a set it could change by mistake.
    if (values) return ownedValues ? values : nullptr;
    if (SharesValues()) return nullptr;
    ownedValues = std::make_unique<OptionValues>();
    values = ownedValues.get();
    return values;
}

// The three id ranges are packed without gaps: 1-696 take slots 0-695, 10001-10434 take 696-1129
// (10001 - 9305 = 696), and 697-1543 take 1130-1976 (697 + 433 = 1130).
int OptionSlotIndex(std::uint16_t itemId) {
    if (itemId >= 1 && itemId <= 696) return itemId - 1;
    if (itemId >= 10001 && itemId <= 10434) return itemId - 9305;
    if (itemId >= 697 && itemId <= 1543) return itemId + 433;
    return -1;
}

OptionNode* DescriptionBuilder::AddOption(std::unique_ptr<OptionNode> node) {
    OptionNode* added = node.get();
    options.push_back(std::move(node));
    firstNode_.try_emplace(added->uiNumber, added);
    firstVariant_.try_emplace(std::uint32_t{added->uiNumber} << 16 | added->shareFrom, added);
    return added;
}

void DescriptionBuilder::AddJudge(JudgeRecord judge) {
    // Stores the index the record is about to get, not a pointer, because growing the vector moves
    // the records.
    firstJudge_.try_emplace(judge.number, judges.size());
    judges.push_back(std::move(judge));
}

OptionNode* DescriptionBuilder::FindBaseNode(std::uint16_t uiNumber) const {
    auto found = firstNode_.find(uiNumber);
    return found == firstNode_.end() ? nullptr : found->second;
}

OptionNode* DescriptionBuilder::FindNodeVariant(std::uint16_t uiNumber, std::uint16_t shareFrom) const {
    auto found = firstVariant_.find(std::uint32_t{uiNumber} << 16 | shareFrom);
    return found == firstVariant_.end() ? nullptr : found->second;
}

OptionNode* DescriptionBuilder::FindItemNode(std::uint16_t itemId) const {
    int slot = OptionSlotIndex(itemId);
    if (slot >= 0 && slots[slot]) return slots[slot];
    for (const auto& node : options)
        if (node->itemId == itemId) return node.get();
    return nullptr;
}

const JudgeRecord* DescriptionBuilder::FindJudge(std::int32_t number) const {
    auto found = firstJudge_.find(number);
    return found == firstJudge_.end() ? nullptr : &judges[found->second];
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
