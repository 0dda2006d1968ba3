// The feature modules: broadcasts in order until one answers, events, messages, the
// built-in functions and the module table.
#include "context/feature_modules.h"
#include "context_test_support.h"
#include "items/item_access.h"
#include "language/resource_strings.h"

#include "windows.h"

#include <algorithm>
#include <gtest/gtest.h>

namespace zunt::test {
namespace {

using ServicesTest = SamplePrinterTest;

int g_calls[kUcfModuleCount];
std::int32_t CountingNotify(DriverContext*, std::uint16_t code, void* state) {
  // Only module 4 has state, so it is counted in slot 4 and the others in the slot of the code's
  // last digit. Code 12 gives nine calls in slot 2 and one in slot 4, so only the sum, 10, is
  // checked. Code 77 maps a module without state to 7, which answers 5.
  const int module = state ? 4 : (code % 10);
  ++g_calls[module];
  return code == 77 && module == 7 ? 5 : 0;
}
std::int32_t StoppingEvent(DriverContext*, std::uint32_t event, void*, void*) { return event == 26 ? 9 : 0; }

TEST_F(ServicesTest, ModuleBroadcastsRunInOrderUntilOneAnswers) {
  ContextPtr ctx = OpenWithRecord();
  ASSERT_NE(ctx, nullptr);
  UcfModuleHolder* holder = ctx->work->modules;
  ASSERT_NE(holder, nullptr);
  // The counters are global, so a repeated run in the same process would start with old counts.
  std::fill(std::begin(g_calls), std::end(g_calls), 0);
  for (int i = 0; i < holder->count; ++i) holder->entries[i].notify = CountingNotify;
  EXPECT_EQ(CtxNotifyModules(ctx.get(), 12), 0);  // nobody answers: all ten hear it
  int heard = 0;
  for (int c : g_calls) heard += c;
  EXPECT_EQ(heard, 10);
  EXPECT_EQ(CtxNotifyModules(ctx.get(), 77), 5);
  UiRunBuiltInFunction(ctx.get(), 2);
  EXPECT_EQ(CtxGetPendingUpdates(ctx.get()), 0x10000000u);
  UiRunBuiltInFunction(nullptr, 2);

  // Entry 3 answers event 26 with 9, which must end the broadcast before entry 5 is reached.
  holder->entries[3].event = StoppingEvent;
  holder->entries[5].event = [](DriverContext*, std::uint32_t, void*, void*) -> std::int32_t {
    ADD_FAILURE() << "a later module heard an answered event";
    return 0;
  };
  EXPECT_EQ(CtxFireModuleEvent(ctx.get(), 26, nullptr), 9);
  holder->entries[5].event = nullptr;
  EXPECT_EQ(CtxDispatchModuleMessage(ctx.get(), nullptr, nullptr, 0x110, 0, 0), 0);

  std::int32_t count = 0;
  EXPECT_NE(UcfGetModuleTable(&count), nullptr);
  EXPECT_EQ(count, 10);
  // The feature check needs no context: null is accepted for known and unknown features alike.
  for (std::uint16_t f : {0, 2, 5}) EXPECT_EQ(UcfHasFeature(nullptr, f), 1);
  EXPECT_EQ(UcfHasFeature(nullptr, 6), 0);
}

}  // namespace
}  // namespace zunt::test
