// The rules that put capability lists and their names together.
#include "caps/list_rules.h"

#include <cstring>
#include <gtest/gtest.h>
#include <string>

namespace zunt::api {
namespace {

TEST(CapsListRulesTest, OutputTraysStartWithZeroAndNeedTwoTrays) {
    struct Case {
        std::vector<std::uint32_t> permitted, list;
    } cases[] = {
        {{}, {0}},
        {{0}, {0}},          // only the value 0
        {{3}, {0}},          // one tray
        {{0, 3}, {0}},       // one tray beside 0
        {{3, 0, 5}, {0, 3, 5}},
        {{4, 5, 6}, {0, 4, 5, 6}},
    };
    for (const Case& c : cases) EXPECT_EQ(CapsOutputTrayList(c.permitted), c.list);
}

TEST(CapsListRulesTest, TraysBesidesTheAutomaticOne) {
    EXPECT_FALSE(CapsHasTraysBesidesAuto({7, 1, 7}));
    EXPECT_FALSE(CapsHasTraysBesidesAuto({}));
    EXPECT_FALSE(CapsHasTraysBesidesAuto({1}));
    EXPECT_TRUE(CapsHasTraysBesidesAuto({7, 1, 2}));
    EXPECT_TRUE(CapsHasTraysBesidesAuto({1, 1}));
}

class CapsNamesTest : public ::testing::Test {
 protected:
    static std::vector<WCHAR> Slots(std::initializer_list<std::u16string> names, std::size_t slot) {
        std::vector<WCHAR> out(names.size() * slot);
        std::size_t i = 0;
        for (const auto& name : names) std::copy(name.begin(), name.end(), out.begin() + static_cast<std::ptrdiff_t>(i++ * slot));
        return out;
    }
    // ASCII only, as a code page would refuse anything else here.
    static bool ToAscii(const WCHAR* text, char* out, std::size_t size) {
        std::memset(out, 0, size);
        for (std::size_t i = 0; text[i] && i + 1 < size; ++i) {
            if (text[i] > 0x7F) return false;
            out[i] = static_cast<char>(text[i]);
        }
        return true;
    }
};

TEST_F(CapsNamesTest, EachValueTakesTheNameOfItsCodeOrTheUnnamedText) {
    constexpr std::size_t kSlot = 24;
    const auto names = Slots({u"Roll 1", u"Roll 2", u"Bypass"}, kSlot);
    std::vector<char> out(3 * kSlot, 'x');
    EXPECT_EQ(CapsNamesByCode({4, 9, 1}, {1, 2, 4}, names, kSlot, u"Other", out.data(), ToAscii), 3);
    EXPECT_STREQ(&out[0], "Bypass");
    EXPECT_STREQ(&out[kSlot], "Other");  // no code 9: the text of string 204
    EXPECT_STREQ(&out[2 * kSlot], "Roll 1");
}

TEST_F(CapsNamesTest, FailuresOfTheSourcesAndOfTheConversion) {
    constexpr std::size_t kSlot = 24;
    std::vector<char> out(2 * kSlot);
    // Codes and names of unequal count.
    EXPECT_EQ(CapsNamesByCode({1}, {1, 2}, Slots({u"One"}, kSlot), kSlot, u"Other", out.data(), ToAscii), -1);
    // A source name that cannot be converted fails the list.
    EXPECT_EQ(CapsNamesByCode({1}, {1, 2}, Slots({u"One", u"Zw\u00f6"}, kSlot), kSlot, u"Other", out.data(), ToAscii),
              -1);
    // An unconvertible unnamed text fails the answer, the other slots still filled.
    EXPECT_EQ(CapsNamesByCode({5, 1}, {1}, Slots({u"One"}, kSlot), kSlot, u"\u00e9", out.data(), ToAscii), -1);
    EXPECT_STREQ(&out[kSlot], "One");
}

}  // namespace
}  // namespace zunt::api
