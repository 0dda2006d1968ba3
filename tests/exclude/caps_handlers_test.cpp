// Capability handlers that change a setting for the time of their answer.
#include "caps/caps_handlers.h"
#include "items/item_access.h"
#include "items/item_ids.h"
#include "lifecycle/context_life.h"
#include "support/rules_test_support.h"

#include <gtest/gtest.h>

namespace zunt::api {
namespace {

class CapsHandlersTest : public zunt::test::RulesTest {};

TEST_F(CapsHandlersTest, ColourModesLeaveTheAdjustModeAsTheyFoundIt) {
    ContextPtr ctx = OpenFull();
    ASSERT_NE(ctx, nullptr);
    // The sample lists four colour modes (standard, photographs, CAD drawings, presentation
    // graphics); the adjust mode, set to 0 for the list, is 1 again afterwards.
    ItmSetRawValue(ctx.get(), ITM_zdmAdjustMode, 1);
    EXPECT_EQ(CapsHandleById(ctx.get(), 61, nullptr), 4);
    EXPECT_EQ(ItmGetRawValue(ctx.get(), ITM_zdmAdjustMode), 1u);
    std::uint32_t modes[8] = {};
    ASSERT_EQ(CapsHandleById(ctx.get(), 61, modes), 4);
    EXPECT_EQ(modes[0], 0u);
    EXPECT_EQ(modes[1], 1u);
    EXPECT_EQ(modes[2], 2u);
    EXPECT_EQ(modes[3], 3u);
    EXPECT_EQ(ItmGetRawValue(ctx.get(), ITM_zdmAdjustMode), 1u);
    ItmSetRawValue(ctx.get(), ITM_zdmAdjustMode, 0);
    EXPECT_EQ(CapsHandleById(ctx.get(), 61, nullptr), 4);
    EXPECT_EQ(ItmGetRawValue(ctx.get(), ITM_zdmAdjustMode), 0u);
}

}  // namespace
}  // namespace zunt::api
