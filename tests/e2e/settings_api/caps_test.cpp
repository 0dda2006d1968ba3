// Capabilities of the sample printer as an application asks them.
#include "settings_api_fixture.h"

#include "base/machine.h"  // ZuntMachineSetSetting: the machine's code page

#include <cstring>

namespace zunt::e2e {
namespace {

using SettingsCapsTest = SettingsApiTest;

TEST_F(SettingsCapsTest, FlagsAndListsOfAPrinterWithoutFinisher) {
    ZuntDrvHandle h = Open();
    EXPECT_EQ(api_.GetCaps(h, 1, nullptr), 1);
    EXPECT_EQ(api_.GetCaps(h, 24, nullptr), 1);
    EXPECT_EQ(api_.GetCaps(h, 74, nullptr), 1);
    EXPECT_EQ(api_.GetCaps(h, 95, nullptr), 1);
    // No stapler and no punch: their type lists are empty, not failed.
    for (std::uint32_t id : {40u, 41u, 66u, 67u}) EXPECT_EQ(api_.GetCaps(h, id, nullptr), 0) << id;
    // Disabled rows and ids outside the model answer 0.
    for (std::uint32_t id : {58u, 59u, 68u, 273u, 999u}) EXPECT_EQ(api_.GetCaps(h, id, nullptr), 0) << id;
    // The model's variant leaves the emulation list out, with a code of its own.
    EXPECT_EQ(api_.GetCaps(h, 45, nullptr), -1);
    EXPECT_EQ(api_.GetLastError(h), kZuntDrvErrorNotOffered);
    // Input trays and their names, one name per tray.
    const auto trays = List(h, 2);
    ASSERT_FALSE(trays.empty());
    const auto names = Names(h, 3, 24);
    ASSERT_EQ(names.size(), trays.size());
    for (const auto& name : names) EXPECT_FALSE(name.empty());
    api_.Disable(h);
}

// The media an application is offered are the printer's: the family's six words and the
// wide-format media the description offers, each code with its own name, in 64-byte
// slots (5) and in 260-byte ones (127).
TEST_F(SettingsCapsTest, TheMediaAreThePrintersEachWithItsName) {
    ZuntDrvHandle h = Open();
    EXPECT_EQ(List(h, 4), (std::vector<std::uint32_t>{300, 301, 1, 260, 294, 263, 257, 271, 264, 265, 275}));
    const std::vector<std::string> names = {"Plain or recycled paper", "Auto select", "Plain paper",
                                            "Recycled paper", "Film", "Tracing paper", "Coated paper",
                                            "Heavy coated paper", "Photo paper, glossy", "Photo paper, semi-gloss",
                                            "Vellum"};
    EXPECT_EQ(Names(h, 5, 64), names);
    EXPECT_EQ(Names(h, 127, 260), names);
    api_.Disable(h);
}

// Whether the printer prints colour is the description's: its machine-type option's
// default reaches the record, which the machine-type capability reads (as the colour
// capability and DC_COLORDEVICE do, each behind its own further conditions). The sample
// is a colour printer; its monochrome variant says False.
class MachineTypeTest : public SettingsApiTest, public ::testing::WithParamInterface<bool> {};

TEST_P(MachineTypeTest, TheMachineTypeFollowsTheDescription) {
    const bool colour = GetParam();
    UseDescription([&](std::string& text) {
        const std::string shipped = "*DefaultZUD_MachineTypeColor: True";
        const std::size_t at = text.find(shipped);
        ASSERT_NE(at, std::string::npos);
        if (!colour) text.replace(at, shipped.size(), "*DefaultZUD_MachineTypeColor: False");
    });
    ZuntDrvHandle h = Open();
    EXPECT_EQ(api_.GetCaps(h, 0x30000, nullptr), colour ? 1 : 0);
    api_.Disable(h);
}

INSTANTIATE_TEST_SUITE_P(ColourAndMonochrome, MachineTypeTest, ::testing::Bool());

// The colour ranges (258-265: the maximum, then the minimum, of four colour items) are
// their options' as the sample ships them, -50 to 50 in 16 bits.
TEST_F(SettingsCapsTest, ColourRangesFollowTheirOptions) {
    ZuntDrvHandle h = Open();
    for (std::uint32_t id = 258; id <= 265; ++id) EXPECT_EQ(api_.GetCaps(h, id, nullptr), id % 2 == 0 ? 50 : 65486) << id;
    api_.Disable(h);
}

TEST_F(SettingsCapsTest, ColourRangesWithoutTheirOptions) {
    UseDescription([](std::string& text) {
        for (const char* name : {"ZUD_Brightness", "ZUD_Contrast", "ZUD_Saturation", "ZUD_ColorBalanceR",
                                 "ZUD_ColorBalanceG", "ZUD_ColorBalanceB"}) {
            const std::size_t at = text.find(std::string("*OpenUI *") + name + ":");
            ASSERT_NE(at, std::string::npos) << name;
            const std::string close = "*CloseUI\n";
            const std::size_t end = text.find(close, at);
            ASSERT_NE(end, std::string::npos) << name;
            text.erase(at, end + close.size() - at);
        }
    });
    ZuntDrvHandle h = Open();
    // Brightness and contrast have no option: their ranges answer 65535, not -1.
    for (std::uint32_t id : {258u, 259u, 260u, 261u}) EXPECT_EQ(api_.GetCaps(h, id, nullptr), 65535) << id;
    // Saturation and colour balance: their feature item is not shown, so 0.
    for (std::uint32_t id : {262u, 263u, 264u, 265u}) EXPECT_EQ(api_.GetCaps(h, id, nullptr), 0) << id;
    api_.Disable(h);
}

TEST_F(SettingsCapsTest, CustomPaperLimitsIn16And32Bits) {
    ZuntDrvHandle h = Open();
    for (auto [narrow, wide] : {std::pair{13u, 124u}, std::pair{14u, 125u}}) {
        SCOPED_TRACE(narrow);
        std::int16_t pair16[2] = {};
        const auto packed = static_cast<std::uint32_t>(api_.GetCaps(h, narrow, pair16));
        EXPECT_EQ(packed, static_cast<std::uint32_t>(static_cast<std::uint16_t>(pair16[1])) << 16 |
                              static_cast<std::uint16_t>(pair16[0]));
        std::int32_t pair32[2] = {};
        EXPECT_EQ(api_.GetCaps(h, wide, pair32), 1);
        EXPECT_GT(pair32[0], 0);
        EXPECT_GT(pair32[1], 0);
        // The 16-bit pair holds what fits of the 32-bit one.
        for (int i = 0; i < 2; ++i) {
            if (pair32[i] <= 32767) {
                EXPECT_EQ(pair16[i], pair32[i]) << i;
            }
        }
    }
    // The largest custom paper of this wide-format printer is longer than 16 bits hold.
    std::int32_t largest[2] = {};
    api_.GetCaps(h, 124, largest);
    EXPECT_GT(largest[1], 32767);
    api_.Disable(h);
}

TEST_F(SettingsCapsTest, PresetNamesAreCutWholeCharacters) {
    ASSERT_TRUE(ZuntMachineSetSetting("acp", "932"));
    const std::u16string ini = SettingsIni();
    // 40 characters of two bytes each in code page 932: 80 bytes.
    const std::u16string name(40, u'\u3042');
    WritePrivateProfileStringW(kPrinterW, u"Count", u"2", ini.c_str());
    ZuntDrvHandle h = Open();
    // The INI is ANSI text: the name is written through the code page.
    WritePrivateProfileStringW(kPrinterW, u"PresetList0Name", name.c_str(), ini.c_str());
    WritePrivateProfileStringW(kPrinterW, u"PresetList1Name", u"Drawings A1", ini.c_str());
    EXPECT_EQ(List(h, 85), (std::vector<std::uint32_t>{1, 2}));
    const auto names = Names(h, 86, 64);
    ASSERT_EQ(names.size(), 2u);
    // 31 whole characters (62 bytes): the 32nd would end past byte 63.
    EXPECT_EQ(names[0].size(), 62u);
    for (std::size_t i = 0; i < names[0].size(); i += 2) EXPECT_EQ(names[0].substr(i, 2), "\x82\xa0") << i;
    EXPECT_EQ(names[1], "Drawings A1");
    api_.Disable(h);
}

}  // namespace
}  // namespace zunt::e2e

