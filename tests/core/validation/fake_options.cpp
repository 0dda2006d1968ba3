/*
 * Lends a context a zeroed description and fills its option slots with nodes that tests describe
 * by item, type and values. Each builder makes its value data first and then has the shared
 * slot-filling step link it to a new node. Rules are added afterwards, through condition records
 * created on first use. Nodes, values and rules live in deques, whose growth at the end leaves
 * element addresses intact, so the stored links stay good while the object lives.
 */
#include "fake_options.h"

#include "core/sys_memory.h"
#include "description/option_nodes.h"
#include "items/item_access.h"
#include "rules/evaluator.h"

namespace zunt::test {

FakeOptions::FakeOptions(DriverContext* ctx) : ctx_(ctx), saved_(ctx->description) {
    description_ = static_cast<CompiledDescription*>(SysAllocZeroed(sizeof(CompiledDescription)));
    ctx_->description = description_;
    RuleAllocStack(ctx_);
}

FakeOptions::~FakeOptions() {
    // The context gets its own description back before the borrowed one is freed, so it must still
    // be alive here.
    ctx_->description = const_cast<CompiledDescription*>(saved_);
    SysFreeMemory(description_);
}

OptionNode& FakeOptions::Put(std::uint16_t item, std::uint16_t type, std::uint64_t values) {
    OptionNode& node = nodes_.emplace_back();
    node.itemId = item;
    node.uiNumber = item;
    node.type = type;
    node.values = values;
    // A second option for the same item takes over the slot; rules attached to the earlier node
    // don't carry over.
    description_->optionSlots[DescOptionSlotIndex(item)] = LinkTo(node);
    Govern(item);
    return node;
}

OptionNode& FakeOptions::List(std::uint16_t item, std::initializer_list<std::uint16_t> values,
                              std::uint16_t defaultIndex, std::uint16_t type) {
    std::uint64_t next = 0;
    // Built back to front, so each entry can link to its successor: {7, 9} makes 9 with link 0,
    // then 7 pointing at 9, and the chain reads 7, 9.
    for (auto it = values.end(); it != values.begin();) {
        ValueEntry& entry = values_.emplace_back();
        entry.valueId = *--it;
        entry.next = next;
        next = LinkTo(entry);
    }
    OptionNode& node = Put(item, type, next);
    node.defaultIndex = defaultIndex;
    return node;
}

OptionNode& FakeOptions::Bare(std::uint16_t item, std::uint16_t type) { return Put(item, type, 0); }

OptionNode& FakeOptions::Numeric(std::uint16_t item, std::int32_t minimum, std::int32_t maximum,
                                 std::int32_t defaultValue) {
    NumericValues& range = numerics_.emplace_back();
    range.minimum = minimum;
    range.maximum = maximum;
    range.defaultValue = defaultValue;
    return Put(item, 8, LinkTo(range));
}

OptionNode& FakeOptions::Boolean(std::uint16_t item, bool defaultValue, std::uint16_t typeBits) {
    BooleanValues& values = booleans_.emplace_back();
    values.defaultValue = defaultValue;
    // Extra bits join the base type 4: 0x2000 gives 0x2004.
    return Put(item, static_cast<std::uint16_t>(4 | typeBits), LinkTo(values));
}

ConditionRecord& FakeOptions::RecordOf(std::uint16_t item) {
    auto* node = const_cast<OptionNode*>(DescFindOptionNode(item, ctx_));
    if (!node->conditions) {
        ConditionRecord& record = records_.emplace_back();
        record.uiNumber = node->uiNumber;
        node->conditions = LinkTo(record);
    }
    return *reinterpret_cast<ConditionRecord*>(static_cast<std::uintptr_t>(node->conditions));
}

ValueConditionEntry& FakeOptions::EntryOf(std::uint16_t item, std::uint16_t value) {
    ConditionRecord& record = RecordOf(item);
    // An existing entry is reused, so a value both disabled and excluded carries both rules on one
    // entry.
    for (auto* e = reinterpret_cast<ValueConditionEntry*>(static_cast<std::uintptr_t>(record.valueConditions)); e;
         e = reinterpret_cast<ValueConditionEntry*>(static_cast<std::uintptr_t>(e->next)))
        if (e->valueId == value) return *e;
    ValueConditionEntry& entry = entries_.emplace_back();
    entry.valueId = value;
    entry.next = record.valueConditions;
    record.valueConditions = LinkTo(entry);
    return entry;
}

void FakeOptions::Exclude(std::uint16_t item, std::uint16_t value) {
    if (value == 0) RecordOf(item).exclusion = LinkTo(holds_);
    else EntryOf(item, value).exclusion = LinkTo(holds_);
}

void FakeOptions::Disable(std::uint16_t item, std::uint16_t value) {
    if (value == 0) RecordOf(item).disabling = LinkTo(holds_);
    else EntryOf(item, value).disabling = LinkTo(holds_);
}

void FakeOptions::Govern(std::uint16_t item) {
    // A node number already in the descriptor is kept; only 0 is replaced.
    if (ItemDescriptor* descriptor = ItmFindDescriptor(ctx_, item))
        if (descriptor->node == 0) descriptor->node = item;
}

void FakeOptions::Ungovern(std::uint16_t item) {
    if (ItemDescriptor* descriptor = ItmFindDescriptor(ctx_, item)) descriptor->node = 0;
}

}  // namespace zunt::test
