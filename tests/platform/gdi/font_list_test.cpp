// EnumFontFamiliesW over the machine's font list: one call per family, the faces of one
// family by name, the type of each, and the early stop.
#include "support/machine_fixture.h"

#include "base/errors.h"
#include "base/machine.h"
#include "gdi/wingdi.h"
#include "user/winuser.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

struct Seen {
    std::vector<std::u16string> faces;
    std::vector<DWORD> types;
    int stopAfter = 1000;
};

int CALLBACK Collect(const LOGFONTW* font, const TEXTMETRICW*, DWORD type, LPARAM param) {
    auto* seen = reinterpret_cast<Seen*>(param);
    seen->faces.push_back(font->lfFaceName);
    seen->types.push_back(type);
    return static_cast<int>(seen->faces.size()) < seen->stopAfter ? 1 : 0;
}

class FontListTest : public zunt::test::MachineTest {};

TEST_F(FontListTest, FamiliesOfTheMachineInOrder) {
    ASSERT_TRUE(ZuntMachineSetSetting("fonts", "Arial;@MS Gothic;Modern:raster"));
    HDC dc = GetDC(nullptr);
    ASSERT_NE(dc, nullptr);
    Seen all;
    EXPECT_EQ(EnumFontFamiliesW(dc, nullptr, Collect, reinterpret_cast<LPARAM>(&all)), 1);
    EXPECT_EQ(all.faces, (std::vector<std::u16string>{u"Arial", u"@MS Gothic", u"Modern"}));
    EXPECT_EQ(all.types, (std::vector<DWORD>{TRUETYPE_FONTTYPE, TRUETYPE_FONTTYPE, RASTER_FONTTYPE}));

    // One family by name (case-insensitive), none for an unknown one (1 without a call).
    Seen one;
    EXPECT_EQ(EnumFontFamiliesW(dc, u"arial", Collect, reinterpret_cast<LPARAM>(&one)), 1);
    EXPECT_EQ(one.faces, (std::vector<std::u16string>{u"Arial"}));
    Seen none;
    EXPECT_EQ(EnumFontFamiliesW(dc, u"Nowhere", Collect, reinterpret_cast<LPARAM>(&none)), 1);
    EXPECT_TRUE(none.faces.empty());

    // A callback answering 0 stops the enumeration, and 0 is the result.
    Seen first;
    first.stopAfter = 1;
    EXPECT_EQ(EnumFontFamiliesW(dc, nullptr, Collect, reinterpret_cast<LPARAM>(&first)), 0);
    EXPECT_EQ(first.faces.size(), 1u);
    ReleaseDC(nullptr, dc);

    EXPECT_EQ(EnumFontFamiliesW(nullptr, nullptr, Collect, 0), 0);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
}

}  // namespace
