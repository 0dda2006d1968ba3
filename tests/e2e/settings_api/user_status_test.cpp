// Statuses of the job's user, the printer login, presets, load share and trays on the
// sample (the values handed to the job-control library: job_control_test.cpp).
#include "settings_api_fixture.h"

namespace zunt::e2e {
namespace {

using UserStatusTest = SettingsApiTest;

TEST_F(UserStatusTest, ServiceSelectors) {
    ZuntDrvHandle h = Open();
    StatusServiceRecord r{1, kZuntDrvServiceVersions, {}, {}};
    ASSERT_EQ(api_.GetStatus(h, 50, &r, 0), static_cast<std::int32_t>(sizeof r));
    EXPECT_STRNE(r.driverVersion, "");
    EXPECT_STREQ(r.text, "6.641");
    // The tracking id: 20 characters at most, read back as set.
    StatusServiceRecord track{1, kZuntDrvServiceTrackingId, {}, {}};
    std::strcpy(track.text, "JOB-2026-0042");
    ASSERT_EQ(api_.SetStatus(h, 50, &track, nullptr, 0), 0) << api_.GetLastError(h);
    StatusServiceRecord got{1, kZuntDrvServiceTrackingId, {}, {}};
    ASSERT_EQ(api_.GetStatus(h, 50, &got, 0), static_cast<std::int32_t>(sizeof got));
    EXPECT_STREQ(got.text, "JOB-2026-0042");
    // Selector 247 cannot be read; 248-253 cannot be set.
    StatusServiceRecord stamp{1, kZuntDrvServiceStamp, {}, {}};
    EXPECT_EQ(api_.GetStatus(h, 50, &stamp, 0), -1);
    EXPECT_EQ(api_.GetLastError(h), kZuntDrvErrorSelectorRead);
    api_.Disable(h);
}

TEST_F(UserStatusTest, GetsOfLoginLoadShareAndTrays) {
    ZuntDrvHandle h = Open();
    StatusValueRecord share{};
    ASSERT_EQ(api_.GetStatus(h, 61, &share, 0), 32);
    // A tray the printer lists is described; one it does not list is refused.
    const auto trays = List(h, 2);
    ASSERT_FALSE(trays.empty());
    StatusTrayInfoRecord tray{};
    tray.version = 1;
    tray.tray = trays.front();
    ASSERT_EQ(api_.GetStatus(h, 63, &tray, 0), static_cast<std::int32_t>(sizeof tray)) << api_.GetLastError(h);
    StatusTrayInfoRecord none{};
    none.version = 1;
    none.tray = 9999;
    EXPECT_EQ(api_.GetStatus(h, 63, &none, 0), -1);
    EXPECT_EQ(api_.GetLastError(h), kZuntDrvErrorRefused);
    // The installation listed the package's five default presets: status 56 answers.
    EXPECT_EQ(api_.GetStatus(h, 56, nullptr, 0), static_cast<std::int32_t>(sizeof(StatusPresetRecord)));
    api_.Disable(h);
}

TEST_F(UserStatusTest, RefusalsChangeNothing) {
    auto service = [](std::uint32_t selector, std::uint32_t value, const char* text) {
        StatusServiceRecord r{1, selector, {}, {}};
        r.numbers.value = value;
        std::strcpy(r.text, text);
        return r;
    };
    struct Case {
        const char* what;
        std::uint32_t id;
        std::vector<std::uint8_t> record;
        std::int32_t code;
    };
    auto bytes = [](const auto& r) {
        const auto* p = reinterpret_cast<const std::uint8_t*>(&r);
        return std::vector<std::uint8_t>(p, p + sizeof r);
    };
    StatusUserIdRecord userId{};
    userId.version = 1;
    std::strcpy(userId.userId, "AB-1");
    StatusPresetRecord preset{};
    preset.version = 2;
    preset.number = 6;  // the package installs five
    const StatusValueRecord share{1, 9, {}};
    const Case cases[] = {
        {"a user ID with a hyphen", 26, bytes(userId), kZuntDrvErrorRefused},
        {"the working stamp as its own source", 50, bytes(service(kZuntDrvServiceStamp, 256, "")),
         kZuntDrvErrorRefused},
        {"a stamp the list lacks", 50, bytes(service(kZuntDrvServiceStamp, 40, "")), kZuntDrvErrorRefused},
        {"the punch names set", 50, bytes(service(kZuntDrvServicePunchNames, 0, "")), kZuntDrvErrorSelectorSet},
        {"a preset beyond the list", 56, bytes(preset), kZuntDrvErrorRefused},
        {"a load-share value no row has", 61, bytes(share), kZuntDrvErrorRefused},
    };
    ZuntDrvHandle h = Open();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto record = c.record;
        ExpectRefusedSet(h, c.id, record.data(), c.code);
    }
    api_.Disable(h);
}

}  // namespace
}  // namespace zunt::e2e
