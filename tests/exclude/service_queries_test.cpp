// The exclusion service's queries that need no exclusion handle: the ANSI layout of the
// device mode, the permitted PJL words of an item, and the service record's punch names.
#include "api/api_state.h"
#include "items/item_access.h"
#include "items/item_ids.h"
#include "service/allowed_values.h"
#include "service/driver_devmode_ansi.h"
#include "status/service_record.h"
#include "support/rules_test_support.h"

#include "windows.h"

#include <array>
#include <cstring>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

// A wide record whose every byte tells where it came from, with the sizes the driver
// writes (public part 220, private part 1016).
std::vector<std::uint8_t> PatternedWideRecord() {
    std::vector<std::uint8_t> wide(kWideDevmodeBytes);
    for (std::size_t i = 0; i < wide.size(); ++i) wide[i] = static_cast<std::uint8_t>(i * 7 + 3);
    const std::uint16_t size = sizeof(DEVMODEW), extra = kWideDevmodeBytes - sizeof(DEVMODEW);
    std::memcpy(wide.data() + offsetof(DEVMODEW, dmSize), &size, 2);
    std::memcpy(wide.data() + offsetof(DEVMODEW, dmDriverExtra), &extra, 2);
    const std::u16string form = u"A0";
    std::memset(wide.data() + offsetof(DEVMODEW, dmFormName), 0, CCHFORMNAME * 2);
    std::memcpy(wide.data() + offsetof(DEVMODEW, dmFormName), form.data(), form.size() * 2);
    return wide;
}

TEST(AnsiDevmodeLayout, FieldsMoveByTheNarrowedNames) {
    const std::vector<std::uint8_t> wide = PatternedWideRecord();
    std::array<std::uint8_t, kAnsiDevmodeBytes> ansi{};
    ExcLayOutAnsiDevmode(wide.data(), wide.size(), "ZUNT Sample", ansi.data());
    const auto& a = *reinterpret_cast<const DEVMODEA*>(ansi.data());
    EXPECT_STREQ(reinterpret_cast<const char*>(a.dmDeviceName), "ZUNT Sample");
    EXPECT_STREQ(reinterpret_cast<const char*>(a.dmFormName), "A0");
    EXPECT_EQ(a.dmSize, sizeof(DEVMODEA));
    EXPECT_EQ(a.dmDriverExtra, kWideDevmodeBytes - sizeof(DEVMODEW));
    // dmSpecVersion to dmCollate, and dmLogPixels to the end of the private part, byte for
    // byte (dmSize aside).
    for (std::size_t i = 0; i < 38; ++i) {
        if (i == 4 || i == 5) continue;
        EXPECT_EQ(ansi[32 + i], wide[64 + i]) << "header byte " << i;
    }
    for (std::size_t i = 0; i < kWideDevmodeBytes - 166; ++i)
        ASSERT_EQ(ansi[102 + i], wide[166 + i]) << "byte " << i << " after dmLogPixels";
}

TEST(AnsiDevmodeLayout, NamesAreCutAndCopiesStayInsideBothRecords) {
    std::vector<std::uint8_t> wide = PatternedWideRecord();
    // A private part that claims more than either record holds.
    const std::uint16_t extra = 0xFFFF;
    std::memcpy(wide.data() + offsetof(DEVMODEW, dmDriverExtra), &extra, 2);
    std::array<std::uint8_t, kAnsiDevmodeBytes> ansi{};
    const std::string forty(40, 'P');
    ExcLayOutAnsiDevmode(wide.data(), wide.size(), forty.c_str(), ansi.data());
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(ansi.data())), forty.substr(0, 31));
    EXPECT_EQ(ansi[kAnsiDevmodeBytes - 1], wide[kWideDevmodeBytes - 1]);

    // A wide record shorter than it says: the copy ends with it, the rest stays zero.
    ExcLayOutAnsiDevmode(wide.data(), 600, "x", ansi.data());
    EXPECT_EQ(ansi[102 + (600 - 166) - 1], wide[599]);
    EXPECT_EQ(ansi[102 + (600 - 166)], 0);
    // Shorter than the public part: nothing but zeros.
    ExcLayOutAnsiDevmode(wide.data(), 100, "x", ansi.data());
    EXPECT_EQ(std::count(ansi.begin(), ansi.end(), 0), static_cast<std::ptrdiff_t>(ansi.size()));
}

