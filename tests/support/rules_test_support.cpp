/*
 * Puts the real sample description on the machine and empties the process's description cache
 * around each test, since each machine has the file under the same Windows path.
 */
#include "rules_test_support.h"

#include "description/description_cache.h"

#include <string>

namespace zunt::test {

void RulesTest::SetUp() {
  SamplePrinterTest::SetUp();
  DescFreeCache();
  // Replaces the "x" the base fixture installed as the description.
  ASSERT_TRUE(WriteMachineFile(std::u16string(kDriverDirectory) + u"zunt510.zpd", SampleDescriptionText()));
}

void RulesTest::TearDown() {
  DescFreeCache();
  SamplePrinterTest::TearDown();
}

ContextPtr RulesTest::OpenFull() {
  return ContextPtr(CtxCreate(Printer(), Printer(), nullptr, 1, CTX_KIND_GENERAL, 0, nullptr));
}

}  // namespace zunt::test
