// Single-value status handlers driven directly, where the status engine's own checks
// around them would hide what they do.
#include "api/api_helpers.h"
#include "items/item_access.h"
#include "items/item_ids.h"
#include "status/single_value.h"
#include "support/rules_test_support.h"
#include "zunt/api/zuntdrv_api.h"

#include <gtest/gtest.h>

namespace zunt::api {
namespace {

class SingleValueHandlersTest : public zunt::test::RulesTest {};

// Page separation takes 0 or 1 behind its function bit. It is written without the rule
// check: a model whose option forbids it is refused only by the check after the set
// (SingleValueTest.PageSeparationThatTheModelForbidsIsUndoneAfterTheSet).
TEST_F(SingleValueHandlersTest, PageSeparationTakesZeroOrOneBehindItsFunctionBit) {
    WCHAR modelIni[MAX_PATH + 1] = {};
    ASSERT_NE(ApiGetModelIniPath(Printer(), modelIni, MAX_PATH + 1), nullptr);
    ASSERT_TRUE(WritePrivateProfileStringW(u"ZUNTAPI", u"ZUNTAPIFunc1", u"512", modelIni));
    ContextPtr ctx = OpenFull();
    ASSERT_NE(ctx, nullptr);
    StatusValueRecord record{1, 1, {}};
    EXPECT_EQ(SingleValueSet(ctx.get(), 73, &record, nullptr, 0), 1);
    EXPECT_EQ(ItmGetRawValue(ctx.get(), ITM_zdmFunc2SelectPageSeparation), 1u);
    EXPECT_EQ(SingleValueVerify(ctx.get(), 73, &record, nullptr, 0), 1);
    record.value = 2;
    EXPECT_EQ(SingleValueSet(ctx.get(), 73, &record, nullptr, 0), -1);
    EXPECT_EQ(ItmGetRawValue(ctx.get(), ITM_zdmFunc2SelectPageSeparation), 1u);
    // Without the function bit the status is closed.
    ASSERT_TRUE(WritePrivateProfileStringW(u"ZUNTAPI", u"ZUNTAPIFunc1", u"0", modelIni));
    record.value = 0;
    EXPECT_EQ(SingleValueSet(ctx.get(), 73, &record, nullptr, 0), -1);
    EXPECT_EQ(SingleValueGet(ctx.get(), 73, nullptr, 1), -1);
}

}  // namespace
}  // namespace zunt::api
