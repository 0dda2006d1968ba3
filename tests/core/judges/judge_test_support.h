// A bare context of the sample printer with a zeroed record, whose settings a test sets
// item by item before asking the computed conditions.
#pragma once
#include "context_test_support.h"
#include "items/item_access.h"
#include "items/item_ids.h"
#include "judges/judge_evaluate.h"

#include <cstdint>
#include <gtest/gtest.h>
#include <initializer_list>
#include <map>
#include <utility>

namespace zunt::test {

// Paper codes as the settings store them.
namespace pc {
inline constexpr std::uint16_t Letter = 1, Tabloid = 3, Legal = 5, Statement = 6, A3 = 8, A4 = 9, A5 = 11, B4 = 12,
                               B5 = 13, Folio = 14, A2 = 66, Free = 256, A0 = 267, A1 = 268, FreeTray = 449,
                               A3Wide = 512, Inch9x12 = 541, Inch36x48 = 548, SameAsInput = 1024;
// Roll widths.
inline constexpr std::uint16_t RollA4 = 525, RollA3 = 527, RollA2 = 529, RollA1 = 533, RollA0 = 538;
}  // namespace pc

// Tray codes (dmDefaultSource).
namespace tc {
inline constexpr std::uint16_t Tray1 = 1, Tray3 = 2, Tray2 = 3, Bypass = 4, Auto = 7, Lct = 11, Tray4 = 256,
                               Lct261 = 261, Tray6 = 262, Tray7 = 263, Ext = 286, Roll1 = 287, Roll2 = 288,
                               Roll3 = 289, Roll4 = 290, Cut1 = 295, Cut2 = 296;
}  // namespace tc

class JudgeTest : public SamplePrinterTest {
 protected:
  void SetUp() override {
    SamplePrinterTest::SetUp();
    ctx_ = OpenWithRecord();
    ASSERT_NE(ctx_, nullptr);
    ASSERT_NE(ctx_->work, nullptr);
  }
  void Set(std::initializer_list<std::pair<std::uint16_t, std::uint64_t>> values) {
    for (const auto& [id, value] : values) ItmSetRawValue(ctx_.get(), id, value);
  }
  // The output paper, given directly (not "same as the input").
  void Output(std::uint16_t paper) { Set({{ITM_zdmOutPaperSize, paper}}); }
  std::uint32_t Judge(std::uint16_t id) { return JudgeEvaluate(ctx_.get(), id); }
  DriverContext* Ctx() { return ctx_.get(); }
  ContextPtr ctx_;
};

// Lookups of item descriptors by id since the last reset (every table lookup of the
// test binary passes through the counter).
std::map<std::uint16_t, int>& DescriptorLookups();

}  // namespace zunt::test
