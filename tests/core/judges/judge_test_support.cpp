#include "judge_test_support.h"

#include "items/item_table.h"

namespace zunt::test {

std::map<std::uint16_t, int>& DescriptorLookups() {
  static std::map<std::uint16_t, int> counts;
  return counts;
}

}  // namespace zunt::test

// The linker sends every call of the table lookup here (see CMakeLists.txt).
extern "C" ItemDescriptor* __real__Z17ItmFindDescriptorPK9ItemTablet(const ItemTable* table, std::uint16_t id);
extern "C" ItemDescriptor* __wrap__Z17ItmFindDescriptorPK9ItemTablet(const ItemTable* table, std::uint16_t id) {
  ++zunt::test::DescriptorLookups()[id];
  return __real__Z17ItmFindDescriptorPK9ItemTablet(table, id);
}

// And every read of a row that keeps no pointer (a table sharing its rows answers those
// from the shared rows without a lookup of its own).
extern "C" const ItemDescriptor* __real__Z17ItmPeekDescriptorPK9ItemTablet(const ItemTable* table, std::uint16_t id);
extern "C" const ItemDescriptor* __wrap__Z17ItmPeekDescriptorPK9ItemTablet(const ItemTable* table, std::uint16_t id) {
  ++zunt::test::DescriptorLookups()[id];
  return __real__Z17ItmPeekDescriptorPK9ItemTablet(table, id);
}
