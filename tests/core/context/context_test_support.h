// A machine with the sample printer installed, and contexts opened on it.
#pragma once
#include <gtest/gtest.h>

#include "context/context.h"
#include "support/machine_fixture.h"

namespace zunt::test {

inline constexpr char16_t kSamplePrinter[] = u"ZUNT Sample";
inline constexpr char16_t kSampleDriver[] = u"TAVIK Vornel TX 510 ZUNT";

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

// A zeroed record whose section bases are the standard ones.
DevmodeRecord* NewEmptyRecord();

}  // namespace zunt::test
