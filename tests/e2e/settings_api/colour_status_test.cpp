// Statuses of colour and quality on the sample: the adjustments of the page, the colour
// balance and the toner save are set and read back; what the sample does not offer is refused
// with nothing changed.
#include "settings_api_fixture.h"

namespace zunt::e2e {
namespace {

using ColourStatusTest = SettingsApiTest;

TEST_F(ColourStatusTest, AdjustmentsForThePageAndPerObject) {
    ZuntDrvHandle h = Open();
    for (std::uint32_t id : {40u, 41u, 42u}) {
        SCOPED_TRACE(id);
        StatusAdjustRecord r{1, {}, -20, 0, 0, 0, {}};
        ASSERT_EQ(api_.SetStatus(h, id, &r, nullptr, 0), 0) << api_.GetLastError(h);
        StatusAdjustRecord got{};
        ASSERT_EQ(api_.GetStatus(h, id, &got, 0), 32);
        EXPECT_EQ(got.value, -20);
    }
    StatusColorBalanceRecord balance{1, {}, 10, -10, 5, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    ASSERT_EQ(api_.SetStatus(h, 43, &balance, nullptr, 0), 0) << api_.GetLastError(h);
    StatusColorBalanceRecord gotBalance{};
    ASSERT_EQ(api_.GetStatus(h, 43, &gotBalance, 0), 32);
    EXPECT_EQ(gotBalance.red, 10);
    EXPECT_EQ(gotBalance.green, -10);
    EXPECT_EQ(gotBalance.blue, 5);

    api_.Disable(h);
}

TEST_F(ColourStatusTest, TonerSaveWithOneValue) {
    ZuntDrvHandle h = Open();
    // The sample's toner save is on or off: the value must be the one it keeps.
    StatusSwitchRecord on{1, 0, {}, 1};
    ASSERT_EQ(api_.SetStatus(h, 264, &on, nullptr, 0), 0) << api_.GetLastError(h);
    StatusSwitchRecord got{};
    ASSERT_EQ(api_.GetStatus(h, 264, &got, 0), 32);
    EXPECT_EQ(got.switchOn, 1u);
    // Switched off, the value is not looked at.
    StatusSwitchRecord off{1, 77, {}, 0};
    ASSERT_EQ(api_.SetStatus(h, 264, &off, nullptr, 0), 0) << api_.GetLastError(h);
    ASSERT_EQ(api_.GetStatus(h, 264, &got, 0), 32);
    EXPECT_EQ(got.switchOn, 0u);
    api_.Disable(h);
}

TEST_F(ColourStatusTest, RefusalsChangeNothing) {
    struct Case {
        const char* what;
        std::uint32_t id;
        std::uint32_t record[8];
        std::int32_t code;
    } cases[] = {
        // Items that no page shows yet are unavailable: the engine answers code 2.
        {"all four planes off", 35, {1, 0, 0, 0, 0}, kZuntDrvErrorUnsupported},
        {"planes the sample shows on no page", 35, {1, 1, 1, 1, 1}, kZuntDrvErrorUnsupported},
        {"colour mode", 39, {1, 0, 1}, kZuntDrvErrorUnsupported},
        {"colour revision", 46, {1, 0, 1}, kZuntDrvErrorUnsupported},
        {"a brightness past its range", 40, {1, 0, 60}, kZuntDrvErrorRefused},
        {"a blue balance past its range", 43, {1, 0, 10 | (160u << 16)}, kZuntDrvErrorRefused},
        {"an ICM intent without colour matching", 267, {1, 0, 1}, kZuntDrvErrorRefused},
        {"a colour-matching mode the printer does not offer", 269, {1, 0, 200}, kZuntDrvErrorRefused},
        // A stored user quality is applied only while a page shows the list.
        {"a user quality while no page shows the list", 262, {1, 0, 0, 33, 0, 0, 0, 1}, kZuntDrvErrorRefused},
        {"a user print macro the sample does not list", 262, {1, 0, 0, 40, 0, 0, 0, 1}, kZuntDrvErrorRefused},
        // 160 is taken only while it is the macro already chosen (the map does not name it).
        {"the user's own quality while another is chosen", 262, {1, 0, 0, 160, 0, 0, 0, 1}, kZuntDrvErrorRefused},
        {"a toner-save value other than the one kept", 264, {1, 1, 0, 0, 0, 0, 0, 1}, kZuntDrvErrorRefused},
    };
    ZuntDrvHandle h = Open();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::uint32_t record[8];
        std::memcpy(record, c.record, sizeof record);
        ExpectRefusedSet(h, c.id, record, c.code);
    }
    // Their capabilities do not answer, so neither do the gets.
    StatusAdjustRecord r{};
    EXPECT_EQ(api_.GetStatus(h, 267, &r, 0), -1);
    EXPECT_EQ(api_.GetStatus(h, 269, nullptr, 0), -1);
    api_.Disable(h);
}

}  // namespace
}  // namespace zunt::e2e
