// Option nodes built in memory, as a relocated description holds them (links are
// pointers), and put into the option slots of an otherwise empty description that a
// context of the sample printer borrows.
#pragma once
#include "context_test_support.h"
#include "description/image.h"
#include "rules_test_support.h"

#include <cstdint>
#include <deque>
#include <initializer_list>

namespace zunt::test {

class FakeOptions {
public:
    explicit FakeOptions(DriverContext* ctx);
    ~FakeOptions();
    FakeOptions(const FakeOptions&) = delete;
    FakeOptions& operator=(const FakeOptions&) = delete;

    // A list option of `type` with these value ids; the default at `defaultIndex`.
    OptionNode& List(std::uint16_t item, std::initializer_list<std::uint16_t> values, std::uint16_t defaultIndex = 0,
                     std::uint16_t type = 1);
    // A list option without a value list.
    OptionNode& Bare(std::uint16_t item, std::uint16_t type = 1);
    OptionNode& Numeric(std::uint16_t item, std::int32_t minimum, std::int32_t maximum, std::int32_t defaultValue);
    OptionNode& Boolean(std::uint16_t item, bool defaultValue, std::uint16_t typeBits = 0);
    // The rules: value `value` of the item's option is excluded / disabled (value 0: the
    // option itself). The option must exist.
    void Exclude(std::uint16_t item, std::uint16_t value);
    void Disable(std::uint16_t item, std::uint16_t value);
    // The item's descriptor in the context's table names an option node.
    void Govern(std::uint16_t item);
    // The item's descriptor names no option node, as in a description without its option.
    void Ungovern(std::uint16_t item);

private:
    OptionNode& Put(std::uint16_t item, std::uint16_t type, std::uint64_t values);
    ConditionRecord& RecordOf(std::uint16_t item);
    ValueConditionEntry& EntryOf(std::uint16_t item, std::uint16_t value);

    DriverContext* ctx_;
    const CompiledDescription* saved_;
    CompiledDescription* description_;
    std::deque<OptionNode> nodes_;
    std::deque<ValueEntry> values_;
    std::deque<NumericValues> numerics_;
    std::deque<BooleanValues> booleans_;
    std::deque<ConditionRecord> records_;
    std::deque<ValueConditionEntry> entries_;
    const Program holds_ = {Const(1), End()};
};

}  // namespace zunt::test
