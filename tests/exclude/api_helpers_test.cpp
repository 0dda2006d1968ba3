// The engine helpers of the settings interface that take outside text and paths, and the
// tables the handlers read.
#include "api/api_helpers.h"
#include "support/machine_fixture.h"

#include "base/machine.h"
#include "windows.h"

#include <cstring>
#include <gtest/gtest.h>
#include <string>

namespace zunt::api {
namespace {

class ApiTextTest : public zunt::test::MachineTest {};

TEST_F(ApiTextTest, PathCharactersSkipDoubleByteCharactersWhole) {
    // Under code page 932 the trail bytes 0x5C ('\') and 0x7C ('|') belong to their
    // character and are not path characters.
    ASSERT_TRUE(ZuntMachineSetSetting("acp", "932"));
    struct Case {
        const char* text;
        bool allowBackslash;
        int expected;
    } cases[] = {{"\x83\x5C" "abc", false, 1}, {"\x83\x7C", false, 1}, {"a|b", false, 0}, {"a\\b", false, 0},
                 {"a\\b", true, 1},            {"x:y", true, 0},     {"", false, 1},    {nullptr, false, 0}};
    for (const Case& c : cases) EXPECT_EQ(ApiCheckPathChars(c.text, c.allowBackslash), c.expected) << (c.text ? c.text : "null");
    // A lead byte at the very end is not read past.
    EXPECT_EQ(ApiCheckPathChars("abc\x83", false), 1);
    EXPECT_EQ(ApiTextHasChar("\x83\x5C", '\\'), 0);
    EXPECT_EQ(ApiTextHasChar("a\\", '\\'), 1);
}

TEST_F(ApiTextTest, StatusFilePathsAndExtensions) {
    EXPECT_EQ(ApiIsStatusFilePath("C:\\data\\jobs.ZPO"), 1);
    EXPECT_EQ(ApiIsStatusFilePath("jobs.zpo"), 0);        // no folder
    EXPECT_EQ(ApiIsStatusFilePath("C:\\data\\jobs.zpd"), 0);
    EXPECT_EQ(ApiIsStatusFilePath("C:\\da*ta\\jobs.zpo"), 0);
    std::size_t length = 99;
    const char* text = "C:\\data\\noextension";
    EXPECT_EQ(ApiFileExtension(text, &length), text);
    EXPECT_EQ(length, 0u);
    EXPECT_STREQ(ApiFileExtension("C:\\a.b\\file.zsq", &length), "zsq");
    EXPECT_EQ(length, 3u);
    EXPECT_STREQ(ApiFileNamePart("C:\\a\\b.txt"), "b.txt");
}

TEST_F(ApiTextTest, NamesAreCutAtCharacterBoundaries) {
    ASSERT_TRUE(ZuntMachineSetSetting("acp", "932"));
    // 62 single bytes and a double-byte character: 64 bytes do not fit in 63.
    std::u16string name(62, u'a');
    name += u'\u30D7';
    char slot[64];
    std::memset(slot, 'x', sizeof slot);
    ASSERT_TRUE(ApiWideToAnsi(name.c_str(), slot, sizeof slot));
    EXPECT_EQ(std::strlen(slot), 62u);
    EXPECT_EQ(ApiCutAnsi("ab\x83", 3), 3u);   // a lead byte alone at the end counts as one
    EXPECT_EQ(ApiCutAnsi("a\x83\x76", 2), 1u);
}

TEST_F(ApiTextTest, VariantsAndTables) {
    EXPECT_EQ(ApiGetItemVariant(nullptr, 138, 2), 972);
    EXPECT_EQ(ApiGetItemVariant(nullptr, 138, 3), 138);
    EXPECT_EQ(ApiGetItemVariant(nullptr, 500, 0), 500);
    ASSERT_NE(ApiFindWatermarkColour(4), nullptr);
    EXPECT_EQ(ApiFindWatermarkColour(4)->green, 255);
    EXPECT_EQ(ApiFindWatermarkColour(7), nullptr);
    EXPECT_EQ(ApiIsKind1To3(3), 1);
    EXPECT_EQ(ApiIsKind1To3(0), 0);
}

TEST_F(ApiTextTest, FontsAreFoundByTheirExactTrueTypeFace) {
    ASSERT_TRUE(ZuntMachineSetSetting("fonts", "Arial;@MS Gothic;Modern:raster"));
    EXPECT_EQ(ApiIsFontInstalled(nullptr, "Arial"), 1);
    EXPECT_EQ(ApiIsFontInstalled(nullptr, "arial"), 0);       // compared exactly
    EXPECT_EQ(ApiIsFontInstalled(nullptr, "MS Gothic"), 0);   // only its vertical face
    EXPECT_EQ(ApiIsFontInstalled(nullptr, "Modern"), 0);      // not TrueType
    EXPECT_EQ(ApiIsFontInstalled(nullptr, ""), 0);
}

TEST_F(ApiTextTest, ProbingAPathLeavesNoFileBehindAndKeepsOneThatExists) {
    ASSERT_TRUE(CreateDirectoryW(u"C:\\probe", nullptr));
    char full[MAX_PATH] = {};
    EXPECT_EQ(ApiGetFullPath("C:\\probe\\new\\file.txt", full), 1);
    EXPECT_STREQ(full, "C:\\probe\\new\\file.txt");
    EXPECT_EQ(GetFileAttributesW(u"C:\\probe\\new\\file.txt"), INVALID_FILE_ATTRIBUTES);
    EXPECT_EQ(GetFileAttributesW(u"C:\\probe\\new"), INVALID_FILE_ATTRIBUTES);
    // A file that exists keeps its bytes.
    HANDLE h = CreateFileW(u"C:\\probe\\kept.txt", GENERIC_WRITE, 0, nullptr, CREATE_NEW, 0, nullptr);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    DWORD written = 0;
    WriteFile(h, "data", 4, &written, nullptr);
    CloseHandle(h);
    EXPECT_EQ(ApiGetFullPath("C:\\probe\\kept.txt", nullptr), 1);
    WCHAR shortPath[MAX_PATH] = {};
    EXPECT_EQ(ApiGetShortPath(u"C:\\probe\\kept.txt", shortPath), 1);
    WIN32_FILE_ATTRIBUTE_DATA data{};
    ASSERT_TRUE(GetFileAttributesExW(u"C:\\probe\\kept.txt", GetFileExInfoStandard, &data));
    EXPECT_EQ(data.nFileSizeLow, 4u);
}

}  // namespace
}  // namespace zunt::api
