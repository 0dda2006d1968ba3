// Statuses of finishing, covers and layout on the sample: the settings it does not offer
// are refused with nothing changed (index rotation off index paper and a duplex back
// cover without duplex with their own code), and the gets read their layouts.
#include "settings_api_fixture.h"

namespace zunt::e2e {
namespace {

using LayoutStatusTest = SettingsApiTest;

TEST_F(LayoutStatusTest, RefusalsChangeNothing) {
    struct Case {
        const char* what;
        std::int32_t api;
        std::uint32_t id;
        std::uint32_t record[8];
        std::int32_t code;
    } cases[] = {
        {"a paper rotation other than off and on", 16, 28, {1, 2}, kZuntDrvErrorRefused},
        {"a rotation record of version 3 before interface version 14", 13, 28, {3, 0, 2}, kZuntDrvErrorRefused},
        {"fold: no page shows it yet", 16, 51, {1, 1, 0, 0, 0, 0, 0, 1}, kZuntDrvErrorUnsupported},
        {"a manual-tray orientation the sample does not offer", 16, 58, {1, 1, 1}, kZuntDrvErrorRefused},
        {"index rotation off index paper", 16, 62, {1, 1}, kZuntDrvErrorHandler15},
        {"index rotation value 3", 16, 62, {1, 3}, kZuntDrvErrorRefused},
        {"a duplex back cover while duplex is off", 16, 64, {1, 3, 1}, kZuntDrvErrorHandler15},
        {"a back-cover mode past 3", 16, 64, {1, 4, 1}, kZuntDrvErrorRefused},
        {"a reverse-cover mode 3", 16, 65, {1, 3, 1}, kZuntDrvErrorRefused},
        {"a reverse cover from a tray the sample does not offer", 16, 65, {1, 1, 1}, kZuntDrvErrorRefused},
        {"special pages' media the sample does not offer", 16, 66, {1, 4}, kZuntDrvErrorRefused},
        // The margin switch opens the family; the sample offers crop marks only.
        {"an edge corner the sample does not offer", 16, 68, {1, 1, 0, 0, 0, 0, 0, 1}, kZuntDrvErrorRefused},
        {"a margin overlap the sample does not offer", 16, 69, {1, 1}, kZuntDrvErrorRefused},
        {"crop marks other than off and on", 16, 70, {1, 2, 0}, kZuntDrvErrorRefused},
        {"crop marks before interface version 15", 14, 70, {1, 1, 1}, kZuntDrvErrorUnsupported},
        {"creep margins the sample does not offer", 16, 71, {1, 10, 10}, kZuntDrvErrorRefused},
        {"folding: no page shows it yet", 16, 79, {1, 1}, kZuntDrvErrorUnsupported},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ZuntDrvHandle h = Open(c.api);
        std::uint32_t record[8];
        std::memcpy(record, c.record, sizeof record);
        ExpectRefusedSet(h, c.id, record, c.code);
        api_.Disable(h);
    }
}

TEST_F(LayoutStatusTest, GetsReadTheirLayouts) {
    ZuntDrvHandle h = Open();
    // A first-version read fills only the paper rotation; the engine writes the version.
    StatusRotationRecord rotation{};
    rotation.mode = rotation.nupLayout = rotation.bookLayout = 77;
    ASSERT_EQ(api_.GetStatus(h, 28, &rotation, 1), 32);
    EXPECT_EQ(rotation.version, 1u);
    EXPECT_EQ(rotation.mode, 77u);
    EXPECT_EQ(rotation.bookLayout, 77u);
    // Folding off reads as 255; the creep margins read 0 while the margin switch is off.
    StatusFoldingRecord folding{};
    ASSERT_EQ(api_.GetStatus(h, 79, &folding, 0), 32);
    EXPECT_EQ(folding.type, kZuntDrvFoldingOff);
    StatusPairRecord creep{0, 9, 9, {}};
    ASSERT_EQ(api_.GetStatus(h, 71, &creep, 0), 32);
    EXPECT_EQ(creep.first, 0u);
    EXPECT_EQ(creep.second, 0u);
    StatusBackCoverRecord back{};
    back.mode = 9;
    ASSERT_EQ(api_.GetStatus(h, 64, &back, 0), 32);
    EXPECT_EQ(back.mode, 0u);
    api_.Disable(h);
    // A rotation record of version 3 cannot be read before interface version 14.
    h = Open(13);
    EXPECT_EQ(api_.GetStatus(h, 28, &rotation, 3), -1);
    EXPECT_EQ(api_.GetLastError(h), kZuntDrvErrorVersionTooNew);
    EXPECT_EQ(api_.GetStatus(h, 28, &rotation, 2), 32);
    api_.Disable(h);
}

}  // namespace
}  // namespace zunt::e2e