class AllowedValuesTest : public zunt::test::RulesTest {
 protected:
    void SetUp() override {
        RulesTest::SetUp();
        ctx_ = OpenFull();
        ASSERT_NE(ctx_, nullptr);
    }
    // The list as words, or the result when it is not 0.
    std::vector<std::string> Words(std::uint16_t item) {
        std::int32_t length = -5;
        const std::int32_t query = ExcListAllowedValues(ctx_.get(), item, 0, nullptr, &length);
        EXPECT_EQ(query, length ? 1 : 0);
        std::vector<char> buffer(static_cast<std::size_t>(length) + 1, 'x');
        std::int32_t again = 0;
        EXPECT_EQ(ExcListAllowedValues(ctx_.get(), item, length, buffer.data(), &again), 0);
        EXPECT_EQ(again, length);
        std::vector<std::string> words;
        if (length == 0) return words;
        EXPECT_EQ(buffer[static_cast<std::size_t>(length) - 1], '\0');
        EXPECT_EQ(buffer[static_cast<std::size_t>(length)], 'x');  // nothing written past the list
        for (const char* p = buffer.data(); *p; p += std::strlen(p) + 1) words.emplace_back(p);
        return words;
    }
    ContextPtr ctx_;
};

TEST_F(AllowedValuesTest, TrayWordsFollowTheInstalledFeeds) {
    ItmSetRawValue(ctx_.get(), ITM_zdmSourceOptionTypeRoll, 0);
    ItmSetRawValue(ctx_.get(), ITM_zdmSourceOptionTypeCut, 0);
    ItmSetRawValue(ctx_.get(), ITM_zdmSourceOptionTypeSingle, 0);
    EXPECT_EQ(Words(ITM_dmDefaultSource), (std::vector<std::string>{"ALL", "ROLL1", "MANUAL"}));
    ItmSetRawValue(ctx_.get(), ITM_zdmSourceOptionTypeSingle, 1);
    ItmSetRawValue(ctx_.get(), ITM_zdmSourceOptionTypeCut, 1);
    EXPECT_EQ(Words(ITM_dmDefaultSource), (std::vector<std::string>{"ALL", "ROLL1", "ROLL2", "TRAY3", "MANUAL"}));
    // Output-only rows count here: OUTBIN's stored 0 is named too.
    const std::vector<std::string> bins = Words(ITM_zdmOutputTrayID);
    EXPECT_EQ(std::count(bins.begin(), bins.end(), "UPPER"), 2);
    EXPECT_EQ(std::count(bins.begin(), bins.end(), "LOWER"), 1);
}

TEST_F(AllowedValuesTest, ItemsWithoutACommandAndFailures) {
    // Neither punch item has a command row.
    EXPECT_TRUE(Words(ITM_zdmFuncSelectPunch).empty());
    EXPECT_TRUE(Words(723).empty());
    // A printer-value command has no list to offer here.
    EXPECT_TRUE(Words(10191).empty());
    std::int32_t length = -5;
    char small[4];
    EXPECT_EQ(ExcListAllowedValues(ctx_.get(), ITM_dmDefaultSource, sizeof small, small, &length), 1);
    EXPECT_GT(length, 4);
    EXPECT_EQ(ExcListAllowedValues(nullptr, ITM_dmDefaultSource, 0, nullptr, &length), -1);
    // The per-row length table is the query's only allocation.
    ZuntFailAllocationAt(1);
    EXPECT_EQ(ExcListAllowedValues(ctx_.get(), ITM_dmDefaultSource, 0, nullptr, &length), -1);
    ZuntFailAllocationAt(0);
}

TEST_F(AllowedValuesTest, ServiceRecordPunchNames) {
    using namespace zunt::api;
    ScopedApiVersion version(16);
    EXPECT_EQ(Status50Get(ctx_.get(), 50, nullptr, 0), kServiceRecordBytes);
    struct Case {
        std::uint32_t mode;
        std::uint64_t address;
        std::int32_t result;
    } cases[] = {{0, 0, kServiceRecordBytes}, {1, 0, -1}, {2, 0, -1}, {1, 0x1000, kServiceRecordBytes}};
    for (const Case& c : cases) {
        StatusServiceRecord record{1, kZuntDrvServicePunchNames, {}, {}};
        record.numbers.value = c.mode;
        record.numbers.size = static_cast<std::uint32_t>(c.address);
        record.numbers.bufferHigh = static_cast<std::uint32_t>(c.address >> 32);
        // The sample's command table names neither punch item: nothing is filled (the
        // address of the fill case is never written through).
        EXPECT_EQ(Status50Get(ctx_.get(), 50, &record, 0), c.result) << c.mode;
        EXPECT_EQ(record.numbers.size | std::uint64_t{record.numbers.bufferHigh} << 32, c.address);
    }
    // Selectors not built yet fail.
    std::array<std::uint8_t, kServiceRecordBytes> record{};
    EXPECT_EQ(Status50Get(ctx_.get(), 50, record.data(), 0), -1);
}

}  // namespace