namespace zunt::e2e {
namespace {

// The lists built from the user's counts in the settings INI, which every user may write.
struct UserListCase {
    std::uint32_t id;
    std::size_t element;         // bytes of one element
    const char16_t* section;     // of the count
    const char16_t* countKey;
    std::uint32_t extra;         // elements before the entries (256 or 160)
};
constexpr UserListCase kUserLists[] = {
    {32, 4, u"us", u"StampCount", 1},      {33, 64, u"us", u"StampCount", 1},
    {85, 4, kPrinterW, u"Count", 0},       {86, 64, kPrinterW, u"Count", 0},
    {271, 4, kPrinterW, u"QualityCount", 1}, {272, 64, kPrinterW, u"QualityCount", 1},
};

// Entries 0..n-1 of every list, each with its keys or section.
void WriteEntries(const std::u16string& ini, int n) {
    for (int i = 0; i < n; ++i) {
        const std::u16string number = std::u16string(1, u'0' + static_cast<char16_t>(i / 10)) +
                                      std::u16string(1, u'0' + static_cast<char16_t>(i % 10));
        const std::u16string digits = i < 10 ? number.substr(1) : number;
        WritePrivateProfileStringW((u"Stamp" + digits + u"us").c_str(), u"zdmWmKind", u"1", ini.c_str());
        WritePrivateProfileStringW(kPrinterW, (u"PresetList" + digits + u"Name").c_str(), u"P", ini.c_str());
        WritePrivateProfileStringW(kPrinterW, (u"QualityList" + digits + u"Name").c_str(), u"Q", ini.c_str());
    }
}

// A sister model with watermarks and the user print macro, so that stamps and quality
// entries are listed.
TEST_F(SettingsCapsTest, UserListCountsAreCappedAndAFillKeepsToTheSizeAsked) {
    UseDescription([](std::string& text) {
        ReplaceOnce(text, "*% ---------------------------------------------------------------- Rules\n",
                    "*OpenUI *ZUD_IDC_PRINTQUALITY_CHOICE_USER_TYPE: Boolean\n"
                    "*DefaultZUD_IDC_PRINTQUALITY_CHOICE_USER_TYPE: False\n*CloseUI\n"
                    "*OpenUI *ZUD_IDC_EDIT_CHOICE_STAMP: Boolean\n"
                    "*DefaultZUD_IDC_EDIT_CHOICE_STAMP: False\n*CloseUI\n\n"
                    "*% ---------------------------------------------------------------- Rules\n");
    });
    const std::u16string ini = SettingsIni();
    ZuntDrvHandle h = Open();
    for (const UserListCase& c : kUserLists) {
        SCOPED_TRACE(c.id);
        WriteEntries(ini, 2);
        WritePrivateProfileStringW(c.section, c.countKey, u"2", ini.c_str());
        const auto sized = api_.GetCaps(h, c.id, nullptr);
        EXPECT_EQ(sized, 2 + c.extra);
        // The file grows between the size call and the fill: the buffer holds what was
        // answered, no more (ASan sees any write past it).
        WriteEntries(ini, 40);
        WritePrivateProfileStringW(c.section, c.countKey, u"40", ini.c_str());
        std::vector<std::uint8_t> buffer(static_cast<std::size_t>(sized) * c.element);
        EXPECT_EQ(api_.GetCaps(h, c.id, buffer.data()), sized);
        // A count no list can hold is taken as the largest a package lists.
        WritePrivateProfileStringW(c.section, c.countKey, u"2147483647", ini.c_str());
        if (c.id == 32 || c.id == 85) {
            EXPECT_EQ(api_.GetCaps(h, c.id, nullptr), 65534 + c.extra);
        }
        WritePrivateProfileStringW(c.section, c.countKey, u"0", ini.c_str());
    }
    api_.Disable(h);
}

}  // namespace
}  // namespace zunt::e2e
