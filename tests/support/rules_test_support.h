// Contexts with the sample printer's real description, and condition programs and rule
// records built in memory the way a relocated image holds them.
#pragma once
#include "context_test_support.h"
#include "description/option_nodes.h"
#include "rules/evaluator.h"
#include "storage/printer_paths.h"

#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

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

// Two full contexts of the sample printer, as two programs holding the one printer have them.
class TwoContextsTest : public RulesTest {
 protected:
  void SetUp() override {
    RulesTest::SetUp();
    a_ = OpenFull();
    b_ = OpenFull();
    ASSERT_TRUE(a_ && b_);
  }
  DriverContext* a() { return a_.get(); }
  DriverContext* b() { return b_.get(); }
  const WCHAR* Ini() { return CtxGetSettingsIniPath(a()); }
  // The settings INI's folder, as the installation leaves it.
  void CreateSettingsIniFolder() {
    std::u16string folder = Ini();
    ASSERT_NE(folder.rfind(u'\\'), std::u16string::npos);
    folder.resize(folder.rfind(u'\\'));
    CreateDirectoryW(folder.c_str(), nullptr);
  }

  ContextPtr a_, b_;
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
