// A machine with the sample printer installed, and contexts opened on it.
#pragma once
#include "lifecycle/context_life.h"
#include "storage/system_info.h"
#include "support/machine_fixture.h"
#include "support/sample_printer.h"

#include <gtest/gtest.h>

namespace zunt::test {

inline constexpr auto& kSamplePrinter = kSamplePrinterName;
inline constexpr auto& kSampleDriver = kSampleDriverName;

class SamplePrinterTest : public MachineTest {
 protected:
  void SetUp() override;
  void TearDown() override;
  HANDLE Printer() const { return printer_; }
  // A bare context with a zeroed record of its own (section bases set), so items can
  // be read and written before the default settings exist.
  ContextPtr OpenWithRecord(std::uint32_t kind = CTX_KIND_GENERAL);

 private:
  HANDLE printer_ = nullptr;
};

// The sample printer with one context opened bare for the whole test, with a zeroed
// record of its own (see OpenWithRecord).
class RecordContextTest : public SamplePrinterTest {
 protected:
  void SetUp() override;
  void TearDown() override;
  DriverContext* ctx() { return ctx_.get(); }
  ContextPtr ctx_;
};

// The sample printer on a machine whose version a test may change: the process's
// remembered version and terminal-server answers are forgotten before and after.
class FreshSystemAnswersTest : public SamplePrinterTest {
 protected:
  void SetUp() override {
    SamplePrinterTest::SetUp();
    SysForgetSystemAnswers();
  }
  void TearDown() override {
    SysForgetSystemAnswers();
    SamplePrinterTest::TearDown();
  }
};

// A zeroed record whose section bases are the standard ones.
DevmodeRecord* NewEmptyRecord();

}  // namespace zunt::test
