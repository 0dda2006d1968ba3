// Statuses of the job's user, the printer login, presets, load share and trays on the
// sample: the job-control library is not bound yet, so the sets that hand it a value fail
// with nothing kept.
#include "settings_api_fixture.h"

namespace zunt::e2e {
namespace {

using UserStatusTest = SettingsApiTest;

struct ServiceRecord {
    std::uint32_t version, selector;
    char text8[32];
    char text40[260];
};
static_assert(sizeof(ServiceRecord) == 300);

TEST_F(UserStatusTest, ServiceSelectors) {
    ZuntDrvHandle h = Open();
    ServiceRecord r{1, 0, {}, {}};
    ASSERT_EQ(api_.GetStatus(h, 50, &r, 0), 300);
    EXPECT_STRNE(r.text8, "");
    EXPECT_STREQ(r.text40, "6.641");
    // The tracking id: 20 characters at most, read back as set.
    ServiceRecord track{1, 256, {}, {}};
    std::strcpy(track.text40, "JOB-2026-0042");
    ASSERT_EQ(api_.SetStatus(h, 50, &track, nullptr, 0), 0) << api_.GetLastError(h);
    ServiceRecord got{1, 256, {}, {}};
    ASSERT_EQ(api_.GetStatus(h, 50, &got, 0), 300);
    EXPECT_STREQ(got.text40, "JOB-2026-0042");
    // Selector 247 cannot be read; 248-253 cannot be set.
    ServiceRecord stamp{1, 247, {}, {}};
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
    std::uint32_t tray[14] = {1, trays.front()};
    ASSERT_EQ(api_.GetStatus(h, 63, tray, 0), 56) << api_.GetLastError(h);
    std::uint32_t none[14] = {1, 9999};
    EXPECT_EQ(api_.GetStatus(h, 63, none, 0), -1);
    EXPECT_EQ(api_.GetLastError(h), kZuntDrvErrorRefused);
    // The installation listed the package's five default presets: status 56 answers.
    EXPECT_EQ(api_.GetStatus(h, 56, nullptr, 0), 824);
    api_.Disable(h);
}

TEST_F(UserStatusTest, RefusalsChangeNothing) {
    auto service = [](std::uint32_t selector, std::uint32_t value, const char* text) {
        ServiceRecord r{1, selector, {}, {}};
        std::memcpy(r.text8 + 16, &value, 4);
        std::strcpy(r.text40, text);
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
    std::vector<std::uint8_t> userId(392, 0);
    userId[0] = 1;
    std::memcpy(userId.data() + 12, "AB-1", 5);
    std::vector<std::uint8_t> userIdOk = userId;
    std::memcpy(userIdOk.data() + 12, "USER01", 7);
    std::vector<std::uint8_t> preset(824, 0);
    preset[0] = 2;
    preset[816] = 6;  // the package installs five
    std::vector<std::uint8_t> share(32, 0);
    share[0] = 1, share[4] = 9;
    const Case cases[] = {
        {"a user ID with a hyphen", 26, userId, kZuntDrvErrorRefused},
        {"a user ID the job-control library cannot take yet", 26, userIdOk, kZuntDrvErrorGeneral},
        {"the working stamp as its own source", 50, bytes(service(247, 256, "")), kZuntDrvErrorRefused},
        {"a stamp the list lacks", 50, bytes(service(247, 40, "")), kZuntDrvErrorRefused},
        {"the punch names set", 50, bytes(service(248, 0, "")), kZuntDrvErrorSelectorSet},
        {"a preset beyond the list", 56, preset, kZuntDrvErrorRefused},
        {"a load-share value no row has", 61, share, kZuntDrvErrorRefused},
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
