// Statuses 11 to 21 (but the watermark definition, 16) on the sample: a function switched
// off changes only its on/off item, sorting is set and read back, and what the sample
// does not offer is refused with nothing changed.
#include "settings_api_fixture.h"

namespace zunt::e2e {
namespace {

using FinishingStatusTest = SettingsApiTest;

TEST_F(FinishingStatusTest, SwitchedOffFunctionsAndSorting) {
    ZuntDrvHandle h = Open();
    // Switched off, a function's values in the record are not looked at.
    for (std::uint32_t id : {11u, 12u, 13u, 14u, 15u, 17u, 19u, 20u, 21u}) {
        SCOPED_TRACE(id);
        StatusScaleRecord off{1, 77, 77, 77, 77, {}, 0};
        ASSERT_EQ(api_.SetStatus(h, id, &off, nullptr, 0), 0) << api_.GetLastError(h);
        StatusScaleRecord got{};
        got.switchOn = 9;
        ASSERT_EQ(api_.GetStatus(h, id, &got, 1), 32);
        EXPECT_EQ(got.switchOn, 0u);
    }
    // Collated copies: the type and the switch read back.
    StatusSortRecord sort{1, 1, 0, 0, {}, 1};
    ASSERT_EQ(api_.SetStatus(h, 19, &sort, nullptr, 0), 0) << api_.GetLastError(h);
    StatusSortRecord got{};
    ASSERT_EQ(api_.GetStatus(h, 19, &got, 0), 32);
    EXPECT_EQ(got.version, 2u);
    EXPECT_EQ(got.type, 1u);
    EXPECT_EQ(got.switchOn, 1u);
    // The working watermark (stamp 256, made at enable) is chosen by its id.
    StatusWatermarkSelectRecord working{1, 256, {}, 1};
    ASSERT_EQ(api_.SetStatus(h, 17, &working, nullptr, 0), 0) << api_.GetLastError(h);
    StatusWatermarkSelectRecord chosen{};
    ASSERT_EQ(api_.GetStatus(h, 17, &chosen, 0), 32);
    EXPECT_EQ(chosen.watermark, 256u);
    EXPECT_EQ(chosen.switchOn, 1u);
    api_.Disable(h);
}

TEST_F(FinishingStatusTest, RefusalsChangeNothing) {
    struct Case {
        const char* what;
        std::int32_t api;
        std::uint32_t id;
        StatusScaleRecord record;  // every record of these statuses has this layout
    } cases[] = {
        {"a sort type the option lacks", 16, 19, {1, 9, 0, 0, 0, {}, 1}},
        {"nine pages a sheet, which the sample does not offer", 16, 14, {1, 65, 0, 0, 0, {}, 1}},
        {"N-up type 129 before interface version 15", 14, 14, {1, 129, 0, 0, 0, {}, 1}},
        {"a margin shift the sample does not offer", 16, 18, {1, 1, 100, 100, 0, {}, 1}},
        {"a staple type the sample does not offer", 16, 20, {1, 1, 0, 0, 0, {}, 1}},
        {"a stamp the list lacks", 16, 17, {1, 40, 0, 0, 0, {}, 1}},
        {"a scale record of version 2 before interface version 14", 13, 11, {2, 1, 100, 100, 0, {}, 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ZuntDrvHandle h = Open(c.api);
        StatusScaleRecord record = c.record;
        ExpectRefusedSet(h, c.id, &record, kZuntDrvErrorRefused);
        api_.Disable(h);
    }
}

TEST_F(FinishingStatusTest, GetsReadTheirVersion) {
    ZuntDrvHandle h = Open(13);
    StatusScaleRecord r{};
    EXPECT_EQ(api_.GetStatus(h, 11, &r, 2), -1);
    EXPECT_EQ(api_.GetLastError(h), kZuntDrvErrorVersionTooNew);
    EXPECT_EQ(api_.GetStatus(h, 11, &r, 1), 32);
    EXPECT_EQ(api_.GetStatus(h, 14, nullptr, 0), 32);
    api_.Disable(h);
}

}  // namespace
}  // namespace zunt::e2e
