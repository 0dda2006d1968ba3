// The interface library's services on the sample printer: a full context (description
// and default record) whose language libraries come from the package, with the string
// decorator and the warning box installed as the library's attach installs them.
#pragma once
#include "rules_test_support.h"

#include <cstdint>
#include <gtest/gtest.h>
#include <string>

namespace zunt::test {

class UiTest : public RulesTest {
 protected:
  void SetUp() override;
  void TearDown() override;
  DriverContext* ctx() { return ctx_.get(); }
  // The display language (zdmLanguageID) and unit (zdmDspUnit: metric or inch).
  void SetLanguage(std::int32_t id);
  void SetMetric(bool metric);
  // ResLoadString into a fresh buffer of `capacity` characters.
  std::u16string Load(std::uint16_t id, bool decorate, std::int32_t capacity = 256);

  ContextPtr ctx_;
  UINT gdiObjectsAtStart_ = 0;
};

}  // namespace zunt::test
