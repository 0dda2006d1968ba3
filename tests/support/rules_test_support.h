// Contexts with the sample printer's real description, and condition programs and rule
// records built in memory the way a relocated image holds them.
#pragma once
#include <cstdint>
#include <initializer_list>
#include <vector>

#include "context_test_support.h"
#include "description/option_nodes.h"
#include "rules/evaluator.h"

namespace zunt::test {

class RulesTest : public SamplePrinterTest {
 protected:
  void SetUp() override;
  void TearDown() override;
  // A context of mode 1 (description, stack and default record, no stored items).
  ContextPtr OpenFull();
  // The option node in the item's slot.
  static const OptionNode* NodeOf(const DriverContext* ctx, std::uint16_t item) { return DescFindOptionNode(item, ctx); }
};

// A program of cells {kind, argument}; the return cell is not added.
using Program = std::vector<ConditionCell>;
inline ConditionCell Item(std::uint16_t id) { return {1, id}; }
inline ConditionCell Const(std::uint16_t value) { return {2, value}; }
inline ConditionCell Op(std::uint16_t op) { return {3, op}; }
inline ConditionCell End() { return {3, 10}; }

template <class Record>
std::uint64_t LinkTo(const Record& record) {
  return reinterpret_cast<std::uintptr_t>(&record);
}
inline std::uint64_t LinkTo(const Program& program) { return reinterpret_cast<std::uintptr_t>(program.data()); }

}  // namespace zunt::test
